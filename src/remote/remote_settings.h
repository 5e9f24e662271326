#pragma once
// The remote settings applier: fetches the game's settings once per app launch and, when this
// launch gets a fresh answer, hands them to the ad mediator and the update prompt. It lives on
// a scene object that survives scene reloads; the copy each reloaded scene brings hides and
// destroys itself before it is ever enabled.
//
// The world's service (RemoteConfigOf) finishes its fetch in the background; this component's
// every-frame step lets it hand the outcome over on the main thread, where ApplyRemoteSettings
// runs.
#include "core/remote_config.h"
#include "core/singleton.h"
#include "engine/core/world.h"

namespace zavtik {

class RemotConfig : public engine::Component {
public:
    using userAttributes = UserAttributes;
    using appAttributes = AppAttributes;

    // The registered applier; logs "RemotConfig is Null" (error) and gives an empty handle when none.
    // The world's registered RemotConfig; see core/singleton.h.
    static engine::Handle<RemotConfig> I(engine::World& world);

    // The fetch-completed handler; of the response it reads only the origin.
    void ApplyRemoteSettings(const ConfigResponse& response);

protected:
    void onCreated() override;
    void onEnabled() override;
    void onFrame() override;

private:
    static SingletonSlot<RemotConfig>& slot(engine::World& world);
    bool fetchStarted = false;
};

}  // namespace zavtik
