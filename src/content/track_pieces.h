#pragma once
// Track pieces: rows of road segments with coin lanes, an end marker as the root's last
// child, and obstacle anchors on some segments.
//
// A segment (kSegmentLength long, its origin where it begins) has as children 0, 1, 2 the
// coin groups of the left, middle and right lanes, hidden; coin group l holds three coins and,
// at its own index l, an extra group of two more coins, hidden too. Then the road (tagged
// "Ground"), two lane lines and the grass verges, then any obstacle anchors.
#include <string>
#include <vector>

#include "core/types.h"
#include "engine/core/world.h"

namespace zavtik::track {

engine::SceneObject& segment(engine::World& w, engine::SceneObject& piece, int index);
// A piece of `segments` segments and its end marker. With the controller, the piece shows a
// random number of them and places coins when created (generated levels).
engine::SceneObject& piece(engine::World& w, engine::SceneObject* parent, std::string name, int segments,
                           bool withController);
// An obstacle anchor in the middle of a segment.
engine::SceneObject& anchor(engine::World& w, engine::SceneObject& segment, PlatformType type, float x = 0.0f);

// "Track_Start": the start piece, 5 units behind the origin, with a swipe hint.
engine::Template startPiece();
// The middle pieces a generated level picks from.
std::vector<engine::Template> middlePieces();

}  // namespace zavtik::track
