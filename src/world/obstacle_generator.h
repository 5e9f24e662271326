#pragma once
// An obstacle anchor inside a piece or level template. At its first frame it loads the
// obstacle asset of its platform type ("Obstacle\Type_1" / "Obstacle\Type_2"), picks a group
// and then an obstacle of that group at random (every group equally likely), creates it as
// its child and clears coins within 3 of the world origin. A missing or wrong asset is one
// error line naming the anchor and the file, and the anchor stays empty.
#include "core/types.h"
#include "engine/core/world.h"

namespace zavtik {

class PlatformObstacleGenreater : public engine::Component {
public:
    PlatformType platformType = PlatformType::Type_1;

    static constexpr float kClearRadius = 3.0f;

protected:
    void onFirstFrame() override;

private:
    void placeObstacle();  // throws DataError
};

}  // namespace zavtik
