/*
 * Rasterizes the meshes of an object tree on the CPU and leaves the picture in an RGBA texture.
 * drawSnapshot() flattens the tree with collect(), turns each mesh's vertices into pixel positions
 * with a lit colour, and hands the index triples to drawTriangle(), which writes into one shared
 * Raster. The depth and colour arrays must be filled with the far plane and the clear colour
 * before the first triangle, since the depth test reads them. Once the meshes are in, the enlarged
 * picture is averaged down into the target's pixels.
 */
#include "engine/render/snapshot.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <stdexcept>
#include <vector>

#include "engine/render/mesh_renderer.h"

namespace engine {
namespace {

// Both arrays hold w * h entries, row after row, with row 0 at the bottom of the picture.
struct Raster {
    int w, h;
    std::vector<float> depth;
    std::vector<glm::vec4> color;
};

struct ScreenVertex {
    glm::vec3 p;  // pixels x, y (y up) and depth 0..1
    glm::vec4 c;
};

// Twice the signed area of the triangle a, b, p: positive with p to the left of the line from a to
// b, negative to the right, zero on it.
float edge(glm::vec2 a, glm::vec2 b, glm::vec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// Weights each corner by the part of the area opposite it. With a (0,0), b (4,0) and c (0,4) the
// area is 16, and pixel (1,1), sampled at (1.5,1.5), gets the weights 4/16, 6/16 and 6/16.
// Dividing by the signed area makes the weights positive inside for either winding, so back faces
// are filled too and the mirrored x does no harm.
void drawTriangle(Raster& r, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    const glm::vec2 pa(a.p), pb(b.p), pc(c.p);
    const float area = edge(pa, pb, pc);
    // A triangle seen edge-on has no area to divide by.
    if (std::abs(area) < 1e-8f) return;
    // Clamping the box to the raster keeps the index below inside the arrays; a triangle wholly
    // off the picture leaves an empty loop.
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({pa.x, pb.x, pc.x}))));
    const int x1 = std::min(r.w - 1, static_cast<int>(std::ceil(std::max({pa.x, pb.x, pc.x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({pa.y, pb.y, pc.y}))));
    const int y1 = std::min(r.h - 1, static_cast<int>(std::ceil(std::max({pa.y, pb.y, pc.y}))));
    const float inv = 1.0f / area;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            const float wa = edge(pb, pc, p) * inv, wb = edge(pc, pa, p) * inv, wc = edge(pa, pb, p) * inv;
            if (wa < 0 || wb < 0 || wc < 0) continue;
            const float z = wa * a.p.z + wb * b.p.z + wc * c.p.z;
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(r.w) + static_cast<std::size_t>(x);
            // At equal depth the pixel drawn first stays.
            if (z < 0 || z > 1 || z >= r.depth[i]) continue;
            r.depth[i] = z;
            r.color[i] = wa * a.c + wb * b.c + wc * c.c;
        }
}

void collect(const SceneObject& o, std::vector<const SceneObject*>& out) {
    out.push_back(&o);
    for (const SceneObject* c : o.children()) collect(*c, out);
}

}  // namespace

