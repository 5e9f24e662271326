/*
 * Turns the widgets of a world's canvases into one list of screen-space triangles and draws it
 * with one call per run of equal texture. collect walks the objects in drawing order; its helpers
 * name a texture through use, which closes the running batch on a change, and then append to
 * verts_. changedBox compares these fresh lists with the kept ones, so it belongs between collect
 * and keepFrame, which swaps the two sets. draw and drawOccluders read the kept set. Text layouts
 * are cached across frames by the address of their Text.
 */
#include "engine/render/ui_painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/render/sprites.h"

namespace engine {
namespace {
constexpr float kTau = 6.28318531f;

// Null both when the component is absent and when it is disabled, so callers need one test.
template <class T>
const T* running(const SceneObject& o) {
    const T* c = o.get<T>();
    return c && c->activeAndEnabled() ? c : nullptr;
}

// Dividing by the larger component pushes the direction out to the border of the unit square: 45
// degrees gives (1, 1), 0 degrees gives (1, 0.5). That component is at least about 0.707, so the
// division is never by zero.
glm::vec2 onSquare(float angle) {
    glm::vec2 d{std::cos(angle), std::sin(angle)};
    float m = std::max(std::abs(d.x), std::abs(d.y));
    return glm::vec2(0.5f) + d / m * 0.5f;
}
}  // namespace

// Appends without clearing out, so a caller that reuses the vector must clear it first.
void appendFillTriangles(FillMethod method, float amount, int origin, bool clockwise, std::vector<glm::vec2>& out) {
    float f = std::clamp(amount, 0.0f, 1.0f);
    auto quad = [&](glm::vec2 a, glm::vec2 b) {
        out.insert(out.end(), {a, {b.x, a.y}, b, a, b, {a.x, b.y}});
    };
    // Tested before the empty case below, so that None covers the whole square even with an amount
    // of 0.
    if (method == FillMethod::None || f >= 1.0f) {
        quad({0, 0}, {1, 1});
        return;
    }
    if (f <= 0.0f) return;
    switch (method) {
        case FillMethod::Horizontal:
            // Origin 1 fills from the far side: an amount of 0.25 covers x from 0.75 to 1. Other
            // origins fill from 0.
            if (origin == 1)
                quad({1 - f, 0}, {1, 1});
            else
                quad({0, 0}, {f, 1});
            return;
        case FillMethod::Vertical:
            if (origin == 1)
                quad({0, 1 - f}, {1, 1});
            else
                quad({0, 0}, {1, f});
            return;
        case FillMethod::Radial360: {
            // Angles run counterclockwise from the right with y upwards, hence a quarter turn for
            // the top and a direction of -1 for clockwise.
            const float starts[4] = {kTau / 4, 0.0f, kTau * 3 / 4, kTau / 2};  // top, right, bottom, left
            float a0 = starts[std::clamp(origin, 0, 3)];
            float dir = clockwise ? -1.0f : 1.0f;
            float sweep = f * kTau;
            // The sweep's corners: between them the square's sides are straight.
            float progress[8];
            // At most six values are stored: the start, four corners and the end. From the top,
            // clockwise, with an amount of 0.5 they are 0, 45, 135 and 180 degrees, which gives
            // three triangles over the right half.
            int n = 0;
            progress[n++] = 0.0f;
            for (int k = 0; k < 4; ++k) {
                float corner = kTau / 8 + static_cast<float>(k) * kTau / 4;
                // Distance from the start to this corner in the direction of travel. fmod keeps
                // the sign of its first argument, so two full turns are added to make that
                // positive before wrapping.
                float p = std::fmod((corner - a0) * dir + 2 * kTau, kTau);
                if (p > 0 && p < sweep) progress[n++] = p;
            }
            progress[n++] = sweep;
            // The corners come in order of angle, not of travel, and the triangles below join
            // neighbouring values, so they must be sorted first.
            for (int i = 1; i < n; ++i)  // a handful of values: insertion sort
                for (int j = i; j > 0 && progress[j - 1] > progress[j]; --j) std::swap(progress[j - 1], progress[j]);
            const glm::vec2 c{0.5f, 0.5f};
            for (int i = 0; i + 1 < n; ++i) {
                glm::vec2 p0 = onSquare(a0 + dir * progress[i]), p1 = onSquare(a0 + dir * progress[i + 1]);
                out.insert(out.end(), {c, p0, p1});
            }
            return;
        }
        case FillMethod::None: return;
    }
}

UiPainter::UiPainter(World& world, gl::Device& device)
    : world_(world), device_(device), white_(Sprites::texture("white")) {}

UiPainter::~UiPainter() = default;

// Must come before the vertices that need the texture are appended: whatever is in verts_ beyond
// the last batch is credited to the texture current until now.
void UiPainter::use(const TexturePtr& t) {
    if (current_ && current_->id() == t->id()) return;
    flush();
    current_ = t;
}

void UiPainter::flush() {
    // Batches lie end to end in verts_, so the next one starts where the last ended. When nothing
    // was appended since, no empty batch is recorded.
    const std::size_t first = batches_.empty() ? 0 : batches_.back().first + batches_.back().count;
    if (verts_.size() == first || !current_) return;
    batches_.push_back({current_, first, verts_.size() - first});
}

void UiPainter::box(const Rect& r, glm::vec4 color, float radiusPx, float ring) {
    use(white_);
    glm::vec2 half = glm::abs(r.size) * 0.5f;
    glm::vec2 c = r.center();
    // The radius is limited to half the shorter side, so a large value gives a pill or a circle.
    glm::vec4 shape{2.0f, half.x, half.y, std::min(radiusPx, std::min(half.x, half.y))};
    glm::vec2 pad{1.0f};
    // The quad reaches one pixel past the box on each side while shape keeps the true half size,
    // so the offset p - c tells which points lie outside.
    glm::vec2 a = c - half - pad, b = c + half + pad;
    auto v = [&](glm::vec2 p) { return gl::UiVertex{p, {0.5f, 0.5f}, color, shape, {p - c, ring, 0}}; };
    verts_.insert(verts_.end(), {v(a), v({b.x, a.y}), v(b), v(a), v(b), v({a.x, b.y})});
}

void UiPainter::drawImage(const Rect& r, const Image& img, glm::vec4 color, float radiusPx) {
    const Sprite* sprite = nullptr;
    if (!img.sprite.empty()) {
        sprite = Sprites::find(img.sprite);
        // insert reports whether the name is new, so a missing sprite is logged once and not on
        // each frame.
        if (!sprite && missingSprites_.insert(img.sprite).second)
            logError("render: no sprite named '" + img.sprite + "' (drawn as a plain rectangle)");
    }
    use(sprite ? sprite->texture : white_);
    glm::vec4 uv = sprite ? sprite->uv : glm::vec4(0, 0, 1, 1);
    glm::vec2 half = glm::abs(r.size) * 0.5f;
    float radius = std::min(radiusPx, std::min(half.x, half.y));
    // The first component selects the kind of quad: 2 for a rounded box, 0 for a plain one, and 1
    // is used for glyphs.
    glm::vec4 shape{radius > 0 ? 2.0f : 0.0f, half.x, half.y, radius};
    tris_.clear();
    appendFillTriangles(img.fill, img.fillAmount, img.fillOrigin, img.fillClockwise, tris_);
    for (glm::vec2 t : tris_) {
        glm::vec2 p = r.min + t * r.size;
        // The same fraction places the point in the rectangle and in the sprite's part of its
        // texture, so a partial fill crops the picture instead of squeezing it.
        glm::vec2 tuv{uv.x + (uv.z - uv.x) * t.x, uv.y + (uv.w - uv.y) * t.y};
        verts_.push_back({p, tuv, color, shape, {(t - 0.5f) * r.size, 0, 0}});
    }
}

void UiPainter::drawScrollbar(const Rect& r, const Scrollbar& sb, bool hasTrack) {
    glm::vec2 half = glm::abs(r.size) * 0.5f;
    // Without an image of its own on the object, a faint track is drawn behind the handle.
    if (!hasTrack) box(r, {0, 0, 0, 0.25f}, std::min(half.x, half.y));
    bool horizontal = sb.direction == ScrollDirection::LeftToRight || sb.direction == ScrollDirection::RightToLeft;
    bool reversed = sb.direction == ScrollDirection::RightToLeft || sb.direction == ScrollDirection::TopToBottom;
    float size = std::clamp(sb.size, 0.0f, 1.0f);
    float v = std::clamp(sb.value(), 0.0f, 1.0f);
    int axis = horizontal ? 0 : 1;
    float len = r.size[axis];
    float handleLen = len * size;
    // The handle travels over what it leaves free. A length of 200 with size 0.25 and value 0.5
    // gives a handle of 50 starting at 75; at size 1 the start is 0 whatever the value.
    float start = (len - handleLen) * (reversed ? 1.0f - v : v);
    Rect h = r;
    h.min[axis] = r.min[axis] + start;
    h.size[axis] = handleLen;
    glm::vec2 hh = glm::abs(h.size) * 0.5f;
    box(h, {1, 1, 1, 0.9f}, std::min(hh.x, hh.y));
}

void UiPainter::drawOutline(const Rect& r, const Outline& o, float radiusPx, float scale) {
    float w = o.width * scale;
    if (w <= 0) return;
    Rect outer{r.min - glm::vec2(w), r.size + glm::vec2(2 * w)};
    // Widening the corner radius by w along with the rectangle keeps the ring's outer curve
    // concentric with the box's corner.
    box(outer, o.color, radiusPx + w, w);
}

void UiPainter::drawText(const Rect& r, const Text& t, float scale) {
    if (t.text.empty() || scale <= 1e-6f) return;
    const Font& font = t.bold ? Font::bold() : Font::regular();
    // Layout works in unscaled units, so a box 300 pixels wide at scale 2 is laid out 150 wide,
    // and the scale is applied when the glyphs are placed.
    glm::vec2 boxSize = glm::abs(r.size) / scale;
    CachedText& c = texts_[&t];
    TextStyle style{t.fontSize, t.color, t.align, t.wrap, t.richText, 1.0f};
    // A usedFrame of 0 marks an entry just created by the lookup, as collect counts frames from 1.
    // Each input that varies is compared, colour too since the glyphs carry it, so another Text at
    // a reused address cannot pick up a stale layout. A new layout input must be added here.
    bool same = c.usedFrame != 0 && c.text == t.text && c.bold == t.bold && c.box == boxSize &&
                c.style.fontSize == style.fontSize && c.style.color == style.color && c.style.align == style.align &&
                c.style.wrap == style.wrap && c.style.richText == style.richText;
    if (!same) {
        c.text = t.text;
        c.bold = t.bold;
        c.box = boxSize;
        c.style = style;
        layoutText(font, t.text, style, boxSize, c.layout);
    }
    c.usedFrame = frame_;
    glm::vec2 origin = glm::min(r.min, r.max());
    for (const PlacedGlyph& g : c.layout.glyphs) {
        // Glyph positions come from the layout, so skipping one does not shift those after it.
        if (g.codepoint == ' ' || g.color.a <= 0) continue;
        const GlyphAtlas::Glyph& gl = atlas_.glyph(font, g.codepoint);
        if (gl.empty) continue;
        use(atlas_.texture());
        glm::vec2 a = origin + (g.origin + gl.offset * g.size) * scale;
        glm::vec2 b = a + gl.size * g.size * scale;
        glm::vec4 uv = gl.uv;
        // The glyph's bitmap has kPadding texels of margin around its ink, where the distance
        // falls off to zero. Text is drawn from the distance up to about one screen pixel
        // outside the edge (the smoothstep's width), so the rest of the margin comes out
        // wholly transparent: the quad is cut down to the ink plus that pixel and one texel
        // for the filtering, with its texture coordinates cut alike.
        const float texelsPerPixel = GlyphAtlas::kBakeSize / std::max(g.size * scale, 1e-6f);
        // With one texel per pixel, 3 texels of margin are kept. Small text has more texels per
        // pixel and may keep the whole margin, which leaves cut at 0.
        const float keep = std::min(static_cast<float>(GlyphAtlas::kPadding), texelsPerPixel * 1.5f + 1.5f);
        const float cut = static_cast<float>(GlyphAtlas::kPadding) - keep;
        if (cut > 0) {
            const glm::vec2 texels = gl.size * GlyphAtlas::kBakeSize;  // the bitmap's size
            const glm::vec2 f = glm::vec2(cut) / texels;              // of the quad, per side
            const glm::vec2 dp = (b - a) * f;
            const glm::vec2 du{(uv.z - uv.x) * f.x, (uv.w - uv.y) * f.y};
            a += dp, b -= dp;
            uv += glm::vec4(du.x, du.y, -du.x, -du.y);
        }
        glm::vec4 shape{1.0f, 0, 0, 0};
        auto v = [&](glm::vec2 p, glm::vec2 tc) { return gl::UiVertex{p, tc, g.color, shape, {0, 0, 0, 0}}; };
        verts_.insert(verts_.end(), {v(a, {uv.x, uv.y}), v({b.x, a.y}, {uv.z, uv.y}), v(b, {uv.z, uv.w}),
                                     v(a, {uv.x, uv.y}), v(b, {uv.z, uv.w}), v({a.x, b.y}, {uv.x, uv.w})});
    }
}

// A plain box in full colour hides what lies under it, but for its rounded corners: keep the
// largest rectangle of whole pixels inside them.
void UiPainter::addOccluder(const Rect& r, float radiusPx, glm::ivec2 screen) {
    glm::vec2 lo = glm::min(r.min, r.max()), hi = glm::max(r.min, r.max());
    glm::vec2 half = (hi - lo) * 0.5f;
    float radius = std::min(radiusPx, std::min(half.x, half.y));
    // At 45 degrees a corner's arc lies radius * (1 - 0.7071) in from both sides, and one more
    // pixel skips the smoothed edge. For a radius of 10 the inset is about 3.93, so a side from 0
    // to 100 keeps 4 to 96.
    float inset = radius * (1.0f - 0.70710678f) + 1.0f;
    float x0 = std::max(std::ceil(lo.x + inset), 0.0f), y0 = std::max(std::ceil(lo.y + inset), 0.0f);
    float x1 = std::min(std::floor(hi.x - inset), static_cast<float>(screen.x));
    float y1 = std::min(std::floor(hi.y - inset), static_cast<float>(screen.y));
    if (x1 <= x0 || y1 <= y0) return;
    auto v = [](float x, float y) { return gl::UiVertex{{x, y}, {0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}; };
    occluders_.insert(occluders_.end(), {v(x0, y0), v(x1, y0), v(x1, y1), v(x0, y0), v(x1, y1), v(x0, y1)});
    // Summed box by box, so pixels under overlapping boxes count more than once.
    occludedPixels_ += static_cast<int>((x1 - x0) * (y1 - y0));
}

void UiPainter::collect(glm::ivec2 screen) {
    // Raised before any text is drawn, which keeps 0 free to mean a layout not yet made.
    ++frame_;
    verts_.clear();
    batches_.clear();
    triKeys_.clear();
    occluders_.clear();
    occludedPixels_ = 0;
    if (auto* ui = world_.subsystem<UiSystem>())
        ui->drawOrder(drawList_);
    else
        UiSystem(world_).drawOrder(drawList_);  // a world without UI events: find the canvases
    current_.reset();

    for (SceneObject* o : drawList_) {
        const UiRect* rect = o->get<UiRect>();
        const Canvas* canvas = rect ? rect->canvas() : o->get<Canvas>();
        if (!canvas) continue;
        // A canvas object without a rectangle of its own spans the whole screen.
        Rect r = rect ? rect->screenRect() : Rect{{0, 0}, canvas->screenSize()};
        // Screen pixels per canvas unit for this object, with the local scales of its ancestors.
        glm::vec3 ls = o->lossyScale(), cs = canvas->object().lossyScale();
        // Dividing out the canvas's own scale leaves that of the objects below it: 3 over 2 gives
        // 1.5, times the scale factor. A canvas scale near zero gives 0, at which outlines and
        // text draw nothing.
        float rel = std::abs(cs.y) > 1e-8f ? std::abs(ls.y / cs.y) : 0.0f;
        float scale = canvas->scaleFactor() * rel;

        const Image* img = running<Image>(*o);
        const Button* btn = running<Button>(*o);
        float radiusPx = img ? img->cornerRadius * scale : 0.0f;
        if (img) {
            glm::vec4 color = img->color;
            if (btn && btn->pressed()) color *= btn->pressedTint;
            if (color.a > 0) drawImage(r, *img, color, radiusPx);
            // Uses the tinted colour, since a pressed tint can lower the alpha. A sprite may have
            // transparent texels and a partial fill leaves gaps, so neither may hide the scene.
            if (color.a >= 1.0f && img->sprite.empty() && (img->fill == FillMethod::None || img->fillAmount >= 1.0f))
                addOccluder(r, radiusPx, screen);
        }
        if (const Scrollbar* sb = running<Scrollbar>(*o)) drawScrollbar(r, *sb, img != nullptr);
        if (const Outline* ol = running<Outline>(*o)) drawOutline(r, *ol, radiusPx, scale);
        if (const Text* t = running<Text>(*o)) drawText(r, *t, scale);
    }
    // Closes the last run, which no further texture change would do. It must precede the reset,
    // because flush records nothing without a current texture.
    flush();
    current_.reset();
    // Textures as they are once every glyph of the frame is in the atlas.
    for (const Batch& b : batches_)
        triKeys_.insert(triKeys_.end(), b.count / 3, TextureKey{b.texture->id(), b.texture->version()});

    if (frame_ % 300 == 0)
        std::erase_if(texts_, [this](const auto& kv) { return frame_ - kv.second.usedFrame > 300; });
}

PixelBox UiPainter::changedBox() const {
    const std::size_t now = triKeys_.size(), before = prevTriKeys_.size();
    // Compares bytes, so any difference in representation counts as a change, which at worst
    // redraws more than needed.
    auto same = [&](std::size_t a, std::size_t b) {
        return triKeys_[a] == prevTriKeys_[b] &&
               std::memcmp(&verts_[a * 3], &prevVerts_[b * 3], 3 * sizeof(gl::UiVertex)) == 0;
    };
    const std::size_t common = std::min(now, before);
    // The tail may not reach into the head. From A B C D to A B X C D, head and tail are both 2,
    // leaving X alone as changed.
    std::size_t head = 0, tail = 0;
    while (head < common && same(head, head)) ++head;
    while (tail < common - head && same(now - 1 - tail, before - 1 - tail)) ++tail;
    PixelBox box = PixelBox::none();
    auto cover = [&box](const std::vector<gl::UiVertex>& v, std::size_t from, std::size_t to) {
        for (std::size_t i = from * 3; i < to * 3; ++i) box.add(v[i].position);
    };
    cover(verts_, head, now - tail);
    // The old triangles count as well, since the place a widget has left must be repainted.
    cover(prevVerts_, head, before - tail);
    if (!box.empty()) {  // a pixel for smoothing and rounding
        box.x0 -= 1;
        box.y0 -= 1;
        box.x1 += 1;
        box.y1 += 1;
    }
    return box;
}

// Batches index into their vertices, so all the lists change over together. Swapping also hands
// the old storage to the next collect.
void UiPainter::keepFrame() {
    verts_.swap(prevVerts_);
    batches_.swap(prevBatches_);
    triKeys_.swap(prevTriKeys_);
    occluders_.swap(prevOccluders_);
    std::swap(occludedPixels_, prevOccludedPixels_);
}

void UiPainter::drawOccluders(glm::ivec2 screen, Renderer::Stats& stats) {
    // Returns before touching GL state, so without boxes the depth test stays as the caller had
    // it.
    if (prevOccluders_.empty()) return;
    const auto& prog = device_.uiDepthProgram();
    glUseProgram(prog.id);
    glUniform2f(prog.screen, static_cast<float>(screen.x), static_cast<float>(screen.y));
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // GL writes no depth while the test is disabled, so it is enabled and made to pass for each
    // fragment.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    device_.drawUi(prevOccluders_.data(), prevOccluders_.size());
    // The mask would also block later colour draws and clears. The depth function is not restored
    // and remains GL_ALWAYS.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    stats.occludedPixels += prevOccludedPixels_;
    ++stats.drawCalls;
}

void UiPainter::draw(glm::ivec2 screen, Renderer::Stats& stats) {
    if (prevBatches_.empty()) return;
    // Uniforms belong to a program, so each of the three needs its own screen size and texture
    // unit.
    for (const gl::UiProgram* prog : {&device_.uiProgram(), &device_.uiSolidProgram(), &device_.uiTextProgram()}) {
        glUseProgram(prog->id);
        glUniform2f(prog->screen, static_cast<float>(screen.x), static_cast<float>(screen.y));
        glUniform1i(prog->tex, 0);
    }
    // Must name the last program of the loop above, the one still bound, or the first batch could
    // be drawn with the wrong one.
    const gl::UiProgram* inUse = &device_.uiTextProgram();
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that it adds up as coverage: 0.5 over an opaque 1 stays 1,
    // where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Kept in listed order, because blending and the disabled depth test make later quads cover
    // earlier ones.
    for (const Batch& b : prevBatches_) {
        // The texture tells the kind of quad: only text uses the glyph atlas, and boxes and
        // plain rectangles the white texture.
        const gl::UiProgram* program = b.texture == atlas_.texture() ? &device_.uiTextProgram()
                                       : b.texture == white_        ? &device_.uiSolidProgram()
                                                                    : &device_.uiProgram();
        if (program != inUse) {
            inUse = program;
            glUseProgram(program->id);
        }
        if (program != &device_.uiSolidProgram()) glBindTexture(GL_TEXTURE_2D, device_.texture(b.texture));
        device_.drawUi(prevVerts_.data() + b.first, b.count);
        ++stats.drawCalls;
    }
    glDisable(GL_BLEND);
}

}  // namespace engine
