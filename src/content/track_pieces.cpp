/*
 * Assembles the road: segments are built in rows, closed by an end marker and wrapped as templates
 * that build a fresh piece for each instance. A middle piece goes through middle, piece and
 * segment, and then gets its obstacle anchors; the start piece makes its own row so that it can
 * fit in the swipe hint. Order of creation matters throughout, because coin groups, segments and
 * the end marker are found by their place among the children. Handles to the segments and the
 * marker are passed to the size controller.
 */
#include "content/track_pieces.h"

#include "content/track_kit.h"

#include <cmath>
#include <memory>
#include <vector>

#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/physics/box_collider.h"
#include "world/move_indicator.h"
#include "world/obstacle_generator.h"
#include "world/platform_size_controller.h"

namespace zavtik::track {
namespace {

using engine::Primitive;
using engine::SceneObject;
using engine::World;

// A unit box without its front and back faces, for the ground slabs that are laid end to end
// along the track: each one's ends lie against its neighbours' and are never seen, but a slab
// drawn before the one in front of it would shade its front face only to have it covered.
const engine::MeshPtr& groundSlab() {
    static const engine::MeshPtr slab = [] {
        const engine::Mesh box = engine::meshes::box();
        std::vector<engine::Vertex> v;
        std::vector<std::uint32_t> idx;
        for (std::uint32_t i : box.indices())
            if (std::abs(box.vertices()[i].normal.z) < 0.5f) idx.push_back(i);
        return std::make_shared<const engine::Mesh>(box.vertices(), std::move(idx));
    }();
    return slab;
}

void coinGroup(World& w, SceneObject& seg, int lane) {
    auto& group = w.create("Lane" + std::to_string(lane), &seg);
    group.setLocalPosition({kLaneX[lane], 1.0f, 0.0f});
    const float zs[3] = {2.0f, 5.0f, 8.0f};
    for (int i = 0; i < 3; ++i) {
        // The extra group is created just before coin number lane, which puts it at child index
        // lane. In lane 1 the children are coin, Extra, coin, coin.
        if (i == lane) {
            auto& extra = w.create("Extra", &group);
            // The extra coins fill the gaps between the regular ones, giving 2, 3.5, 5, 6.5 and 8
            // when both are shown. The extra group has its own active flag, so showing the lane
            // alone brings up three coins.
            coin(w, extra, {0, 0, 3.5f});
            coin(w, extra, {0, 0, 6.5f});
            extra.setActive(false);
        }
        coin(w, group, {0, 0, zs[i]});
    }
    group.setActive(false);
}

// A piece template with anchors: `anchors[i]` is the platform type of segment i's anchor,
// -1 for none.
engine::Template middle(std::string name, int segments, std::vector<int> anchors) {
    // The lambda keeps copies of the arguments, since it runs long after this call has returned.
    return {name, [name, segments, anchors](World& w, SceneObject* parent) -> SceneObject& {
                auto& root = piece(w, parent, name, segments, true);
                // Segments are the first children of a piece, so child i is segment i. A short
                // anchor list leaves the remaining segments bare, and entries beyond the last
                // segment are ignored.
                for (std::size_t i = 0; i < anchors.size() && i < static_cast<std::size_t>(segments); ++i)
                    if (anchors[i] >= 0) anchor(w, root.child(i), static_cast<PlatformType>(anchors[i]));
                return root;
            }};
}

}  // namespace

SceneObject& segment(World& w, SceneObject& pieceRoot, int index) {
    const auto& p = trackPalette();
    auto& seg = w.create("Segment" + std::to_string(index), &pieceRoot);
    seg.setLocalPosition({0, 0, kSegmentLength * static_cast<float>(index)});
    // The coin groups must be created before anything else in the segment, so that child index and
    // lane number agree.
    for (int lane = 0; lane < 3; ++lane) coinGroup(w, seg, lane);
    // The slab is 0.5 thick and centred at -0.25, which puts the road surface at y = 0. The grass
    // surface is at -0.40 + 0.25 = -0.15, a little lower.
    auto& road = solid(w, seg, "road", Primitive::Box, (index % 2) ? p.roadAlt : p.road,
                       {0, -0.25f, kSegmentLength * 0.5f}, {kRoadWidth, 0.5f, kSegmentLength});
    // solid gives the full box mesh, so the open-ended one is put in afterwards. The collider is
    // separate and is not changed by this.
    road.get<engine::MeshRenderer>()->mesh = groundSlab();
    road.setTag("Ground");
    road.add<engine::BoxCollider>();
    // The lines lie midway between lane centres. At 0.8 of the segment's length they stop 1 unit
    // short of each end, so they read as dashes 8 long with gaps of 2.
    for (float x : {-1.5f, 1.5f})
        solid(w, seg, "laneLine", Primitive::Box, p.laneLine, {x, 0.01f, kSegmentLength * 0.5f},
              {0.12f, 0.02f, kSegmentLength * 0.8f});
    for (float side : {-1.0f, 1.0f})
        solid(w, seg, "grass", Primitive::Box, p.grass, {side * 30.0f, -0.40f, kSegmentLength * 0.5f},
              {50.0f, 0.5f, kSegmentLength})
            .get<engine::MeshRenderer>()
            ->mesh = groundSlab();
    if (index % 2 == 1) {  // a tree on every other segment, alternating sides
        // The distance from the road varies with the index: segment 1 has its tree at x = -9.5,
        // segment 3 at 7.5 and segment 5 at -11.5.
        const float side = (index % 4 == 1) ? -1.0f : 1.0f;
        auto& tree = w.create("tree", &seg);
        tree.setLocalPosition({side * (7.5f + static_cast<float>(index % 3) * 2.0f), 0, kSegmentLength * 0.5f});
        solid(w, tree, "trunk", Primitive::Cylinder, p.wood, {0, 0.6f, 0}, {0.35f, 0.6f, 0.35f});
        solid(w, tree, "crown", Primitive::Cone, p.leaves, {0, 2.1f, 0}, {1.7f, 2.4f, 1.7f});
    }
    return seg;
}

SceneObject& piece(World& w, SceneObject* parent, std::string name, int segments, bool withController) {
    auto& root = w.create(std::move(name), parent);
    std::vector<engine::Handle<SceneObject>> segs;
    for (int i = 0; i < segments; ++i) segs.push_back(segment(w, root, i).handle());
    // Created after all the segments so that it is the last child, and placed where the next piece
    // would begin: 4 segments put it at z = 40.
    auto& end = w.create("endPoint", &root);
    end.setLocalPosition({0, 0, kSegmentLength * static_cast<float>(segments)});
    if (withController) {
        auto& c = root.add<PlatformSizeController>();
        c.platforms = std::move(segs);
        c.endPoint = end.handle();
    }
    return root;
}

SceneObject& anchor(World& w, SceneObject& seg, PlatformType type, float x) {
    // The name tells only Type_1 from the rest, while the component below keeps the exact type.
    // The anchor is appended after the segment's own children, so the coin group indices do not
    // move.
    auto& a = w.create(type == PlatformType::Type_1 ? "Anchor_Type_1" : "Anchor_Type_2", &seg);
    a.setLocalPosition({x, 0, kSegmentLength * 0.5f});
    a.add<PlatformObstacleGenreater>().platformType = type;
    return a;
}

engine::Template startPiece() {
    return {"Track_Start", [](World& w, SceneObject* parent) -> SceneObject& {
                // The end marker must stay the last child: the hint goes in front of it.
                auto& root = w.create("Track_Start", parent);
                // With the root at -5 and the hint at local 5, the trigger is centred on the
                // origin. It is 10 long, so it covers exactly the first segment.
                root.setLocalPosition({0, 0, -5.0f});
                const auto& p = trackPalette();
                auto& hint = w.create("swipeHint", &root);
                hint.setLocalPosition({0, 0, 5.0f});
                hint.add<engine::BoxCollider>(glm::vec3(kRoadWidth, 3.0f, kSegmentLength)).setTrigger(true);
                hint.get<engine::BoxCollider>()->setCentre({0, 1.5f, 0});
                auto& arrowSign = w.create("indicator", &hint);
                arrowSign.setLocalPosition({0, 0.05f, 4.0f});
                solid(w, arrowSign, "shaft", Primitive::Box, p.laneLine, {0, 0, 0}, {0.5f, 0.04f, 1.6f});
                auto& head = solid(w, arrowSign, "head", Primitive::Cone, p.laneLine, {0, 0, 1.2f}, {1.3f, 0.9f, 0.06f});
                // Turned to lie flat: the cone's length now runs along the road and its 0.06 depth
                // becomes its height.
                head.setLocalEulerAngles({90, 0, 0});
                arrowSign.setActive(false);
                hint.add<MoveIndicator>().indicatorPrefab = arrowSign.handle();

                std::vector<engine::Handle<SceneObject>> segs;
                // The hint is child 0 here, so segment i is child i + 1, unlike in the middle
                // pieces. The controller is given handles and does not depend on that.
                for (int i = 0; i < 3; ++i) segs.push_back(segment(w, root, i).handle());
                auto& end = w.create("endPoint", &root);
                end.setLocalPosition({0, 0, kSegmentLength * 3});
                auto& c = root.add<PlatformSizeController>();
                c.platforms = std::move(segs);
                c.endPoint = end.handle();
                return root;
            }};
}

std::vector<engine::Template> middlePieces() {
    // These are cast to PlatformType in middle, so they must match its numeric values. Each list
    // has one entry per segment: Track_Hurdles has anchors on segments 1 and 3 only. An empty list
    // means no obstacles.
    constexpr int T1 = 0, T2 = 1, no = -1;
    return {
        middle("Track_Straight", 4, {}),
        middle("Track_Hurdles", 5, {no, T1, no, T1, no}),
        middle("Track_Punches", 5, {no, T2, no, T2, T1}),
        middle("Track_Gauntlet", 6, {no, T1, T2, no, T1, T2}),
    };
}

}  // namespace zavtik::track
