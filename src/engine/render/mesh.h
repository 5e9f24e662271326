#pragma once
// Triangle meshes kept on the CPU, and the shared procedural primitives (built once, on first
// use). Sizes: box 1 x 1 x 1; sphere 1 across; capsule and cylinder 2 high, 1 across (along y);
// cone 1 high, 1 across, tip up; plane 1 x 1 in x/z facing +y; quad 1 x 1 in x/y facing -z.
// All are centred on the origin. Triangles wind counter-clockwise seen from their front.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec2 uv{0.0f};
};

enum class Primitive { Box, Sphere, Capsule, Cylinder, Cone, Plane, Quad };

class Mesh {
public:
    Mesh();
    Mesh(std::vector<Vertex> vertices, std::vector<std::uint32_t> indices);
    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }
    std::uint64_t id() const { return id_; }
    std::uint64_t version() const { return version_; }
    // Radius of a sphere around the origin holding every vertex.
    float boundingRadius() const { return radius_; }
    // Replaces the geometry (the renderer uploads it again). Throws std::invalid_argument
    // for an index past the vertices or a count that is not a multiple of three.
    void set(std::vector<Vertex> vertices, std::vector<std::uint32_t> indices);

    // The shared primitive of that kind.
    static std::shared_ptr<const Mesh> primitive(Primitive p);

private:
    std::vector<Vertex> vertices_;
    std::vector<std::uint32_t> indices_;
    std::uint64_t id_;
    std::uint64_t version_ = 1;
    float radius_ = 0;
};

using MeshPtr = std::shared_ptr<const Mesh>;

// Builders behind the primitives, for recipes that want other proportions.
namespace meshes {
Mesh box(glm::vec3 size = glm::vec3(1.0f));
Mesh sphere(float radius = 0.5f, int segments = 16, int rings = 10);
Mesh capsule(float radius = 0.5f, float height = 2.0f, int segments = 16, int capRings = 4);
Mesh cylinder(float radius = 0.5f, float height = 2.0f, int segments = 16);
Mesh cone(float radius = 0.5f, float height = 1.0f, int segments = 16);
Mesh plane(glm::vec2 size = glm::vec2(1.0f));
Mesh quad(glm::vec2 size = glm::vec2(1.0f));
}  // namespace meshes

std::string_view primitiveName(Primitive p);

}  // namespace engine
