/*
 * Advances position and flight time by the same scaled delta, so a pause freezes both.
 */
#include "world/arrow.h"

namespace zavtik {

void Arrow::onFrame() {
    auto& o = object();
    const float dt = world().time().deltaTime;
    o.setPosition(o.position() + o.forward() * speed * dt);
    flown_ += dt;
    if (flown_ >= flightSeconds) world().destroy(o);
}

}  // namespace zavtik
