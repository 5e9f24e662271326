/*
 * Measures colliders in world space and tests the results against each other. worldBox and
 * worldSolid copy a collider's present placement into plain values, which a Pose gathers for one
 * obstacle and which stay valid as the obstacle moves on. Overlap tests on a Pose use its turned
 * solids when it has them and its upright boxes otherwise, while gap and bounds use the boxes
 * alone. Shapes that merely touch don't overlap.
 */
#include "devtools/run_volumes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/object.h"
#include "engine/physics/collider.h"

namespace zavtik::devtools {

bool Box::overlaps(const Box& o) const {
    return lo.x < o.hi.x && o.lo.x < hi.x && lo.y < o.hi.y && o.lo.y < hi.y && lo.z < o.hi.z && o.lo.z < hi.z;
}
float Box::gap(const Box& o) const {
    // On an axis where the boxes overlap both differences are negative and count as 0. Boxes 3
    // apart in x and 4 in z, level in y, are 5 apart.
    glm::vec3 d = glm::max(glm::vec3(0), glm::max(lo - o.hi, o.lo - hi));
    return glm::length(d);
}
Box Box::merged(const Box& o) const { return {glm::min(lo, o.lo), glm::max(hi, o.hi)}; }

Box Solid::bounds() const {
    glm::vec3 e = half;
    // Each axis adds its share to the upright extent: halves 2 and 1 turned 45 degrees in their
    // plane reach 0.71 * 2 + 0.71 * 1 = 2.12.
    if (!sphere) e = glm::abs(axis[0]) * half.x + glm::abs(axis[1]) * half.y + glm::abs(axis[2]) * half.z;
    return {centre - e, centre + e};
}

bool Solid::overlaps(const Box& b) const {
    glm::vec3 bc = (b.lo + b.hi) * 0.5f, bh = (b.hi - b.lo) * 0.5f;
    if (sphere) {
        glm::vec3 d = glm::max(glm::vec3(0), glm::abs(centre - bc) - bh);
        return glm::dot(d, d) < half.x * half.x;
    }
    // Separating axes: the box's three, this one's three and their nine cross products.
    const glm::vec3 world[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    glm::vec3 t = centre - bc;
    auto separated = [&](glm::vec3 l) {
        // Parallel edges have a zero cross product, which would pass the test below as 0 >= 0 and
        // wrongly report a gap. Other axes needn't be unit length, as both sides scale alike.
        if (glm::dot(l, l) < 1e-8f) return false;
        float ra = std::abs(l.x) * bh.x + std::abs(l.y) * bh.y + std::abs(l.z) * bh.z;
        float rb = 0;
        for (int i = 0; i < 3; ++i) rb += std::abs(glm::dot(l, axis[i])) * half[i];
        return std::abs(glm::dot(t, l)) >= ra + rb;
    };
    for (int i = 0; i < 3; ++i)
        if (separated(world[i]) || separated(axis[i])) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (separated(glm::cross(world[i], axis[j]))) return false;
    return true;
}

bool Solid::overlapsSphere(glm::vec3 c, float r) const {
    glm::vec3 d = c - centre;
    if (sphere) return glm::dot(d, d) < (half.x + r) * (half.x + r);
    glm::vec3 out{0};
    // Measured along the box's own axes, what sticks out past each half leads to the nearest point
    // of the box. A ball 1.5 from the centre of a box with half 1 needs a radius above 0.5.
    for (int i = 0; i < 3; ++i) out[i] = std::max(0.0f, std::abs(glm::dot(d, axis[i])) - half[i]);
    return glm::dot(out, out) < r * r;
}

bool Pose::overlaps(const Body& body) const {
    if (!body.capsule || solids.empty()) return overlaps(body.bounds);
    // The capsule as a close row of balls along its axis.
    constexpr int kBalls = 8;
    // Nine balls, both ends included. Between them the shape is slightly thinner than the capsule:
    // radius 0.3 on a 1.2 segment dips to about 0.29.
    for (int k = 0; k <= kBalls; ++k) {
        glm::vec3 c = body.a + (body.b - body.a) * (static_cast<float>(k) / kBalls);
        for (const Solid& s : solids)
            if (s.overlapsSphere(c, body.radius)) return true;
    }
    return false;
}

bool Pose::overlaps(const Box& b) const {
    if (!solids.empty())
        return std::any_of(solids.begin(), solids.end(), [&](const Solid& s) { return s.overlaps(b); });
    return std::any_of(parts.begin(), parts.end(), [&](const Box& p) { return p.overlaps(b); });
}
float Pose::gap(const Box& b) const {
    // Without parts the gap stays infinite, so an empty pose never looks near.
    float g = std::numeric_limits<float>::infinity();
    for (const Box& p : parts) g = std::min(g, p.gap(b));
    return g;
}
Box Pose::bounds() const {
    if (parts.empty()) return {};
    // Starts from a real part, since a default Box would pull the origin into the result.
    Box b = parts.front();
    for (const Box& p : parts) b = b.merged(p);
    return b;
}

Box worldBox(const engine::Collider& c) {
    engine::ColliderShape s = c.shape();
    glm::vec3 half = s.halfExtents;
    if (s.kind == engine::ColliderShape::Kind::Sphere) half = glm::vec3(s.radius);
    if (s.kind == engine::ColliderShape::Kind::Capsule) {
        half = glm::vec3(s.radius);
        half[s.axis] = std::max(s.radius, s.height * 0.5f);
    }
    glm::mat4 m = c.object().worldMatrix();
    // Inside out at first, so the first corner sets both ends.
    Box b{glm::vec3(std::numeric_limits<float>::max()), glm::vec3(-std::numeric_limits<float>::max())};
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the signs: 5 is +x, -y, +z. Once turned, any corner can be the
        // outermost, so all eight are needed.
        glm::vec3 corner = c.centre() + glm::vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
        glm::vec3 w = glm::vec3(m * glm::vec4(corner, 1.0f));
        b.lo = glm::min(b.lo, w);
        b.hi = glm::max(b.hi, w);
    }
    return b;
}

Solid worldSolid(const engine::Collider& c) {
    engine::ColliderShape s = c.shape();
    glm::mat4 m = c.object().worldMatrix();
    Solid out;
    out.centre = glm::vec3(m * glm::vec4(c.centre(), 1.0f));
    glm::vec3 scale{glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
    if (s.kind == engine::ColliderShape::Kind::Sphere) {
        out.sphere = true;
        // The largest scale keeps it a ball: radius 0.5 scaled by (1, 2, 1) becomes 1.
        out.half = glm::vec3(s.radius * std::max({scale.x, scale.y, scale.z}));
        return out;
    }
    glm::vec3 half = s.halfExtents;
    if (s.kind == engine::ColliderShape::Kind::Capsule) {
        half = glm::vec3(s.radius);
        half[s.axis] = std::max(s.radius, s.height * 0.5f);
    }
    for (int i = 0; i < 3; ++i) {
        // A flattened axis becomes zero instead of dividing by zero; its half is 0 too, and the
        // separating test skips it.
        out.axis[i] = scale[i] > 0 ? glm::vec3(m[i]) / scale[i] : glm::vec3(0);
        out.half[i] = half[i] * scale[i];
    }
    return out;
}

}  // namespace zavtik::devtools
