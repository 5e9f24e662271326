#include "world/archer_volley.h"

#include <glm/geometric.hpp>

#include "runner/player.h"

namespace zavtik {

void ArcherVolley::onFrame() {
    if (stopped_) return;
    untilNext_ -= world().time().deltaTime;
    if (untilNext_ > 0.0f) return;
    engine::SceneObject* runner = world().findWithTag("Player");
    if (!runner) return;
    // The run has ended (hit, or past the finish line): the archers put their bows down for good.
    if (const auto* p = runner->get<Player>(); p && (p->isGameOver || p->isLevelComplete)) {
        stopped_ = true;
        return;
    }
    if (glm::distance(runner->position(), object().position()) > range) return;
    object().require<Enemy>().ShootArrow();
    ++shots_;
    untilNext_ = interval;
}

}  // namespace zavtik
