#pragma once
// Rewarded views: every rewarded request the mediator takes (a tap on a rewarded button) is
// one RewardedView, which carries that request's reward callback from the tap to its payment.
// The adapter that shows an ad for a request keeps its view with that ad (AdMob and the second
// network with the ad object, Ravlo with the show's own listener), so the network's events mark
// that view and no other: earned, closed. The mediator's every-frame step, on the main thread,
// pays each earned view once and forgets each one that closed without a reward. Two taps, two
// views: whatever order the closes, the taps and the networks' threads come in, a reward is
// never handed to another request.
//
// Threads: RewardedView::earn() and close() may be called on any thread (one atomic word);
// everything else runs on the main thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/tasks.h"

namespace engine {
class World;
class AnswerTape;
}  // namespace engine

namespace zavtik {

class RewardedView {
public:
    RewardedView(std::uint64_t number, Task reward, std::uint64_t sceneLoads)
        : number_(number), reward_(std::move(reward)), sceneLoads_(sceneLoads) {}
    RewardedView(const RewardedView&) = delete;
    RewardedView& operator=(const RewardedView&) = delete;

    // The request's number in this run of the mediator, from 1 (recordings name views by it).
    std::uint64_t number() const { return number_; }

    // Any thread: the network says the view earned its reward / its ad went away (closed,
    // skipped or failed to show). Both may come, in either order; earned wins.
    void earn() { state_.fetch_or(kEarned, std::memory_order_acq_rel); }
    void close() { state_.fetch_or(kClosed, std::memory_order_acq_rel); }
    bool earned() const { return (state_.load(std::memory_order_acquire) & kEarned) != 0; }
    bool closed() const { return (state_.load(std::memory_order_acquire) & kClosed) != 0; }

private:
    friend class RewardedViews;
    static constexpr unsigned kEarned = 1, kClosed = 2;

    const std::uint64_t number_;
    std::atomic<unsigned> state_{0};
    // Main thread only.
    Task reward_;
    std::uint64_t sceneLoads_;     // the scene that asked; a reward for a scene gone is dropped
    bool taken_ = false;           // an adapter shows (or asked to show) an ad for it
    std::int64_t closedSeen_ = -1; // the step that first saw it closed without a reward
};

using RewardedViewRef = std::shared_ptr<RewardedView>;

// The mediator's open views (main thread).
class RewardedViews {
public:
    // A view closed without a reward is kept this many steps for a reward its network raises
    // late (events of one ad may come from different threads), then forgotten.
    static constexpr std::int64_t kLateRewardSteps = 120;
    // Beyond this many open views (an SDK that never calls back) the oldest is dropped.
    static constexpr std::size_t kMaxOpen = 64;

    // A view for a new rewarded request; it is the held one from now on. The one held before,
    // if no adapter took it (nothing was shown for it), is dropped.
    RewardedViewRef hold(Task reward, std::uint64_t sceneLoads);
    // The held view while it is open and its ad has not closed; null otherwise.
    RewardedViewRef held() const;
    // The request whose rewarded attempt runs now (the adapters take it when they show), or null.
    const RewardedViewRef& serving() const { return serving_; }
    // An adapter shows an ad for `view` (null: for no request); its network's events settle it.
    static RewardedViewRef take(RewardedViewRef view);
    // The attempt for `view` ended with nothing shown: nothing is owed.
    void drop(const RewardedViewRef& view);
    std::size_t open() const { return open_.size(); }

    // Marks the rewarded attempt of `view` as the one running, for the scope's life.
    class Serving {
    public:
        Serving(RewardedViews& views, RewardedViewRef view) : views_(views), before_(std::move(views.serving_)) {
            views_.serving_ = std::move(view);
        }
        ~Serving() { views_.serving_ = std::move(before_); }
        Serving(const Serving&) = delete;
        Serving& operator=(const Serving&) = delete;

    private:
        RewardedViews& views_;
        RewardedViewRef before_;
    };

    // The every-frame hand-over. `heldEarned`: the held request was granted from outside the
    // networks (the mediator's isRewarded). Pays every earned view once, in request order, and
    // forgets views closed without a reward once their late-reward wait is over. A recorded
    // session notes each hand-over on the answer tape ("ads/reward N" paid, "ads/reward-closed N"
    // forgotten); its replay takes them from the tape at the same frames instead (a recording
    // whose lines carry no number means the held view).
    void step(engine::World& world, bool heldEarned);

private:
    void liveStep(engine::World& world, engine::AnswerTape* tape, bool heldEarned);
    void replayStep(engine::World& world, engine::AnswerTape& tape);
    RewardedViewRef find(const std::string& number) const;
    void remove(const RewardedView& view);
    void pay(engine::World& world, const RewardedViewRef& view);

    std::vector<RewardedViewRef> open_;  // request order
    RewardedViewRef held_;
    RewardedViewRef serving_;
    std::uint64_t numbers_ = 0;
    std::int64_t steps_ = 0;
};

}  // namespace zavtik
