/*
 * Destroys the coin's own object when a collider tagged "Enemy" enters its trigger.
 */
#include "world/coin.h"

#include "engine/physics/collider.h"

namespace zavtik {

void Coin::onTriggerEntered(engine::Collider& other) {
    if (other.object().tag() == "Enemy") world().destroy(object());
}

}  // namespace zavtik
