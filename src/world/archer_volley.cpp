#include "world/archer_volley.h"

#include <glm/geometric.hpp>

namespace zavtik {

void ArcherVolley::onFrame() {
    untilNext_ -= world().time().deltaTime;
    if (untilNext_ > 0.0f) return;
    engine::SceneObject* runner = world().findWithTag("Player");
    if (!runner || glm::distance(runner->position(), object().position()) > range) return;
    object().require<Enemy>().ShootArrow();
    ++shots_;
    untilNext_ = interval;
}

}  // namespace zavtik
