#pragma once
// The level manager: puts the current level's track into the scene when it is enabled.
// The hand-built levels are templates (levelPrefab[L-1], placed at the scene's root; one per
// level file, 1 to 8 as shipped); after the last of them a start piece, pfSize random middle pieces and the finish piece are joined
// end to end under the manager's object, the start area is cleared of coins and the
// game-over volume is sized to the track.
#include <cstdint>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/box_collider.h"

namespace zavtik {

class PlatformManager : public engine::Component {
public:
    // --- fields, in declaration order
    std::vector<engine::Template> platforms;  // [0] the start piece, then the middle pieces
    engine::Template finishPlatform;
    std::int32_t pfSize = 8;
    engine::Handle<engine::BoxCollider> gameOverObj;
    std::vector<engine::Template> levelPrefab;  // [k-1] is level k, k = 1..size()

    // Appends `size` random middle pieces from `point`, then the finish piece; clears the
    // coins within 15 of the origin and sizes the game-over volume.
    void PFInstantiate(engine::Handle<engine::SceneObject> point, std::int32_t size);

    // The radius of the start area cleared of coins on a generated level.
    static constexpr float kStartClearRadius = 15.0f;

protected:
    void onEnabled() override;
};

// Destroys the object of every collider tagged "Coin" within `radius` of `centre` (triggers
// included). Does nothing in a world without physics.
void clearCoins(engine::World& world, glm::vec3 centre, float radius);

}  // namespace zavtik
