// Every rewarded view is paid its own reward, exactly once, on the main thread: a table of
// orderings of taps, closes and the networks' threads for each network, a seeded storm of
// them, a reward raised late after its close, and recordings that name the view each reward
// went to. Run under the thread sanitizer too (make test-tsan).
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <optional>
#include <random>
#include <string_view>
#include <thread>

#include "ads/rewarded_views.h"
#include "ads_fixture.h"
#include "engine/core/answer_tape.h"

using test::AdsWorld;
using zavtik::ADSource;
using zavtik::FirstADShow;
using zavtik::RewardedViews;
using zavtik::Task;
using zavtik::sandbox::Server;

namespace {

// Holds a network's thread: what is posted to it from now on (a reward, the close queued
// behind it, the answer to a request) waits until release().
class HeldThread {
public:
    explicit HeldThread(Server& server) {
        std::shared_future<void> open = open_.get_future().share();
        server.post(0, [open] { open.wait(); });
    }
    ~HeldThread() { release(); }
    HeldThread(const HeldThread&) = delete;
    HeldThread& operator=(const HeldThread&) = delete;
    void release() {
        if (released_) return;
        released_ = true;
        open_.set_value();
    }

private:
    std::promise<void> open_;
    bool released_ = false;
};

// The rewarded requests a test made: what each was paid, and where.
struct Requests {
    std::vector<int> paid;
    std::thread::id mainThread = std::this_thread::get_id();
    bool offMain = false;

    Task next() {
        const std::size_t k = paid.size();
        paid.push_back(0);
        return Task([this, k] {
            ++paid[k];
            offMain = offMain || std::this_thread::get_id() != mainThread;
        });
    }
};

// A world with every network filled and AdMob's and the second network's rewarded ads loaded.
struct ReadyWorld : AdsWorld {
    explicit ReadyWorld(zavtik::sandbox::SandboxConfig config = all(test::instant())) : AdsWorld(config) {
        ads().RequestADS();
        settle();
    }
    Server& server(std::string_view network) {
        if (network == "AdMob") return nets.admob.server();
        if (network == "Fb") return nets.fb.server();
        return nets.ravlo.server();
    }
    // The networks' main-thread events, without the mediator's step.
    void handOver() {
        zavtik::AdmobSdkOf(*world).DispatchEvents();
        zavtik::FbSdkOf(*world).DispatchEvents();
        zavtik::RavloSdkOf(*world).DispatchEvents();
    }
    // Everything still under way settles, and views closed without a reward are forgotten.
    void drain() {
        for (int i = 0; i < 3; ++i) settle();
        frames(static_cast<int>(RewardedViews::kLateRewardSteps) + 1);
        settle();
    }
};

// One ordering, one step a letter:
//   T  a tap: a new rewarded request          C  the ad's countdown runs out
//   X  the player closes the ad (a Ravlo view counts as completed if its countdown ran out)
//   H  the held network's thread stops        R  it goes on, and runs what it held
//   W  the other networks' threads run what they have (rewards raised, closes queued)
//   D  the networks hand their main-thread events over, without the mediator's step
//   F  one frame: the networks' events, then the mediator's hand-over
struct Ordering {
    const char* what;
    ADSource source;
    const char* held;  // the network H holds
    const char* steps;
    std::vector<int> paid;  // per request, once everything has settled
};

void play(const Ordering& o) {
    ReadyWorld w;
    w.ads().SetCurentADSource(o.source, false, FirstADShow::Fb);
    Requests requests;
    std::optional<HeldThread> hold;  // released before the world goes
    bool ranOut = false;
    for (const char* c = o.steps; *c; ++c) {
        switch (*c) {
            case 'T': w.ads().RewardADShow(requests.next()); break;
            case 'C':
                w.screen.complete();
                ranOut = true;
                break;
            case 'X':
                w.screen.close(ranOut);
                ranOut = false;
                break;
            case 'H': hold.emplace(w.server(o.held)); break;
            case 'R':
                hold.reset();
                w.server(o.held).waitIdle();
                break;
            case 'W':
                for (const char* n : {"AdMob", "Fb", "Ravlo"})
                    if (!hold || std::string_view(n) != o.held) w.server(n).waitIdle();
                break;
            case 'D':
                if (hold)
                    w.handOver();
                else
                    w.nets.settle();
                break;
            case 'F': w.frames(1); break;
            default: break;
        }
    }
    hold.reset();
    w.drain();
    EXPECT_EQ(requests.paid, o.paid);
    EXPECT_FALSE(requests.offMain);
}

}  // namespace

