// How long an occasion's interstitial may still cover the screen (the level-complete panel
// holds its coins on it): until the ad that came up has closed, or until none can come.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ads_fixture.h"
#include "engine/core/answer_tape.h"

using test::AdsWorld;
using zavtik::ADSource;
using zavtik::FirstADShow;
using zavtik::Task;

namespace {

// A tape that notes what is recorded, or, replaying, gives each channel's answers when told.
class Tape : public engine::AnswerTape {
public:
    bool replay = false;
    std::map<std::string, int> noted, given;
    bool replaying() const override { return replay; }
    void note(std::string_view channel, std::string_view) override { ++noted[std::string(channel)]; }
    std::vector<std::string> due(std::string_view channel) override {
        int& n = given[std::string(channel)];
        std::vector<std::string> out(static_cast<std::size_t>(n));
        n = 0;
        return out;
    }
};

}  // namespace

TEST(InterstitialWait, PendingFromTheOccasionUntilTheAdThatCameUpCloses) {
    AdsWorld w;
    w.ads().SetCurentADSource(ADSource::Ravlo, false, FirstADShow::Fb);
    EXPECT_FALSE(w.ads().InterstitialPending());
    w.ads().IntertitialShow();
    EXPECT_TRUE(w.ads().InterstitialPending());  // asked; the network has not answered yet
    w.settle();
    ASSERT_TRUE(w.screen.up);
    // Up for longer than a network may take to answer: still covering the screen.
    w.frames(static_cast<int>(zavtik::ADSManager::kInterstitialAnswerSeconds * 60) + 60);
    EXPECT_TRUE(w.ads().InterstitialPending());
    w.screen.watch();
    w.settle();
    EXPECT_FALSE(w.ads().InterstitialPending());
}

TEST(InterstitialWait, AnOccasionThatAsksNoNetworkOrWhoseNetworksSayNothingEnds) {
    AdsWorld w;
    w.ads().IntertitialShow();  // no settings in this launch: nothing asked
    EXPECT_FALSE(w.ads().InterstitialPending());
    w.ads().adFrequency = 0;
    w.ads().SetSourceActions(Task([] {}), Task());
    w.ads().IntertitialShow();  // never due
    EXPECT_FALSE(w.ads().InterstitialPending());
    w.ads().adFrequency = 1;
    w.ads().IntertitialShow();  // a network that neither shows nor refuses
    const int limit = static_cast<int>(zavtik::ADSManager::kInterstitialAnswerSeconds * 60);
    w.frames(limit - 2);
    EXPECT_TRUE(w.ads().InterstitialPending());
    w.frames(4);
    EXPECT_FALSE(w.ads().InterstitialPending());
}

// The frames the mediator heard the ad go up and come down are in a recorded session, and its
// replay takes them from there, not from the networks' threads.
TEST(InterstitialWait, ARecordingKeepsTheFramesTheAdWentUpAndDownAndItsReplayUsesThem) {
    Tape tape;
    AdsWorld w;
    w.world->services().lend<engine::AnswerTape>(tape);
    w.ads().SetCurentADSource(ADSource::Ravlo, false, FirstADShow::Fb);
    w.ads().IntertitialShow();
    w.settle();
    w.screen.watch();
    w.settle();
    EXPECT_FALSE(w.ads().InterstitialPending());
    EXPECT_EQ(tape.noted["ads/full-screen-opened"], 1);
    EXPECT_EQ(tape.noted["ads/full-screen-closed"], 1);

    tape.replay = true;
    w.ads().SetSourceActions(Task([] {}), Task());
    w.ads().IntertitialShow();
    w.ads().FullScreenOpened();  // live events do not count in a replay
    w.ads().FullScreenClosed();
    w.frames(3);
    EXPECT_TRUE(w.ads().InterstitialPending());
    tape.given["ads/full-screen-opened"] = 1;
    w.frames(200);  // up, past the answer time
    EXPECT_TRUE(w.ads().InterstitialPending());
    tape.given["ads/full-screen-closed"] = 1;
    w.frames(1);
    EXPECT_FALSE(w.ads().InterstitialPending());
}
