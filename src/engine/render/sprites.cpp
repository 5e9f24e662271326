/*
 * Paints small pictures from signed distance functions and keeps them as named sprites in one
 * registry shared by the whole process. The sdf functions give the distance from a point to a
 * shape's outline, paintShape() turns that into pixel coverage and blends a colour over what the
 * texture holds, and icons are built by combining shapes or painting several layers. The registry
 * starts with recipes only; the first lookup of a name runs its recipe and stores the texture. The
 * public Sprites functions reach the registry under its mutex.
 */
#include "engine/render/sprites.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>

namespace engine {
namespace sdf {

// As in the other shapes here, the result is negative inside, zero on the outline and positive
// outside.
float circle(glm::vec2 p, float r) { return glm::length(p) - r; }

// h is half the size with the rounding r already included, so rounding does not enlarge the box.
// With h 0.96 and r 0.35 the point (0.96, 0) gives q (0.35, -0.61) and a distance of 0.35 + 0 -
// 0.35 = 0. The first term measures outside the inner box, the second inside it.
float box(glm::vec2 p, glm::vec2 h, float r) {
    glm::vec2 q = glm::abs(p) - h + glm::vec2(r);
    return glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

float segment(glm::vec2 p, glm::vec2 a, glm::vec2 b, float thickness) {
    glm::vec2 pa = p - a, ba = b - a;
    // h is how far along the segment the nearest point lies, held to 0..1 so the ends come out
    // round. The lower bound on the divisor turns a segment of no length into a disc instead of
    // dividing by zero.
    float h = glm::clamp(glm::dot(pa, ba) / std::max(glm::dot(ba, ba), 1e-12f), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - thickness * 0.5f;
}

// Takes the nearest point on each edge and, separately, on which side of each edge p lies. The
// corners must differ from one another, because each edge's squared length is a divisor.
float triangle(glm::vec2 p, glm::vec2 p0, glm::vec2 p1, glm::vec2 p2) {
    glm::vec2 e0 = p1 - p0, e1 = p2 - p1, e2 = p0 - p2;
    glm::vec2 v0 = p - p0, v1 = p - p1, v2 = p - p2;
    glm::vec2 pq0 = v0 - e0 * glm::clamp(glm::dot(v0, e0) / glm::dot(e0, e0), 0.0f, 1.0f);
    glm::vec2 pq1 = v1 - e1 * glm::clamp(glm::dot(v1, e1) / glm::dot(e1, e1), 0.0f, 1.0f);
    glm::vec2 pq2 = v2 - e2 * glm::clamp(glm::dot(v2, e2) / glm::dot(e2, e2), 0.0f, 1.0f);
    // The sign of the winding makes the side tests positive inside for corners given in either
    // order.
    float s = e0.x * e2.y - e0.y * e2.x > 0 ? 1.0f : -1.0f;
    // The minimum is taken per component: x becomes the smallest squared distance, and y stays
    // positive only if p is on the inner side of all three edges.
    glm::vec2 d = glm::min(glm::min(glm::vec2(glm::dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)),
                                    glm::vec2(glm::dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x))),
                           glm::vec2(glm::dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)));
    return -std::sqrt(d.x) * (d.y > 0 ? 1.0f : -1.0f);
}

float star(glm::vec2 p, float outer, float inner, int points) {
    // Union of triangles from the centre to each tip and its neighbouring notches.
    const float pi = 3.14159265f;
    float best = 1e9f;
    for (int i = 0; i < points; ++i) {
        // The first tip points towards +y and the notches lie half a step to either side: with 5
        // points the tip at 90 degrees sits between notches at 54 and 126.
        float a = pi / 2 + static_cast<float>(i) * 2 * pi / points;
        float b0 = a - pi / points, b1 = a + pi / points;
        glm::vec2 tip{std::cos(a) * outer, std::sin(a) * outer};
        glm::vec2 n0{std::cos(b0) * inner, std::sin(b0) * inner};
        glm::vec2 n1{std::cos(b1) * inner, std::sin(b1) * inner};
        best = std::min(best, triangle(p, glm::vec2(0.0f), n1, tip));
        best = std::min(best, triangle(p, glm::vec2(0.0f), tip, n0));
    }
    return best;
}

}  // namespace sdf