TEST(RewardedViews, EveryOrderingOfTapsClosesAndNetworkThreadsPaysEachCompletedViewOnce) {
    const Ordering plain[] = {
        {"watched", ADSource::None, "", "T C X F D", {1}},
        {"skipped", ADSource::None, "", "T X F D", {0}},
        {"the reward raised on the network's thread, a second tap before the hand-over", ADSource::None, "",
         "T C X W T F D T C X F", {1, 0, 1}},
        {"the reward held on the network's thread past a second tap and a frame", ADSource::None, "",
         "T H C X T F R F D T C X F", {1, 0, 1}},
        {"the reward raised while the ad is still up, a tap before the hand-over", ADSource::None, "",
         "T C W T F X F D", {1, 0}},
    };
    std::vector<Ordering> table;
    for (ADSource s : {ADSource::Admob, ADSource::Fb})
        for (Ordering o : plain) {
            o.source = s;
            o.held = s == ADSource::Admob ? "AdMob" : "Fb";
            table.push_back(o);
        }
    const Ordering more[] = {
        // Ravlo raises its completion on its own thread when the ad closes.
        {"watched", ADSource::Ravlo, "Ravlo", "T D C X F D", {1}},
        {"skipped", ADSource::Ravlo, "Ravlo", "T D X F D", {0}},
        {"completion raised at the close, a second tap before the hand-over", ADSource::Ravlo, "Ravlo",
         "T D C X W T D F C X F", {1, 1}},
        {"completion held on the network's thread while the second view plays", ADSource::Ravlo, "Ravlo",
         "T D C H X T R D C X W F", {1, 1}},
        {"the first skipped, its close held past the second tap", ADSource::Ravlo, "Ravlo", "T D H X T R D C X F",
         {0, 1}},
        {"the first watched, its completion held; the second skipped", ADSource::Ravlo, "Ravlo",
         "T D C H X T R D X F", {1, 0}},
        {"two taps before the first show: the second finds the screen taken", ADSource::Ravlo, "Ravlo",
         "T T D C X F D", {1, 0}},
        // All networks: the second tap goes to the second network while AdMob still holds the first reward.
        {"AdMob's reward held while the second view plays on the second network", ADSource::Allads, "AdMob",
         "T H C X T R F C X F", {1, 1}},
        {"the second network's reward comes before AdMob's", ADSource::Allads, "AdMob", "T H C X T C X W F R F",
         {1, 1}},
    };
    table.insert(table.end(), std::begin(more), std::end(more));
    for (const Ordering& o : table) {
        SCOPED_TRACE(testing::Message() << o.held << ": " << o.what << " (" << o.steps << ")");
        play(o);
    }
}

// The ad networks' events for one ad may come on different threads, so a reward can reach the
// mediator after the close of its view was handed over; it still pays within the wait, and a
// view whose reward never comes is forgotten after it.
TEST(RewardedViews, ARewardRaisedAfterItsCloseWasHandedOverStillPaysThenTheViewIsForgotten) {
    engine::World world;
    RewardedViews views;
    int late = 0, never = 0;
    auto lateView = RewardedViews::take(views.hold(Task([&] { ++late; }), world.sceneLoads()));
    auto neverView = RewardedViews::take(views.hold(Task([&] { ++never; }), world.sceneLoads()));
    lateView->close();
    neverView->close();
    for (int i = 0; i < 10; ++i) views.step(world, false);
    std::thread([lateView] { lateView->earn(); }).join();
    views.step(world, false);
    EXPECT_EQ(late, 1);
    for (int i = 0; i < RewardedViews::kLateRewardSteps; ++i) views.step(world, false);
    EXPECT_EQ(views.open(), 0u);
    neverView->earn();  // too late: forgotten
    lateView->earn();   // a second event for a paid view
    views.step(world, true);
    EXPECT_EQ(late, 1);
    EXPECT_EQ(never, 0);
}

