/*
 * Builds the last piece of a track: the finish line with its confetti, the road behind it and the
 * castle with its towers, archers and gate. The castle and its archers fetch the firework and
 * arrow templates from the world by name, so registerCastleTemplates has to run before the builder
 * inside finishPiece does. Positions are local to a parent: the castle hangs under finishRoad, and
 * the towers, archers and gate under the castle.
 */
#include "content/track_castle.h"

#include "content/track_kit.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/synth.h"
#include "engine/physics/box_collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "world/archer_volley.h"
#include "world/arrow.h"
#include "world/castle.h"
#include "world/enemy.h"

namespace zavtik::track {
namespace {

using engine::Primitive;
using engine::SceneObject;
using engine::World;

// One row per firework, holding its start colour and the alternate one. The loops that create
// fireworks and confetti run over 0 to 2 and index this table directly, so they must match its row
// count.
const glm::vec4 kFireworkColours[3][2] = {
    {{1.0f, 0.3f, 0.35f, 1}, {1.0f, 0.8f, 0.3f, 1}},
    {{0.3f, 0.8f, 1.0f, 1}, {0.7f, 0.4f, 1.0f, 1}},
    {{0.5f, 1.0f, 0.4f, 1}, {1.0f, 1.0f, 0.6f, 1}},
};

engine::Template firework(int i) {
    // The index is captured by value, because the builder runs after the registering loop's
    // variable is gone.
    return {"Firework_" + std::to_string(i), [i](World& w, SceneObject* parent) -> SceneObject& {
                auto& o = w.create("Firework_" + std::to_string(i), parent);
                auto& ps = o.add<engine::ParticleSystem>();
                ps.bursts = {{0.0f, 60}};
                ps.duration = 1.2f;
                ps.lifetime = {0.8f, 1.3f};
                ps.startSpeed = {4.0f, 7.0f};
                ps.startSize = {0.25f, 0.45f};
                ps.startColor = kFireworkColours[i][0];
                ps.startColorAlt = kFireworkColours[i][1];
                ps.gravity = 0.3f;
                ps.drag = 1.2f;
                ps.sprite = "spark";
                ps.additive = true;
                return o;
            }};
}

// A bang: a noise crack over a low thump, ringing out. Made once per process.
const std::vector<engine::ClipRef>& bangs() {
    static const std::vector<engine::ClipRef> clips = [] {
        namespace s = engine::synth;
        std::vector<engine::ClipRef> out;
        for (int i = 0; i < 3; ++i) {
            // Each bang's noise sweep starts lower than the last (9000, 7500, 6000) and has its
            // own seed (11, 12, 13), so the three don't sound alike.
            s::Buffer b = s::tone({s::Wave::Noise, 0.5f, 9000.0f - 1500.0f * static_cast<float>(i), 600.0f,
                                   s::Sweep::Exponential, 0.8f, 0.5f, static_cast<std::uint32_t>(11 + i)});
            // The thump drops with the index too, starting at 120, 105 and 90 Hz and falling to
            // 45.
            s::mixInto(b, s::tone({s::Wave::Sine, 0.35f, 120.0f - 15.0f * static_cast<float>(i), 45.0f}), 0.9f);
            s::applyDecay(b, 0.45f);
            s::lowPassSweep(b, 7000.0f, 900.0f);
            s::normalize(b, 0.8f);
            out.push_back(engine::shareClip(s::makeClip("bang" + std::to_string(i), std::move(b))));
        }
        return out;
    }();
    return clips;
}

engine::Template arrowTemplate() {
    return {"Arrow", [](World& w, SceneObject* parent) -> SceneObject& {
                const auto& p = trackPalette();
                auto& o = w.create("Arrow", parent);
                o.add<Arrow>().speed = 14.0f;
                auto& shaft = solid(w, o, "shaft", Primitive::Cylinder, p.arrow, {}, {0.08f, 0.6f, 0.08f});
                // The quarter turn about x lays the shaft's long y axis along z, the axis on which
                // the tip sits 0.65 ahead. The tip is turned the same way to stay in line.
                shaft.setLocalEulerAngles({90, 0, 0});
                auto& tip = solid(w, o, "tip", Primitive::Cone, p.metal, {0, 0, 0.65f}, {0.2f, 0.3f, 0.2f});
                tip.setLocalEulerAngles({90, 0, 0});
                return o;
            }};
}

void confetti(World& w, SceneObject& finish, int i) {
    auto& o = w.create("Confetti" + std::to_string(i), &finish);
    // The three emitters stand at x = -4, 0 and 4, above the finish line.
    o.setLocalPosition({-4.0f + 4.0f * static_cast<float>(i), 4.5f, 0});
    auto& ps = o.add<engine::ParticleSystem>();
    // Unlike the fireworks, which leave this setting alone, the confetti waits to be played, or it
    // would go off as soon as the piece appeared.
    ps.playOnEnable = false;
    ps.bursts = {{0.0f, 50}};
    ps.lifetime = {1.0f, 1.6f};
    ps.startSpeed = {3.0f, 6.0f};
    ps.startColor = kFireworkColours[i][0];
    // Borrows the alternate colour of the next row, wrapping from 2 to 0, so confetti pairs its
    // colours differently from the fireworks.
    ps.startColorAlt = kFireworkColours[(i + 1) % 3][1];
    ps.gravity = 0.5f;
    ps.spreadAngle = 50.0f;
}

void tower(World& w, SceneObject& castle, glm::vec3 at) {
    const auto& p = trackPalette();
    solid(w, castle, "tower", Primitive::Cylinder, p.stone, at + glm::vec3(0, 4.0f, 0), {3.0f, 4.0f, 3.0f});
    solid(w, castle, "roof", Primitive::Cone, p.roof, at + glm::vec3(0, 9.5f, 0), {3.6f, 3.0f, 3.6f});
}

void archer(World& w, SceneObject& castle, glm::vec3 at) {
    const auto& p = trackPalette();
    auto& a = w.create("Archer", &castle);
    a.setLocalPosition(at);
    a.setLocalEulerAngles({0, 180, 0});  // facing the road
    solid(w, a, "body", Primitive::Capsule, p.danger, {0, 0.6f, 0}, {0.6f, 0.6f, 0.6f});
    solid(w, a, "head", Primitive::Sphere, p.dangerAlt, {0, 1.5f, 0}, glm::vec3(0.5f));
    auto& fire = w.create("firePoint", &a);
    // Offset along the archer's own forward axis, which the half turn points back down the road.
    // An archer at z = 3 therefore shoots from z = 2.4 in the castle's space, one unit above its
    // feet.
    fire.setLocalPosition({0, 1.0f, 0.6f});
    auto& e = a.add<Enemy>();
    // Looked up by name, so the arrow template must already be registered in this world.
    e.arrowPrefab = w.templateNamed("Arrow");
    e.firePoint = fire.handle();
    a.add<ArcherVolley>();
}

SceneObject& castle(World& w, SceneObject& road) {
    const auto& p = trackPalette();
    auto& c = w.create("CASTEAL465", &road);
    c.setLocalPosition({0, 0, kCastleDistance});
    solid(w, c, "keep", Primitive::Box, p.stone, {0, 4.0f, 5.0f}, {8.0f, 8.0f, 6.0f});
    // The keep's front face is at z = 5 - 3 = 2. This slab spans 1.85 to 2.05, so it stands 0.15
    // proud of the wall instead of flickering in the same plane.
    solid(w, c, "gateArch", Primitive::Box, p.stoneDark, {0, 1.6f, 1.95f}, {3.2f, 3.2f, 0.2f});
    for (float x : {-6.0f, 6.0f}) tower(w, c, {x, 0, 3.0f});
    // Four blocks at x = -3, -1, 1 and 3, each one unit wide with equal gaps. At a centre height
    // of 8.5 they rest on the keep's top at y = 8.
    for (int i = 0; i < 4; ++i)
        solid(w, c, "merlon", Primitive::Box, p.stone, {-3.0f + 2.0f * static_cast<float>(i), 8.5f, 2.3f},
              {1.0f, 1.0f, 0.8f});
    solid(w, c, "flagPole", Primitive::Cylinder, p.metal, {0, 10.0f, 5.0f}, {0.15f, 2.2f, 0.15f});
    auto& flag = solid(w, c, "flag", Primitive::Box, p.flag, {0.9f, 8.8f, 5.0f}, {1.6f, 1.0f, 0.08f});
    // The same x and z as the towers, raised by 8, so moving a tower means moving its archer as
    // well.
    for (float x : {-6.0f, 6.0f}) archer(w, c, {x, 8.0f, 3.0f});

    // The gate: the castle's trigger, a few units before the castle point.
    auto& gate = w.create("Castel", &c);
    gate.setLocalPosition({0, 0, -6.0f});
    // The volume spans the road's full width, so the runner meets it in any lane. With the gate at
    // z = -6 and a depth of 2, it covers z = -7 to -5 before the castle point.
    solidVolume(gate, "Castel", {kRoadWidth, 4.0f, 2.0f}, {0, 2.0f, 0}, true);
    auto& source = gate.add<engine::AudioSource>();
    source.volume = 0.7f;
    auto& castel = gate.add<Castel>();
    castel.timerTime = 20.0f;
    // Uses the names firework() builds from the same indices; the templates have to be registered
    // first.
    for (int i = 0; i < 3; ++i) castel.crackers.push_back(w.templateNamed("Firework_" + std::to_string(i)));
    castel.crackersSound = bangs();
    castel.audioSource = source.handleAs<engine::AudioSource>();
    castel.flagObj = flag.handle();
    return c;
}

}  // namespace

// Call this once the world exists and before a finish piece is built in it, since that build looks
// these names up.
void registerCastleTemplates(World& w) {
    for (int i = 0; i < 3; ++i) w.registerTemplate(firework(i));
    w.registerTemplate(arrowTemplate());
}

// Returns a recipe, not an object: nothing is created until the template's builder runs with a
// world and a parent.
engine::Template finishPiece() {
    return {"Track_Finish", [](World& w, SceneObject* parent) -> SceneObject& {
                const auto& p = trackPalette();
                auto& root = w.create("Track_Finish", parent);
                auto& finish = w.create("Finish", &root);
                finish.setLocalPosition({0, 0, 2.0f});
                for (int i = 0; i < 3; ++i) confetti(w, finish, i);
                solidVolume(finish, "Finish", {kRoadWidth, 4.0f, 1.0f}, {0, 2.0f, 0}, true);
                // Nine one-unit tiles from x = -4.5 to 4.5 in alternating colours. They are 0.02
                // thick and centred at 0.01, so they lie on the road's surface at y = 0 and are
                // drawn in the ground mark group.
                for (int i = 0; i < 9; ++i)
                    solid(w, finish, "check", Primitive::Box, (i % 2) ? p.finishA : p.finishB,
                          {-4.0f + static_cast<float>(i), 0.01f, 0}, {1.0f, 0.02f, 1.0f})
                        .get<engine::MeshRenderer>()
                        ->drawGroup = engine::MeshRenderer::kGroundMarkGroup;
                for (float x : {-4.8f, 4.8f})
                    solid(w, finish, "pole", Primitive::Box, p.post, {x, 2.4f, 0}, {0.3f, 4.8f, 0.3f});
                // 9.9 wide to end flush with the poles, whose outer edges are at 4.8 + 0.15 = 4.95
                // on each side.
                solid(w, finish, "banner", Primitive::Box, p.flag, {0, 4.8f, 0}, {9.9f, 0.9f, 0.2f});

                auto& road = w.create("finishRoad", &root);
                // Half the length is kCastleDistance / 2 + 7.5, so the road runs from z = -5 to
                // kCastleDistance + 10, two units past the back of the keep. The grass below uses
                // the same centre and length; change them together.
                auto& ground = solid(w, road, "road", Primitive::Box, p.road, {0, -0.25f, kCastleDistance * 0.5f + 2.5f},
                                     {kRoadWidth, 0.5f, kCastleDistance + 15.0f});
                ground.setTag("Ground");
                // Only the road gets a collider and the Ground tag; the grass strips, whose tops
                // lie 0.1 lower, are just drawn.
                ground.add<engine::BoxCollider>();
                ground.get<engine::MeshRenderer>()->drawGroup = engine::MeshRenderer::kGroundGroup;
                for (float side : {-1.0f, 1.0f})
                    solid(w, road, "grass", Primitive::Box, p.grass, {side * 30.0f, -0.35f, kCastleDistance * 0.5f + 2.5f},
                          {50.0f, 0.5f, kCastleDistance + 15.0f})
                        .get<engine::MeshRenderer>()
                        ->drawGroup = engine::MeshRenderer::kGroundGroup;
                castle(w, road);
                return root;
            }};
}

}  // namespace zavtik::track
