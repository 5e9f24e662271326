#include "content/track_obstacles.h"

#include "content/track_kit.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "world/move_obj.h"
#include "world/round.h"

namespace zavtik {
namespace {

using engine::Primitive;
using engine::SceneObject;
using engine::World;
using namespace track;

// Puts the movement component on the part that should move, which is not always the obstacle's
// root. Builders that give no range keep minX and maxX at 0 and speed at 0.5, and leave the rest
// to the obstacle type.
MoveObj& motion(SceneObject& o, ObstacleType type, engine::Ease ease, float minX = 0, float maxX = 0, float speed = 0.5f) {
    auto& m = o.add<MoveObj>();
    m.minX = minX;
    m.maxX = maxX;
    m.speed = speed;
    m.ease = ease;
    m.obstacleType = type;
    return m;
}

// Sweeping and spinning are split over two objects: the root carries the movement and the
// collider, and the child "blade" turns. The collision box therefore stays upright while the teeth
// go round. The range -3 to 3 matches the centres of the outer lanes.
SceneObject& spikeBlade(World& w, SceneObject* parent) {
    const auto& p = trackPalette();
    auto& root = w.create("Obstacle_SpikeBlade", parent);
    root.setLocalPosition({0, 1.1f, 0});
    motion(root, ObstacleType::Round, engine::Ease::InOutSine, -3.0f, 3.0f, 1.1f);
    solidVolume(root, "Enemy", {1.9f, 1.9f, 0.35f});
    auto& spin = w.create("blade", &root);
    auto& r = spin.add<Round>();
    r.z = true;
    r.speed = 0.04f;  // 250 degrees a second
    auto& disc = solid(w, spin, "disc", Primitive::Cylinder, p.metal, {}, {1.7f, 0.08f, 1.7f});
    disc.setLocalEulerAngles({90, 0, 0});
    for (int i = 0; i < 6; ++i) {
        auto& tooth = w.create("tooth", &spin);
        // Each tooth is an empty pivot at the hub, so turning it carries its tip round the rim: i
        // = 2 gives 120 degrees, with the tip still 0.95 from the centre.
        tooth.setLocalEulerAngles({0, 0, 60.0f * static_cast<float>(i)});
        solid(w, tooth, "tip", Primitive::Cone, p.danger, {0, 0.95f, 0}, {0.35f, 0.45f, 0.12f});
    }
    solid(w, root, "hub", Primitive::Sphere, p.danger, {}, glm::vec3(0.5f));
    return root;
}

// Keeps an overhead bar (a box mesh on this object) off the play view's counters along the top
// of the screen. Anything above the camera's eye climbs the screen as the camera comes up to
// it and leaves at the top edge, through the counters; this bar fades out before its upper
// edge reaches them (and stays out once the camera is under or past it), in time with the
// camera however it moves.
class ClearOfCounters : public engine::Component {
public:
    // Heights on the screen (0 bottom, 1 top) where the bar starts to fade and where it is
    // gone: just under the counters' row, which ends 0.89 up on the tallest screens and 0.91 up
    // on the others (the progress bar under it reaches down to 0.86).
    static constexpr float kFadeFrom = 0.85f, kGoneAt = 0.88f;

protected:
    void onLateFrame() override {
        auto* mesh = object().get<engine::MeshRenderer>();
        engine::SceneObject* eye = world().mainCamera();
        auto* camera = eye ? eye->get<engine::Camera>() : nullptr;
        if (!mesh || !mesh->material || !camera) return;
        const glm::vec2 screen = world().input().screenSize();
        if (screen.y <= 0) return;
        // The bar's upper near edge, at the point straight ahead of the camera.
        const glm::mat4 toWorld = object().worldMatrix();
        const float across = (glm::inverse(toWorld) * glm::vec4(eye->position(), 1.0f)).x;
        const glm::vec3 edge = toWorld * glm::vec4(glm::clamp(across, -0.5f, 0.5f), 0.5f, -0.5f, 1.0f);
        const glm::vec3 at = camera->worldToScreen(edge, screen);
        const float up = at.y / screen.y;
        const float shown = at.z <= 0 ? 0.0f : glm::clamp((kGoneAt - up) / (kGoneAt - kFadeFrom), 0.0f, 1.0f);
        engine::Material& m = *mesh->material;
        m.color.a = shown;
        m.transparent = shown < 1.0f;
        mesh->setEnabled(shown > 0.0f);
    }
};

SceneObject& spikeBall(World& w, SceneObject* parent) {
    const auto& p = trackPalette();
    // The gantry stands still beside the swinging root.
    if (parent) {
        auto& gantry = w.create("gantry", parent);
        for (float x : {-4.7f, 4.7f}) solid(w, gantry, "post", Primitive::Box, p.post, {x, 3.9f, 0}, {0.4f, 7.8f, 0.4f});
        auto& beam = solid(w, gantry, "beam", Primitive::Box, p.post->clone(), {0, 7.8f, 0}, {9.8f, 0.4f, 0.5f});
        beam.add<ClearOfCounters>();
    }
    auto& root = w.create("Obstacle_SpikeBall", parent);
    root.setLocalPosition({0, 7.6f, 0});
    motion(root, ObstacleType::Spikes, engine::Ease::InOutSine);
    solid(w, root, "chain", Primitive::Cylinder, p.metal, {0, -3.0f, 0}, {0.14f, 3.0f, 0.14f});
    auto& ball = solid(w, root, "ball", Primitive::Sphere, p.danger, {0, -6.6f, 0}, glm::vec3(1.6f));
    ball.setTag("Enemy");
    ball.add<engine::SphereCollider>(0.5f);
    for (int i = 0; i < 8; ++i) {
        auto& spike = w.create("spike", &ball);
        spike.setLocalEulerAngles({(i % 2) ? 45.0f : -45.0f, 0, 90.0f * static_cast<float>(i / 2)});
        solid(w, spike, "tip", Primitive::Cone, p.dangerAlt, {0, 0.55f, 0}, {0.18f, 0.3f, 0.18f});
    }
    return root;
}

SceneObject& spikes(World& w, SceneObject* parent) {
    const auto& p = trackPalette();
    auto& root = w.create("Obstacle_Spikes", parent);
    motion(root, ObstacleType::Spikes, engine::Ease::InOutQuad, -3.0f, 3.0f, 1.4f);
    // The box is centred at half its height, so it covers 0 to 0.8 above the ground. The cones
    // stand at x = -0.9, -0.3, 0.3 and 0.9, within its width of 2.4.
    solidVolume(root, "Enemy", {2.4f, 0.8f, 1.2f}, {0, 0.4f, 0});
    solid(w, root, "sled", Primitive::Box, p.metal, {0, 0.15f, 0}, {2.4f, 0.3f, 1.2f});
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j)
            solid(w, root, "spike", Primitive::Cone, p.danger, {-0.9f + 0.6f * static_cast<float>(i), 0.55f, -0.3f + 0.6f * static_cast<float>(j)},
                  {0.4f, 0.55f, 0.4f});
    return root;
}

// Draws a bar whose centre is at y, without any collider. The callers pass the same centre and
// height as their collision box, and the two must stay equal for the bar to hit where it is seen.
void stripes(World& w, SceneObject& root, float y, float height) {
    const auto& p = trackPalette();
    // Six stripes of 1.5 make 9, the road width: their centres run from -3.75 to 3.75, so the
    // outer edges fall on -4.5 and 4.5.
    for (int i = 0; i < 6; ++i)
        solid(w, root, "stripe", Primitive::Box, (i % 2) ? p.dangerAlt : p.danger,
              {-3.75f + 1.5f * static_cast<float>(i), y, 0}, {1.5f, height, 0.4f});
    for (float x : {-4.7f, 4.7f}) solid(w, root, "post", Primitive::Box, p.post, {x, (y + height) * 0.5f, 0}, {0.35f, y + height * 0.5f + 0.2f, 0.35f});
}

// The hurdle stands 0.1 to 0.9 over the road. Its upper part is ground: a runner that comes
// down onto it from above (a jump a little early) lands on it and runs on, as on the road;
// one that meets it lower than that (running into it, or coming down in front of it) hits
// the part below, which is the harmful one.
SceneObject& barrier(World& w, SceneObject* parent) {
    auto& root = w.create("Obstacle_Barrier", parent);
    motion(root, ObstacleType::Barrier, engine::Ease::Linear);
    solidVolume(root, "Enemy", {9.0f, 0.45f, 0.4f}, {0, 0.325f, 0});
    auto& top = w.create("top", &root);
    solidVolume(top, "Ground", {9.0f, 0.35f, 0.4f}, {0, 0.725f, 0});
    stripes(w, root, 0.5f, 0.8f);
    return root;
}

SceneObject& barrierHigh(World& w, SceneObject* parent) {
    auto& root = w.create("Obstacle_BarrierHigh", parent);
    motion(root, ObstacleType::Barrier, engine::Ease::Linear);
    // The box spans 2.15 - 0.45 = 1.7 to 2.6, so the space below 1.7 is what a sliding runner has
    // to fit under. The low barrier's box spans 0.1 to 0.9.
    solidVolume(root, "Enemy", {9.0f, 0.9f, 0.4f}, {0, 2.15f, 0});
    stripes(w, root, 2.15f, 0.9f);
    return root;
}

// Both sides share one layout, built along local +x from the centre of the lane. The left version
// is turned half round, so the housing at local 3.6 lands at 3 + 3.6 = 6.6 on the right and at -3
// - 3.6 = -6.6 on the left, both off the road.
SceneObject& boxing(World& w, SceneObject* parent, bool fromLeft) {
    const auto& p = trackPalette();
    auto& base = w.create(fromLeft ? "Obstacle_BoxingLeft" : "Obstacle_Boxing", parent);
    base.setLocalPosition({fromLeft ? -3.0f : 3.0f, 1.1f, 0});
    if (fromLeft) base.setLocalEulerAngles({0, 180, 0});
    solid(w, base, "housing", Primitive::Box, p.post, {3.6f, 0, 0}, {1.2f, 2.2f, 1.8f});
    auto& glove = w.create("glove", &base);
    // The glove starts drawn back by the punch reach, and local x = 0 is the lane's centre. The
    // movement goes on the glove, so the housing stays where it is.
    glove.setLocalPosition({MoveObj::kPunchReach, 0, 0});
    motion(glove, ObstacleType::Boxing, engine::Ease::OutQuad);
    solidVolume(glove, "Enemy", {1.3f, 1.2f, 1.2f});
    solid(w, glove, "fist", Primitive::Sphere, p.glove, {-0.15f, 0, 0}, {1.3f, 1.2f, 1.2f});
    solid(w, glove, "thumb", Primitive::Sphere, p.glove, {0.0f, 0.2f, 0.55f}, glm::vec3(0.45f));
    solid(w, glove, "arm", Primitive::Box, p.metal, {1.6f, 0, 0}, {2.2f, 0.35f, 0.35f});
    return base;
}

SceneObject& crates(World& w, SceneObject* parent, const char* name, std::initializer_list<float> lanes) {
    const auto& p = trackPalette();
    auto& root = w.create(name, parent);
    motion(root, ObstacleType::Careat, engine::Ease::Linear);
    for (float x : lanes) {
        // Each crate has its own tag and collider, which keeps the lanes not listed open. The band
        // is a child of the crate and takes its scale: 1.04 * 1.8 = 1.872 wide, just proud of the
        // wood.
        auto& c = solid(w, root, "crate", Primitive::Box, p.wood, {x, 0.9f, 0}, glm::vec3(1.8f));
        c.setTag("Enemy");
        c.add<engine::BoxCollider>();
        solid(w, c, "band", Primitive::Box, p.post, {}, {1.04f, 0.18f, 1.04f});
    }
    return root;
}

}  // namespace