// Blends one layer over the texture's present pixels, so layers are painted from back to front.
// Shapes are sampled at pixel centres in coordinates running from -1 to 1 on both axes, with row 0
// at the -y end.
void paintShape(Texture& t, const ShapeFn& shape, const std::function<glm::vec4(glm::vec2)>& colorAt) {
    if (t.format() != Texture::Format::Rgba8) throw std::invalid_argument("paintShape needs an RGBA texture");
    auto& px = t.editPixels();
    const int w = t.width(), h = t.height();
    const float unitsPerPixel = 2.0f / static_cast<float>(std::min(w, h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            glm::vec2 p{(x + 0.5f) / w * 2.0f - 1.0f, (y + 0.5f) / h * 2.0f - 1.0f};
            float d = shape(p);
            // The edge is a ramp one pixel wide. At 128 pixels a pixel is 0.015625 units, so a
            // distance of 0 gives half coverage, half a pixel inside gives 1 and half a pixel
            // outside gives 0.
            float cover = glm::clamp(0.5f - d / unitsPerPixel, 0.0f, 1.0f);
            std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
            float da = px[i + 3] / 255.0f;
            if (cover <= 0.0f) {
                // Alpha stays 0 here, so where several layers leave a texel empty the colour of
                // the last one remains.
                if (da == 0.0f) {  // keep the shape's colour in empty texels so filtering has no dark fringe
                    glm::vec4 c = colorAt(p);
                    px[i] = static_cast<std::uint8_t>(c.r * 255.0f + 0.5f);
                    px[i + 1] = static_cast<std::uint8_t>(c.g * 255.0f + 0.5f);
                    px[i + 2] = static_cast<std::uint8_t>(c.b * 255.0f + 0.5f);
                }
                continue;
            }
            glm::vec4 c = glm::clamp(colorAt(p), glm::vec4(0.0f), glm::vec4(1.0f));
            float sa = c.a * cover;
            // Source-over blending with straight alpha: the colours are weighted by alpha and then
            // divided by the resulting alpha. Half coverage over an opaque pixel gives an even mix
            // with alpha 1; over an empty one it gives the new colour with alpha 0.5.
            float oa = sa + da * (1.0f - sa);
            glm::vec3 dst{px[i] / 255.0f, px[i + 1] / 255.0f, px[i + 2] / 255.0f};
            // The resulting alpha is 0 when a covered texel's own colour is fully transparent; its
            // colour is kept for filtering.
            glm::vec3 out = oa > 0 ? (glm::vec3(c) * sa + dst * da * (1.0f - sa)) / oa : glm::vec3(c);
            px[i] = static_cast<std::uint8_t>(out.r * 255.0f + 0.5f);
            px[i + 1] = static_cast<std::uint8_t>(out.g * 255.0f + 0.5f);
            px[i + 2] = static_cast<std::uint8_t>(out.b * 255.0f + 0.5f);
            px[i + 3] = static_cast<std::uint8_t>(oa * 255.0f + 0.5f);
        }
    }
}

void paintShape(Texture& t, const ShapeFn& shape, glm::vec4 color) {
    paintShape(t, shape, [color](glm::vec2) { return color; });
}

