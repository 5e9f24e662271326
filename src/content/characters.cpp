/*
 * Builds the runner's ten figures out of primitive shapes, poses them by code and supplies the
 * paint colours and splashes that go with them. One table row describes each figure, and its index
 * is the character number everywhere. characterTemplates wraps that number in a template;
 * instantiating it runs buildCharacter, which makes the head, body and limb joints, hands their
 * handles to a Figure pose on the Animator and sets up the PlayerAnimator. After that the pose
 * turns the animator's bools into joint angles. characterColors and colorSplashes both follow the
 * order of paints(), so one index picks a matching pair.
 */
#include "content/characters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "engine/anim/animator.h"
#include "engine/render/mesh_renderer.h"
#include "runner/player_animator.h"
#include "runner/splash_effect.h"

namespace zavtik {
namespace {

using engine::Primitive;
using engine::SceneObject;
using engine::World;

engine::MaterialPtr mat(glm::vec4 c) { return engine::makeMaterial(c); }

// Each value needs its own case in topper(), which has no default: a value without one leaves the
// head bare.
enum class Topper { None, Cone, Ears, TopHat, Horns, Antenna, Crest, Cap };

struct Look {
    const char* name;
    Primitive body;
    // For capsules and cylinders y is half the body's height, for the other shapes the whole
    // height, and buildCharacter doubles it accordingly. Bean's 0.45 makes a body 0.9 high, Bot's
    // 0.85 one of 0.85.
    glm::vec3 bodyScale;
    glm::vec4 bodyColor;  // recolourable models start in colour 0 before the runner dresses them
    Primitive head;
    glm::vec3 headScale;
    glm::vec4 skin;
    glm::vec4 limbs;
    Topper topper;
    glm::vec4 topperColor;
    // Also decides the player type and whether the model brings its own splash.
    bool recolourable;
};

constexpr glm::vec4 rgb(float r, float g, float b) { return {r, g, b, 1.0f}; }

// Rows stand in character-number order, so moving one changes which figure a number means. Raising
// kCharacterCount without adding a row still compiles, but leaves a zeroed entry whose name is
// null.
const std::array<Look, kCharacterCount>& looks() {
    static const std::array<Look, kCharacterCount> table = {{
        {"Bean", Primitive::Capsule, {0.75f, 0.45f, 0.6f}, rgb(1.0f, 0.3f, 0.3f), Primitive::Sphere,
         {0.62f, 0.62f, 0.62f}, rgb(1.0f, 0.85f, 0.7f), rgb(0.2f, 0.2f, 0.3f), Topper::Cap, rgb(0.2f, 0.5f, 1.0f),
         true},
        {"Bunny", Primitive::Sphere, {0.8f, 0.9f, 0.7f}, rgb(0.98f, 0.98f, 1.0f), Primitive::Sphere,
         {0.6f, 0.58f, 0.58f}, rgb(1.0f, 0.92f, 0.95f), rgb(1.0f, 0.7f, 0.8f), Topper::Ears, rgb(1.0f, 0.7f, 0.8f),
         false},
        {"Bot", Primitive::Box, {0.8f, 0.85f, 0.55f}, rgb(0.6f, 0.66f, 0.75f), Primitive::Box, {0.55f, 0.5f, 0.5f},
         rgb(0.75f, 0.8f, 0.88f), rgb(0.35f, 0.38f, 0.45f), Topper::Antenna, rgb(1.0f, 0.25f, 0.2f), false},
        {"Wizard", Primitive::Cone, {0.9f, 1.0f, 0.8f}, rgb(0.3f, 0.3f, 1.0f), Primitive::Sphere,
         {0.55f, 0.55f, 0.55f}, rgb(1.0f, 0.85f, 0.7f), rgb(0.3f, 0.2f, 0.5f), Topper::Cone, rgb(0.45f, 0.2f, 0.8f),
         true},
        {"Devil", Primitive::Capsule, {0.7f, 0.45f, 0.55f}, rgb(0.85f, 0.1f, 0.15f), Primitive::Sphere,
         {0.6f, 0.6f, 0.6f}, rgb(0.95f, 0.25f, 0.25f), rgb(0.3f, 0.05f, 0.05f), Topper::Horns, rgb(0.2f, 0.2f, 0.2f),
         false},
        {"Barrel", Primitive::Cylinder, {0.8f, 0.45f, 0.8f}, rgb(0.3f, 0.9f, 0.4f), Primitive::Sphere,
         {0.58f, 0.58f, 0.58f}, rgb(0.95f, 0.8f, 0.65f), rgb(0.25f, 0.25f, 0.25f), Topper::TopHat,
         rgb(0.12f, 0.12f, 0.14f), true},
        {"Chick", Primitive::Sphere, {0.85f, 0.85f, 0.8f}, rgb(1.0f, 0.88f, 0.15f), Primitive::Sphere,
         {0.6f, 0.6f, 0.6f}, rgb(1.0f, 0.92f, 0.3f), rgb(1.0f, 0.55f, 0.1f), Topper::Crest, rgb(1.0f, 0.35f, 0.1f),
         false},
        {"Frost", Primitive::Capsule, {0.8f, 0.45f, 0.65f}, rgb(0.55f, 0.9f, 1.0f), Primitive::Box,
         {0.55f, 0.55f, 0.55f}, rgb(0.85f, 0.97f, 1.0f), rgb(0.3f, 0.6f, 0.85f), Topper::Cone, rgb(1.0f, 1.0f, 1.0f),
         false},
        {"Block", Primitive::Box, {0.85f, 0.8f, 0.6f}, rgb(0.95f, 0.5f, 0.1f), Primitive::Box, {0.6f, 0.6f, 0.6f},
         rgb(1.0f, 0.8f, 0.6f), rgb(0.2f, 0.3f, 0.55f), Topper::Cap, rgb(0.95f, 0.2f, 0.6f), true},
        {"Alien", Primitive::Cylinder, {0.65f, 0.42f, 0.65f}, rgb(0.55f, 1.0f, 0.35f), Primitive::Sphere,
         {0.7f, 0.6f, 0.65f}, rgb(0.6f, 1.0f, 0.5f), rgb(0.3f, 0.7f, 0.25f), Topper::Antenna, rgb(1.0f, 0.9f, 0.2f),
         false},
    }};
    return table;
}

// The scale belongs to the part alone. Parts hang from unscaled holders (the model, the head, the
// joints), because a child put under a scaled part would be stretched with it.
SceneObject& part(World& w, SceneObject& parent, std::string name, Primitive shape, glm::vec4 color,
                  glm::vec3 position, glm::vec3 scale) {
    auto& o = w.create(std::move(name), &parent);
    o.setLocalPosition(position);
    o.setLocalScale(scale);
    o.add<engine::MeshRenderer>(shape, mat(color));
    return o;
}

void topper(World& w, SceneObject& head, const Look& l) {
    const glm::vec4 c = l.topperColor;
    switch (l.topper) {
        case Topper::None: break;
        case Topper::Cone: part(w, head, "hat", Primitive::Cone, c, {0, 0.45f, 0}, {0.6f, 0.7f, 0.6f}); break;
        case Topper::Cap:
            part(w, head, "cap", Primitive::Sphere, c, {0, 0.2f, 0}, {0.66f, 0.36f, 0.66f});
            part(w, head, "peak", Primitive::Box, c, {0, 0.12f, 0.3f}, {0.45f, 0.05f, 0.3f});
            break;
        case Topper::Ears:
            for (float s : {-1.0f, 1.0f}) {
                auto& ear = part(w, head, "ear", Primitive::Capsule, c, {s * 0.15f, 0.55f, 0}, {0.16f, 0.3f, 0.1f});
                // Rolls each ear outward: the one at x = -0.15 gets +10 degrees, its twin -10.
                ear.setLocalEulerAngles({0, 0, -s * 10.0f});
            }
            break;
        case Topper::TopHat:
            part(w, head, "brim", Primitive::Cylinder, c, {0, 0.3f, 0}, {0.7f, 0.03f, 0.7f});
            part(w, head, "crown", Primitive::Cylinder, c, {0, 0.52f, 0}, {0.45f, 0.22f, 0.45f});
            break;
        case Topper::Horns:
            for (float s : {-1.0f, 1.0f}) {
                auto& horn = part(w, head, "horn", Primitive::Cone, c, {s * 0.2f, 0.35f, 0}, {0.14f, 0.3f, 0.14f});
                horn.setLocalEulerAngles({0, 0, -s * 20.0f});
            }
            break;
        case Topper::Antenna:
            // The stalk is grey on every figure; topperColor reaches only the bulb.
            part(w, head, "stalk", Primitive::Cylinder, rgb(0.3f, 0.3f, 0.3f), {0, 0.45f, 0}, {0.05f, 0.15f, 0.05f});
            part(w, head, "bulb", Primitive::Sphere, c, {0, 0.65f, 0}, {0.16f, 0.16f, 0.16f});
            break;
        case Topper::Crest:
            // Three feathers in a row along z at -0.1, 0 and 0.1, the middle one raised: y is
            // 0.33, 0.36, 0.33.
            for (int i = 0; i < 3; ++i)
                part(w, head, "feather", Primitive::Sphere, c, {0, 0.33f + 0.03f * static_cast<float>(i % 2),
                                                                   -0.1f + 0.1f * static_cast<float>(i)},
                     {0.08f, 0.2f, 0.1f});
            break;
    }
}

// How far a falling figure's feet slide forward as it goes over.
constexpr float kFallSlide = 1.0f;

// Backward tilt of a falling figure, degrees: it goes over faster and faster, as under
// gravity, until it lies flat, bounces a little and lies still.
float FallTilt(float seconds) {
    constexpr float kBounceSeconds = 0.3f, kBounceDegrees = 14.0f;
    if (seconds <= 0) return 0.0f;
    if (seconds < kFallSeconds) {
        const float u = seconds / kFallSeconds;
        // Squaring the elapsed share gives the speeding up: halfway through the time the tilt is
        // 22.5 degrees, a quarter of the way down.
        return 90.0f * u * u;
    }
    const float after = seconds - kFallSeconds;
    // Half a sine wave, so the bounce starts and ends at exactly 90 degrees and joins both
    // neighbouring phases without a jump. Its peak comes 0.15 seconds after landing, at 76
    // degrees.
    if (after < kBounceSeconds) return 90.0f - kBounceDegrees * std::sin(3.14159265f * after / kBounceSeconds);
    return 90.0f;
}

// The procedural pose of a figure: limb angles (degrees about x) eased towards the state's
// targets, with the run's swing and the idle's sway on top. A hit knocks the figure off its
// feet: its legs go forward and it falls on its back, away from what it ran into, with a small
// bounce, and lies there spread out. Backwards, because from the camera behind and above a
// figure lying on its face draws much like one standing (feet low, head high on the screen);
// on its back it draws head down, which reads as down at a glance.
struct Figure {
    // Looked up again on every use, so a part that has been destroyed is simply skipped.
    engine::Handle<SceneObject> root, armL, armR, legL, legR;
    // The eased values as they now stand, carried from one call to the next; the state's targets
    // are worked out afresh each time.
    float lean = 0, drop = 0, arms = 0, legs = 0, spread = 0;
    float fallen = -1;     // seconds since the fall began; < 0 standing
    float backDepth = 0;  // how far lying on its back lifts it: half its thickest part's depth
    // operator() reads these by position, so the order matters. The spelling "Idel" is a key
    // shared with the cheer clip in buildCharacter; change both together.
    int ids[5] = {engine::Animator::parameterId("Idel"), engine::Animator::parameterId("Run"),
                  engine::Animator::parameterId("Jump"), engine::Animator::parameterId("Slide"),
                  engine::Animator::parameterId("Falling")};

