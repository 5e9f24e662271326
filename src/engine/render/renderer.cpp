/*
 * Draws what the main camera sees, with shadows, particles and widgets, and repaints as little as
 * it can. render lists the frame first: collectScene culls and sorts the renderers into items and
 * writes a Record for each draw, while ui_ collects the widgets. Comparing the records with the
 * last frame's gives the box of pixels that changed, and drawFrame paints that box or the whole
 * screen. Drawing takes its view and items from what was listed, so readPixels can paint the frame
 * again later.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>
#include <limits>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/gl_device.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_world.h"
#include "engine/render/sprites.h"
#include "engine/render/ui_painter.h"

namespace engine {
namespace {

struct Frustum {
    std::array<glm::vec4, 6> planes;
    explicit Frustum(const glm::mat4& m) {
        // GLM stores columns, so the transpose makes t[k] row k of the matrix. A point is inside
        // when x, y and z lie between -w and w in clip space, and row 3 plus or minus another row
        // is one such test as a plane. Unit normals then turn the dot product into a distance in
        // world units.
        glm::mat4 t = glm::transpose(m);
        planes = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
        for (auto& p : planes) p /= glm::length(glm::vec3(p));
    }
    // A sphere whose centre is 3 units outside a plane is rejected at radius 2 and kept at radius
    // 4. One near a corner of the view may pass though it is outside, which costs a draw but loses
    // nothing.
    bool sees(glm::vec3 c, float r) const {
        for (const auto& p : planes)
            if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
        return true;
    }
};

const Sprite& spriteOr(std::string_view name, std::string_view fallback) {
    if (const Sprite* s = Sprites::find(name)) return *s;
    return Sprites::get(fallback);
}

// ax and ay are half the quad's sides. It goes out as two triangles, six vertices in all, which is
// the six drawShadows divides by to count its quads.
void pushQuad(std::vector<gl::SpriteVertex>& out, glm::vec3 c, glm::vec3 ax, glm::vec3 ay, glm::vec4 uv, glm::vec4 color) {
    gl::SpriteVertex a{c - ax - ay, {uv.x, uv.y}, color};
    gl::SpriteVertex b{c + ax - ay, {uv.z, uv.y}, color};
    gl::SpriteVertex d{c + ax + ay, {uv.z, uv.w}, color};
    gl::SpriteVertex e{c - ax + ay, {uv.x, uv.w}, color};
    out.insert(out.end(), {a, b, d, a, d, e});
}

bool asleepInHierarchy(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (p->asleep()) return true;
    return false;
}

void setFog(GLint colorLoc, GLint rangeLoc, const Lighting& l, glm::vec3 fogColor) {
    glUniform3fv(colorLoc, 1, glm::value_ptr(fogColor));
    glUniform3f(rangeLoc, l.fogStart, l.fogEnd, l.fog ? 1.0f : 0.0f);
}
}  // namespace

Renderer::Renderer(World& world) : world_(world), renderWorld_(ensureRenderWorld(world)) {
    device_ = std::make_unique<gl::Device>();
    ui_ = std::make_unique<UiPainter>(world, *device_);
}

Renderer::~Renderer() { releaseGpu(); }

void Renderer::releaseGpu() {
    if (!device_) return;
    // The painter was built on the device, so it goes first.
    ui_.reset();
    device_.reset();
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (colorRb_) glDeleteRenderbuffers(1, &colorRb_);
    if (depthRb_) glDeleteRenderbuffers(1, &depthRb_);
    fbo_ = colorRb_ = depthRb_ = 0;
    frameSize_ = fboSize_ = {0, 0};
    drawn_ = inFbo_ = fboValid_ = havePrev_ = false;
    output_ = Output::None;
}

void Renderer::ensureFrame(glm::ivec2 size) {
    if (fbo_ && size == fboSize_) return;
    if (!fbo_) {
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(1, &colorRb_);
        glGenRenderbuffers(1, &depthRb_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, colorRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        logError("render: the frame buffer is incomplete at " + std::to_string(size.x) + "x" + std::to_string(size.y));
    fboSize_ = size;
}

void Renderer::PixelBox::add(const PixelBox& b) {
    if (b.empty()) return;
    if (empty()) {
        *this = b;
        return;
    }
    x0 = std::min(x0, b.x0);
    y0 = std::min(y0, b.y0);
    x1 = std::max(x1, b.x1);
    y1 = std::max(y1, b.y1);
}

void Renderer::PixelBox::add(glm::vec2 p) {
    if (empty()) {
        *this = {p.x, p.y, p.x, p.y};
        // Widened by the smallest float step, so that the box has an extent and the next point
        // grows it instead of replacing it.
        x1 = std::nextafter(x1, x1 + 1.0f);
        y1 = std::nextafter(y1, y1 + 1.0f);
        return;
    }
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
}

namespace {
using PixelBox = Renderer::PixelBox;

PixelBox wholeScreen(glm::ivec2 size) {
    return {0, 0, static_cast<float>(size.x), static_cast<float>(size.y)};
}

// What a sphere may cover on the screen: the corners of its bounding cube projected, widened
// by a pixel for edge smoothing and rounding. The whole screen when any corner is not in
// front of the camera.
PixelBox sphereOnScreen(const glm::mat4& viewProj, glm::vec3 c, float r, glm::ivec2 size) {
    PixelBox b = PixelBox::none();
    const glm::vec2 half = glm::vec2(size) * 0.5f;
    for (int i = 0; i < 8; ++i) {
        glm::vec3 p = c + glm::vec3(i & 1 ? r : -r, i & 2 ? r : -r, i & 4 ? r : -r);
        glm::vec4 clip = viewProj * glm::vec4(p, 1.0f);
        // Dividing by a w near zero or below would put the corner in the wrong place. Written as a
        // negated test, it catches NaN as well.
        if (!(clip.w > 1e-3f)) return wholeScreen(size);
        // From -1..1 to pixels, with y upwards as glScissor counts it: x = 0.5 on a screen 800
        // wide gives 1.5 * 400 = 600.
        b.add((glm::vec2(clip) / clip.w + 1.0f) * half);
    }
    // The margin is two pixels a side, clamped to the screen: corners from 1 to 50 give 0 to 52.
    b.x0 = std::max(b.x0 - 2.0f, 0.0f);
    b.y0 = std::max(b.y0 - 2.0f, 0.0f);
    b.x1 = std::min(b.x1 + 2.0f, static_cast<float>(size.x));
    b.y1 = std::min(b.y1 + 2.0f, static_cast<float>(size.y));
    return b;
}

Renderer::PixelRect pixelsOf(const PixelBox& b) {
    if (b.empty()) return {};
    // Rounded outwards to take in partly covered pixels: 10.2 to 20.1 becomes x 10 with width 11.
    int x0 = static_cast<int>(std::floor(b.x0)), y0 = static_cast<int>(std::floor(b.y0));
    int x1 = static_cast<int>(std::ceil(b.x1)), y1 = static_cast<int>(std::ceil(b.y1));
    return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

void Renderer::render() {
    if (!device_) return;
    if (++frames_ % 120 == 0) device_->collectGarbage();
    glm::vec2 s = world_.input().screenSize();
    glm::ivec2 size{std::max(1, static_cast<int>(std::lround(s.x))), std::max(1, static_cast<int>(std::lround(s.y)))};

    // List the frame.
    const int culledBefore = stats_.meshesCulled;
    stats_.meshesCulled = 0;
    Camera* camera = renderWorld_.mainCamera();
    view_ = {};
    view_.size = size;
    view_.clear = camera ? camera->clearColor : backgroundColor;
    records_.clear();
    opaque_.clear();
    transparent_.clear();
    shadows_.clear();
    if (camera) collectScene(*camera, size);
    for (ParticleSystem* ps : renderWorld_.particleSystems())
        if (!ps->particles().empty()) view_.particles = true;
    ui_->collect(size);
    std::sort(records_.begin(), records_.end(), recordBefore);

    // Compare it with the frame before.
    const PixelBox screen = wholeScreen(size);
    PixelBox dirty = screen;
    // Records can be compared only through an unchanged view. The previous frame's particles count
    // too, as the frame after the last one dies must still wipe it off the screen.
    if (onlyChanges_ && havePrev_ && drawn_ && view_ == prevView_ && !view_.particles && !prevView_.particles) {
        dirty = changedBox();
        dirty.add(ui_->changedBox());
    }
    // Until this frame is on screen, nothing may be compared with it: a throw while drawing
    // makes the next frame whole.
    havePrev_ = false;
    prevView_ = view_;
    records_.swap(prevRecords_);
    ui_->keepFrame();
    if (dirty.empty()) {
        stats_.meshesCulled = culledBefore;  // the figures of the frame on screen
        output_ = Output::Unchanged;
        havePrev_ = true;
        return;
    }

    // Draw it: in place into the window when its buffer's age is known, else whole into the
    // window, or into the offscreen frame (in part, when that holds the frame before and the
    // change is small).
    const int culled = stats_.meshesCulled;
    stats_ = {};
    stats_.meshesCulled = culled;
    const PixelBox change = dirty;
    const float area = (dirty.x1 - dirty.x0) * (dirty.y1 - dirty.y0);
    const bool small = area < 0.5f * static_cast<float>(size.x) * static_cast<float>(size.y);
    const int age = small && drawIntoWindow_ && windowBufferAge ? windowBufferAge() : 0;
    bool part = false;
    if (age >= 1 && age - 1 <= historyCount_) {
        // A buffer of age 1 holds the frame before, so this frame's change is enough. At age 3 it
        // also lacks the two changes before this one, history_[0] and history_[1], which are
        // added; hence age - 1 changes must be on record.
        for (int k = 0; k + 1 < age; ++k) dirty.add(history_[static_cast<std::size_t>(k)]);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        inFbo_ = fboValid_ = false;
        output_ = Output::Window;
        part = true;
    } else if (drawIntoWindow_ && !small) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        inFbo_ = fboValid_ = false;
        output_ = Output::Window;
    } else {
        ensureFrame(size);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        // A part needs the frame before already in this buffer. After a direct draw into the
        // window the next offscreen frame is whole, unless readPixels has refilled the buffer.
        part = small && fboValid_ && fboSize_ == size;
        inFbo_ = fboValid_ = true;
        output_ = Output::Offscreen;
    }
    if (!part) dirty = screen;
    // Newest first. The entry is this frame's own change, not the box widened for an older buffer,
    // and it is stored after the loop above has read the earlier ones. Unchanged frames returned
    // before this and take no entry.
    for (std::size_t k = history_.size() - 1; k > 0; --k) history_[k] = history_[k - 1];
    history_[0] = change;
    historyCount_ = std::min(historyCount_ + 1, static_cast<int>(history_.size()));
    frameSize_ = size;
    drawnRect_ = pixelsOf(dirty);
    drawFrame(size, part ? &dirty : nullptr);
    drawn_ = true;
    havePrev_ = true;
}

void Renderer::collectScene(Camera& camera, glm::ivec2 size) {
    const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
    const glm::mat4 view = camera.viewMatrix();
    const glm::mat4 viewProj = camera.projectionMatrix(aspect) * view;
    const SceneObject& camObj = camera.object();
    const glm::vec3 camPos = camObj.position();
    const glm::vec3 camFwd = camObj.forward();
    const Frustum frustum(viewProj);
    const glm::vec3 fogColor = lighting.fogFollowsClearColor ? glm::vec3(camera.clearColor) : lighting.fogColor;
    view_.camera = true;
    view_.viewProj = viewProj;
    view_.cameraPos = camPos;
    view_.cameraRight = camObj.right();
    view_.cameraUp = camObj.up();
    view_.fogColor = fogColor;
    view_.lighting = lighting;

    // Culling by distance goes unseen only if full fog has exactly the clear colour; with another
    // colour a far mesh would stand out as a silhouette.
    const bool fogHidesFar = lighting.fog && lighting.fogEnd > lighting.fogStart &&
                             fogColor == glm::vec3(camera.clearColor);
    // Only the renderers that may be near: those the render world has filed in cells wholly
    // beyond the fog's end would all be culled below (see mesh_index.h). They count as culled.
    const float farDistance = fogHidesFar ? lighting.fogEnd : std::numeric_limits<float>::infinity();
    near_.reserve(renderWorld_.meshRenderers().size());
    stats_.meshesCulled += renderWorld_.meshRenderersNear(camPos, farDistance, near_);
    // Renderers come in the order their objects were made, so siblings are neighbours: the
    // walk up to the root is done once per parent, not once per renderer.
    const SceneObject* walkedParent = nullptr;
    bool parentAsleep = false;
    for (MeshRenderer* r : near_) {
        if (!r->mesh || !r->material || r->mesh->indices().empty()) continue;
        // A sleeping motion sleeps only where the camera cannot see it; reading its pose would
        // wake it.
        const SceneObject& o = r->object();
        if (o.asleep()) continue;
        if (const SceneObject* parent = o.parent()) {
            if (parent != walkedParent) {
                walkedParent = parent;
                parentAsleep = asleepInHierarchy(*parent);
            }
            if (parentAsleep) continue;
        }
        glm::mat4 model = r->object().worldMatrix();
        glm::vec3 center{model[3]};
        // The column lengths are the scales along the axes, and the largest keeps the sphere
        // around the mesh: scales 1, 2 and 3 with a bounding radius of 0.5 give 1.5.
        float scale = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                                glm::length(glm::vec3(model[2]))});
        float radius = r->mesh->boundingRadius() * scale;
        // Wholly beyond the fog's end it would come out in the fog colour, which is the clear
        // colour: nothing to draw (its blob shadow fades out there too).
        if (fogHidesFar && r->material->fog && glm::distance(center, camPos) - radius > lighting.fogEnd) {
            // With fog ending at 100, a centre at 104 with radius 3 comes no nearer than 101 and
            // goes; radius 5 reaches 99 and stays. A material without fog would keep its own
            // colour out there, so it is not dropped here.
            ++stats_.meshesCulled;
            continue;
        }
        // Done before the mesh's own frustum test, because the shadow on the ground can be in view
        // while the mesh above it is not.
        if (r->castShadow) {
            float ground = groundHeight ? groundHeight(center) : 0.0f;
            float h = std::max(0.0f, center.y - ground);
            // 1 on the ground, falling to 0 at shadowFadeHeight: at height 1 of 4 it is 0.75, and
            // the shadow is 1 + 0.15 * 0.25 = 1.0375 times as wide. A fade height of zero or less
            // turns fading off.
            float fade = lighting.shadowFadeHeight > 0 ? 1.0f - h / lighting.shadowFadeHeight : 1.0f;
            float sr = r->shadowRadius > 0
                           ? r->shadowRadius
                           : r->mesh->boundingRadius() *
                                 std::max(glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[2]))) * 0.9f;
            if (fade > 0 && sr > 0 && frustum.sees({center.x, ground, center.z}, sr)) {
                Shadow sh{{center.x, ground + 0.02f, center.z}, sr * (1.0f + 0.15f * (1.0f - fade)),
                          lighting.shadowOpacity * fade * r->material->color.a, {}};
                sh.bounds = {sh.position, sh.radius * 1.5f};  // the quad's corners lie at radius * sqrt(2)
                shadows_.push_back(sh);
                // Kind 1 sets this record apart from the mesh's own, which has the same renderer
                // as its key. Position, radius and alpha are packed into the colour and uv fields,
                // so that a change in them shows in the comparison.
                Record rec{r, 1, {}, sh.bounds};
                rec.look.color = {sh.position, sh.radius};
                rec.look.uv = {sh.alpha, 0, 0, 0};
                records_.push_back(rec);
            }
        }
        if (!frustum.sees(center, radius)) {
            ++stats_.meshesCulled;
            continue;
        }
        const Material& m = *r->material;
        float depth = glm::dot(center - camPos, camFwd);
        Item item{r, model, depth, depth - radius, {center, radius}};
        (m.transparent ? transparent_ : opaque_).push_back(item);
        Record rec{r, 0, {}, item.bounds};
        rec.look.mesh = r->mesh->id();
        rec.look.meshVersion = r->mesh->version();
        if (m.mainTexture) {
            rec.look.texture = m.mainTexture->id();
            rec.look.textureVersion = m.mainTexture->version();
        }
        // The address alone would miss an edit made inside the same material, so its colour,
        // texture transform and switches are recorded as well.
        rec.look.material = &m;
        rec.look.color = m.color;
        rec.look.uv = {m.textureScale, m.textureOffset};
        rec.look.model = model;
        // One bit per switch, with the low eight bits of the draw group above them: lit with fog
        // in group 1 gives 1 + 16 + 256 = 273.
        rec.look.flags = (m.lit ? 1u : 0u) | (m.transparent ? 2u : 0u) | (m.additive ? 4u : 0u) |
                         (m.doubleSided ? 8u : 0u) | (m.fog ? 16u : 0u) |
                         (static_cast<unsigned>(r->drawGroup & 0xff) << 8);
        records_.push_back(rec);
    }
    // Items that can share an instanced draw must stand next to each other, because drawScene
    // gathers runs from neighbours. The material's address has no meaning as an order; it just
    // brings equals together. Within a run the nearest go first.
    std::sort(opaque_.begin(), opaque_.end(), [](const Item& a, const Item& b) {
        if (a.renderer->drawGroup != b.renderer->drawGroup) return a.renderer->drawGroup < b.renderer->drawGroup;
        if (a.renderer->mesh != b.renderer->mesh) return a.renderer->mesh->id() < b.renderer->mesh->id();
        if (a.renderer->material != b.renderer->material) return a.renderer->material.get() < b.renderer->material.get();
        return a.depth < b.depth;
    });
    // Far to near, equal depths in the order found; in place (a library stable sort takes a heap buffer).
    auto farther = [](const Item& a, const Item& b) { return a.depth > b.depth; };
    // Insertion by rotation: depths 5, 9, 2, 9 become 9, 9, 5, 2, and upper_bound puts the later 9
    // behind the earlier one.
    for (auto it = transparent_.begin(); it != transparent_.end(); ++it)
        std::rotate(std::upper_bound(transparent_.begin(), it, *it, farther), it, it + 1);
}

// Where this frame's list and the one before differ: each draw that came, went or changed,
// where it was and where it is. Both lists are sorted by renderer.
bool Renderer::recordBefore(const Record& a, const Record& b) {
    // std::less orders unrelated pointers consistently, which plain < does not promise, and the
    // merge in changedBox depends on one order for both lists.
    return a.key != b.key ? std::less<>()(a.key, b.key) : a.kind < b.kind;
}

Renderer::PixelBox Renderer::onScreen(const Bounds& b) const {
    return sphereOnScreen(view_.viewProj, b.center, b.radius, view_.size);
}

// Called only when this frame's view is the last one's, so both lists' bounds go to the screen
// through the same view.
Renderer::PixelBox Renderer::changedBox() {
    PixelBox dirty = PixelBox::none();
    std::size_t i = 0, j = 0;
    // A merge of the two lists. With A, B now and B, C before, A is new and C is gone, so their
    // boxes are added; B is in both and counts only if its look differs, then at its old place and
    // its new one.
    while (i < records_.size() || j < prevRecords_.size()) {
        if (j == prevRecords_.size() || (i < records_.size() && recordBefore(records_[i], prevRecords_[j]))) {
            dirty.add(onScreen(records_[i++].bounds));
        } else if (i == records_.size() || recordBefore(prevRecords_[j], records_[i])) {
            dirty.add(onScreen(prevRecords_[j++].bounds));
        } else {
            if (!(records_[i].look == prevRecords_[j].look)) {
                dirty.add(onScreen(records_[i].bounds));
                dirty.add(onScreen(prevRecords_[j].bounds));
            }
            ++i;
            ++j;
        }
    }
    return dirty;
}

void Renderer::drawFrame(glm::ivec2 size, const PixelBox* only) {
    glViewport(0, 0, size.x, size.y);
    // The scissor limits glClear too, so pixels outside the box keep the earlier picture.
    if (only) {
        const PixelRect r = pixelsOf(*only);
        glEnable(GL_SCISSOR_TEST);
        glScissor(r.x, r.y, r.width, r.height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    // glClear obeys the write masks, so a mask left off by earlier drawing would leave old depth
    // or colour behind.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(view_.clear.r, view_.clear.g, view_.clear.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (view_.camera) {
        if (occludeUnderWidgets) ui_->drawOccluders(view_.size, stats_);
        drawScene(only);
    }
    ui_->draw(view_.size, stats_);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

// Opaque runs come first with depth writes on, then shadows, transparent meshes and particles,
// which test depth without writing it. GL state carries over from stage to stage, so moving one
// means setting its state again.
void Renderer::drawScene(const PixelBox* only) {
    const glm::mat4& viewProj = view_.viewProj;
    const glm::vec3 camPos = view_.cameraPos;
    const Lighting& light = view_.lighting;
    const glm::vec3 fogColor = view_.fogColor;
    auto shows = [this, only](const Bounds& b) { return !only || only->meets(onScreen(b)); };

    const auto& mp = device_->meshProgram();
    const auto& plain = device_->plainMeshProgram();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The view keeps +x on the screen's right, which mirrors the frame: fronts come out clockwise.
    glFrontFace(GL_CW);
    // Normalising a zero vector would give NaN, so (0, -1, 0) is used instead.
    glm::vec3 ld = glm::length(light.direction) > 0 ? glm::normalize(light.direction) : glm::vec3(0, -1, 0);
    // The frame's uniforms, once per program and frame.
    const gl::MeshProgram* current = nullptr;
    // Uniforms stay with their program across glUseProgram, so each of the two needs the frame's
    // values once.
    bool prepared[2] = {false, false};
    auto use = [&](const gl::MeshProgram& p) {
        if (current == &p) return;
        current = &p;
        glUseProgram(p.id);
        bool& done = prepared[&p == &plain ? 1 : 0];
        if (done) return;
        done = true;
        glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform3fv(p.lightDir, 1, glm::value_ptr(ld));
        glUniform3fv(p.lightColor, 1, glm::value_ptr(light.color));
        glUniform3fv(p.ambient, 1, glm::value_ptr(light.ambient));
        glUniform3fv(p.cameraPos, 1, glm::value_ptr(camPos));
        setFog(p.fogColor, p.fogRange, light, fogColor);
        glUniform1i(p.tex, 0);
    };
    glActiveTexture(GL_TEXTURE0);

    // Runs of the same mesh and material go out as one instanced draw.
    auto drawRun = [&](const Item* first, std::size_t count) {
        instances_.clear();
        for (std::size_t i = 0; i < count; ++i) {
            if (!shows(first[i].bounds)) continue;
            const glm::mat4& model = first[i].model;
            // Normals need the inverse transpose to stay perpendicular to the surface under uneven
            // scale: a scale of 2, 1, 1 gives 0.5, 1, 1.
            instances_.push_back({model, glm::transpose(glm::inverse(glm::mat3(model)))});
        }
        if (instances_.empty()) return;
        const Material& m = *first->renderer->material;
        const gl::MeshBuffers& mb = device_->mesh(first->renderer->mesh);
        const gl::MeshProgram& p = m.mainTexture ? mp : plain;
        use(p);
        if (m.mainTexture) glBindTexture(GL_TEXTURE_2D, device_->texture(m.mainTexture));
        glUniform4fv(p.color, 1, glm::value_ptr(m.color));
        glUniform4f(p.uvTransform, m.textureScale.x, m.textureScale.y, m.textureOffset.x, m.textureOffset.y);
        glUniform1i(p.lit, m.lit ? 1 : 0);
        glUniform1i(p.twoSided, m.doubleSided ? 1 : 0);
        // Replaces the range that use() set for the frame, as fog also depends on the material.
        glUniform3f(p.fogRange, light.fogStart, light.fogEnd, light.fog && m.fog ? 1.0f : 0.0f);
        if (m.doubleSided)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        device_->drawInstances(mb, instances_.data(), instances_.size());
        ++stats_.drawCalls;
        stats_.meshesDrawn += static_cast<int>(instances_.size());
    };
    auto drawItem = [&](const Item& it) { drawRun(&it, 1); };

    glDisable(GL_BLEND);
    // Runs go out group by group (MeshRenderer::drawGroup), each front to back by its nearest
    // item, so that what stands in front is shaded first and what it hides fails the depth
    // test instead of being shaded and covered.
    runs_.clear();
    // Takes the longest stretch sharing mesh, material and group. The run's nearest is the minimum
    // over its items, since a large item farther off may reach closer than the first one.
    for (std::size_t i = 0; i < opaque_.size();) {
        std::size_t j = i + 1;
        float nearest = opaque_[i].nearest;
        while (j < opaque_.size() && opaque_[j].renderer->mesh == opaque_[i].renderer->mesh &&
               opaque_[j].renderer->material == opaque_[i].renderer->material &&
               opaque_[j].renderer->drawGroup == opaque_[i].renderer->drawGroup)
            nearest = std::min(nearest, opaque_[j++].nearest);
        runs_.push_back({i, j - i, nearest, opaque_[i].renderer->drawGroup});
        i = j;
    }
    // Whole runs move, not items. Group 0 runs at 8 and 3 and a group 1 run at 1 go out as 3, 8,
    // 1; ties fall back to the listed order.
    std::sort(runs_.begin(), runs_.end(), [](const Run& a, const Run& b) {
        if (a.group != b.group) return a.group < b.group;
        return a.nearest != b.nearest ? a.nearest < b.nearest : a.first < b.first;
    });
    for (const Run& run : runs_) drawRun(&opaque_[run.first], run.count);

    glEnable(GL_BLEND);
    // Blended surfaces still test against the opaque depth but write none, so one does not cut out
    // another drawn after it.
    glDepthMask(GL_FALSE);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    drawShadows(only);
    // drawShadows switched programs; transparent meshes pick theirs again.
    current = nullptr;
    // One draw per item: batching by material would break the far-to-near order that blending
    // depends on.
    for (const Item& it : transparent_) {
        if (!shows(it.bounds)) continue;
        if (it.renderer->material->additive)
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        else
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        drawItem(it);
    }

    // The meshes above may have switched programs, so the sprite program is set up afresh, now
    // with the scene's fog, which drawShadows had turned off.
    const auto& sp = device_->spriteProgram();
    glUseProgram(sp.id);
    glUniformMatrix4fv(sp.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform1i(sp.tex, 0);
    glUniform3fv(sp.cameraPos, 1, glm::value_ptr(camPos));
    setFog(sp.fogColor, sp.fogRange, light, fogColor);
    glDisable(GL_CULL_FACE);
    drawParticles(view_.cameraRight, view_.cameraUp);

    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
}

// Puts the shadows that meet the box into one draw call, which works because they share a texture.
// Each is a flat quad in the xz plane. sprites_ is scratch space shared with drawParticles, so
// both clear it first.
void Renderer::drawShadows(const PixelBox* only) {
    sprites_.clear();
    for (const Shadow& s : shadows_)
        if (!only || only->meets(onScreen(s.bounds)))
            pushQuad(sprites_, s.position, {s.radius, 0, 0}, {0, 0, s.radius}, {0, 0, 1, 1}, {1, 1, 1, s.alpha});
    stats_.shadows = static_cast<int>(sprites_.size() / 6);
    if (sprites_.empty()) return;
    const auto& sp = device_->spriteProgram();
    glUseProgram(sp.id);
    glUniformMatrix4fv(sp.viewProj, 1, GL_FALSE, glm::value_ptr(view_.viewProj));
    glUniform1i(sp.tex, 0);
    glUniform3f(sp.fogRange, 0, 1, 0);
    glBindTexture(GL_TEXTURE_2D, device_->texture(Sprites::texture("shadow")));
    // Negative offsets pull the quads towards the viewer in depth, on top of their 0.02 lift,
    // which helps them win over the ground where depth is coarse.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -4.0f);
    glDisable(GL_CULL_FACE);
    device_->drawSprites(sprites_.data(), sprites_.size());
    glDisable(GL_POLYGON_OFFSET_FILL);
    ++stats_.drawCalls;
}

// Expects drawScene to have set the sprite program, its uniforms and blending. It takes no box,
// because live particles make render draw the whole frame.
void Renderer::drawParticles(glm::vec3 right, glm::vec3 up) {
    for (ParticleSystem* ps : renderWorld_.particleSystems()) {
        const auto& parts = ps->particles();
        if (parts.empty()) continue;
        const Sprite& sprite = spriteOr(ps->sprite, "particle");
        glm::mat4 local = ps->worldSpace ? glm::mat4(1.0f) : ps->object().worldMatrix();
        sprites_.clear();
        // Room for the system's largest burst at once, so a bigger burst than any before does
        // not grow the list in the middle of play.
        sprites_.reserve(static_cast<std::size_t>(std::max(ps->maxParticles, static_cast<int>(parts.size()))) * 6);
        for (const Particle& p : parts) {
            float t = glm::clamp(p.age / p.lifetime, 0.0f, 1.0f);
            // Halved because pushQuad takes half sides: size 0.4 with endSize 0.5 at t = 0.5 gives
            // 0.4 * 0.75 * 0.5 = 0.15.
            float size = p.size * glm::mix(1.0f, ps->endSize, t) * 0.5f;
            glm::vec4 color = p.color * glm::mix(glm::vec4(1.0f), ps->endTint, t);
            glm::vec3 c = ps->worldSpace ? p.position : glm::vec3(local * glm::vec4(p.position, 1.0f));
            float cs = std::cos(p.rotation), sn = std::sin(p.rotation);
            // The camera's axes turned by the particle's rotation, so the quad still faces the
            // camera. The object's scale moves local particles but does not resize them.
            glm::vec3 ax = (right * cs + up * sn) * size, ay = (up * cs - right * sn) * size;
            pushQuad(sprites_, c, ax, ay, sprite.uv, color);
        }
        stats_.particles += static_cast<int>(parts.size());
        if (ps->additive)
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        else
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindTexture(GL_TEXTURE_2D, device_->texture(sprite.texture));
        device_->drawSprites(sprites_.data(), sprites_.size());
        ++stats_.drawCalls;
    }
}

// Returns the last drawn frame as RGBA bytes, top row first, or an empty vector before the first
// frame and after releaseGpu.
std::vector<std::uint8_t> Renderer::readPixels() {
    std::vector<std::uint8_t> out;
    if (!device_ || !drawn_ || frameSize_.x <= 0) return out;
    // A frame drawn straight into the window is painted again offscreen, since the window's buffer
    // need not keep its picture once shown. The counters are put back so that this extra pass does
    // not show in them.
    if (!inFbo_) {
        ensureFrame(frameSize_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        Stats keep = stats_;
        drawFrame(frameSize_, nullptr);
        stats_ = keep;
        fboValid_ = fboSize_ == view_.size;  // it now holds the frame last listed
    }
    const auto w = static_cast<std::size_t>(frameSize_.x), h = static_cast<std::size_t>(frameSize_.y);
    std::vector<std::uint8_t> raw(w * h * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frameSize_.x, frameSize_.y, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    out.resize(raw.size());
    // GL returns the bottom row first, so rows are copied in reverse: with h = 3, output row 0
    // comes from row 2.
    for (std::size_t y = 0; y < h; ++y)
        std::copy_n(raw.begin() + static_cast<std::ptrdiff_t>((h - 1 - y) * w * 4), w * 4,
                    out.begin() + static_cast<std::ptrdiff_t>(y * w * 4));
    return out;
}

}  // namespace engine
