#pragma once
// The game scene in a headless world with an in-memory store and the sandbox ad networks
// installed in it as the application's set-up installs them: what a scripted run sees,
// without the window.
#include <memory>

#include "content/game_scene.h"
#include "core/app_services.h"
#include "engine/audio/audio_system.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/store/settings_store.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui_system.h"
#include "services/ads_sandbox_networks.h"
#include "support/shell_harness.h"

namespace test {

struct GameFixture : ShellHarness {
    std::unique_ptr<engine::World> world;
    zavtik::IAppServices* app = nullptr;  // lent to each world when set
    bool physics = false;                 // worlds that run a level to its end: collisions too

    explicit GameFixture(bool load = true) {
        if (load) launch();
    }
    ~GameFixture() { world.reset(); }
    // A fresh world with the sandbox ad networks, as the application's set-up makes it.
    void newWorld() {
        world.reset();
        world = std::make_unique<engine::World>();
        equip(*world);
        if (app) world->services().lend<zavtik::IAppServices>(*app);
        zavtik::sandbox::installSandboxAdNetworks(*world);
    }
    // A fresh process start on the same store.
    void launch() {
        newWorld();
        addUiSystem(*world);
        if (physics) world->addSubsystem<engine::PhysicsWorld>();
        addTweens(*world);
        world->addSubsystem<engine::AudioSystem>();
        zavtik::registerGameScene(*world);
        world->loadSceneNow(zavtik::kGameSceneIndex);
    }
    zavtik::sandbox::SandboxNetworks& adNetworks() { return zavtik::sandbox::installSandboxAdNetworks(*world); }
    void frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) world->frame(dt);
    }
    void seconds(double s, float dt = 1.0f / 60.0f) { frames(static_cast<int>(s / dt + 0.5), dt); }
    engine::SceneObject& obj(const char* name) const {
        for (auto* r : world->roots())
            if (auto* o = find(*r, name)) return *o;
        throw std::runtime_error(std::string("no object named ") + name);
    }
    template <class T>
    T& get(const char* name) const {
        return obj(name).require<T>();
    }
    bool click(const char* name) { return world->subsystem<engine::UiSystem>()->clickByName(name); }

private:
    static engine::SceneObject* find(engine::SceneObject& o, const char* name) {
        if (o.name() == name) return &o;
        for (auto* c : o.children())
            if (auto* f = find(*c, name)) return f;
        return nullptr;
    }
};

}  // namespace test
