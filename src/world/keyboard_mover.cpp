/*
 * Moves the object by speed times the frame's deltaTime, so the distance covered per second does
 * not depend on the frame rate.
 */
#include "world/keyboard_mover.h"

namespace zavtik {

void Test::onFrame() {
    const glm::vec3 step = glm::vec3(0.0f, 0.0f, 1.0f) * world().time().deltaTime * speed;
    if (world().input().keyHeld("Up"))
        object().setPosition(object().position() + step);
    else if (world().input().keyHeld("Down"))
        object().setPosition(object().position() - step);
}

}  // namespace zavtik
