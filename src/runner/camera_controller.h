#pragma once
// The main camera's follow: a fixed distance behind the runner along the track, sliding
// sideways with the runner's lane changes. The runner centres it and lets it go at the
// finish line.
#include <glm/glm.hpp>

#include "core/types.h"
#include "engine/core/world.h"
#include "engine/tween/tween_handle.h"

namespace zavtik {

class Player;

class CameraController : public engine::Component {
public:
    // --- fields, in declaration order
    engine::Handle<engine::SceneObject> target;  // scene; the runner's object
    glm::vec3 offset{0.0f};                      // scene; only z is used
    engine::Handle<Player> player;               // the runner component of target
    glm::vec3 newPos{0.0f};
    bool isFollow = true;

    void Move(Direcation direcation);
    void ResteCamera();

    static constexpr float kSideSeconds = 0.25f;
    static constexpr float kCentreSeconds = 1.0f;

protected:
    void onEnabled() override;
    void onDisabled() override;
    void onLateFrame() override;

private:
    engine::TweenHandle sideTween_;  // the side move under way
};

}  // namespace zavtik
