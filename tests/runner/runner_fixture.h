/*
 * Builds an engine world in code for runner tests and gives them short calls to step it, look
 * objects up and push events into it. The constructor installs services and subsystems, registers
 * `build` as scene 0 and by default loads it at once. The accessors look objects up afresh on each
 * call and need that scene to be loaded. Time passes only through world frames, which `frames`,
 * `seconds`, `start` and `clearSound` run for the test.
 */
#pragma once
// A small headless world for the runner: the shell, the sound manager (with one tiny clip per
// sound kind, named after it), the shop with the ten characters, optionally the ad mediator,
// the main camera, a long ground box tagged "Ground" and the runner with its camera follow.
// Tests add their own coins, enemies and finish layouts. One frame is one physics step.
#include <memory>
#include <string>

#include "ads/ads_manager.h"
#include "audio/audio_manager.h"
#include "content/characters.h"
#include "content/runner_rig.h"
#include "content/scenery.h"
#include "content/subsystem_links.h"
#include "core/haptics.h"
#include "engine/audio/audio_system.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/sphere_collider.h"
#include "engine/store/settings_store.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui_system.h"
#include "progression/shop_manager.h"
#include "runner/camera_controller.h"
#include "runner/player.h"
#include "runner/player_controller.h"
#include "shell/ui_manager.h"
#include "support/shell_harness.h"

namespace test {

struct RunnerWorld : ShellHarness {
    static constexpr float kDt = 1.0f / 50.0f;
    std::unique_ptr<engine::World> world;
    zavtik::RecordingHaptics haptics;
    bool withAds = true;

    // The scene load comes last because `build` reads `withAds` and works on a world that already
    // has its subsystems. With `load` false the world stays without its scene, so a test can
    // prepare it further and then call loadSceneNow(0) itself.
    explicit RunnerWorld(bool ads = true, bool load = true) : withAds(ads) {
        world = std::make_unique<engine::World>();
        equip(*world);
        world->services().lend<zavtik::IHaptics>(haptics);
        addUiSystem(*world);
        world->addSubsystem<engine::PhysicsWorld>();
        addTweens(*world);
        world->addSubsystem<engine::AudioSystem>();
        // The scene callback captures `this`, so the fixture must stay at the same address as long
        // as its world can load scenes.
        world->registerScene(0, [this](engine::World& w) { build(w); });
        if (load) world->loadSceneNow(0);
    }
    // Members die in reverse order, which would end `haptics` before `world`. The world only
    // borrows `haptics`, so it is torn down first by hand.
    ~RunnerWorld() { world.reset(); }

    void build(engine::World& w) {
        zavtik::linkSubsystems(w);
        buildShell(w, {.runTexts = true, .panels = true});

        auto& audioObj = w.create("AudioManager");
        auto& audio = audioObj.add<zavtik::AudioManager>();
        audio.sound = audioObj.add<engine::AudioSource>().handleAs<engine::AudioSource>();
        audio.sound2 = audioObj.add<engine::AudioSource>().handleAs<engine::AudioSource>();
        // The loop below casts the index to SoundType, so these names must stay in the enum's
        // order and number at least kSoundTypeCount.
        static const char* kNames[] = {"SwipeUP", "SwipeDown", "SwipeLeft", "SwipeRight",
                                       "CoinCollectSound", "DeathSound", "CoinUpSound"};
        for (int i = 0; i < zavtik::kSoundTypeCount; ++i)
            audio.sounds.push_back({static_cast<zavtik::SoundType>(i), engine::shareClip({kNames[i], {0.0f}}), 1, 1});
        auto toggle = [&](const char* name) {
            auto& b = w.create(name, &audioObj);
            w.create("icon", &b).add<engine::Image>();
            return b.add<engine::Button>().handleAs<engine::Button>();
        };
        audio.soundButton = toggle("soundButton");
        audio.vaibrateButton = toggle("vaibrateButton");
        // The off picture comes first in both pairs, the on picture second.
        audio.soundToggleSprite = {"sound_off", "sound_on"};
        audio.vaibrateToggleSprite = {"vibration_off", "vibration_on"};

        w.create("ShopManager").add<zavtik::ShopManager>().playerPrefab = zavtik::characterTemplates();
        if (withAds) w.create("ADSManager").add<zavtik::ADSManager>();

        auto& ground = w.create("ground");
        ground.setTag("Ground");
        // Centred at y -0.5 with a height of 1, the box has its top at y 0. Along z it reaches
        // from -10 to 190.
        ground.setPosition({0, -0.5f, 90});
        ground.add<engine::BoxCollider>(glm::vec3(12, 1, 200));

        auto& cam = zavtik::buildMainCamera(w);
        auto& runner = zavtik::buildRunner(w);
        zavtik::attachCameraFollow(cam, runner);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world->frame(kDt);
    }
    // Adding 0.5 rounds to the nearest whole frame, so a quotient just below a whole number loses
    // none: 6.5 seconds give 325 frames.
    void seconds(double s) { frames(static_cast<int>(s / kDt + 0.5)); }

    engine::SceneObject& runnerObj() const { return *world->findWithTag("Player"); }
    zavtik::Player& player() const { return runnerObj().require<zavtik::Player>(); }
    engine::SceneObject& camera() const { return *world->mainCamera(); }
    zavtik::CameraController& follow() const { return camera().require<zavtik::CameraController>(); }
    // The path must name an existing object, because the result is dereferenced at once.
    engine::SceneObject& named(const char* path) const { return *world->find(path); }
    bool panelOn(const char* name) const { return world->find(std::string("UIManager/") + name)->activeSelf(); }

    // The clip of the sound started last, and forgetting it.
    std::string lastSound() const {
        auto& a = *zavtik::AudioManager::I(*world);
        // `sound2` is preferred while it plays; otherwise the answer comes from `sound`. A source
        // without a clip gives an empty name.
        auto* s = a.sound2->isPlaying() ? a.sound2.get() : a.sound.get();
        return s->clip ? s->clip->name : "";
    }
    void clearSound() {
        auto& a = *zavtik::AudioManager::I(*world);
        a.sound->clip = nullptr;
        a.sound2->clip = nullptr;
        frames(1);  // the tiny clips end
    }
    // Raises the event directly, passing by keys, pointer and stroke detection, so its subscribers
    // react even without a PlayerController in the scene.
    void swipe(zavtik::Direcation d) { zavtik::PlayerController::MoveDirecation(*world).raise(d); }
    // Starts the run after the runner has settled on the ground.
    void start() {
        frames(5);
        zavtik::UIManager::I(*world)->StartGame();
    }

    engine::SceneObject& box(const char* name, const char* tag, glm::vec3 at, glm::vec3 size, bool trigger,
                             engine::SceneObject* parent = nullptr) {
        auto& o = world->create(name, parent);
        o.setTag(tag);
        o.setPosition(at);
        o.add<engine::BoxCollider>(size).setTrigger(trigger);
        return o;
    }
};

}  // namespace test
