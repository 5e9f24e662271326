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
// shifted sideways by x (-25..25); anchors pick an obstacle from the asset of their type at
// the first frame. The finish follows the last piece.
//
// A level holds at most kMaxLevelPieces pieces, kMaxLevelSegments segments in all and
// kMaxLevelObstacles obstacles and anchors together, so a damaged file can't make a track
// that takes minutes to build. Keys the format does not know are ignored and named in one
// error line per file; anything else wrong fails the whole file.
#include <string>
#include <vector>

#include "core/types.h"

namespace zavtik {

inline constexpr int kMaxPieceSegments = 50;
inline constexpr int kMaxLevelPieces = 100;
inline constexpr int kMaxLevelSegments = 500;
inline constexpr int kMaxLevelObstacles = 500;   // obstacles and anchors together
inline constexpr int kMaxLevelCoinRuns = 1000;
inline constexpr std::size_t kMaxTemplateName = 100;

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
// Reads and checks a level file; throws DataError naming the file and the faulty field
// ("<path>: pieces[1].coins[0].lane: must be from 0 to 2, not 5"). Unknown keys are logged.
LevelLayout loadLevelLayout(int level);

}  // namespace zavtik
