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
    // Once the runner lets the camera go at the finish, it eases back and up until the keep,
    // the flag at the top of its pole and the fireworks above are all in view, at the
    // screen's shape. Called by the camera itself; public for tests.
    void FrameCastle(glm::vec3 castle);
    // Where FrameCastle puts the camera, and the point it looks at, for a screen aspect (w / h).
    static void castleShot(glm::vec3 castle, float aspect, float fovDegrees, glm::vec3& eye, glm::vec3& lookAtPoint);

    static constexpr float kSideSeconds = 0.25f;
    static constexpr float kCentreSeconds = 1.0f;
    static constexpr float kFrameSeconds = 1.6f;

protected:
    void onEnabled() override;
    void onDisabled() override;
    void onLateFrame() override;

private:
    bool framed_ = false;
    engine::TweenHandle sideTween_;  // the side move under way
};

}  // namespace zavtik
