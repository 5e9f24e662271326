#pragma once
// A small world for the level's components: physics, tweens, an in-memory store and a
// shell that answers the saved level.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/sphere_collider.h"
#include "engine/store/settings_store.h"
#include "engine/tween/tweens.h"
#include "engine/ui/widgets.h"
#include "shell/ui_manager.h"
#include "support/shell_harness.h"
#include "world/coin.h"
#include "world/data_files.h"

namespace test {

struct LevelWorld : ::testing::Test, ShellHarness {
    engine::World world;
    engine::World& equipped = equip(world);
    engine::PhysicsWorld& physics = world.addSubsystem<engine::PhysicsWorld>();
    engine::Tweens& tweens = addTweens(world);
    std::filesystem::path tmp;

    ~LevelWorld() override {
        zavtik::setDataDirectory("");
        if (!tmp.empty()) std::filesystem::remove_all(tmp);
    }
    // The shell, with the saved level set first.
    zavtik::UIManager& shell(int level = 1) {
        store->setInt("CurentLevel", level);
        return world.build([&]() -> zavtik::UIManager& { return buildShell(world); });
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(world.time().fixedDeltaTime);
    }
    void seconds(double s) { frames(static_cast<int>(s / world.time().fixedDeltaTime + 0.5)); }

    engine::SceneObject& coinAt(glm::vec3 p, engine::SceneObject* parent = nullptr) {
        auto& c = world.create("Coin", parent);
        c.setTag("Coin");
        c.setPosition(p);
        c.add<engine::SphereCollider>(0.5f).setTrigger(true);
        c.add<zavtik::Coin>();
        return c;
    }
    // A data directory of our own with the given files (path relative to it, text).
    void dataFiles(std::initializer_list<std::pair<std::string, std::string>> files) {
        tmp = std::filesystem::temp_directory_path() /
              ("zv-world-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        for (const auto& [rel, text] : files) {
            auto p = tmp / rel;
            std::filesystem::create_directories(p.parent_path());
            std::ofstream(p) << text;
        }
        zavtik::setDataDirectory(tmp.string());
    }
    // A template that makes a named object with a box at its origin.
    static engine::Template marker(const std::string& name) {
        return {name, [name](engine::World& w, engine::SceneObject* parent) -> engine::SceneObject& {
                    return w.create(name, parent);
                }};
    }
};

}  // namespace test
