#pragma once
// The level bot: finds strokes (lane changes, jumps, slides) that take the runner from the
// start to the finish without a hit, by playing the level again and again from the start
// (headless runs are exact): when a run is hit, it tries one more stroke in the second and
// a half before the hit, nearest the lead time each stroke needs first, keeps the first
// that gets past that obstacle, and goes on; when none does, it takes back its last stroke
// and tries that one's next alternative. It gives up after a number of plays, or after 150
// plays that got no further than the furthest hit.
#include <cstdint>
#include <string>
#include <vector>

#include "devtools/level_run.h"

namespace zavtik::devtools {

struct Moment {
    std::string obstacle;
    int obstacleIndex = -1;
    std::int64_t frame = 0;
    float margin = 0;     // seconds: how much earlier or later the obstacle could have been there
    float clearance = 0;  // units between the runner and the obstacle at that moment
};

struct LevelVerdict {
    int level = 0;
    std::uint64_t seed = 0;
    bool finished = false;
    std::int64_t frames = 0;  // from the start of the run to the finish line
    int coins = 0, coinsPlaced = 0;
    int obstacles = 0;
    std::vector<Stroke> strokes;
    int runs = 0;             // plays the search took
    // Finished: the tightest moments, hardest first (at most one per obstacle).
    std::vector<Moment> tightest;
    // Not finished: where the search got stuck.
    std::string failedAt;     // obstacle name
    std::int64_t failedFrame = 0;
    glm::vec3 failedPosition{0};
    std::string error;        // the level could not be played at all
    RunResult trace;          // the final run, measured
};

struct BotLimits {
    int maxRuns = 400;  // plays per level
};

LevelVerdict validateLevel(int level, std::uint64_t seed, const BotLimits& limits = {});

// "level 8 (seed 8): finished in 1893 frames (31.55 s), coins 41/52, 9 obstacles, smallest
// margin 0.22 s at Obstacle_Boxing (t 12.40 s), 14 strokes, 37 runs"
std::string verdictLine(const LevelVerdict& v);

}  // namespace zavtik::devtools
