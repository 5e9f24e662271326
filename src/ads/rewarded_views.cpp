#include "ads/rewarded_views.h"

#include <algorithm>
#include <charconv>

#include "engine/core/answer_tape.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace zavtik {

namespace {
constexpr const char* kPaidChannel = "ads/reward";
constexpr const char* kClosedChannel = "ads/reward-closed";
}  // namespace

RewardedViewRef RewardedViews::hold(Task reward, std::uint64_t sceneLoads) {
    if (held_ && !held_->taken_) remove(*held_);  // nothing was shown for it: nothing is owed
    if (open_.size() >= kMaxOpen) {
        // The oldest one closed (only a late reward could still come for it), else the oldest.
        auto closed = std::find_if(open_.begin(), open_.end(), [](const RewardedViewRef& v) { return v->closed(); });
        const RewardedViewRef gone = closed != open_.end() ? *closed : open_.front();
        if (!gone->closed())
            engine::logError("Rewarded view " + std::to_string(gone->number()) + " dropped: more than " +
                             std::to_string(kMaxOpen) + " views open");
        remove(*gone);
    }
    held_ = std::make_shared<RewardedView>(++numbers_, std::move(reward), sceneLoads);
    open_.push_back(held_);
    return held_;
}

RewardedViewRef RewardedViews::held() const {
    if (!held_ || held_->closed()) return nullptr;
    return held_;
}

RewardedViewRef RewardedViews::take(RewardedViewRef view) {
    if (view) view->taken_ = true;
    return view;
}

void RewardedViews::drop(const RewardedViewRef& view) {
    if (view) remove(*view);
}

void RewardedViews::remove(const RewardedView& view) {
    std::erase_if(open_, [&](const RewardedViewRef& v) { return v.get() == &view; });
    if (held_.get() == &view) held_.reset();
}

void RewardedViews::pay(engine::World& world, const RewardedViewRef& view) {
    remove(*view);  // first: the callback may ask for another video
    if (world.sceneLoads() != view->sceneLoads_) {
        engine::logInfo("Reward dropped: the scene that asked for it is gone");
        return;
    }
    view->reward_.raise();
}

void RewardedViews::step(engine::World& world, bool heldEarned) {
    ++steps_;
    engine::AnswerTape* tape = world.findService<engine::AnswerTape>();
    if (tape && tape->replaying())
        replayStep(world, *tape);
    else
        liveStep(world, tape, heldEarned);
}

void RewardedViews::liveStep(engine::World& world, engine::AnswerTape* tape, bool heldEarned) {
    if (heldEarned)
        if (RewardedViewRef h = held()) h->earn();
    // One settled view at a time, from the oldest: paying may hold a new view.
    for (;;) {
        RewardedViewRef due;
        bool paid = false;
        for (const RewardedViewRef& v : open_) {
            if (v->earned()) {
                due = v;
                paid = true;
                break;
            }
            if (!v->closed()) continue;
            if (v->closedSeen_ < 0) v->closedSeen_ = steps_;
            if (steps_ - v->closedSeen_ >= kLateRewardSteps) {
                due = v;
                break;
            }
        }
        if (!due) return;
        if (tape) tape->note(paid ? kPaidChannel : kClosedChannel, std::to_string(due->number()));
        if (paid)
            pay(world, due);
        else
            remove(*due);  // closed without a reward
    }
}

// The recorded session's hand-overs, whatever the networks' threads have done by now.
void RewardedViews::replayStep(engine::World& world, engine::AnswerTape& tape) {
    for (const std::string& number : tape.due(kPaidChannel))
        if (RewardedViewRef v = find(number)) pay(world, v);
    for (const std::string& number : tape.due(kClosedChannel))
        if (RewardedViewRef v = find(number)) remove(*v);
}

// A recorded number, or the held view for a line without one.
RewardedViewRef RewardedViews::find(const std::string& number) const {
    if (number.empty()) return held_;
    std::uint64_t n = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), n);
    if (error == std::errc() && end == number.data() + number.size())
        for (const RewardedViewRef& v : open_)
            if (v->number() == n) return v;
    engine::logError("Replay: the recording hands over rewarded view '" + number + "', which is not open");
    return nullptr;
}

}  // namespace zavtik
