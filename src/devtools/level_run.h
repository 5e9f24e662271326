#pragma once
// One headless play of a level in this process, with a bot's strokes as input: the game as
// it ships (the same scene, level files and obstacle groups), the shared generator seeded,
// no network (the remote settings answer "defaults" at once, the ad networks stay silent).
// While it runs, the runner and every obstacle volume are measured frame by frame.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "devtools/run_volumes.h"

namespace zavtik::devtools {

inline constexpr int kFps = 60;
inline constexpr std::int64_t kStartFrame = 5;  // the frame the run is started (StartGame)

// A stroke the bot makes: 'L', 'R', 'U' (jump), 'D' (slide) at a frame (a swipe begins then
// and takes effect in the next frame).
struct Stroke {
    std::int64_t frame = 0;
    char dir = 'U';
};

struct Obstacle {
    std::string name;            // the obstacle's own object ("Obstacle_Boxing"...)
    int volumes = 0;
    Box sweep;                   // everything it covered during the run
    std::vector<Box> partSweeps; // the same, volume by volume
    std::vector<Pose> at;        // per frame
};

struct RunnerFrame {
    Box body;            // the bounds of the runner's active volume
    Body shape;
    glm::vec3 position{0};
    bool sliding = false, grounded = true;
};

struct RunResult {
    bool finished = false;             // crossed the finish line, no hit before
    bool hit = false;
    std::int64_t endFrame = 0;         // the frame of the finish or of the hit (or the last run)
    int hitObstacle = -1;              // index in obstacles
    glm::vec3 hitAt{0};
    int coins = 0, coinsPlaced = 0;
    // Filled when asked for (trace):
    std::vector<Obstacle> obstacles;
    std::vector<RunnerFrame> runner;   // per frame
    std::vector<Box> ground;           // walkable volumes
    std::vector<glm::vec3> coinSpots;  // coins shown at the start
    Box finishLine;
    bool haveFinish = false;
};

struct RunRequest {
    int level = 1;
    std::uint64_t seed = 1;
    std::vector<Stroke> strokes;  // in frame order, at least 5 frames apart
    std::int64_t maxFrames = 60 * 90;
    bool trace = false;  // measure every frame (obstacles, runner, ground, coins)
    // Stop this many frames after the finish (0: at the finish), e.g. to see the end panel.
    std::int64_t afterFinish = 0;
};

RunResult runLevel(const RunRequest& request);

// The strokes as a script for `zavtik --headless --script` (with the start click and a
// seed line), ending `tail` frames after `endFrame` with a dump and a quit.
std::string strokesScript(const RunRequest& request, std::int64_t endFrame);

}  // namespace zavtik::devtools
