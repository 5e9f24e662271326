// The frame: the order in which input, hooks, subsystems and routines run each frame.
#include "engine/core/world.h"

#include "engine/core/delegate.h"

namespace engine {

// Advances the world by one step of real time, moving the clocks first so that later phases read
// this frame's values. Focus changes, first-frame hooks and scene loads wait in queues for their
// own phase, and each queue is emptied before its callbacks run, so requests made there are kept
// for a later frame. Component loops go by index up to a size taken beforehand, since callbacks
// may add entries and removal leaves null holes.
void World::setFocus(bool focused) {
    input_.noteFocus(focused);
    focusQueue_.push_back(focused);
}



void World::frame(float dt) {
    if (dt < 0) dt = 0;
    inFrame_ = true;
    time_.unscaledDeltaTime = dt;
    time_.deltaTime = dt * time_.timeScale;
    time_.frameCount += 1;
    time_.time += time_.deltaTime;
    time_.realTime += dt;

    input_.beginFrame();
    eachSubsystem("input phase", [&](Subsystem& s) { s.inputPhase(input_); });
    if (!focusQueue_.empty()) {
        auto q = std::move(focusQueue_);
        focusQueue_.clear();
        for (bool f : q) {
            focused_ = f;
            std::size_t n = components_.size();
            for (std::size_t i = 0; i < n; ++i) {
                Component* c = components_[i];
                if (c && c->live_) guarded(*c, "focus", [&] { c->onFocusChanged(f); });
            }
        }
    }

    if (!pendingStart_.empty()) {
        auto starts = std::move(pendingStart_);
        pendingStart_.clear();
        for (std::size_t i = 0; i < starts.size(); ++i) {
            Component* c = starts[i];
            if (!c) continue;
            c->startQueued_ = false;
            // An earlier hook in this batch may have destroyed or disabled this component; a
            // destroyed one stays allocated until collectGarbage, so its flags can be read.
            if (c->destroyed_ || c->started_ || !c->live_) continue;
            c->started_ = true;
            guarded(*c, "first frame", [&] { c->onFirstFrame(); });
        }
    }

    fixedAccumulator_ += time_.deltaTime;
    int steps = 0;
    const double fixed = time_.fixedDeltaTime;
    // With steps of 0.02 s, a scaled frame of 0.05 s runs two and carries 0.01 s over. The small
    // tolerance keeps rounding from delaying a step that is due.
    while (fixed > 0 && fixedAccumulator_ + 1e-7 >= fixed && steps < time_.maxFixedStepsPerFrame) {
        eachSubsystem("fixed step", [&](Subsystem& s) { s.fixedStep(time_.fixedDeltaTime); });
        fixedAccumulator_ -= fixed;
        ++steps;
    }
    // Still more than a step behind at the cap: the backlog is dropped so one slow frame does not
    // burden the next. At the defaults, 0.5 s runs 8 steps (0.16 s) and discards 0.34 s.
    if (steps == time_.maxFixedStepsPerFrame && fixedAccumulator_ > fixed) fixedAccumulator_ = 0;

    runFrameHooks(kFrame);
    resumeDue(false);
    eachSubsystem("animate", [&](Subsystem& s) { s.animate(time_); });
    runFrameHooks(kLate);
    eachSubsystem("render", [](Subsystem& s) { s.render(); });
    resumeDue(true);

    runDeferredDestroys();
    if (pendingScene_ >= 0) {
        int idx = pendingScene_;
        // Cleared before loading, so a load that throws is not tried again next frame.
        pendingScene_ = -1;
        try {
            loadSceneNow(idx);
        } catch (...) {
            reportCallbackError("scene load", std::current_exception());
        }
    }
    eachSubsystem("end frame", [](Subsystem& s) { s.endFrame(); });
    collectGarbage();
    inFrame_ = false;
}

void World::runFrameHooks(ListKind k) {
    auto& items = lists_[k].items;
    const std::size_t n = items.size();  // components added meanwhile start next frame
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = items[i];
        if (!c || !c->live_ || !c->started_) continue;
        if (k == kFrame) {
            guarded(*c, "frame", [&] { c->onFrame(); });
            if (!c->wantsFrame_) listRemove(kFrame, *c);
        } else {
            guarded(*c, "late frame", [&] { c->onLateFrame(); });
            if (!c->wantsLateFrame_) listRemove(kLate, *c);
        }
    }
}

}  // namespace engine
