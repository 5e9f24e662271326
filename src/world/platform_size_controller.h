#pragma once
// The piece controller on a track piece's root. At the piece's creation it shows a random
// number of the piece's segments (from the first on) and moves the end marker to where the
// last shown one ends; when enabled it fills the segments with coins, one random lane per
// run of five segments, sometimes with the lane's extra group.
//
// Layout it relies on: segments are consecutive children of the root; the child after a
// segment stands where that segment ends; the root's last child is the end marker. Each
// segment's children 0, 1, 2 are its coin groups (lanes), hidden; coin group l has at index
// l an extra group, hidden too.
#include <cstdint>
#include <vector>

#include "engine/core/world.h"

namespace zavtik {

class PlatformSizeController : public engine::Component {
public:
    std::vector<engine::Handle<engine::SceneObject>> platforms;  // the segments, in track order
    engine::Handle<engine::SceneObject> endPoint;                // the root's last child

    // Coins on the segments from startIndex on, a lane drawn per run of five.
    void CoinActtive(std::int32_t startIndex);
    // Coins in one lane on every segment.
    void CoinActtive();

    static constexpr int kRunLength = 5;

protected:
    void onCreated() override;
    void onEnabled() override;

private:
    void showLane(engine::SceneObject& segment, int lane, int extra);
};

}  // namespace zavtik