void registerObstacleTemplates(World& w) {
    using Build = std::function<SceneObject&(World&, SceneObject*)>;
    // The lambdas fix the extra arguments of the shared builders. They spell out the reference
    // return type because a deduced one would be a value, not the created object.
    const std::pair<const char*, Build> all[] = {
        {"Obstacle_SpikeBlade", spikeBlade},
        {"Obstacle_SpikeBall", spikeBall},
        {"Obstacle_Spikes", spikes},
        {"Obstacle_Barrier", barrier},
        {"Obstacle_BarrierHigh", barrierHigh},
        {"Obstacle_Boxing", [](World& ww, SceneObject* pp) -> SceneObject& { return boxing(ww, pp, false); }},
        {"Obstacle_BoxingLeft", [](World& ww, SceneObject* pp) -> SceneObject& { return boxing(ww, pp, true); }},
        {"Obstacle_Crates",
         [](World& ww, SceneObject* pp) -> SceneObject& { return crates(ww, pp, "Obstacle_Crates", {-3.0f, 3.0f}); }},
        {"Obstacle_CratesLeft",
         [](World& ww, SceneObject* pp) -> SceneObject& { return crates(ww, pp, "Obstacle_CratesLeft", {-3.0f, 0.0f}); }},
    };
    for (const auto& [name, build] : all) w.registerTemplate({name, build});
}

}  // namespace zavtik
