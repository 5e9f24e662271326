// Two complete game worlds side by side in one process: a headless game each, with its own
// data dir, set up as the application sets itself up, and the level bot validating a level
// while both are alive. Nothing of one reaches the other: coins, switches, haptics, ads,
// the random generator, the bot's verdict.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ads/ads_manager.h"
#include "audio/audio_manager.h"
#include "content/ad_overlay.h"
#include "core/haptics.h"
#include "core/saved_keys.h"
#include "core/types.h"
#include "devtools/level_bot.h"
#include "engine/core/log.h"
#include "engine/runtime/runtime.h"
#include "engine/store/settings_store.h"
#include "services/ads_sandbox_networks.h"
#include "setup/game_setup.h"
#include "shell/ui_manager.h"

namespace {

namespace fs = std::filesystem;
using zavtik::AudioManager;
using zavtik::UIManager;

// One game: a runtime on its own data dir, the game's set-up, a recording haptics device.
struct Game {
    fs::path dir;
    std::unique_ptr<engine::Runtime> rt;
    zavtik::RecordingHaptics haptics;

    explicit Game(const std::string& name) {
        dir = fs::temp_directory_path() / ("zavtik-two-worlds-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir);
        engine::RuntimeOptions o;
        o.headless = true;
        o.frames = 1'000'000;
        o.dataDir = dir.string();
        rt = std::make_unique<engine::Runtime>(o, engine::RuntimeHooks{});
        zavtik::setupGame(*rt);
        world().services().lend<zavtik::IHaptics>(haptics);
        rt->start();
    }
    ~Game() {
        rt.reset();
        fs::remove_all(dir);
    }
    engine::World& world() { return rt->world(); }
    engine::SettingsStore& store() { return rt->settings(); }
};

// Whether the world's full-screen test ad is up.
bool adOnScreen(engine::World& w) {
    auto* overlay = w.findComponent<zavtik::AdOverlay>();
    return overlay && overlay->screen && overlay->screen->activeSelf();
}

// Both worlds step, frame by frame, one after the other, until `done` (the sandbox networks
// answer on their own threads in real time, so this waits up to a generous real-time bound).
bool stepBothUntil(Game& a, Game& b, const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp || !a.rt->step() || !b.rt->step()) return false;
    }
    return true;
}

// Both worlds step, frame by frame, one after the other.
void stepBoth(Game& a, Game& b, int frames) {
    for (int i = 0; i < frames; ++i) {
        ASSERT_TRUE(a.rt->step());
        ASSERT_TRUE(b.rt->step());
    }
}

TEST(TwoWorlds, CoinsSettingsHapticsAndDrawsOfOneNeverReachTheOther) {
    engine::LogCapture quiet;
    Game a("a"), b("b");
    stepBoth(a, b, 10);
    ASSERT_NE(a.store().path(), b.store().path());
    EXPECT_EQ(a.store().path().parent_path(), a.dir);

    // Coins: a payout in one world is that world's money only.
    UIManager::I(a.world())->AddCoins(50);
    stepBoth(a, b, 2);
    EXPECT_EQ(UIManager::I(a.world())->Coin(), 50);
    EXPECT_EQ(UIManager::I(b.world())->Coin(), 0);
    EXPECT_EQ(b.store().getInt("Coin", -1), 0);

    // Settings: a switch turned off in one stays on in the other.
    AudioManager::I(a.world())->Vaibrate(0);
    AudioManager::I(b.world())->Sound(0);
    EXPECT_EQ(a.store().getInt("Vaibrate", -1), 0);
    EXPECT_EQ(b.store().getInt("Vaibrate", -1), -1);
    EXPECT_EQ(a.store().getInt("Sound", -1), -1);
    EXPECT_EQ(zavtik::Saved::Sound.get(b.world()), 0);

    // Haptics: each world's device hears its own world only.
    AudioManager::I(b.world())->Vibrate(zavtik::HapticKind::Failure);
    AudioManager::I(a.world())->Vibrate(zavtik::HapticKind::Success);  // switched off in a
    EXPECT_TRUE(a.haptics.kinds.empty());
    EXPECT_EQ(b.haptics.kinds, (std::vector<int>{zavtik::HapticKind::Failure}));

    // Each world has its own managers, services and generator.
    EXPECT_NE(UIManager::I(a.world()).get(), UIManager::I(b.world()).get());
    EXPECT_NE(&zavtik::HapticsOf(a.world()), &zavtik::HapticsOf(b.world()));
    a.world().random().seed(7);
    b.world().random().seed(7);
    const int fromA = a.world().random().range(0, 1'000'000);
    (void)a.world().random().range(0, 1'000'000);  // a draws on; b's sequence does not move
    EXPECT_EQ(b.world().random().range(0, 1'000'000), fromA);
}

TEST(TwoWorlds, AnAdShownAndPaidInOneIsNeitherShownNorPaidInTheOther) {
    engine::LogCapture quiet;
    Game a("ads-a"), b("ads-b");
    auto& netsA = zavtik::sandbox::installSandboxAdNetworks(a.world());  // the ones each set-up installed
    auto& netsB = zavtik::sandbox::installSandboxAdNetworks(b.world());
    EXPECT_NE(&netsA.admob, &netsB.admob);
    EXPECT_NE(&zavtik::sandbox::AdScreenOf(a.world()), &zavtik::sandbox::AdScreenOf(b.world()));
    // No settings server here: the mediator is told its network as the remote settings would.
    zavtik::ADSManager::I(a.world())->SetCurentADSource(zavtik::ADSource::Admob, false, zavtik::FirstADShow::Fb);

    // The coin button's rewarded video: the first tap finds none loaded and asks for one; once it
    // has loaded, the next tap shows it in a, not in b; paid in a once closed, never in b.
    UIManager::I(a.world())->GetCoinButton();
    ASSERT_TRUE(stepBothUntil(a, b, [&] { return quiet.contains("Rw_HandleRewardedAdLoaded event received"); }));
    UIManager::I(a.world())->GetCoinButton();
    ASSERT_TRUE(stepBothUntil(a, b, [&] { return adOnScreen(a.world()); }));
    EXPECT_FALSE(adOnScreen(b.world()));
    stepBoth(a, b, 6 * 60);  // the video's countdown, in frames of the simulated clock
    a.world().findComponent<zavtik::AdOverlay>()->Close();
    ASSERT_TRUE(stepBothUntil(a, b, [&] { return UIManager::I(a.world())->Coin() == 500; }));
    stepBoth(a, b, 30);
    EXPECT_EQ(UIManager::I(a.world())->Coin(), 500);
    EXPECT_EQ(UIManager::I(b.world())->Coin(), 0);
    EXPECT_FALSE(adOnScreen(b.world()));
}

TEST(TwoWorlds, TheLevelBotsVerdictIsTheSameWithTwoGamesRunningBesideIt) {
    const zavtik::devtools::LevelVerdict alone = zavtik::devtools::validateLevel(2, 1);
    engine::LogCapture quiet;
    Game a("bot-a"), b("bot-b");
    stepBoth(a, b, 5);
    UIManager::I(a.world())->AddCoins(7);
    const zavtik::devtools::LevelVerdict beside = zavtik::devtools::validateLevel(2, 1);
    EXPECT_EQ(zavtik::devtools::verdictLine(beside), zavtik::devtools::verdictLine(alone));
    stepBoth(a, b, 5);
    EXPECT_EQ(UIManager::I(a.world())->Coin(), 7);
    EXPECT_EQ(UIManager::I(b.world())->Coin(), 0);
}

}  // namespace
