/*
 * Assembles the runner, the camera's follow component and the progress bar from engine components.
 * The helpers coinSparks and headRing create child objects of the runner and return them, so that
 * buildRunner can pass handles to Player, which is added after the parts it refers to. The
 * progress bar follows the same pattern: LevelProgression receives a handle to the image whose
 * fill shows the progress.
 */
#include "content/runner_rig.h"

#include <cmath>

#include "content/characters.h"
#include "content/ui_kit.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "runner/camera_controller.h"
#include "runner/level_progression.h"
#include "runner/player.h"

namespace zavtik {
namespace {

using engine::SceneObject;

SceneObject& coinSparks(engine::World& w, SceneObject& runner) {
    auto& o = w.create("CoinEffect", &runner);
    o.setLocalPosition({0, 1.2f, 0.3f});
    auto& ps = o.add<engine::ParticleSystem>();
    // The burst must not fire when the runner is enabled. The system stays idle until it is played
    // through the handle that buildRunner gives to Player.
    ps.playOnEnable = false;
    ps.duration = 0.4f;
    ps.bursts = {{0.0f, 14}};
    ps.lifetime = {0.35f, 0.6f};
    ps.startSpeed = {2.5f, 4.5f};
    ps.startSize = {0.15f, 0.3f};
    ps.startColor = {1.0f, 0.85f, 0.2f, 1.0f};
    ps.startColorAlt = {1.0f, 1.0f, 0.6f, 1.0f};
    ps.gravity = 0.6f;
    ps.sprite = "spark";
    ps.additive = true;
    return o;
}

// A golden halo over the head, shown by the model's cheer at the castle.
SceneObject& headRing(engine::World& w, SceneObject& runner) {
    auto& o = w.create("HeadRing", &runner);
    o.setLocalPosition({0, 2.35f, 0});
    auto glow = engine::makeMaterial({1.0f, 0.85f, 0.25f, 0.9f}, false);
    glow->transparent = true;
    for (int i = 0; i < 10; ++i) {
        auto& bead = w.create("bead", &o);
        // Ten beads spaced 36 degrees apart on a flat circle of radius 0.42: bead 0 lands at x =
        // 0.42, bead 5 opposite it at x = -0.42. The divisor must match the loop's bound, or the
        // ring gets a gap or an overlap.
        const float a = 6.2831853f * static_cast<float>(i) / 10.0f;
        bead.setLocalPosition({0.42f * std::cos(a), 0, 0.42f * std::sin(a)});
        bead.setLocalScale(glm::vec3(0.14f));
        bead.add<engine::MeshRenderer>(engine::Primitive::Sphere, glow);
    }
    auto& ps = o.add<engine::ParticleSystem>();
    ps.looping = true;
    ps.rateOverTime = 12;
    ps.shapeRadius = 0.4f;
    ps.startSpeed = {0.2f, 0.6f};
    ps.lifetime = {0.5f, 0.9f};
    ps.startColor = {1.0f, 0.9f, 0.4f, 1.0f};
    ps.sprite = "spark";
    ps.additive = true;
    // The ring starts hidden, with its beads and sparkles; switching this one object on shows them
    // together.
    o.setActive(false);
    return o;
}

}  // namespace

SceneObject& buildRunner(engine::World& w) {
    return w.build([&]() -> SceneObject& {
        auto& runner = w.create("Player");
        runner.setTag("Player");
        auto& body = runner.add<engine::RigidBody>(kRunnerMass);
        body.lockAllRotation();
        auto& capsule = runner.add<engine::CapsuleCollider>(0.45f, 1.9f);
        // Each collider's centre is half its height (0.95 of 1.9, and 0.4 of 0.8 for the box
        // below), which puts both bottoms at y = 0. Change a height and its centre together, or
        // the feet leave the origin.
        capsule.setCentre({0, 0.95f, 0});
        auto& box = runner.add<engine::BoxCollider>(glm::vec3(0.9f, 0.8f, 0.9f));
        box.setCentre({0, 0.4f, 0});
        auto& probe = w.create("collisionPoint", &runner);
        probe.setLocalPosition({0, 0.1f, 0});
        auto& sparks = coinSparks(w, runner);
        auto& ring = headRing(w, runner);

        auto& p = runner.add<Player>();
        p.boxCollider = box.handleAs<engine::BoxCollider>();
        p.capsuleCollider = capsule.handleAs<engine::CapsuleCollider>();
        p.headRingEffect = ring.handle();
        p.collisionPoint = probe.handle();
        p.radius = 0.3f;
        p.coinCollecteEffectPrefab = sparks.require<engine::ParticleSystem>().handleAs<engine::ParticleSystem>();
        p.playerColors = characterColors();
        p.splashPrefab = colorSplashes();
        p.speed = kRunnerSpeed;
        p.jumpForce = kRunnerJumpForce;
        return runner;
    });
}

void attachCameraFollow(SceneObject& mainCamera, SceneObject& runner) {
    mainCamera.world().build([&] {
        auto& c = mainCamera.add<CameraController>();
        c.target = runner.handle();
        c.offset = {0, 0, kCameraBehind};
    });
}

SceneObject& buildProgressBar(engine::World& w, SceneObject& gamePlayPanel) {
    return w.build([&]() -> SceneObject& {
        auto& bar = ui::node(w, gamePlayPanel, "levelProgress", {{0.5f, 1.0f}, {0, -235}, {600, 44}});
        auto& track = bar.add<engine::Image>();
        track.color = ui::colors::shade;
        // Half the track's height of 44, for fully round ends. The fill is 588 x 32 inside 600 x
        // 44, which leaves a 6-unit rim all round, and its radius of 16 is again half its height.
        track.cornerRadius = 22;
        track.raycastTarget = false;
        auto& fillObj = ui::node(w, bar, "fillImage", {{0.5f, 0.5f}, {0, 0}, {588, 32}});
        auto& fill = fillObj.add<engine::Image>();
        fill.color = ui::colors::sun;
        fill.cornerRadius = 16;
        fill.fill = engine::FillMethod::Horizontal;
        // Empty at the start; LevelProgression reaches this image through the handle set below.
        fill.fillAmount = 0.0f;
        fill.raycastTarget = false;
        auto& progress = bar.add<LevelProgression>();
        progress.fillImage = fill.handleAs<engine::Image>();
        return bar;
    });
}

}  // namespace zavtik
