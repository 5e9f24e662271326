/*
 * Gives the track builders one shared set of materials and a few helpers that attach things to
 * scene objects. solid makes a visible child without a collider, while solidVolume adds a collider
 * to an existing object and draws nothing, so a builder that wants both calls both. coin is
 * complete in itself and takes its colour from the shared palette.
 */
#include "content/track_kit.h"

#include "engine/physics/box_collider.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/mesh_renderer.h"
#include "world/coin.h"

namespace zavtik::track {

const TrackPalette& trackPalette() {
    // Filled on the first call and kept until the process ends, so objects of one colour hold the
    // same material.
    static const TrackPalette p = [] {
        TrackPalette t;
        auto m = [](float r, float g, float b) { return engine::makeMaterial({r, g, b, 1.0f}); };
        t.road = m(0.93f, 0.86f, 0.74f);
        t.roadAlt = m(0.89f, 0.81f, 0.69f);
        t.laneLine = m(1.0f, 1.0f, 1.0f);
        t.kerb = m(0.96f, 0.45f, 0.38f);
        t.grass = m(0.45f, 0.80f, 0.36f);
        t.leaves = m(0.22f, 0.62f, 0.32f);
        t.coin = m(1.0f, 0.80f, 0.15f);
        t.danger = m(0.95f, 0.25f, 0.30f);
        t.dangerAlt = m(1.0f, 0.95f, 0.95f);
        t.metal = m(0.72f, 0.76f, 0.84f);
        t.wood = m(0.78f, 0.52f, 0.30f);
        t.glove = m(0.90f, 0.15f, 0.20f);
        t.post = m(0.35f, 0.40f, 0.60f);
        t.stone = m(0.86f, 0.84f, 0.92f);
        t.stoneDark = m(0.62f, 0.60f, 0.74f);
        t.roof = m(0.36f, 0.45f, 0.95f);
        t.flag = m(1.0f, 0.35f, 0.55f);
        t.finishA = m(0.15f, 0.15f, 0.2f);
        t.finishB = m(1.0f, 1.0f, 1.0f);
        t.arrow = m(0.45f, 0.30f, 0.18f);
        return t;
    }();
    return p;
}

// The scale also acts on anything later parented to the returned object, so such children are
// placed and sized in its units.
engine::SceneObject& solid(engine::World& w, engine::SceneObject& parent, std::string name, engine::Primitive shape,
                           const engine::MaterialPtr& material, glm::vec3 position, glm::vec3 scale) {
    auto& o = w.create(std::move(name), &parent);
    o.setLocalPosition(position);
    o.setLocalScale(scale);
    o.add<engine::MeshRenderer>(shape, material);
    return o;
}

engine::SceneObject& coin(engine::World& w, engine::SceneObject& parent, glm::vec3 localPosition) {
    auto& c = w.create("Coin", &parent);
    c.setTag("Coin");
    c.setLocalPosition(localPosition);
    c.setLocalEulerAngles({90.0f, 0.0f, 0.0f});  // the disc faces the runner
    // The cylinder's axis is its local y, so 0.1 is the thickness of the disc, which the turn
    // above lays along the track.
    c.setLocalScale({0.9f, 0.1f, 0.9f});
    c.add<engine::MeshRenderer>(engine::Primitive::Cylinder, trackPalette().coin);
    c.add<engine::SphereCollider>(0.6f).setTrigger(true);
    c.add<Coin>();
    return c;
}

void solidVolume(engine::SceneObject& o, const std::string& tag, glm::vec3 size, glm::vec3 centre, bool trigger) {
    // An empty tag leaves the object's present tag alone.
    if (!tag.empty()) o.setTag(tag);
    auto& box = o.add<engine::BoxCollider>(size);
    box.setCentre(centre);
    box.setTrigger(trigger);
}

}  // namespace zavtik::track
