#pragma once
// The hand-built levels as data: data/levels/level<N>.json, one file per level, read when
// the level is built (a designer edits them without compiling).
//
//   { "name": "First steps",
//     "pieces": [
//       { "segments": 3 },
//       { "segments": 5,
//         "coins":     [ { "lane": 1, "from": 0, "to": 4, "extra": true } ],
//         "obstacles": [ { "segment": 2, "template": "Obstacle_Barrier", "x": 0 } ],
//         "anchors":   [ { "segment": 4, "type": "Type_2" } ] } ] }
//
// A piece is a row of `segments` road segments (1..50) laid after the previous piece; coins
// show lane `lane` (0 left, 1 middle, 2 right) on segments from..to of the piece, with the
// lane's extra group when `extra`; obstacles are templates placed at a segment's middle,
// shifted by x; anchors pick an obstacle from the asset of their type at the first frame.
// The finish follows the last piece.
#include <string>
#include <vector>

#include "core/types.h"

namespace zavtik {

struct LevelCoins {
    int lane = 1;
    int from = 0;
    int to = 0;
    bool extra = false;
};
struct LevelObstacle {
    int segment = 0;
    std::string templateName;
    float x = 0.0f;
};
struct LevelAnchor {
    int segment = 0;
    PlatformType type = PlatformType::Type_1;
};
struct LevelPiece {
    int segments = 1;
    std::vector<LevelCoins> coins;
    std::vector<LevelObstacle> obstacles;
    std::vector<LevelAnchor> anchors;
};
struct LevelLayout {
    std::string name;
    std::vector<LevelPiece> pieces;
    int segmentCount() const;
};

// "levels/level<N>.json".
std::string levelFile(int level);
// Reads and checks a level file; throws DataError naming the file and the faulty field.
LevelLayout loadLevelLayout(int level);

}  // namespace zavtik
