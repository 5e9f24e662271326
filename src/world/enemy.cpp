/*
 * Creates one arrow per call, posed from the fire point's current position and rotation.
 */
#include "world/enemy.h"

namespace zavtik {

void Enemy::ShootArrow() {
    auto& point = *firePoint;
    world().instantiate(arrowPrefab, point.position(), point.rotation());
}

}  // namespace zavtik