namespace {
using glm::vec2;
using glm::vec4;
const vec4 kWhite{1.0f};

// The texture's name matters beyond display: Registry::put() files the sprite under it.
TexturePtr canvas(const char* name, int size = 128) {
    auto t = makeTexture(size, size);
    t->name = name;
    return t;
}

TexturePtr shape(const char* name, const ShapeFn& f, vec4 c = kWhite, int size = 128) {
    auto t = canvas(name, size);
    paintShape(*t, f, c);
    return t;
}

float speaker(vec2 p) {
    float body = sdf::box(p - vec2(-0.55f, 0.0f), vec2(0.18f, 0.22f), 0.04f);
    float cone = sdf::triangle(p, vec2(-0.55f, 0.0f), vec2(-0.05f, -0.6f), vec2(-0.05f, 0.6f));
    return sdf::unite(body, cone);
}

float arc(vec2 p, float r, float thickness, float halfAngle) {
    // A ring segment facing +x.
    float ring = std::abs(glm::length(p) - r) - thickness * 0.5f;
    // Taking the absolute y folds the lower half onto the upper, so one angle test trims both
    // ends.
    float ang = std::atan2(std::abs(p.y), p.x);
    // Multiplying by the radius turns the excess angle into a length comparable to the ring's
    // distance. With a half angle of 0.8, a point straight above at radius 0.35 is (1.57 - 0.8) *
    // 0.35, about 0.27, outside.
    float cut = (ang - halfAngle) * glm::length(p);
    return sdf::intersect(ring, cut);
}

float phone(vec2 p) {
    float outer = sdf::box(p, vec2(0.32f, 0.6f), 0.1f);
    // The opening sits 0.03 off centre, which leaves a border of 0.12 at the +y end and 0.18 at
    // the other.
    float inner = sdf::box(p - vec2(0, 0.03f), vec2(0.22f, 0.45f), 0.02f);
    return sdf::subtract(outer, inner);
}

float slash(vec2 p) { return sdf::segment(p, vec2(-0.75f, -0.75f), vec2(0.75f, 0.75f), 0.16f); }

float gear(vec2 p) {
    float r = glm::length(p);
    float a = std::atan2(p.y, p.x);
    // The cosine has eight peaks per turn. Tripling and clamping it flattens peaks and valleys, so
    // the radius switches between 0.92 on a tooth and 0.64 in a gap with steep flanks.
    float teeth = 0.78f + 0.14f * glm::clamp(std::cos(a * 8.0f) * 3.0f, -1.0f, 1.0f);
    // On the flanks the radial difference overstates the true distance; the factor tempers that
    // and softens the edge a little.
    float body = (r - teeth) * 0.8f;
    return sdf::subtract(body, sdf::circle(p, 0.3f));
}

float bag(vec2 p) {
    float body = sdf::box(p - vec2(0, -0.2f), vec2(0.62f, 0.6f), 0.12f);
    float ring = std::abs(sdf::circle(p - vec2(0, 0.4f), 0.3f)) - 0.07f;
    // The second term is negative above y = 0.4, the top of the body, so only the upper half of
    // the ring remains as the handle.
    float handle = sdf::intersect(ring, 0.4f - p.y);
    return sdf::unite(body, handle);
}

float lockShape(vec2 p) {
    float body = sdf::box(p - vec2(0, -0.3f), vec2(0.6f, 0.45f), 0.1f);
    float ring = std::abs(glm::length(p - vec2(0, 0.22f)) - 0.36f) - 0.1f;
    float upper = sdf::intersect(ring, -(p.y - 0.22f));
    // The legs are as wide as the ring's band, 0.26 to 0.46 from the middle, and reach from just
    // above its cut at 0.22 down into the body, so the parts join without a gap.
    float legs = sdf::unite(sdf::box(p - vec2(-0.36f, 0.1f), vec2(0.1f, 0.15f)),
                            sdf::box(p - vec2(0.36f, 0.1f), vec2(0.1f, 0.15f)));
    float key = sdf::unite(sdf::circle(p - vec2(0, -0.22f), 0.12f), sdf::box(p - vec2(0, -0.4f), vec2(0.05f, 0.15f)));
    // The keyhole is cut out after the other parts are joined, so none of them can fill it again.
    return sdf::subtract(sdf::unite(body, sdf::unite(upper, legs)), key);
}

// lobes must be a whole number: atan2 jumps from pi to -pi, and only then do both sine waves meet
// there and close the outline.
float blob(vec2 p, int lobes, float wobble, float phase) {
    float a = std::atan2(p.y, p.x);
    float r = 0.6f + wobble * std::sin(a * lobes + phase) + wobble * 0.5f * std::sin(a * (lobes + 3) + phase * 2.0f);
    float body = (glm::length(p) - r) * 0.7f;
    float drops = 1e9f;
    for (int i = 0; i < 4; ++i) {
        float da = phase + static_cast<float>(i) * 1.7f;
        // With a wobble of 0.12 the body reaches at most 0.6 + 0.12 + 0.06 = 0.78. The drops sit
        // around 0.82 and end at 0.92 at the furthest, inside the picture.
        vec2 c{std::cos(da) * 0.82f, std::sin(da) * 0.82f};
        drops = std::min(drops, sdf::circle(p - c, 0.07f + 0.03f * static_cast<float>(i % 2)));
    }
    return sdf::unite(body, drops);
}

// A name is in at most one of the two maps: find() moves it from makers to sprites, and
// Sprites::add() removes the maker it replaces. The members do no locking themselves; callers hold
// the mutex.
struct Registry {
    std::mutex mutex;
    std::map<std::string, Sprite, std::less<>> sprites;               // made so far
    std::map<std::string, std::function<TexturePtr()>, std::less<>> makers;  // built-ins not made yet

