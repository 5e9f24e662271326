#pragma once
// The paint splash left where the runner is hit: each time it is shown it takes one of its
// shapes at random as the main texture of its own material.
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/material.h"

namespace zavtik {

class SplashEffect : public engine::Component {
public:
    // --- fields, in declaration order
    std::vector<std::string> splashSprites;  // scene; sprite names
    engine::MaterialPtr material;            // this splash's own material instance

    // The sprite drawn last (empty before the first show).
    const std::string& CurrentSprite() const { return current_; }

protected:
    void onCreated() override;
    void onEnabled() override;

private:
    std::string current_;
};

}  // namespace zavtik
