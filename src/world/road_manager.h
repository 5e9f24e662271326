#pragma once
// A straight road of 100 random tiles, 9 units apart along z, under the manager's object.
// Independent of the level number; laid at the first frame.
#include <vector>

#include "engine/core/world.h"

namespace zavtik {

class RoadManager : public engine::Component {
public:
    std::vector<engine::Template> roadPrefab;

    void CreateSimpleRoad();

    static constexpr int kTiles = 100;
    static constexpr float kTileSpacing = 9.0f;

protected:
    void onFirstFrame() override { CreateSimpleRoad(); }
};

}  // namespace zavtik
