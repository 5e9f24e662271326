// The run's small effects, and the one switch that turns them all off.
#include <gtest/gtest.h>

#include <cmath>

#include "content/juice.h"
#include "core/saved_keys.h"
#include "runner/runner_fixture.h"

using test::RunnerWorld;
using zavtik::Direcation;
using zavtik::RunJuice;

namespace {

// A runner world with just enough interface for RunJuice to act on: a flash image, a counter and
// the shell's own run coin text. The objects belong to the world; the raw pointers here are for
// the checks and are valid only as long as it lives.
struct JuiceWorld : RunnerWorld {
    RunJuice* juice = nullptr;
    engine::Image* flash = nullptr;
    engine::UiRect* counter = nullptr;
    engine::Text* counterText = nullptr;
    explicit JuiceWorld(bool reduced) {
        auto& w = *world;
        // Saved before RunJuice is created, so the component finds the chosen mode from its first
        // moment.
        zavtik::Saved::ReducedMotion.set(w, reduced ? 1 : 0);
        auto& canvas = w.create("Canvas");
        canvas.add<engine::Canvas>();
        canvas.add<engine::UiRect>().stretch();
        flash = &w.create("hitFlash", &canvas).add<engine::Image>();
        flash->color.a = 0;
        auto& pill = w.create("runCoins", &canvas);
        counter = &pill.add<engine::UiRect>();
        // GamePlayCoin writes to this very text, so a coin added through the shell reaches the
        // text that RunJuice is given.
        counterText = &zavtik::UIManager::I(*world)->gamePlayCoinText.get()->object().require<engine::Text>();
        auto& j = w.create("RunJuice").add<RunJuice>();
        j.player = player().handleAs<zavtik::Player>();
        j.dust = zavtik::juiceDust(w, runnerObj()).handleAs<engine::ParticleSystem>();
        j.sparkle = zavtik::juiceSparkle(w, runnerObj()).handleAs<engine::ParticleSystem>();
        j.flash = flash->handleAs<engine::Image>();
        j.runCounter = counter->handleAs<engine::UiRect>();
        j.runCounterText = counterText->handleAs<engine::Text>();
        juice = &j;
    }
    engine::SceneObject& model() { return *player().CurentPlayerPrefab(); }
    // Measures the sideways lean as the height of the model's turned x axis. Turning about the
    // vertical leaves it at 0, and a lean of about 3 degrees gives 0.05. The absolute value makes
    // left and right count alike.
    float roll() {
        const glm::vec3 side = model().localRotation() * glm::vec3(1, 0, 0);
        return std::abs(side.y);
    }
    float coinPitch() {
        for (auto& s : zavtik::AudioManager::I(*world)->sounds)
            if (s.type == zavtik::SoundType::CoinCollectSound) return s.pitch;
        // No such sound: -1 matches no expected pitch, so the check fails visibly.
        return -1;
    }
    // Raises the run's coins by one through the shell, with no coin object or collision needed.
    void pickCoin() {
        auto ui = zavtik::UIManager::I(*world);
        ui->GamePlayCoin(ui->GamePlayCoin() + 1);
    }
};

}  // namespace

// Comparing each condition with on makes one line demand the effect in full mode and its absence
// in reduced mode. The steps share one world and depend on their order: the second left swipe
// tests the edge only because the first has already moved the runner there.
TEST(Juice, EachEffectShowsAndSettlesAndReducedMotionSwitchesAllOff) {
    for (bool reduced : {false, true}) {
        const bool on = !reduced;
        const std::string mode = reduced ? "reduced" : "full";
        JuiceWorld r(reduced);
        r.start();
        r.frames(5);

        // A lane change: a lean and a puff, both gone a moment later.
        r.swipe(Direcation::Left);
        r.frames(5);
        EXPECT_EQ(r.roll() > 0.05f, on) << mode;
        EXPECT_EQ(!r.juice->dust->particles().empty(), on) << mode;
        r.seconds(0.5);
        EXPECT_LT(r.roll(), 0.02f) << mode;  // the run's own pose only
        // Already in the left lane: nothing to lean into.
        r.swipe(Direcation::Left);
        r.frames(5);
        EXPECT_LT(r.roll(), 0.02f) << mode;

        // The jump stretches, the landing squashes.
        r.swipe(Direcation::Up);
        float tallest = 1, flattest = 1;
        // Two seconds cover the jump and the landing, and the extremes are kept because the peak
        // may fall on any frame. Both start at 1, so a scale that never changes fails both
        // comparisons, as reduced mode requires.
        for (int i = 0; i < 120; ++i) {
            r.frames(1);
            tallest = std::max(tallest, r.model().localScale().y);
            flattest = std::min(flattest, r.model().localScale().y);
        }
        EXPECT_EQ(tallest > 1.05f, on) << mode;
        EXPECT_EQ(flattest < 0.95f, on) << mode;
        EXPECT_FLOAT_EQ(r.model().localScale().y, 1.0f) << mode;

        // Coins one after another rise in pitch, a pause brings it back; the counter bumps.
        r.pickCoin();
        r.frames(1);
        EXPECT_EQ(r.counter->object().localScale().x > 1.05f, on) << mode;
        r.pickCoin();
        r.frames(1);
        r.pickCoin();
        r.frames(1);
        // Three coins give three steps above 1, so the first coin of a row is already raised.
        EXPECT_NEAR(r.coinPitch(), on ? 1.0f + 3 * RunJuice::kPitchStep : 1.0f, 1e-5) << mode;
        EXPECT_EQ(!r.juice->sparkle->particles().empty(), on) << mode;
        r.seconds(1.0);
        EXPECT_FLOAT_EQ(r.coinPitch(), 1.0f) << mode;
        EXPECT_FLOAT_EQ(r.counter->object().localScale().x, 1.0f) << mode;

        // The hit flashes white for a moment.
        r.player().isGameOver = true;
        r.frames(2);
        EXPECT_EQ(r.flash->color.a > 0.2f, on) << mode;
        r.seconds(0.3);
        EXPECT_FLOAT_EQ(r.flash->color.a, 0.0f) << mode;
    }
}

TEST(Juice, SwitchingToReducedMotionMidEffectPutsEverythingAtRest) {
    JuiceWorld r(false);
    r.start();
    r.frames(5);
    r.pickCoin();
    r.frames(1);
    r.pickCoin();
    r.swipe(Direcation::Right);
    r.player().isGameOver = true;
    r.frames(2);
    // Confirms that an effect is under way, so the checks below cannot pass on a world already at
    // rest.
    ASSERT_GT(r.coinPitch(), 1.0f);
    RunJuice::SetReducedMotion(*r.world, true);
    // One frame only: the effects must be put back at once, not left to fade out.
    r.frames(1);
    EXPECT_FLOAT_EQ(r.coinPitch(), 1.0f);
    EXPECT_FLOAT_EQ(r.flash->color.a, 0.0f);
    EXPECT_FLOAT_EQ(r.counter->object().localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(r.model().localScale().y, 1.0f);
}