    void put(TexturePtr t) { sprites[t->name] = Sprite{t->name, t, {0, 0, 1, 1}}; }
    // A maker must give its texture the same name it is filed under here, because find() looks
    // that name up again right after put().
    void make(const char* name, std::function<TexturePtr()> f) { makers[name] = std::move(f); }

    // Built-ins are rasterized when first asked for, so start-up pays only for what is shown.
    Registry() {
        make("white", [] {
            auto white = makeTexture(4, 4);
            white->name = "white";
            white->linearFilter = false;  // one colour: nearest sampling is exact and far cheaper on software GL
            std::fill(white->editPixels().begin(), white->editPixels().end(), std::uint8_t{255});
            return white;
        });
        make("circle", [] { return shape("circle", [](vec2 p) { return sdf::circle(p, 0.96f); }); });
        // The absolute value turns the disc's outline into a band from radius 0.75 to 0.95.
        make("ring", [] { return shape("ring", [](vec2 p) { return std::abs(sdf::circle(p, 0.85f)) - 0.1f; }); });
        make("rounded_rect", [] { return shape("rounded_rect", [](vec2 p) { return sdf::box(p, vec2(0.96f), 0.35f); }); });
        make("coin", [] {
            auto coin = canvas("coin");
            // Rim, face and star are painted in this order, each over the one before; the smaller
            // face leaves the rim showing.
            paintShape(*coin, [](vec2 p) { return sdf::circle(p, 0.96f); }, vec4(0.85f, 0.55f, 0.08f, 1));
            paintShape(*coin, [](vec2 p) { return sdf::circle(p, 0.8f); }, [](vec2 p) {
                // The face brightens towards -x and +y: t is 0.85 at (-0.5, 0.5) and 0.15 at (0.5,
                // -0.5).
                float t = glm::clamp(0.5f + 0.5f * (p.y - p.x) * 0.7f, 0.0f, 1.0f);
                return glm::mix(vec4(1.0f, 0.72f, 0.12f, 1), vec4(1.0f, 0.9f, 0.35f, 1), t);
            });
            paintShape(*coin, [](vec2 p) { return sdf::star(p, 0.5f, 0.22f, 5); }, vec4(0.92f, 0.62f, 0.1f, 1));
            return coin;
        });
        make("star", [] {
            auto star = canvas("star");
            // A five-pointed star reaches further up than down, 0.98 against about 0.79, so both
            // layers are shifted by the same -0.05 to sit nearer the middle.
            paintShape(*star, [](vec2 p) { return sdf::star(p - vec2(0, -0.05f), 0.98f, 0.45f, 5); }, vec4(0.95f, 0.6f, 0.05f, 1));
            paintShape(*star, [](vec2 p) { return sdf::star(p - vec2(0, -0.05f), 0.8f, 0.36f, 5); }, vec4(1.0f, 0.85f, 0.2f, 1));
            return star;
        });
        make("sound_on", [] {
            return shape("sound_on", [](vec2 p) {
                float waves = sdf::unite(arc(p - vec2(-0.05f, 0), 0.35f, 0.12f, 0.8f), arc(p - vec2(-0.05f, 0), 0.65f, 0.12f, 0.8f));
                return sdf::unite(speaker(p), waves);
            });
        });
        make("sound_off", [] {
            return shape("sound_off", [](vec2 p) {
                float x = sdf::unite(sdf::segment(p, vec2(0.2f, -0.3f), vec2(0.75f, 0.3f), 0.14f),
                                     sdf::segment(p, vec2(0.2f, 0.3f), vec2(0.75f, -0.3f), 0.14f));
                return sdf::unite(speaker(p), x);
            });
        });
        make("vibration_on", [] {
            return shape("vibration_on", [](vec2 p) {
                float waves = 1e9f;
                for (float s : {-1.0f, 1.0f}) {
                    waves = std::min(waves, sdf::segment(p, vec2(0.5f * s, -0.3f), vec2(0.5f * s, 0.3f), 0.1f));
                    waves = std::min(waves, sdf::segment(p, vec2(0.72f * s, -0.2f), vec2(0.72f * s, 0.2f), 0.1f));
                }
                return sdf::unite(phone(p), waves);
            });
        });
        make("vibration_off", [] {
            return shape("vibration_off", [](vec2 p) {
                // The cut is wider than the stroke drawn into it, 0.34 against 0.16, which leaves
                // a clear gap of 0.09 on each side.
                float cut = sdf::segment(p, vec2(-0.75f, -0.75f), vec2(0.75f, 0.75f), 0.34f);
                return sdf::unite(sdf::subtract(phone(p), cut), slash(p));
            });
        });
        make("settings", [] { return shape("settings", gear); });
        make("shop", [] { return shape("shop", bag); });
        make("lock", [] { return shape("lock", lockShape); });
        make("play", [] {
            return shape("play", [](vec2 p) {
                // Subtracting from the distance grows the triangle by 0.05 all round and rounds
                // its corners.
                return sdf::triangle(p, vec2(-0.5f, -0.75f), vec2(0.8f, 0.0f), vec2(-0.5f, 0.75f)) - 0.05f;
            });
        });
        make("back", [] {
            return shape("back", [](vec2 p) {
                float head = sdf::triangle(p, vec2(-0.85f, 0.0f), vec2(-0.1f, -0.65f), vec2(-0.1f, 0.65f)) - 0.03f;
                // The shaft starts at x = -0.2, behind the head's base at -0.1, so the two
                // overlap.
                return sdf::unite(head, sdf::box(p - vec2(0.3f, 0), vec2(0.5f, 0.17f), 0.05f));
            });
        });
        make("palette", [] {
            auto palette = canvas("palette");
            auto board = [](vec2 p) {
                // Stretching y before the test squashes the shape: the half height becomes 0.72 /
                // 1.25, about 0.58.
                float b = sdf::box(p * vec2(1.0f, 1.25f), vec2(0.9f, 0.72f), 0.6f);
                return sdf::subtract(b, sdf::circle(p - vec2(0.35f, -0.3f), 0.16f));
            };
            paintShape(*palette, board, vec4(0.96f, 0.92f, 0.84f, 1));
            const vec4 dots[4] = {{0.93f, 0.23f, 0.23f, 1}, {0.2f, 0.6f, 0.95f, 1}, {0.3f, 0.8f, 0.3f, 1}, {1.0f, 0.8f, 0.15f, 1}};
            const vec2 at[4] = {{-0.5f, 0.05f}, {-0.2f, 0.38f}, {0.22f, 0.4f}, {0.55f, 0.15f}};
            for (int i = 0; i < 4; ++i) {
                vec2 c = at[i];
                paintShape(*palette, [c](vec2 p) { return sdf::circle(p - c, 0.16f); }, dots[i]);
            }
            return palette;
        });
        make("particle", [] {
            auto particle = canvas("particle", 64);
            paintShape(*particle, [](vec2 p) { return sdf::circle(p, 1.0f); }, [](vec2 p) {
                float t = glm::clamp(1.0f - glm::length(p), 0.0f, 1.0f);
                // A smooth fade from the centre: t is 0.5 at half the radius and gives alpha 0.5.
                // Alpha reaches 0 at the circle's edge, so no outline shows.
                return vec4(1.0f, 1.0f, 1.0f, t * t * (3 - 2 * t));
            });
            return particle;
        });
        make("spark", [] { return shape("spark", [](vec2 p) { return sdf::star(p, 0.95f, 0.2f, 4); }, kWhite, 64); });
        make("shadow", [] {
            auto shadow = canvas("shadow", 64);
            paintShape(*shadow, [](vec2 p) { return sdf::circle(p, 1.0f); }, [](vec2 p) {
                float t = glm::clamp(1.0f - glm::length(p), 0.0f, 1.0f);
                // Fully dark out to a radius of 0.375, where t * 1.6 reaches 1, then fading evenly
                // to nothing at 1.
                return vec4(0.0f, 0.0f, 0.0f, std::min(1.0f, t * 1.6f));
            });
            return shadow;
        });
        for (int i = 0; i < 3; ++i) {
            std::string name = "splash_" + std::to_string(i);
            // The name and index are captured by value because the maker runs long after this loop
            // has ended. The three splashes get 5, 7 and 9 lobes and different phases.
            makers[name] = [name, i] {
                auto t = makeTexture(128, 128);
                t->name = name;
                int lobes = 5 + i * 2;
                float phase = 0.7f + static_cast<float>(i) * 2.1f;
                paintShape(*t, [lobes, phase](vec2 p) { return blob(p, lobes, 0.12f, phase); }, kWhite);
                return t;
            };
        }
    }