SnapshotStats drawSnapshot(const SceneObject& root, const SnapshotView& view, Texture& target) {
    if (target.format() != Texture::Format::Rgba8) throw std::invalid_argument("drawSnapshot: needs an RGBA texture");
    SnapshotStats stats;
    // The raster grows with the square of this: at 4, a 128 x 128 target is drawn at 512 x 512.
    const int ss = std::clamp(view.supersample, 1, 4);
    Raster r{target.width() * ss, target.height() * ss, {}, {}};
    r.depth.assign(static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h), 1.0f);
    r.color.assign(r.depth.size(), view.clear);

    const glm::mat4 proj = glm::perspective(glm::radians(view.fovDegrees), static_cast<float>(r.w) / static_cast<float>(r.h),
                                            0.05f, 100.0f);
    const glm::mat4 viewM = glm::lookAt(view.eye, view.target, view.up);
    // Read from right to left: the pivot goes to the origin, the turn happens there, and the pivot
    // goes back. It is applied after the world matrix, so the whole tree turns as one.
    const glm::mat4 turn = glm::translate(glm::mat4(1.0f), view.pivot) *
                           glm::rotate(glm::mat4(1.0f), glm::radians(view.turnDegrees), glm::vec3(0, 1, 0)) *
                           glm::translate(glm::mat4(1.0f), -view.pivot);
    const glm::mat4 viewProj = proj * viewM;
    const glm::vec3 toLight = -glm::normalize(view.lightDirection);

    std::vector<const SceneObject*> objects;
    collect(root, objects);
    std::vector<ScreenVertex> verts;
    for (const SceneObject* o : objects) {
        const MeshRenderer* mr = o->get<MeshRenderer>();
        if (!mr || !mr->mesh || !mr->material) continue;
        const Material& m = *mr->material;
        const glm::mat4 model = turn * o->worldMatrix();
        // The inverse transpose keeps normals at right angles to their surface under uneven
        // scaling.
        const glm::mat3 normalM = glm::transpose(glm::inverse(glm::mat3(model)));
        const auto& vs = mr->mesh->vertices();
        verts.resize(vs.size());
        for (std::size_t i = 0; i < vs.size(); ++i) {
            const glm::vec4 clip = viewProj * model * glm::vec4(vs[i].position, 1.0f);
            // A vertex at or behind the eye cannot be divided by w. It gets depth -1 below, so a
            // triangle wholly behind the eye fails the depth range test at each pixel.
            const float invW = clip.w > 1e-6f ? 1.0f / clip.w : 0.0f;
            const glm::vec3 ndc = glm::vec3(clip) * invW;
            glm::vec3 lit(1.0f);
            if (m.lit) {
                const glm::vec3 n = glm::normalize(normalM * vs[i].normal);
                lit = view.ambient + view.lightColor * std::max(0.0f, glm::dot(n, toLight));
            }
            // Mirrored like the game's own camera: world +x to the right of the picture.
            verts[i].p = {(0.5f - ndc.x * 0.5f) * static_cast<float>(r.w), (ndc.y * 0.5f + 0.5f) * static_cast<float>(r.h),
                          clip.w > 1e-6f ? ndc.z * 0.5f + 0.5f : -1.0f};
            // Ambient and direct light can add up to more than 1, so the colour is capped; alpha
            // takes no light.
            verts[i].c = glm::vec4(glm::min(glm::vec3(m.color) * lit, glm::vec3(1.0f)), m.color.a);
        }
        const auto& idx = mr->mesh->indices();
        // Writing t + 2 < size avoids an unsigned wrap for short lists and ignores leftover
        // indices. An index past the vertices makes at() throw std::out_of_range. The count
        // includes triangles that turn out hidden or off the picture.
        for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
            drawTriangle(r, verts.at(idx[t]), verts.at(idx[t + 1]), verts.at(idx[t + 2]));
            ++stats.triangles;
        }
        ++stats.meshes;
    }

    // Down to the texture, averaging each block; colours are straight alpha.
    auto& px = target.editPixels();
    const float n = static_cast<float>(ss * ss);
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            glm::vec4 sum(0.0f);
            float alpha = 0.0f;
            for (int j = 0; j < ss; ++j)
                for (int i = 0; i < ss; ++i) {
                    const glm::vec4 c = r.color[static_cast<std::size_t>(y * ss + j) * static_cast<std::size_t>(r.w) +
                                                static_cast<std::size_t>(x * ss + i)];
                    // Colour is weighted by alpha so that clear samples do not tint the edges: one
                    // opaque red sample among four with alpha 0 gives pure red with alpha 0.25,
                    // stored as 64.
                    sum += glm::vec4(glm::vec3(c) * c.a, c.a);
                    alpha += c.a;
                }
            const glm::vec3 rgb = alpha > 0 ? glm::vec3(sum) / alpha : glm::vec3(view.clear);
            const float a = alpha / n;
            const std::size_t o = (static_cast<std::size_t>(y) * static_cast<std::size_t>(target.width()) + static_cast<std::size_t>(x)) * 4;
            px[o + 0] = static_cast<std::uint8_t>(std::clamp(rgb.r, 0.0f, 1.0f) * 255.0f + 0.5f);
            px[o + 1] = static_cast<std::uint8_t>(std::clamp(rgb.g, 0.0f, 1.0f) * 255.0f + 0.5f);
            px[o + 2] = static_cast<std::uint8_t>(std::clamp(rgb.b, 0.0f, 1.0f) * 255.0f + 0.5f);
            px[o + 3] = static_cast<std::uint8_t>(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    return stats;
}

}  // namespace engine
