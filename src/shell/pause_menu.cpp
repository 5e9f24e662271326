#include "shell/pause_menu.h"

#include "audio/audio_manager.h"
#include "engine/core/log.h"
#include "shell/ui_manager.h"

namespace zavtik {
namespace {
struct PausedMenuSlot {
    engine::Handle<PauseMenu> menu;
};
}  // namespace

engine::Handle<PauseMenu>& PauseMenu::pausedMenu(engine::World& world) { return world.serviceOr<PausedMenuSlot>().menu; }

void PauseMenu::onEnabled() {
    shell_ = UIManager::I(world());
    auto self = handleAs<PauseMenu>();
    if (auto* ui = shell_.get()) ui->OnGameStart.add(this, [self] {
            self->started_ = true;
            self->showControls();
        });
    showControls();
}

void PauseMenu::onDisabled() {
    if (auto* ui = shell_.get()) ui->OnGameStart.remove(this);
    // Leaving with the run paused (home, a reload, teardown): the world's clock runs again.
    if (paused_) {
        paused_ = false;
        world().time().timeScale = scaleBefore_;
    }
    if (pausedMenu(world()).get() == this) pausedMenu(world()) = {};
}

bool PauseMenu::inRun() const {
    return started_ && pauseButton && pauseButton->parent() && pauseButton->parent()->activeInHierarchy();
}

void PauseMenu::RunFinished() {
    started_ = false;
    showControls();
}

void PauseMenu::RunFinished(engine::World& world) {
    for (PauseMenu* m : world.findComponents<PauseMenu>()) m->RunFinished();
}

void PauseMenu::Pause() {
    if (paused_ || !inRun()) return;
    paused_ = true;
    pausedMenu(world()) = handleAs<PauseMenu>();
    scaleBefore_ = world().time().timeScale;
    world().time().timeScale = 0.0f;
    silenceRun();
    OnPause.raise();
    engine::logInfo("Run paused");
    showControls();
}

void PauseMenu::Resume() {
    if (!paused_) return;
    paused_ = false;
    if (pausedMenu(world()).get() == this) pausedMenu(world()) = {};
    world().time().timeScale = scaleBefore_;
    engine::logInfo("Run resumed");
    showControls();
}

void PauseMenu::Home() {
    if (auto* ui = shell_.get()) {
        ui->RestartGame();  // at the end of the frame; the run stays frozen until then
        return;
    }
    world().loadScene(0);
}

void PauseMenu::onFrame() {
    // Desktop players: Escape (or a pad's start button) pauses and resumes.
    const auto& input = world().input();
    if (input.keyPressed("Escape") || input.keyPressed("PadStart")) {
        if (paused_) Resume();
        else Pause();
    }
    showControls();
}

void PauseMenu::onFocusChanged(bool focused) {
    if (!focused) Pause();  // focus back: stays paused until the player resumes
}

void PauseMenu::silenceRun() {
    auto audio = AudioManager::I(world());
    auto* a = audio.get();
    if (!a) return;
    if (auto* s = a->sound.get()) s->stop();
    if (auto* s = a->sound2.get()) s->stop();
}

// The pause control shows while a run is on and not paused; the panel only while paused.
void PauseMenu::showControls() {
    if (auto* b = pauseButton.get()) {
        const bool want = started_ && !paused_;
        if (b->activeSelf() != want) b->setActive(want);
    }
    if (auto* p = pausePanel.get()) {
        if (p->activeSelf() != paused_) p->setActive(paused_);
    }
}

bool PauseMenu::RunPaused(engine::World& world) {
    auto* m = pausedMenu(world).get();
    return m && m->paused_;
}

double PauseMenu::RunSeconds(engine::World& world) {
    return RunPaused(world) ? 0.0 : static_cast<double>(world.time().unscaledDeltaTime);
}

}  // namespace zavtik
