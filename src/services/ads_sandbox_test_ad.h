#pragma once
// What every ad object of the AdMob and second-network sandboxes is made of: its network, its
// unit id, its life token, the one load it makes, its state, and the way it goes up as a
// full-screen test ad. `Self` is the ad object's own class, and provides:
//   bool reachable() const       whether its handlers may still be called (the second network:
//                                its host lives)
//   void didLoad()               the load filled (main thread)
//   void didFail(message)        the load failed (main thread)
//   void opened()                it went up (main thread, at a later dispatch)
//   void earned()                a rewarded ad's countdown ran out (the network's thread)
//   void didClose()              the player closed it (main thread)
// Banners go on the world's screen under the object's id and off again with it.
#include <memory>
#include <string>
#include <utility>

#include "services/ads_sandbox_common.h"

namespace zavtik::sandbox {

template <class Self>
class TestAd : public std::enable_shared_from_this<Self> {
public:
    TestAd(SandboxNetwork& network, std::string unit)
        : network_(network), server_(network.server()), unit_(std::move(unit)), id_(server_.nextId()) {}

    // Calls fn(self) on the main thread at a later dispatch, while the object lives and is
    // reachable.
    template <class F>
    void later(F fn) {
        std::weak_ptr<Self> weak = this->weak_from_this();
        server_.toMain(life_, [weak, fn] {
            auto self = weak.lock();
            if (self && self->reachable()) fn(*self);
        });
    }

    // The object's one load; an id the network refuses (`valid` false) fails with
    // `invalidMessage` without a draw.
    void load(bool valid, const char* invalidMessage) {
        if (requested_ || !life_->alive) return;
        requested_ = true;
        std::weak_ptr<Self> weak = this->weak_from_this();
        server_.request(
            life_,
            [weak, valid, invalidMessage](LoadOutcome outcome) {
                auto self = weak.lock();
                if (!self || !self->reachable()) return;
                if (outcome == LoadOutcome::Filled) {
                    self->loaded_ = true;
                    self->didLoad();
                } else {
                    self->didFail(!valid ? invalidMessage : outcome == LoadOutcome::NoFill ? "No fill" : "Network error");
                }
            },
            valid);
    }

    // Puts the object up as a full-screen test ad through the network's one show flow. Once up
    // it is no longer loaded and is showing, and opened() follows. A rewarded ad's reward comes
    // from the network's thread; the close is queued for the main thread at once, or from the
    // network's thread (`closeBehindWorker`: behind a reward still on its way).
    ShowResult present(const char* network, const char* kind, double seconds, bool rewarded, bool closeBehindWorker) {
        std::weak_ptr<Self> weak = this->weak_from_this();
        FullScreenShow show{{network, kind, unit_, seconds, rewarded}, weak, {}, {}};
        if (rewarded)
            show.completed = [this, weak] {
                server_.onWorker(life_, [weak] {
                    if (auto self = weak.lock()) self->earned();
                });
            };
        show.closed = [this, weak, closeBehindWorker](bool) {
            showing_ = false;
            auto close = [weak] {
                if (auto self = weak.lock()) self->didClose();
            };
            if (closeBehindWorker)
                server_.toMainBehindWorker(life_, close);
            else
                server_.toMain(life_, close);
        };
        const ShowResult result = network_.showFullScreen(std::move(show));
        if (result == ShowResult::Shown) {
            loaded_ = false;
            showing_ = true;
            later([](Self& self) { self.opened(); });
        }
        return result;
    }

    // For good: no event of the object is raised any more, on any thread.
    void end() { server_.kill(life_); }

    // A banner on the world's screen, when there is one; false when there is none.
    bool bannerOn(const char* network) {
        IAdScreen* screen = network_.screen();
        if (screen) screen->showBanner(id_, network, unit_);
        return screen != nullptr;
    }
    void bannerOff() {
        if (!onScreen_) return;
        onScreen_ = false;
        if (IAdScreen* screen = network_.screen()) screen->hideBanner(id_);
    }

    SandboxNetwork& network_;
    Server& server_;
    std::string unit_;
    std::uint64_t id_;
    LifeRef life_ = std::make_shared<Life>();
    bool requested_ = false, loaded_ = false, showing_ = false;
    bool onScreen_ = false;  // banners
};

}  // namespace zavtik::sandbox
