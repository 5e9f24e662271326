#pragma once
// Pausing a run: the play view's pause control opens the pause panel (resume, home). While
// paused the run stands still: the world's time scale is 0 (the runner, physics, obstacles,
// coins, the world's tweens, particles and animation follow scaled time), the run's routines
// that wait real seconds hold (they count their time with RunSeconds), the run's sounds are
// silenced and swipes are ignored. The interface keeps working.
//
// Losing focus during a run pauses it; gaining focus again does not resume: only the resume
// control does. Outside a run (the home panel, the shop, the end screens) pausing does nothing.
// The finish line ends the run too: the walk to the castle and the level-complete screen that
// follows it are the level's reward, not play, so from there on the pause control is gone.
#include "core/tasks.h"
#include "engine/core/world.h"

namespace zavtik {

class UIManager;

class PauseMenu : public engine::Component {
public:
    // --- fields (scene)
    engine::Handle<engine::SceneObject> pauseButton;  // in the play view; shown while a run can pause
    engine::Handle<engine::SceneObject> pausePanel;   // the panel with resume and home
    // Raised as the run pauses, after the sound manager's sources have been stopped; the scene
    // silences the rest of the run's sounds here (the castle's bangs).
    Task OnPause;

    // --- operations bound to the controls
    void Pause();   // no-op outside a run and when already paused
    void Resume();  // no-op when not paused
    void Home();    // leaves the run for the home screen (reloads the scene)

    bool paused() const { return paused_; }
    // A run is on: started, not yet over the finish line, and its play view still showing (the
    // end screens end it).
    bool inRun() const;

    // The runner crossed the finish line: no pausing from now until the next run starts.
    void RunFinished();
    // The same for every pause menu of the world.
    static void RunFinished(engine::World& world);

    // The pause menu that has its run paused, if any.
    static bool RunPaused(engine::World& world);
    // The real seconds of this frame that count for the run: 0 while it is paused. Routines of
    // the run wait with this instead of plain real seconds:
    //   for (double left = s; left > 1e-6; left -= PauseMenu::RunSeconds(world())) co_await nextFrame();
    static double RunSeconds(engine::World& world);

protected:
    void onEnabled() override;
    void onDisabled() override;
    void onFrame() override;
    void onFocusChanged(bool focused) override;

private:
    void silenceRun();
    void showControls();

    engine::Handle<UIManager> shell_;
    bool started_ = false;
    bool paused_ = false;
    float scaleBefore_ = 1.0f;
    // The world's paused menu, if any (one per world, across scene reloads).
    static engine::Handle<PauseMenu>& pausedMenu(engine::World& world);
};

}  // namespace zavtik
