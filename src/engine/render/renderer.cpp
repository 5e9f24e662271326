/*
 * Draws one frame in stages: it lists the scene and the UI, asks the damage tracker which pixels
 * differ from the frame before, picks a frame buffer, then issues the GL calls under a scissor if
 * only a part is redrawn. The draw methods read the list held in scene_, so listing has to come
 * first; particles are the exception and are read live from their systems. GL state such as
 * blending, depth writes and face culling carries over from one pass to the next, so the order of
 * passes matters. Reading pixels back can replay the same list into the offscreen buffer.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>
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

// Only the fallback goes through Sprites::get; a name that find does not know is simply replaced
// by it.
const Sprite& spriteOr(std::string_view name, std::string_view fallback) {
    if (const Sprite* s = Sprites::find(name)) return *s;
    return Sprites::get(fallback);
}

// `ax` and `ay` reach from the centre to the edges, so they are half extents: an `ax` of (2, 0, 0)
// gives a quad 4 wide. `uv` holds two opposite corners, (x, y) at -ax -ay and (z, w) at +ax +ay.
// The six vertices form two triangles sharing the diagonal a-d.
void pushQuad(std::vector<gl::SpriteVertex>& out, glm::vec3 c, glm::vec3 ax, glm::vec3 ay, glm::vec4 uv, glm::vec4 color) {
    gl::SpriteVertex a{c - ax - ay, {uv.x, uv.y}, color};
    gl::SpriteVertex b{c + ax - ay, {uv.z, uv.y}, color};
    gl::SpriteVertex d{c + ax + ay, {uv.z, uv.w}, color};
    gl::SpriteVertex e{c - ax + ay, {uv.x, uv.w}, color};
    out.insert(out.end(), {a, b, d, a, d, e});
}

// The third component of the range is the on/off switch; start and end are sent even when fog is
// off.
void setFog(GLint colorLoc, GLint rangeLoc, const Lighting& l, glm::vec3 fogColor) {
    glUniform3fv(colorLoc, 1, glm::value_ptr(fogColor));
    glUniform3f(rangeLoc, l.fogStart, l.fogEnd, l.fog ? 1.0f : 0.0f);
}

// Alpha has its own factors so that the target's alpha stays right: source 0.5 over an opaque
// pixel gives 0.5 + 1 * 0.5 = 1, where GL_SRC_ALPHA would give 0.25 + 0.5 = 0.75.
void blendNormal() { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }
// Colour is only added, scaled by the source alpha, and the target's alpha is left as it was.
void blendAdditive() { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE); }
}  // namespace

// The state of one frame's mesh draws: the mesh program in use, and which of the two have
// been given the frame's uniforms.
struct Renderer::MeshPass {
    const gl::MeshProgram& textured;
    const gl::MeshProgram& plain;
    // Null means that the program in use is unknown, so the next draw has to bind one.
    const gl::MeshProgram* current = nullptr;
    // Index 0 is the textured program, 1 the plain one.
    bool prepared[2] = {false, false};
};

Renderer::Renderer(World& world) : world_(world), renderWorld_(ensureRenderWorld(world)) {
    device_ = std::make_unique<gl::Device>();
    ui_ = std::make_unique<UiPainter>(world, *device_);
}

Renderer::~Renderer() { releaseGpu(); }

// Needs the GL context still current. The painter goes first because it was built on a reference
// to the device. A null device_ marks the renderer as released, so the destructor may follow an
// explicit call, and render() and readPixels() return early.
void Renderer::releaseGpu() {
    if (!device_) return;
    ui_.reset();
    device_.reset();
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (colorRb_) glDeleteRenderbuffers(1, &colorRb_);
    if (depthRb_) glDeleteRenderbuffers(1, &depthRb_);
    fbo_ = colorRb_ = depthRb_ = 0;
    frameSize_ = fboSize_ = {0, 0};
    drawn_ = inFbo_ = fboValid_ = false;
    damage_.forget();
    output_ = Output::None;
}

// Names are generated once; a new size only gives the renderbuffers new storage, which loses their
// contents. The early return binds nothing, so callers bind fbo_ themselves afterwards.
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

void Renderer::render() {
    if (!device_) return;
    // Unchanged frames count too, so at 60 frames a second this runs every two seconds.
    if (++frames_ % 120 == 0) device_->collectGarbage();
    glm::vec2 s = world_.input().screenSize();
    // At least 1 x 1, since the camera's aspect ratio divides by the height.
    glm::ivec2 size{std::max(1, static_cast<int>(std::lround(s.x))), std::max(1, static_cast<int>(std::lround(s.y)))};

    // List the frame and compare it with the one before.
    const int culledBefore = stats_.meshesCulled;
    stats_.meshesCulled =
        scene_.list(renderWorld_, {renderWorld_.mainCamera(), lighting, &groundHeight, backgroundColor}, size);
    ui_->collect(size);
    PixelBox dirty = damage_.take(scene_, *ui_, onlyChanges_);
    ui_->keepFrame();
    // The picture already shown still holds, so no frame buffer is touched.
    if (dirty.empty()) {
        stats_.meshesCulled = culledBefore;  // the figures of the frame on screen
        output_ = Output::Unchanged;
        damage_.shown();
        return;
    }

    // The culled count comes from the listing, before the counters are cleared for the draw, so it
    // is carried across the reset.
    const int culled = stats_.meshesCulled;
    stats_ = {};
    stats_.meshesCulled = culled;
    const bool part = bindTarget(size, dirty);
    frameSize_ = size;
    // Taken after bindTarget, which may have widened `dirty` to cover what the chosen buffer
    // lacks.
    drawnRect_ = pixelsOf(dirty);
    drawFrame(size, part ? &dirty : nullptr);
    drawn_ = true;
    damage_.shown();
}

// In place into the window when its buffer's age is known, else whole into the window, or into
// the offscreen frame (in part, when that holds the frame before and the change is small).
bool Renderer::bindTarget(glm::ivec2 size, PixelBox& dirty) {
    // Kept before `dirty` is widened: the history must record what changed in this frame, not what
    // an older buffer needed as well.
    const PixelBox change = dirty;
    // Small means under half the screen: at 540 x 960 that is fewer than 259200 of 518400 pixels.
    const bool small = dirty.area() < 0.5f * static_cast<float>(size.x) * static_cast<float>(size.y);
    const int age = small && drawIntoWindow_ && windowBufferAge ? windowBufferAge() : 0;
    bool part = false;
    if (damage_.addMissed(age, dirty)) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The offscreen buffer misses this frame from now on, so it cannot serve as the base for a
        // partial draw until it is drawn whole again.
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
        part = small && fboValid_ && fboSize_ == size;
        inFbo_ = fboValid_ = true;
        output_ = Output::Offscreen;
    }
    damage_.presented(change);
    if (!part) dirty = PixelBox::whole(size);
    return part;
}

// The viewport covers the whole frame even for a partial draw, so geometry lands on the same
// pixels; the scissor alone limits what is written.
void Renderer::drawFrame(glm::ivec2 size, const PixelBox* only) {
    const SceneView& view = scene_.view;
    glViewport(0, 0, size.x, size.y);
    if (only) {
        const PixelRect r = pixelsOf(*only);
        // The scissor applies to glClear as well, so pixels outside the changed part keep their
        // picture.
        glEnable(GL_SCISSOR_TEST);
        glScissor(r.x, r.y, r.width, r.height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    // glClear obeys the write masks; with depth writes left off, the old depth would survive it.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(view.clear.r, view.clear.g, view.clear.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (view.camera) {
        if (occludeUnderWidgets) ui_->drawOccluders(view.size, stats_);
        drawScene(only);
    }
    // Drawn with or without a camera, so a world with only widgets still shows them.
    ui_->draw(view.size, stats_);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

// Opaque runs → blob shadows → transparent meshes → particles.
void Renderer::drawScene(const PixelBox* only) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The view keeps +x on the screen's right, which mirrors the frame: fronts come out clockwise.
    glFrontFace(GL_CW);
    glActiveTexture(GL_TEXTURE0);
    MeshPass pass{device_->meshProgram(), device_->plainMeshProgram()};

    glDisable(GL_BLEND);
    for (const SceneList::Run& run : scene_.runs) drawRun(pass, &scene_.opaque[run.first], run.count, only);

    glEnable(GL_BLEND);
    // From here on draws are tested against the opaque depth but leave none of their own, so
    // see-through surfaces do not cut each other out.
    glDepthMask(GL_FALSE);
    blendNormal();
    drawShadows(only);
    pass.current = nullptr;  // drawShadows switched programs; transparent meshes pick theirs again
    drawTransparent(pass, only);
    drawParticles();

    // The next clear and the UI start from these states, with depth writes on and blending and
    // depth testing off.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
}

// The frame's uniforms go to each mesh program once a frame.
void Renderer::useMeshProgram(MeshPass& pass, const gl::MeshProgram& p) {
    // Runs that share a program skip the bind; uniforms live in the program object, so switching
    // back to one already prepared needs no second upload.
    if (pass.current == &p) return;
    pass.current = &p;
    glUseProgram(p.id);
    bool& done = pass.prepared[&p == &pass.plain ? 1 : 0];
    if (done) return;
    done = true;
    const SceneView& view = scene_.view;
    const Lighting& light = view.lighting;
    // Normalizing a zero vector would give NaN, so a light without direction shines straight down.
    const glm::vec3 ld = glm::length(light.direction) > 0 ? glm::normalize(light.direction) : glm::vec3(0, -1, 0);
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(view.viewProj));
    glUniform3fv(p.lightDir, 1, glm::value_ptr(ld));
    glUniform3fv(p.lightColor, 1, glm::value_ptr(light.color));
    glUniform3fv(p.ambient, 1, glm::value_ptr(light.ambient));
    glUniform3fv(p.cameraPos, 1, glm::value_ptr(view.cameraPos));
    setFog(p.fogColor, p.fogRange, light, view.fogColor);
    glUniform1i(p.tex, 0);
}

// The items must share mesh and material, because both are read from the first one, even if that
// one lies outside the part being drawn.
void Renderer::drawRun(MeshPass& pass, const SceneList::Item* first, std::size_t count, const PixelBox* only) {
    instances_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        if (!shows(first[i].bounds, only)) continue;
        const glm::mat4& model = first[i].model;
        // The inverse transpose keeps normals perpendicular under uneven scale: a model scaled by
        // (2, 1, 1) gets a normal matrix scaled by (0.5, 1, 1). A model with a zero scale has no
        // inverse.
        instances_.push_back({model, glm::transpose(glm::inverse(glm::mat3(model)))});
    }
    if (instances_.empty()) return;
    const Lighting& light = scene_.view.lighting;
    const Material& m = *first->renderer->material;
    const gl::MeshBuffers& mb = device_->mesh(first->renderer->mesh);
    const gl::MeshProgram& p = m.mainTexture ? pass.textured : pass.plain;
    useMeshProgram(pass, p);
    if (m.mainTexture) glBindTexture(GL_TEXTURE_2D, device_->texture(m.mainTexture));
    glUniform4fv(p.color, 1, glm::value_ptr(m.color));
    glUniform4f(p.uvTransform, m.textureScale.x, m.textureScale.y, m.textureOffset.x, m.textureOffset.y);
    glUniform1i(p.lit, m.lit ? 1 : 0);
    glUniform1i(p.twoSided, m.doubleSided ? 1 : 0);
    // Replaces the frame-wide fog switch from useMeshProgram, since a material can opt out; it is
    // set for every run, so one material's choice does not leak into the next.
    glUniform3f(p.fogRange, light.fogStart, light.fogEnd, light.fog && m.fog ? 1.0f : 0.0f);
    if (m.doubleSided)
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);
    device_->drawInstances(mb, instances_.data(), instances_.size());
    ++stats_.drawCalls;
    stats_.meshesDrawn += static_cast<int>(instances_.size());
}

// One draw per item keeps the list's far-to-near order, which blending depends on, and lets
// neighbours differ in blend mode.
void Renderer::drawTransparent(MeshPass& pass, const PixelBox* only) {
    for (const SceneList::Item& it : scene_.transparent) {
        if (!shows(it.bounds, only)) continue;
        if (it.renderer->material->additive)
            blendAdditive();
        else
            blendNormal();
        drawRun(pass, &it, 1, only);
    }
}

void Renderer::drawShadows(const PixelBox* only) {
    sprites_.clear();
    for (const SceneList::Shadow& s : scene_.shadows)
        if (shows(s.bounds, only))
            pushQuad(sprites_, s.position, {s.radius, 0, 0}, {0, 0, s.radius}, {0, 0, 1, 1}, {1, 1, 1, s.alpha});
    // Six vertices make one quad, so 18 vertices count as 3 shadows.
    stats_.shadows = static_cast<int>(sprites_.size() / 6);
    if (sprites_.empty()) return;
    const auto& sp = device_->spriteProgram();
    glUseProgram(sp.id);
    glUniformMatrix4fv(sp.viewProj, 1, GL_FALSE, glm::value_ptr(scene_.view.viewProj));
    glUniform1i(sp.tex, 0);
    // The last component is 0, so the sprite shader gets fog switched off; drawParticles sets the
    // range again for its own use.
    glUniform3f(sp.fogRange, 0, 1, 0);
    glBindTexture(GL_TEXTURE_2D, device_->texture(Sprites::texture("shadow")));
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Negative values pull the quads towards the viewer in depth, so they win against the ground
    // they lie on instead of flickering with it.
    glPolygonOffset(-1.0f, -4.0f);
    // Culling stays off after this; drawRun sets it again for each mesh draw.
    glDisable(GL_CULL_FACE);
    device_->drawSprites(sprites_.data(), sprites_.size());
    glDisable(GL_POLYGON_OFFSET_FILL);
    ++stats_.drawCalls;
}

// Takes no changed part because any particle makes the whole frame redraw. Systems are drawn in
// list order, one draw call each, without sorting by depth.
void Renderer::drawParticles() {
    const SceneView& view = scene_.view;
    const glm::vec3 right = view.cameraRight, up = view.cameraUp;
    const auto& sp = device_->spriteProgram();
    glUseProgram(sp.id);
    glUniformMatrix4fv(sp.viewProj, 1, GL_FALSE, glm::value_ptr(view.viewProj));
    glUniform1i(sp.tex, 0);
    glUniform3fv(sp.cameraPos, 1, glm::value_ptr(view.cameraPos));
    setFog(sp.fogColor, sp.fogRange, view.lighting, view.fogColor);
    glDisable(GL_CULL_FACE);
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
            // Half the width, as pushQuad expects: size 0.4 with an endSize of 0 at half its life
            // gives 0.4 * 0.5 * 0.5 = 0.1.
            float size = p.size * glm::mix(1.0f, ps->endSize, t) * 0.5f;
            glm::vec4 color = p.color * glm::mix(glm::vec4(1.0f), ps->endTint, t);
            // In local space the object's matrix moves only the centre; its scale does not change
            // the particle's size.
            glm::vec3 c = ps->worldSpace ? p.position : glm::vec3(local * glm::vec4(p.position, 1.0f));
            float cs = std::cos(p.rotation), sn = std::sin(p.rotation);
            // Turns the camera's right and up axes within the screen plane, so the quad faces the
            // camera at any rotation.
            glm::vec3 ax = (right * cs + up * sn) * size, ay = (up * cs - right * sn) * size;
            pushQuad(sprites_, c, ax, ay, sprite.uv, color);
        }
        stats_.particles += static_cast<int>(parts.size());
        if (ps->additive)
            blendAdditive();
        else
            blendNormal();
        glBindTexture(GL_TEXTURE_2D, device_->texture(sprite.texture));
        device_->drawSprites(sprites_.data(), sprites_.size());
        ++stats_.drawCalls;
    }
}

std::vector<std::uint8_t> Renderer::readPixels() {
    std::vector<std::uint8_t> out;
    if (!device_ || !drawn_ || frameSize_.x <= 0) return out;
    // The replay uses the list already in scene_, without listing again. inFbo_ stays false, so
    // another call draws once more.
    if (!inFbo_) {
        ensureFrame(frameSize_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        // The replay would otherwise add its draws to the figures of the frame on screen.
        Stats keep = stats_;
        drawFrame(frameSize_, nullptr);
        stats_ = keep;
        fboValid_ = fboSize_ == scene_.view.size;  // it now holds the frame last listed
    }
    const auto w = static_cast<std::size_t>(frameSize_.x), h = static_cast<std::size_t>(frameSize_.y);
    std::vector<std::uint8_t> raw(w * h * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frameSize_.x, frameSize_.y, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    out.resize(raw.size());
    // GL returns the bottom row first, so rows are copied in reverse: with h = 3, output row 0
    // comes from raw row 2.
    for (std::size_t y = 0; y < h; ++y)
        std::copy_n(raw.begin() + static_cast<std::ptrdiff_t>((h - 1 - y) * w * 4), w * 4,
                    out.begin() + static_cast<std::ptrdiff_t>(y * w * 4));
    return out;
}

}  // namespace engine
