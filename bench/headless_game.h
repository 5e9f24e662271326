#pragma once
// The game scene in a headless world with every subsystem (UI, physics, tweens, audio, the render
// world without a window) and an in-memory store: what the benchmarks of whole-game frames use.
#include <stdlib.h>

#include <functional>
#include <memory>

#include "content/game_scene.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/render/desktop_backend.h"
#include "engine/render/render_world.h"
#include "engine/store/settings_store.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui_system.h"
#include "services/ads_sandbox_networks.h"
#include "shell/ui_manager.h"

namespace bench {

struct HeadlessGame {
    std::unique_ptr<engine::SettingsStore> store = engine::SettingsStore::openInMemory();
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    // A hidden 540 x 960 window (offscreen driver unless one is set) when the game is drawn.
    std::unique_ptr<engine::DesktopBackend> backend;

    // savedLevel: the level the scene builds; scene: another recipe for scene 0 (the game's by
    // default); drawn: with a window and the renderer, as the runtime sets them up.
    explicit HeadlessGame(int savedLevel = 1, std::function<void(engine::World&)> scene = {}, bool drawn = false) {
        engine::setLogToStdout(false);
        engine::setSettings(store.get());
        engine::settings().setInt("CurentLevel", savedLevel);
        zavtik::sandbox::installSandboxAdNetworks(*world);  // as the application's set-up does
        world->input().setScreenSize({540, 960});
        world->addSubsystem<engine::UiSystem>(*world);
        world->addSubsystem<engine::PhysicsWorld>();
        world->addSubsystem<engine::Tweens>();
        world->addSubsystem<engine::AudioSystem>();
        engine::ensureRenderWorld(*world);
        if (drawn) {
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
            std::string error;
            backend = engine::DesktopBackend::create(*world, {540, 960}, true, &error);
            if (backend) world->input().setScreenSize(glm::vec2(backend->screenSize()));
        }
        if (scene) {
            world->registerScene(zavtik::kGameSceneIndex, std::move(scene));
        } else {
            zavtik::registerGameScene(*world);
        }
        reload();
    }
    ~HeadlessGame() {
        world.reset();
        backend.reset();
        engine::setSettings(nullptr);
        engine::setLogToStdout(true);
    }
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // One frame; drawn: presented and waited for (the GPU's share counts).
    void frame() {
        world->frame(1.0f / 60.0f);
        if (backend) backend->present();
    }
    // A fresh scene, settled for a few frames.
    void reload(int frames = 3) {
        world->loadSceneNow(zavtik::kGameSceneIndex);
        for (int i = 0; i < frames; ++i) frame();
    }
    // A fresh scene with the run started.
    void startRun() {
        reload(1);
        zavtik::UIManager::I()->StartGame();
        frame();
    }
};

}  // namespace bench
