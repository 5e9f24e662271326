/*
 * Switches the hint object on when a collider tagged "Player" enters the trigger and off when one
 * leaves; other tags are ignored.
 */
#include "world/move_indicator.h"

#include "engine/physics/collider.h"

namespace zavtik {

void MoveIndicator::onTriggerEntered(engine::Collider& other) {
    if (other.object().tag() == "Player") indicatorPrefab->setActive(true);
}

void MoveIndicator::onTriggerLeft(engine::Collider& other) {
    if (other.object().tag() == "Player") indicatorPrefab->setActive(false);
}

}  // namespace zavtik
