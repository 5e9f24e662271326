/*
 * Trims a piece to a random length, then switches on its coin groups. Creation decides which
 * segments are visible and where the piece ends; enabling walks the whole platforms list, so
 * segments left hidden get their coin groups switched on as well.
 */
#include "world/platform_size_controller.h"

#include "engine/core/random.h"

namespace zavtik {

void PlatformSizeController::onCreated() {
    for (auto& s : platforms) s->setActive(false);
    // A draw of 2 shows segments 0, 1 and 2.
    const int a = world().random().range(0, static_cast<int>(platforms.size()));
    for (int i = 0; i <= a; ++i) platforms.at(static_cast<std::size_t>(i))->setActive(true);
    auto& last = *platforms.at(static_cast<std::size_t>(a));
    auto* root = last.parent();
    if (!root) throw std::out_of_range("segment '" + last.name() + "' is not part of a piece");
    auto& next = root->child(last.siblingIndex() + 1);
    // If the last segment was drawn, the next child is the end marker itself, already in place.
    if (&next != endPoint.get()) endPoint->setPosition(next.position());
}

void PlatformSizeController::onEnabled() { CoinActtive(0); }

void PlatformSizeController::showLane(engine::SceneObject& segment, int lane, int extra) {
    auto& group = segment.child(static_cast<std::size_t>(lane));
    group.setActive(true);
    // A draw of 0 leaves the extra group hidden.
    if (extra == 1 || extra == 2) group.child(static_cast<std::size_t>(lane)).setActive(true);
}

void PlatformSizeController::CoinActtive(std::int32_t startIndex) {
    const auto count = static_cast<std::int64_t>(platforms.size());
    std::int64_t i = startIndex;
    while (true) {
        const int lane = world().random().range(0, 3);
        const int extra = world().random().range(0, 3);
        // i carries on across runs: 12 segments give runs of 5, 5 and 2.
        for (int j = 0; j < kRunLength; ++j, ++i) {
            if (i >= count) return;
            showLane(*platforms.at(static_cast<std::size_t>(i)), lane, extra);
        }
    }
}

void PlatformSizeController::CoinActtive() {
    const int lane = world().random().range(0, 3);
    const int extra = world().random().range(0, 3);
    for (auto& s : platforms) showLane(*s, lane, extra);
}

}  // namespace zavtik
