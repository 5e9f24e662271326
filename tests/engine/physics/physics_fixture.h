#pragma once
// A small world with physics, and a component that writes down what physics tells it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"

namespace engine::testing {

struct Recorder : Component {
    std::vector<std::string> log;  // "contact Ground", "enter Coin", "leave Coin"
    std::vector<Contact> contacts;
    void onContact(const Contact& c) override {
        log.push_back("contact " + c.otherObject->name());
        contacts.push_back(c);
    }
    void onTriggerEntered(Collider& other) override { log.push_back("enter " + other.object().name()); }
    void onTriggerLeft(Collider& other) override { log.push_back("leave " + other.object().name()); }
};

struct PhysicsTest : ::testing::Test {
    World world;
    PhysicsWorld& physics = world.addSubsystem<PhysicsWorld>();

    float stepTime() const { return world.time().fixedDeltaTime; }
    // One frame of exactly one physics step, n times.
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) world.frame(stepTime());
    }
    SceneObject& box(const std::string& name, glm::vec3 pos, glm::vec3 size, bool trigger = false) {
        SceneObject& o = world.create(name);
        o.setPosition(pos);
        o.add<Recorder>();
        o.add<BoxCollider>(size).setTrigger(trigger);
        return o;
    }
    // A dynamic capsule with its rotation locked, standing upright.
    SceneObject& capsuleBody(const std::string& name, glm::vec3 pos, float mass = 1.0f) {
        SceneObject& o = world.create(name);
        o.setPosition(pos);
        o.add<Recorder>();
        o.add<RigidBody>(mass).lockAllRotation();
        o.add<CapsuleCollider>(0.5f, 2.0f);
        return o;
    }
    static Recorder& rec(SceneObject& o) { return o.require<Recorder>(); }
    static std::vector<std::string> logOf(SceneObject& o) { return rec(o).log; }
};

}  // namespace engine::testing
