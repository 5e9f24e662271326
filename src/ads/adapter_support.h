#pragma once
// The bookkeeping every network adapter shares, held by each adapter (no common base class):
//  - HeldAd: the one ad object an adapter holds now, plus every one it has made that the SDK
//    may still keep alive; those are ended (destroyed or disposed) with the adapter, so no
//    event of theirs reaches an adapter that is gone;
//  - UnitId: the saved unit id with its production default, and the test-flag choice of
//    GetID, fixed at construction and read at each creation;
//  - showOr: the chain-entry contract, show when loaded, else the continuation then a load.
// Banners report a load to the mediator (ADSManager::TakeBannerSlot), which keeps the one slot.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/saved_keys.h"
#include "core/tasks.h"
#include "core/types.h"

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

// The unit id an adapter creates its ad objects with.
class UnitId {
public:
    UnitId(const engine::World& world, const SavedText& key, const char* testId, bool status)
        : world_(world), key_(key), testId_(testId), test_(status) {}
    std::string TestId() const { return testId_; }
    std::string OriginalID() const { return key_.get(world_); }
    std::string ADUnitID() const { return key_.get(world_); }
    void ADUnitID(std::string_view value) const { key_.set(world_, value); }
    // GetID: TestId with the test flag, OriginalID otherwise.
    ReturnTask<std::string> chooser() const {
        if (test_) return [this] { return TestId(); };
        return [this] { return OriginalID(); };
    }
    bool test() const { return test_; }

private:
    const engine::World& world_;
    const SavedText& key_;
    const char* testId_;
    bool test_;
};

// A chain entry: presents when an ad is ready; otherwise runs the continuation (absent is
// fine) and then asks for a new ad, in that order.
template <class Present, class Request>
bool showOr(bool ready, Present&& present, const Task& OnFail, Request&& request) {
    if (ready) {
        present();
        return true;
    }
    OnFail.raise();
    request();
    return false;
}

// Whether the shell's cross-promotion panel is open (a banner that loads then hides at once).
bool moreGamePanelOpen(engine::World& world);

}  // namespace zavtik::adapters
