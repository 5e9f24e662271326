#pragma once
// The component on every character model: whether the model can be recoloured, the splash of
// a model that can't, and the bridge from the model's animation events to the runner.
#include <cstdint>

#include "engine/core/world.h"
#include "engine/render/material.h"

namespace zavtik {

class Player;

enum class PlayerType : std::int32_t { Colored = 0, NotColored = 1 };

class PlayerAnimator : public engine::Component {
public:
    // --- fields, in declaration order
    PlayerType playerType = PlayerType::NotColored;  // scene
    engine::MaterialPtr splashColor;                 // scene; carried, never read
    engine::Template splashPrefab;                   // scene; the splash of a fixed-look model
    engine::Handle<Player> player;                   // the runner, found when enabled

    // Animation events.
    void SlideUp();
    void HeadRingEffectShow();

protected:
    void onEnabled() override;
};

}  // namespace zavtik