    // Returned pointers stay good as more sprites arrive, since map entries do not move and none
    // is erased from sprites. The maker runs with the mutex held, so it must not call back into
    // Sprites. It is erased only after it succeeds; if it throws, the next lookup tries again.
    const Sprite* find(std::string_view name) {
        if (auto it = sprites.find(name); it != sprites.end()) return &it->second;
        auto m = makers.find(name);
        if (m == makers.end()) return nullptr;
        TexturePtr t = m->second();
        makers.erase(m);
        put(t);
        return &sprites.find(name)->second;
    }
};

Registry& registry() {
    // Built on first use, which C++ makes thread-safe, so lookups do not depend on the order in
    // which globals are initialized.
    static Registry r;
    return r;
}
}  // namespace

// Null for an unknown name. The first lookup of a built-in also pays for painting it.
const Sprite* Sprites::find(std::string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.find(name);
}

// Takes no lock of its own: find() does, and the mutex cannot be locked twice by one thread.
const Sprite& Sprites::get(std::string_view name) {
    if (const Sprite* s = find(name)) return *s;
    throw std::out_of_range("no sprite named '" + std::string(name) + "'");
}

// Adding a name again overwrites its entry in place, so pointers handed out earlier then show the
// new texture. The sprite covers the whole texture.
void Sprites::add(std::string name, TexturePtr texture) {
    if (!texture) throw std::invalid_argument("sprite '" + name + "' without a texture");
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Without this, a built-in replaced before its first use would be listed twice by names().
    r.makers.erase(name);
    r.sprites[name] = Sprite{name, std::move(texture), {0, 0, 1, 1}};
}

// Lists built-ins that have not been painted yet without painting them. Each map is ordered by
// itself, so the joined list needs a sort.
std::vector<std::string> Sprites::names() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> out;
    for (auto& [k, v] : r.sprites) out.push_back(k);
    for (auto& [k, v] : r.makers) out.push_back(k);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace engine