// A network that never answers: the views and the show listeners waiting for it stay few.
TEST(RewardedViews, ANetworkThatNeverAnswersLeavesABoundedNumberOfViewsWaiting) {
    auto config = AdsWorld::all(test::instant());
    config.ravlo.latencySeconds = 60;  // no answer within the test
    AdsWorld w(config);
    w.ads().SetCurentADSource(ADSource::Ravlo, false, FirstADShow::Fb);
    int paid = 0;
    for (int i = 0; i < 300; ++i) {
        w.ads().RewardADShow(Task([&] { ++paid; }));
        w.frames(1);
    }
    EXPECT_LE(w.ads().OpenRewardedViews(), RewardedViews::kMaxOpen);
    EXPECT_EQ(paid, 0);
}

// A seeded storm of taps, countdowns, closes, frames and the networks' threads running or not
// in between, on every network with no-fills, network errors and failed shows. Each tap's ad,
// if one went up for it, is known at once; at the end every view whose countdown ran out is
// paid once, and no other view at all.
TEST(RewardedViews, ASeededStormLeavesNoCompletedViewUnpaidAndPaysNoViewTwice) {
    for (std::uint32_t seed : {11u, 2026u, 90210u}) {
        SCOPED_TRACE(seed);
        zavtik::sandbox::NetworkConfig c = test::instant(0.8);
        c.networkErrorRate = 0.05;
        c.showFailureRate = 0.1;
        c.seed = seed;
        ReadyWorld w(AdsWorld::all(c));
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        Requests requests;
        std::map<std::size_t, std::size_t> requestOf;  // presentation index -> request
        std::vector<bool> earned;                       // per request: its ad's countdown ran out
        bool ranOut = false;
        const ADSource sources[] = {ADSource::Admob, ADSource::Fb, ADSource::Ravlo, ADSource::Allads};
        auto close = [&] {
            if (!w.screen.up) return;
            const std::size_t shown = w.screen.shown.size() - 1;
            if (ranOut && requestOf.count(shown)) earned[requestOf[shown]] = true;
            w.screen.close(ranOut);
            ranOut = false;
        };
        for (int step = 0; step < 4000; ++step) {
            switch (pick(10)) {
                case 0: w.ads().SetCurentADSource(sources[pick(4)], false, FirstADShow::Fb); break;
                case 1: w.ads().RequestADS(); break;
                case 2:
                case 3: {
                    const std::size_t before = w.screen.shown.size();
                    const int asked = w.nets.ravlo.showsAsked();
                    const std::size_t k = requests.paid.size();
                    w.ads().RewardADShow(requests.next());
                    earned.push_back(false);
                    // A Ravlo show asks the network first: its answer decides now.
                    if (w.screen.shown.size() == before && w.nets.ravlo.showsAsked() > asked) w.nets.ravlo.settle();
                    if (w.screen.shown.size() > before) requestOf[w.screen.shown.size() - 1] = k;
                    break;
                }
                case 4:
                    if (w.screen.up) {
                        w.screen.complete();
                        ranOut = true;
                    }
                    break;
                case 5: close(); break;
                case 6:
                case 7: w.frames(1); break;
                case 8:
                    for (Server* s : {&w.nets.admob.server(), &w.nets.fb.server(), &w.nets.ravlo.server()})
                        if (pick(2)) s->waitIdle();
                    break;
                default: w.nets.settle(); break;
            }
        }
        close();
        w.drain();
        int watched = 0;
        for (std::size_t k = 0; k < requests.paid.size(); ++k) {
            watched += earned[k];
            EXPECT_EQ(requests.paid[k], earned[k] ? 1 : 0) << "request " << k;
        }
        EXPECT_GT(watched, 50);  // the storm did watch ads (about a hundred)
        EXPECT_FALSE(requests.offMain);
        EXPECT_LE(w.ads().OpenRewardedViews(), 1u);  // at most a held request nothing was shown for
    }
}

