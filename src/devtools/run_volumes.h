#pragma once
// The volumes a level run measures: upright boxes (bounds), boxes turned in the world and
// balls (an obstacle's parts as they stand), the runner's body, and how a collider reads as
// each of them.
#include <vector>

#include <glm/glm.hpp>

namespace engine {
class Collider;
}

namespace zavtik::devtools {

struct Box {
    glm::vec3 lo{0}, hi{0};
    bool overlaps(const Box& o) const;
    float gap(const Box& o) const;  // distance between the boxes, 0 when they touch
    Box merged(const Box& o) const;
};

// The runner's active volume: its capsule (a vertical segment and a radius) or, sliding, a box.
struct Body {
    Box bounds;
    bool capsule = false;
    glm::vec3 a{0}, b{0};
    float radius = 0;
};

// A volume as it stands: a box turned in the world (or a sphere, as its radius).
struct Solid {
    glm::vec3 centre{0};
    glm::vec3 axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    glm::vec3 half{0};
    bool sphere = false;
    Box bounds() const;
    bool overlaps(const Box& b) const;  // exact for boxes and spheres against an upright box
    bool overlapsSphere(glm::vec3 c, float r) const;
};

// An obstacle's volumes at one moment.
struct Pose {
    std::vector<Box> parts;   // their bounds
    std::vector<Solid> solids;
    bool overlaps(const Box& b) const;
    bool overlaps(const Body& body) const;
    float gap(const Box& b) const;
    Box bounds() const;
};

// A collider in the world now: the upright box around it, and the turned box or ball it is
// (a capsule reads as the box around it).
Box worldBox(const engine::Collider& c);
Solid worldSolid(const engine::Collider& c);

}  // namespace zavtik::devtools
