/*
 * Finds the box of pixels that differ between two frames. take() turns the scene list into sorted
 * records, walks them against the last frame's, and adds the UI's own changed box. A frame becomes
 * a base for comparison only when shown() follows its take(). Separately, presented() keeps a
 * short history of such boxes, from which addMissed() widens the redraw of an older window buffer.
 */
#include "engine/render/frame_damage.h"

#include <algorithm>
#include <functional>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "engine/render/ui_painter.h"

namespace engine {

PixelBox FrameDamage::take(const SceneList& scene, const UiPainter& ui, bool onlyChanges) {
    const SceneView& view = scene.view;
    PixelBox dirty = PixelBox::whole(view.size);
    if (!onlyChanges) {
        // Nothing is kept to compare with: the next frame that may compare starts afresh.
        recorded_ = comparable_ = false;
        return dirty;
    }
    record(scene);
    // Particles are not among the records, so a frame that has them, and the one after it, is
    // drawn whole.
    if (comparable_ && view == prevView_ && !view.particles && !prevView_.particles) {
        dirty = changedBox(view);
        dirty.add(ui.changedBox());
    }
    comparable_ = false;
    recorded_ = true;
    prevView_ = view;
    records_.swap(prevRecords_);
    return dirty;
}

void FrameDamage::record(const SceneList& scene) {
    records_.clear();
    for (const SceneList::Shadow& sh : scene.shadows) {
        Record rec{sh.caster, 1, {}, sh.bounds};
        // A shadow has no mesh or material, so the look's color and uv carry what shapes it:
        // position and radius, then alpha.
        rec.look.color = {sh.position, sh.radius};
        rec.look.uv = {sh.alpha, 0, 0, 0};
        records_.push_back(rec);
    }
    auto addMeshes = [this](const std::vector<SceneList::Item>& items) {
        for (const SceneList::Item& item : items) {
            const MeshRenderer& r = *item.renderer;
            const Material& m = *r.material;
            Record rec{&r, 0, {}, item.bounds};
            rec.look.mesh = r.mesh->id();
            rec.look.meshVersion = r.mesh->version();
            if (m.mainTexture) {
                rec.look.texture = m.mainTexture->id();
                rec.look.textureVersion = m.mainTexture->version();
            }
            rec.look.material = &m;
            rec.look.color = m.color;
            rec.look.uv = {m.textureScale, m.textureOffset};
            rec.look.model = item.model;
            rec.look.flags = (m.lit ? 1u : 0u) | (m.transparent ? 2u : 0u) | (m.additive ? 4u : 0u) |
                             (m.doubleSided ? 8u : 0u) | (m.fog ? 16u : 0u) |
                             (static_cast<unsigned>(r.drawGroup & 0xff) << 8);
            records_.push_back(rec);
        }
    };
    addMeshes(scene.opaque);
    addMeshes(scene.transparent);
    std::sort(records_.begin(), records_.end(), before);
}

bool FrameDamage::before(const Record& a, const Record& b) {
    // std::less orders unrelated pointers, for which a plain < promises nothing.
    return a.key != b.key ? std::less<>()(a.key, b.key) : a.kind < b.kind;
}

PixelBox FrameDamage::changedBox(const SceneView& view) const {
    auto onScreen = [&view](const DrawBounds& b) { return sphereOnScreen(view.viewProj, b.center, b.radius, view.size); };
    PixelBox dirty = PixelBox::none();
    std::size_t i = 0, j = 0;
    // Merges the two sorted lists. With A, C now and A, B before: A is paired and compared, B is
    // gone, C is new.
    while (i < records_.size() || j < prevRecords_.size()) {
        if (j == prevRecords_.size() || (i < records_.size() && before(records_[i], prevRecords_[j]))) {
            dirty.add(onScreen(records_[i++].bounds));
        } else if (i == records_.size() || before(prevRecords_[j], records_[i])) {
            dirty.add(onScreen(prevRecords_[j++].bounds));
        } else {
            if (!(records_[i].look == prevRecords_[j].look)) {
                // Both places count: what lay behind the old one has to be drawn again, and the
                // new one filled.
                dirty.add(onScreen(records_[i].bounds));
                dirty.add(onScreen(prevRecords_[j].bounds));
            }
            ++i;
            ++j;
        }
    }
    return dirty;
}

bool FrameDamage::addMissed(int age, PixelBox& box) const {
    // To be asked before presented() records this frame. Age 1 lacks nothing more, age 3 lacks
    // history_[0] and history_[1]; with three boxes kept, age 4 is the oldest answered.
    if (age < 1 || age - 1 > historyCount_) return false;
    for (int k = 0; k + 1 < age; ++k) box.add(history_[static_cast<std::size_t>(k)]);
    return true;
}

void FrameDamage::presented(const PixelBox& change) {
    // Runs from the back, so that no entry is overwritten before it has moved on.
    for (std::size_t k = history_.size() - 1; k > 0; --k) history_[k] = history_[k - 1];
    history_[0] = change;
    historyCount_ = std::min(historyCount_ + 1, static_cast<int>(history_.size()));
}

}  // namespace engine
