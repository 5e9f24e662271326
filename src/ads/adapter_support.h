#pragma once
// What every plain network adapter (AdMob, second network) shares:
//  - PlainAdapter, their base: the mediator they report to, and the unit id they create ad
//    objects with (the saved id with its production default, the test id, and the test-flag
//    choice of GetID, fixed at construction and read at each creation);
//  - HeldAd: the one ad object an adapter holds now, plus every one it has made that the SDK
//    may still keep alive; those are ended (destroyed or disposed) with the adapter, so no
//    event of theirs reaches an adapter that is gone;
//  - showOr: the one show flow, show when loaded, else the continuation then a load, with
//    each adapter's own log lines;
//  - ShowingView: the rewarded view a rewarded ad object shows for, shared with its handlers.
// Banners report a load to the mediator (ADSManager::TakeBannerSlot), which keeps the one slot.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ads/rewarded_views.h"
#include "core/saved_keys.h"
#include "core/tasks.h"
#include "core/types.h"
#include "engine/core/log.h"

namespace zavtik {
class ADSManager;
}

namespace zavtik::adapters {

// `End` is how the SDK's object is ended for good (Destroy for AdMob, Dispose for the second network).
template <class Ad, void (Ad::*End)()>
class HeldAd {
public:
    HeldAd() = default;
    ~HeldAd() {
        for (auto& weak : made_)
            if (auto ad = weak.lock()) ((*ad).*End)();
    }
    HeldAd(const HeldAd&) = delete;
    HeldAd& operator=(const HeldAd&) = delete;

    // Holds a newly made ad object (and remembers it until it is gone).
    Ad& hold(std::shared_ptr<Ad> ad) {
        std::erase_if(made_, [](const std::weak_ptr<Ad>& w) { return w.expired(); });
        made_.push_back(ad);
        current_ = std::move(ad);
        return *current_;
    }
    // Drops the adapter's reference only; the SDK object is not ended.
    void reset() { current_.reset(); }
    // Ends the held object and drops it.
    void end() {
        if (current_) ((*current_).*End)();
        current_.reset();
    }
    explicit operator bool() const { return static_cast<bool>(current_); }
    Ad* operator->() const { return current_.get(); }
    Ad* get() const { return current_.get(); }

private:
    std::shared_ptr<Ad> current_;
    std::vector<std::weak_ptr<Ad>> made_;
};

// The rewarded view one rewarded ad object shows for (null: a show for no request), shared by
// the adapter and that object's handlers. One show of the object at a time: the main thread
// sets it just before the ad is shown, and changes it again only after that show failed, so a
// handler on the network's thread always reads the view of the show its event belongs to.
class ShowingView {
public:
    // Main thread.
    bool inFlight() const { return inFlight_; }
    void start(RewardedViewRef view) {
        view_ = std::move(view);
        inFlight_ = true;
    }
    // The show failed (main thread): its view is over, and the object may be shown again.
    void failed() {
        closed();
        view_.reset();
        inFlight_ = false;
    }
    // Any thread: the object's reward and close events.
    void earned() const {
        if (view_) view_->earn();
    }
    void closed() const {
        if (view_) view_->close();
    }

private:
    RewardedViewRef view_;
    bool inFlight_ = false;
};

// The base of the six plain adapters: the mediator that owns them and their unit id.
class PlainAdapter {
public:
    PlainAdapter(const PlainAdapter&) = delete;
    PlainAdapter& operator=(const PlainAdapter&) = delete;

    // Kept in the saved state under the adapter's key; a key never written reads as the
    // production unit.
    std::string ADUnitID() const;
    void ADUnitID(std::string_view value);
    // The id the next ad object is created with (tests and diagnostics).
    std::string CurrentUnitId() const { return GetID(); }

protected:
    // `status`: the mediator's test flag.
    PlainAdapter(ADSManager& owner, const SavedText& key, const char* testId, bool status)
        : owner_(owner), key_(key), testId_(testId) {
        if (status)
            GetID = [this] { return TestId(); };
        else
            GetID = [this] { return OriginalID(); };
    }
    ~PlainAdapter() = default;
    std::string TestId() const { return testId_; }
    std::string OriginalID() const { return ADUnitID(); }

    ADSManager& owner_;
    ReturnTask<std::string> GetID;  // TestId with the test flag, OriginalID otherwise

private:
    const SavedText& key_;
    const char* testId_;
};

// The log lines of one adapter's show flow; none where a line is absent.
struct ShowLines {
    const char* start = nullptr;       // first
    const char* notReady = nullptr;    // nothing to show: before the continuation
    const char* presenting = nullptr;  // just before the ad is shown
    const char* notShown = nullptr;    // nothing to show: after the new request
};

// The one show flow of the plain adapters: presents when an ad is ready; otherwise runs the
// continuation (absent is fine) and then asks for a new ad, in that order. True when shown.
template <class Present, class Request>
bool showOr(const ShowLines& lines, bool ready, Present&& present, const Task& OnFail, Request&& request) {
    auto line = [](const char* text) {
        if (text) engine::logInfo(text);
    };
    line(lines.start);
    if (ready) {
        line(lines.presenting);
        present();
        return true;
    }
    line(lines.notReady);
    OnFail.raise();
    request();
    line(lines.notShown);
    return false;
}

// Whether the shell's cross-promotion panel is open (a banner that loads then hides at once).
bool moreGamePanelOpen(engine::World& world);

}  // namespace zavtik::adapters