namespace {

// Notes answers with their frame; replays them by frame.
struct Tape : engine::AnswerTape {
    struct Line {
        int frame;
        std::string channel, payload;
        bool given = false;
    };
    std::vector<Line> lines;
    bool replay = false;
    int frame = 0;

    bool replaying() const override { return replay; }
    void note(std::string_view channel, std::string_view payload) override {
        lines.push_back({frame, std::string(channel), std::string(payload)});
    }
    std::vector<std::string> due(std::string_view channel) override {
        std::vector<std::string> out;
        for (Line& l : lines)
            if (!l.given && l.frame <= frame && l.channel == channel) {
                l.given = true;
                out.push_back(l.payload);
            }
        return out;
    }
    // "frame payload" of the lines on `channel`.
    std::vector<std::string> on(std::string_view channel) const {
        std::vector<std::string> out;
        for (const Line& l : lines)
            if (l.channel == channel) out.push_back(std::to_string(l.frame) + " " + l.payload);
        return out;
    }
};

// Two AdMob views: the first watched, the second skipped. `watch` false: the replay's player
// never lets the first countdown run out, so only the tape can pay it. Returns the frame each
// request was paid at (0: never).
std::vector<int> session(Tape& tape, bool watch) {
    ReadyWorld w;
    w.world->services().lend<engine::AnswerTape>(tape);
    w.ads().SetCurentADSource(ADSource::Admob, false, FirstADShow::Fb);
    std::vector<int> paidAt;
    auto request = [&] {
        const std::size_t k = paidAt.size();
        paidAt.push_back(0);
        return Task([&, k] { paidAt[k] = tape.frame; });
    };
    auto frame = [&] {
        ++tape.frame;
        w.frames(1);
    };
    auto& admob = w.nets.admob.server();
    w.ads().RewardADShow(request());
    if (watch) w.screen.complete();
    admob.waitIdle();
    frame();
    w.screen.close(true);
    admob.waitIdle();
    frame();  // the close: a new ad is asked for
    admob.waitIdle();
    frame();  // it has loaded
    w.ads().RewardADShow(request());
    w.screen.close(false);
    admob.waitIdle();
    for (int i = 0; i <= RewardedViews::kLateRewardSteps + 1; ++i) frame();
    return paidAt;
}

}  // namespace

TEST(RewardedViews, ARecordingNamesTheViewEachHandOverWentToAndItsReplayTakesThemFromTheTape) {
    Tape tape;
    const std::vector<int> recorded = session(tape, true);
    EXPECT_EQ(recorded, (std::vector<int>{1, 0}));
    EXPECT_EQ(tape.on("ads/reward"), (std::vector<std::string>{"1 1"}));
    // The skipped view is forgotten once its wait for a late reward is over.
    EXPECT_EQ(tape.on("ads/reward-closed"),
              (std::vector<std::string>{std::to_string(4 + RewardedViews::kLateRewardSteps) + " 2"}));

    auto replay = [&](Tape t) {
        t.replay = true;
        t.frame = 0;
        for (auto& l : t.lines) l.given = false;
        return session(t, false);
    };
    EXPECT_EQ(replay(tape), recorded);
    // An older recording's lines name no view: each goes to the view held at the time.
    Tape old = tape;
    for (auto& l : old.lines)
        if (l.channel.rfind("ads/reward", 0) == 0) l.payload.clear();
    EXPECT_EQ(replay(old), recorded);
}
