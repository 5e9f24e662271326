#pragma once
// The state dump of the `dump` script command: every object of the world in tree order
// (roots in order, each depth first), with its pose and widget state.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class World;

// Keys keep this order. {"frame": N, "objects": [{"path", "name", "tag", "activeSelf", "activeInHierarchy",
//   "position": [x,y,z], and where present "text", "sprite", "fill", "anchoredPosition": [x,y],
//   "outline", "interactable", "scrollbar"}, ...]}
nlohmann::ordered_json dumpWorld(const World& world, std::int64_t frame);

// "DUMP " followed by the JSON on one line.
std::string dumpLine(const World& world, std::int64_t frame);

}  // namespace engine
