#pragma once
// On each coin (an object tagged "Coin" with a trigger volume): a coin touched by anything
// tagged "Enemy" removes itself. Collecting is the runner's business.
#include "engine/core/world.h"

namespace zavtik {

class Coin : public engine::Component {
protected:
    void onTriggerEntered(engine::Collider& other) override;
};

}  // namespace zavtik