    // Picks targets from the bools, eases the kept values towards them, then writes the root and
    // the four joints. Several bools may be set at once; the order of the branches settles it:
    // falling, slide, jump, run, idle, and a quiet stance when none is set.
    void operator()(engine::Animator& a, float dt) {
        const bool idle = a.getBool(ids[0]), run = a.getBool(ids[1]), jump = a.getBool(ids[2]),
                   slide = a.getBool(ids[3]), falling = a.getBool(ids[4]);
        float tLean = 0, tDrop = 0, tArms = 10, tLegs = 0, tSpread = 8, swing = 0;
        const float t = a.time();
        // The first falling call starts the clock at 0 whatever dt is, so the fall begins upright.
        // Leaving the state resets it to -1, which lets a second hit play the whole fall again.
        if (!falling) fallen = -1.0f;
        else fallen = fallen < 0 ? 0.0f : fallen + dt;
        if (falling) {
            tArms = -30, tLegs = -20, tSpread = 80;
        } else if (slide) {
            tLean = -60, tDrop = -0.45f, tArms = -40, tLegs = -35, tSpread = 20;
        } else if (jump) {
            tLean = 10, tArms = -130, tLegs = -75, tSpread = 25;
        } else if (run) {
            // The swing is not eased, as smoothing would flatten it. At 13 radians a second it
            // makes about two full cycles a second.
            tLean = 12, tArms = 0, swing = std::sin(t * 13.0f);
        } else if (idle) {
            tArms = -150 + 25 * std::sin(t * 9.0f), tSpread = 35;  // cheering at the castle
        } else {
            tArms = 6 + 4 * std::sin(t * 2.0f);
        }
        // The share of the remaining distance covered in this step. The exponential keeps the
        // easing alike at any frame rate and k below 1, so a long frame cannot overshoot: dt =
        // 1/60 gives about 0.21, dt = 0.1 about 0.75.
        const float k = 1.0f - std::exp(-14.0f * dt);
        lean += (tLean - lean) * k, drop += (tDrop - drop) * k, arms += (tArms - arms) * k;
        legs += (tLegs - legs) * k, spread += (tSpread - spread) * k;
        // Uses the same 13 as the swing, so the body rises twice per swing cycle, once for each
        // step. Change the two rates together.
        const float bob = run && !jump && !slide && !falling ? 0.06f * std::abs(std::sin(t * 13.0f)) : 0.0f;
        // Tipping about the feet would sink the back into the road, and lay the head at the
        // bottom of the screen: as it goes over the figure rises by the depth of its back and
        // its feet slide forward.
        const float tip = falling ? FallTilt(fallen) : 0.0f;
        // How far over the figure is: 0 upright, 1 flat, about 0.97 at the top of the bounce.
        // Height and slide both scale with it and so follow the bounce by themselves.
        const float over = std::sin(glm::radians(tip));
        if (auto* r = root.get()) {
            // Overwrites the model root's local position on every call; to place a figure, move
            // its parent.
            r->setLocalPosition({0, drop + bob + backDepth * over, kFallSlide * over});
            // Lean keeps easing to 0 during a fall while tip grows, so a runner hit at a lean of
            // 12 degrees still ends at 90, not 102.
            r->setLocalEulerAngles({-(lean + tip), 0, 0});
        }
        auto limb = [](const engine::Handle<SceneObject>& h, float x, float z) {
            if (auto* o = h.get()) o->setLocalEulerAngles({x, 0, z});
        };
        // Left and right get opposite swing, and each arm moves with the opposite leg. At full
        // swing in a settled run armL and legR are at 55 and 45, armR and legL at -55 and -45.
        limb(armL, arms + 55 * swing, -spread);
        limb(armR, arms - 55 * swing, spread);
        limb(legL, legs - 45 * swing, -spread * 0.3f);
        limb(legR, legs + 45 * swing, spread * 0.3f);
    }
};

SceneObject& splash(World& w, SceneObject* parent, glm::vec4 color) {
    auto& o = w.create("Splash", parent);
    o.setLocalScale(glm::vec3(1.3f));
    auto m = mat(color);
    m->transparent = true;
    // A quad is a single flat face, which culling would hide whenever it is seen from behind.
    m->doubleSided = true;
    o.add<engine::MeshRenderer>(Primitive::Quad, m);
    o.add<SplashEffect>().splashSprites = {"splash_0", "splash_1", "splash_2"};
    return o;
}

// The colour is captured by value because the template is used long after this call returns. The
// name labels the template only; the object it makes is called "Splash".
engine::Template splashTemplate(std::string name, glm::vec4 color) {
    return {std::move(name), [color](World& w, SceneObject* parent) -> SceneObject& { return splash(w, parent, color); }};
}

// The index here is the colour number, so reordering changes which paint a saved colour means.
const std::array<glm::vec4, 4>& paints() {
    static const std::array<glm::vec4, 4> p = {rgb(1.0f, 0.3f, 0.3f), rgb(0.25f, 0.55f, 1.0f),
                                               rgb(0.3f, 0.9f, 0.4f), rgb(0.75f, 0.35f, 0.95f)};
    return p;
}

// Children in a fixed order: 0 head, 1 body (the recolourable part), 2 armL, 3 armR, 4 legL,
// 5 legR. The pose leans and drops the model's own root, so the whole figure moves together.
SceneObject& buildCharacter(World& w, SceneObject* parent, int number) {
    // An unknown number throws here, before any object has been created.
    const Look& l = looks().at(static_cast<std::size_t>(number));
    auto& model = w.create(std::string("Character_") + l.name, parent);
    const bool tall = l.body == Primitive::Capsule || l.body == Primitive::Cylinder;
    // Tied to the leg size below: the leg's centre hangs 0.34 under the hip and reaches another
    // 0.34 down, which leaves the foot 0.04 above the ground.
    const float hip = 0.72f;
    const float top = hip + l.bodyScale.y * (tall ? 2.0f : 1.0f);
    auto& head = w.create("head", &model);
    // 0.42 is less than half the head's height, so the head sinks slightly into the body and no
    // gap shows. For Bean, top is 1.62 and the head's centre 1.88.
    head.setLocalPosition({0, top + l.headScale.y * 0.42f, 0});
    part(w, head, "face", l.head, l.skin, {0, 0, 0}, l.headScale);
    for (float side : {-1.0f, 1.0f})
        part(w, head, "eye", Primitive::Sphere, rgb(0.08f, 0.08f, 0.1f), {side * 0.13f, 0.05f, l.headScale.z * 0.45f},
             {0.09f, 0.11f, 0.06f});
    topper(w, head, l);
    // Has to be the second child created: CharacterStudio::Model fetches child(1) to put the
    // colour on.
    auto& body = part(w, model, "body", l.body, l.bodyColor, {0, (hip + top) * 0.5f, 0}, l.bodyScale);
    body.get<engine::MeshRenderer>()->castShadow = true;
    engine::Handle<SceneObject> limbs[4];
    const char* names[4] = {"armL", "armR", "legL", "legR"};
    for (int i = 0; i < 4; ++i) {
        const bool arm = i < 2;
        const float side = (i % 2 == 0) ? -1.0f : 1.0f;
        // An empty joint at the shoulder or hip with the limb hanging below it, so that turning
        // the joint swings the limb from its end and not about its middle.
        auto& joint = w.create(names[i], &model);
        joint.setLocalPosition(arm ? glm::vec3(side * (l.bodyScale.x * 0.5f + 0.08f), top - 0.12f, 0)
                                   : glm::vec3(side * 0.18f, hip, 0));
        part(w, joint, "limb", Primitive::Capsule, arm ? l.limbs : l.limbs * glm::vec4(0.8f, 0.8f, 0.8f, 1.0f),
             {0, arm ? -0.28f : -0.34f, 0}, arm ? glm::vec3(0.17f, 0.26f, 0.17f) : glm::vec3(0.22f, 0.34f, 0.22f));
        limbs[i] = joint.handle();
    }
    auto& anim = model.add<engine::Animator>();
    Figure f;
    f.root = model.handle();
    f.armL = limbs[0], f.armR = limbs[1], f.legL = limbs[2], f.legR = limbs[3];
    // Bean's head is deeper than its body (0.62 against 0.6), so it is lifted by 0.33.
    f.backDepth = 0.5f * std::max(l.bodyScale.z, l.headScale.z) + 0.02f;  // and a little air
    anim.pose = f;
    auto& look = model.add<PlayerAnimator>();
    look.playerType = l.recolourable ? PlayerType::Colored : PlayerType::NotColored;
    look.splashColor = mat(l.bodyColor);
    // Recolourable figures get no splash here, since theirs depends on the colour worn;
    // colorSplashes() has one for each.
    if (!l.recolourable) look.splashPrefab = splashTemplate(std::string("Splash_") + l.name, l.bodyColor);
    // The clip callbacks keep a handle because this component can go before the model does:
    // CharacterStudio destroys it on its own copies.
    auto lookRef = look.handleAs<PlayerAnimator>();
    // The event time equals the clip's length, so the runner stands up just as the slide ends;
    // kSlideSeconds moves both.
    anim.addClip({"slide", engine::Animator::parameterId("Slide"), kSlideSeconds, false,
                  {{kSlideSeconds, "SlideUp", [lookRef] { lookRef->SlideUp(); }}}});
    anim.addClip({"cheer", engine::Animator::parameterId("Idel"), 1.0f, false,
                  {{kHeadRingSeconds, "HeadRingEffectShow", [lookRef] { lookRef->HeadRingEffectShow(); }}}});
    return model;
}

}  // namespace

std::vector<engine::Template> characterTemplates() {
    std::vector<engine::Template> out;
    // The position in the list is the character number. i is captured by value, as the builder
    // runs after the loop is over.
    for (int i = 0; i < kCharacterCount; ++i)
        out.push_back({std::string("Character_") + looks().at(static_cast<std::size_t>(i)).name,
                       [i](World& w, SceneObject* parent) -> SceneObject& { return buildCharacter(w, parent, i); }});
    return out;
}

std::string characterName(int number) { return looks().at(static_cast<std::size_t>(number)).name; }

// A negative number becomes a huge index in the cast, so at() throws for it as it does for 10 and
// above.
bool characterRecolourable(int number) { return looks().at(static_cast<std::size_t>(number)).recolourable; }

CharacterPalette characterPalette(int number) {
    const Look& l = looks().at(static_cast<std::size_t>(number));
    return {l.bodyColor, l.skin, l.topperColor};
}

std::vector<engine::MaterialPtr> characterColors() {
    // Made once: every call hands out the same four materials, so editing one changes all the
    // models wearing it.
    static const std::vector<engine::MaterialPtr> colors = [] {
        std::vector<engine::MaterialPtr> v;
        for (const auto& c : paints()) v.push_back(mat(c));
        return v;
    }();
    return colors;
}

std::vector<engine::Template> colorSplashes() {
    std::vector<engine::Template> out;
    int i = 0;
    for (const auto& c : paints()) out.push_back(splashTemplate("Splash_" + std::to_string(i++), c));
    return out;
}

}  // namespace zavtik
