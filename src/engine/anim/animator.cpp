/*
 * Keeps boolean parameters and the clocks of the clips tied to them. setBool starts or stops clips
 * at once, but time moves only in advance(), which runs the due events of each playing clip and
 * then the pose. Events may switch parameters meanwhile, so a clip's time is compared after them
 * to see whether it was changed.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <exception>

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {

std::int32_t Animator::parameterId(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<std::int32_t>(h);
}

void Animator::setBool(std::int32_t id, bool value) {
    for (auto& p : params_) {
        if (p.id != id) continue;
        // Repeating a value does nothing, so a parameter held on doesn't restart its clips.
        if (p.value == value) return;
        p.value = value;
        for (auto& c : clips_) {
            if (c.clip.parameter != id) continue;
            if (value)
                start(c);
            else
                c.t = -1.0f;
        }
        return;
    }
    params_.push_back({id, value});
    if (value)
        for (auto& c : clips_)
            if (c.clip.parameter == id) start(c);
}

bool Animator::getBool(std::int32_t id) const {
    for (const auto& p : params_)
        if (p.id == id) return p.value;
    return false;
}

void Animator::addClip(AnimationClip clip) {
    std::stable_sort(clip.events.begin(), clip.events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    Playing p{std::move(clip)};
    if (getBool(p.clip.parameter)) start(p);
    clips_.push_back(std::move(p));
}

float Animator::clipTime(std::string_view name) const {
    for (const auto& c : clips_)
        if (c.clip.name == name) return c.t;
    return -1.0f;
}

void Animator::start(Playing& p) {
    p.t = 0.0f;
    p.nextEvent = 0;
}

void Animator::runEvents(Playing& p, float upTo) {
    while (p.nextEvent < p.clip.events.size() && p.clip.events[p.nextEvent].time <= upTo) {
        // Moved on before the call, so an event that throws isn't run again on the next frame.
        const AnimationEvent& e = p.clip.events[p.nextEvent++];
        if (!e.call) continue;
        const float before = p.t;
        try {
            e.call();
        } catch (...) {
            world().reportError(*this, "animation event", std::current_exception());
        }
        if (p.t != before) return;  // the event stopped or restarted its own clip
    }
}

void Animator::advance(float dt) {
    dt *= speed;
    time_ += dt;
    for (std::size_t i = 0; i < clips_.size(); ++i) {
        Playing& c = clips_[i];
        if (c.t < 0.0f) continue;
        float to = c.t + dt;
        // Each pass covers one loop. With length 1, time 0.9 and a step of 0.3, events run up to
        // 1.0, then from 0 up to 0.2.
        for (;;) {
            const float end = std::min(to, c.clip.length);
            c.t = end;
            runEvents(c, end);
            if (c.t != end) break;  // changed by one of its events
            // A looping clip of length 0 must stop here, since subtracting its length would never
            // end the loop.
            if (!c.clip.loop || c.clip.length <= 0.0f || to < c.clip.length) break;
            to -= c.clip.length;  // wraps: the events run again
            c.t = 0.0f;
            c.nextEvent = 0;
        }
        // An event may have switched the animator off; the remaining clips and the pose are then
        // left out.
        if (!activeAndEnabled()) return;
    }
    if (pose) pose(*this, dt);
}

void Animator::onFrame() { advance(world().time().deltaTime); }

}  // namespace engine
