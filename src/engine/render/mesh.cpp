/*
 * Holds triangle geometry on the CPU and builds the basic shapes. The builders fill vertex and
 * index lists, the round ones by turning a profile around y and closing flat ends with discs, then
 * move them into a Mesh, whose constructor puts them through the same checks as a later
 * replacement. A new mesh draws its id from a shared counter, and a replacement keeps the id but
 * raises the version, so the two together tell which geometry a holder has seen.
 */
#include "engine/render/mesh.h"

#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <stdexcept>

namespace engine {
namespace {
// Atomic, so meshes made on different threads still get different ids.
std::atomic<std::uint64_t> g_nextMeshId{1};
constexpr float kPi = 3.14159265358979f;

void addQuad(std::vector<std::uint32_t>& idx, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    // a b c d counter-clockwise seen from the front
    idx.insert(idx.end(), {a, b, c, a, c, d});
}

// A surface of revolution around y: profile points (radius, y) with their 2D normals, from
// bottom to top.
struct ProfilePoint {
    float r, y;
    glm::vec2 n;  // (radial, y)
    // Texture coordinate along the profile, shared by the whole row made from this point.
    float v;
};

// Makes one row of vertices per profile point and joins neighbouring rows with quads. A row has
// segments + 1 vertices: the last lies where the first does but has u = 1, so the texture does not
// run backwards across the seam. Segments must be positive, as u is divided by it.
void lathe(std::vector<Vertex>& verts, std::vector<std::uint32_t>& idx, const std::vector<ProfilePoint>& prof,
           int segments) {
    auto base = static_cast<std::uint32_t>(verts.size());
    for (const auto& p : prof) {
        for (int s = 0; s <= segments; ++s) {
            float u = static_cast<float>(s) / segments;
            float a = u * 2.0f * kPi;
            glm::vec3 dir{std::sin(a), 0.0f, std::cos(a)};
            Vertex v;
            v.position = dir * p.r + glm::vec3(0, p.y, 0);
            v.normal = glm::normalize(dir * p.n.x + glm::vec3(0, p.n.y, 0));
            v.uv = {u, p.v};
            verts.push_back(v);
        }
    }
    auto row = static_cast<std::uint32_t>(segments + 1);
    // Written as i + 1 < size because size - 1 would wrap around for an empty profile.
    for (std::size_t i = 0; i + 1 < prof.size(); ++i) {
        for (int s = 0; s < segments; ++s) {
            // With base 0 and 16 segments a row is 17 long, so i = 1, s = 2 gives a = 19, b = 20,
            // c = 37, d = 36.
            std::uint32_t a = base + static_cast<std::uint32_t>(i) * row + static_cast<std::uint32_t>(s);
            std::uint32_t b = a + 1, c = a + row + 1, d = a + row;
            // Seen from outside, +angle (from +z towards +x) runs to the right: a b c d is
            // bottom-left, bottom-right, top-right, top-left.
            addQuad(idx, a, b, c, d);
        }
    }
}

// A fan around a centre vertex. It adds its own rim instead of sharing the wall's, because the
// flat normal differs from the wall's and the edge must stay sharp.
void disc(std::vector<Vertex>& verts, std::vector<std::uint32_t>& idx, float radius, float y, bool up, int segments) {
    auto center = static_cast<std::uint32_t>(verts.size());
    glm::vec3 n{0, up ? 1.0f : -1.0f, 0};
    verts.push_back({{0, y, 0}, n, {0.5f, 0.5f}});
    for (int s = 0; s <= segments; ++s) {
        float a = static_cast<float>(s) / segments * 2.0f * kPi;
        glm::vec3 dir{std::sin(a), 0, std::cos(a)};
        verts.push_back({dir * radius + glm::vec3(0, y, 0), n, {0.5f + dir.x * 0.5f, 0.5f + dir.z * 0.5f}});
    }
    for (int s = 0; s < segments; ++s) {
        auto i = center + 1 + static_cast<std::uint32_t>(s);
        // Growing angle runs counter-clockwise seen from above, so the disc facing down swaps the
        // two rim vertices.
        if (up)
            idx.insert(idx.end(), {center, i, i + 1});
        else
            idx.insert(idx.end(), {center, i + 1, i});
    }
}
}  // namespace

Mesh::Mesh() : id_(g_nextMeshId++) {}

Mesh::Mesh(std::vector<Vertex> vertices, std::vector<std::uint32_t> indices) : id_(g_nextMeshId++) {
    set(std::move(vertices), std::move(indices));
}

// Both checks come before any member is touched, so a throw leaves the old geometry, radius and
// version as they were. Empty lists pass and give radius 0.
void Mesh::set(std::vector<Vertex> vertices, std::vector<std::uint32_t> indices) {
    if (indices.size() % 3 != 0) throw std::invalid_argument("mesh index count is not a multiple of 3");
    for (auto i : indices)
        if (i >= vertices.size()) throw std::invalid_argument("mesh index past the vertices");
    float r = 0;
    for (const auto& v : vertices) r = std::max(r, glm::length(v.position));
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    radius_ = r;
    // The constructor taking lists comes through here too, so such a mesh starts at version 2 and
    // an empty one at 1.
    ++version_;
}

namespace meshes {

// Each face has four vertices of its own, 24 in all, so that normals stay flat and every face gets
// the full texture.
Mesh box(glm::vec3 size) {
    std::vector<Vertex> v;
    std::vector<std::uint32_t> idx;
    glm::vec3 h = size * 0.5f;
    // normal, and two in-face axes u, w with u x w = normal
    const std::array<std::array<glm::vec3, 3>, 6> faces{{
        {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
        {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
        {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}},
        {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
        {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
        {{{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}},
    }};
    for (const auto& f : faces) {
        auto base = static_cast<std::uint32_t>(v.size());
        const glm::vec3 n = f[0], u = f[1], w = f[2];
        const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            // A corner of the cube from -1 to 1, stretched by the half size: for size (2, 4, 6),
            // the +x face's first corner is (1, -1, 1) * (1, 2, 3) = (1, -2, 3).
            glm::vec3 p = (n + u * c.x + w * c.y) * h;
            v.push_back({p, n, {(c.x + 1) * 0.5f, (c.y + 1) * 0.5f}});
        }
        addQuad(idx, base, base + 1, base + 2, base + 3);
    }
    return Mesh(std::move(v), std::move(idx));
}

Mesh sphere(float radius, int segments, int rings) {
    std::vector<ProfilePoint> prof;
    for (int i = 0; i <= rings; ++i) {
        float t = static_cast<float>(i) / rings;
        float phi = -kPi / 2 + t * kPi;
        // The cosine of a rounded half pi need not be zero, which would leave a tiny hole at the
        // pole.
        float c = (i == 0 || i == rings) ? 0.0f : std::cos(phi);  // exact poles
        prof.push_back({c * radius, std::sin(phi) * radius, {c, std::sin(phi)}, t});
    }
    std::vector<Vertex> v;
    std::vector<std::uint32_t> idx;
    lathe(v, idx, prof, segments);
    return Mesh(std::move(v), std::move(idx));
}

// Two quarter circles, each ending in a row at phi = 0; the quads lathe puts between those two
// rows are the straight wall. With radius 0.5 and height 2, half is 0.5 and the wall runs from y =
// -0.5 to 0.5. A height under twice the radius clamps half to 0, leaving a sphere.
Mesh capsule(float radius, float height, int segments, int capRings) {
    float half = std::max(0.0f, height * 0.5f - radius);
    std::vector<ProfilePoint> prof;
    for (int i = 0; i <= capRings; ++i) {
        float phi = -kPi / 2 + static_cast<float>(i) / capRings * (kPi / 2);
        prof.push_back({std::cos(phi) * radius, -half + std::sin(phi) * radius, {std::cos(phi), std::sin(phi)}, 0});
    }
    for (int i = 0; i <= capRings; ++i) {
        float phi = static_cast<float>(i) / capRings * (kPi / 2);
        prof.push_back({std::cos(phi) * radius, half + std::sin(phi) * radius, {std::cos(phi), std::sin(phi)}, 0});
    }
    prof.front().r = prof.back().r = 0.0f;  // exact poles
    prof.front().n = {0, -1};
    prof.back().n = {0, 1};
    // Keeps the division below from being by zero.
    float total = height > 0 ? height : 1.0f;
    for (auto& p : prof) p.v = (p.y + height * 0.5f) / total;
    std::vector<Vertex> v;
    std::vector<std::uint32_t> idx;
    lathe(v, idx, prof, segments);
    return Mesh(std::move(v), std::move(idx));
}

Mesh cylinder(float radius, float height, int segments) {
    float h = height * 0.5f;
    std::vector<Vertex> v;
    std::vector<std::uint32_t> idx;
    lathe(v, idx, {{radius, -h, {1, 0}, 0}, {radius, h, {1, 0}, 1}}, segments);
    disc(v, idx, radius, h, true, segments);
    disc(v, idx, radius, -h, false, segments);
    return Mesh(std::move(v), std::move(idx));
}

Mesh cone(float radius, float height, int segments) {
    float h = height * 0.5f;
    // Square to the slope, which runs (-radius, height) from rim to tip. The tip's row repeats one
    // point with a different normal per segment, so the shading follows the side right up to it.
    glm::vec2 n = glm::normalize(glm::vec2(height, radius));
    std::vector<Vertex> v;
    std::vector<std::uint32_t> idx;
    lathe(v, idx, {{radius, -h, n, 0}, {0.0f, h, n, 1}}, segments);
    disc(v, idx, radius, -h, false, segments);
    return Mesh(std::move(v), std::move(idx));
}

Mesh plane(glm::vec2 size) {
    glm::vec2 h = size * 0.5f;
    glm::vec3 n{0, 1, 0};
    std::vector<Vertex> v{{{-h.x, 0, h.y}, n, {0, 0}},
                          {{h.x, 0, h.y}, n, {1, 0}},
                          {{h.x, 0, -h.y}, n, {1, 1}},
                          {{-h.x, 0, -h.y}, n, {0, 1}}};
    return Mesh(std::move(v), {0, 1, 2, 0, 2, 3});
}

// Starts at +x, which is on the left when looking at the front from -z, so the corners run
// counter-clockwise.
Mesh quad(glm::vec2 size) {
    glm::vec2 h = size * 0.5f;
    glm::vec3 n{0, 0, -1};
    std::vector<Vertex> v{{{h.x, -h.y, 0}, n, {1, 0}},
                          {{-h.x, -h.y, 0}, n, {0, 0}},
                          {{-h.x, h.y, 0}, n, {0, 1}},
                          {{h.x, h.y, 0}, n, {1, 1}}};
    return Mesh(std::move(v), {0, 1, 2, 0, 2, 3});
}

}  // namespace meshes

// The first call builds all seven, and other threads calling meanwhile wait for it. The array's
// order must follow the enum's, since the value is the index; one outside it makes at() throw.
std::shared_ptr<const Mesh> Mesh::primitive(Primitive p) {
    static std::once_flag once;
    static std::array<std::shared_ptr<const Mesh>, 7> shared;
    std::call_once(once, [] {
        shared[0] = std::make_shared<Mesh>(meshes::box());
        shared[1] = std::make_shared<Mesh>(meshes::sphere());
        shared[2] = std::make_shared<Mesh>(meshes::capsule());
        shared[3] = std::make_shared<Mesh>(meshes::cylinder());
        shared[4] = std::make_shared<Mesh>(meshes::cone());
        shared[5] = std::make_shared<Mesh>(meshes::plane());
        shared[6] = std::make_shared<Mesh>(meshes::quad());
    });
    return shared.at(static_cast<std::size_t>(p));
}

std::string_view primitiveName(Primitive p) {
    switch (p) {
        case Primitive::Box: return "Box";
        case Primitive::Sphere: return "Sphere";
        case Primitive::Capsule: return "Capsule";
        case Primitive::Cylinder: return "Cylinder";
        case Primitive::Cone: return "Cone";
        case Primitive::Plane: return "Plane";
        case Primitive::Quad: return "Quad";
    }
    return "?";
}

}  // namespace engine
