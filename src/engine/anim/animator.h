#pragma once
// The animator of a model: named boolean parameters, and clips that play while their
// parameter is on. What the model looks like in each state is the model's own procedural
// pose (a callback reading the parameters every frame); the animator keeps the clock.
//
//   auto& a = model.add<engine::Animator>();
//   static const int slide = engine::Animator::parameterId("Slide");
//   a.addClip({"slide", slide, 0.9f, false, {{0.9f, "end", [&] { self.SlideUp(); }}}});
//   a.setBool(slide, true);   // the slide clip starts; 0.9 s later its event runs
//
// A clip restarts at 0 each time its parameter turns on and stops when it turns off. A
// clip that does not loop holds its last time once it has run its length; a looping clip
// wraps and runs its events again on every loop. Events run in the every-frame phase, in
// time order; one that throws is logged at error level and the others still run.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"

namespace engine {

struct AnimationEvent {
    float time = 0.0f;  // seconds into the clip
    std::string name;   // for logs
    std::function<void()> call;
};

struct AnimationClip {
    std::string name;
    std::int32_t parameter = 0;  // plays while this boolean is on
    float length = 1.0f;         // seconds
    bool loop = false;
    std::vector<AnimationEvent> events;
};

class Animator : public Component {
public:
    // The id of a parameter name (32-bit FNV-1a): the same name gives the same id everywhere,
    // so callers compute it once and keep it.
    static std::int32_t parameterId(std::string_view name);

    // Setting a parameter that was never set adds it. Reading one that is missing gives false.
    void setBool(std::int32_t id, bool value);
    void setBool(std::string_view name, bool value) { setBool(parameterId(name), value); }
    bool getBool(std::int32_t id) const;
    bool getBool(std::string_view name) const { return getBool(parameterId(name)); }
    std::size_t parameterCount() const { return params_.size(); }

    // Clips; a clip whose parameter is on already starts now.
    // Events must not add clips.
    void addClip(AnimationClip clip);
    // Seconds into the clip of that name, or -1 when it is not playing.
    float clipTime(std::string_view name) const;
    bool clipPlaying(std::string_view name) const { return clipTime(name) >= 0.0f; }

    // Seconds of scaled time since the animator started running (the pose's clock).
    float time() const { return time_; }
    float speed = 1.0f;  // multiplies the frame time

    // The model's pose, called every frame after the clips advanced, with the frame's step.
    std::function<void(Animator&, float dt)> pose;

    // Advances by dt seconds: what the every-frame hook does with the frame's scaled time.
    void advance(float dt);

protected:
    void onFrame() override;

private:
    struct Param {
        std::int32_t id;
        bool value;
    };
    struct Playing {
        AnimationClip clip;
        float t = -1.0f;  // < 0: not playing
        std::size_t nextEvent = 0;
    };
    void start(Playing& p);
    void runEvents(Playing& p, float upTo);

    std::vector<Param> params_;
    std::vector<Playing> clips_;
    float time_ = 0.0f;
};

}  // namespace engine
