#include "remote/remote_settings.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "ads/ads_manager.h"
#include "core/remote_config_keys.h"
#include "engine/core/log.h"
#include "shell/ui_manager.h"

namespace zavtik {
namespace {

// The mediator's adapters are made at its creation; a missing one is a set-up fault.
template <class T>
T& adapter(const std::unique_ptr<T>& p, const char* name) {
    if (!p) throw std::logic_error(std::string("ADSManager has no ") + name);
    return *p;
}

std::string text(const IRemoteConfig& config, std::string_view key) { return config.GetString(key, ""); }

}  // namespace

SingletonSlot<RemotConfig>& RemotConfig::slot(engine::World& world) {
    return world.serviceOr<SingletonSlot<RemotConfig>>("RemotConfig is Null", true);
}

engine::Handle<RemotConfig> RemotConfig::I(engine::World& world) { return slot(world).get(); }

void RemotConfig::onCreated() {
    if (slot(world()).registered()) {
        object().setActive(false);  // the scene's copy: hidden, then gone before it is enabled
        slot(world()).claim(*this);        // destroys this object now
        return;
    }
    slot(world()).claim(*this);
    world().makePersistent(object());
}

void RemotConfig::onEnabled() {
    if (fetchStarted) return;  // one fetch per launch, whatever happens to the object later
    fetchStarted = true;
    auto self = handleAs<RemotConfig>();
    IRemoteConfig& config = RemoteConfigOf(world());
    // Never removed: a completion that finds this applier gone is dropped.
    config.FetchCompleted.add(this, [self](const ConfigResponse& response) {
        if (self) self->ApplyRemoteSettings(response);
    });
    config.FetchConfigs(userAttributes{}, appAttributes{});
}

void RemotConfig::onFrame() { RemoteConfigOf(world()).Update(); }

void RemotConfig::ApplyRemoteSettings(const ConfigResponse& response) {
    switch (response.requestOrigin) {
        case ConfigOrigin::Default:
            engine::logInfo("No settings loaded this session; using default values.");
            return;
        case ConfigOrigin::Cached:
            engine::logInfo("No settings loaded this session; using cached values from a previous session.");
            return;
        case ConfigOrigin::Remote:
            break;
        default:
            return;
    }
    engine::logInfo("New settings loaded this session; update values accordingly.");
    IRemoteConfig& config = RemoteConfigOf(world());
    auto ads = ADSManager::I(world());
    ADSManager& mediator = *ads;  // throws (logged by the engine) when there is no mediator

    // The unit ids first: RequestADS below loads with them.
    adapter(mediator.admobBannerADS, "admobBannerADS").ADUnitID(text(config, RemoteKeys::ADS_BannerID));
    adapter(mediator.admobInterADS, "admobInterADS").ADUnitID(text(config, RemoteKeys::ADS_InterstitialID));
    adapter(mediator.admobRewardADS, "admobRewardADS").ADUnitID(text(config, RemoteKeys::ADS_RewardedID));
    adapter(mediator.fBBanerADS, "fBBanerADS").ADUnitID(text(config, RemoteKeys::ADS_FB_BannerID));
    adapter(mediator.fbInterADS, "fbInterADS").ADUnitID(text(config, RemoteKeys::ADS_FB_InterstitialID));
    adapter(mediator.fbRewardADS, "fbRewardADS").ADUnitID(text(config, RemoteKeys::ADS_FB_RewardedID));

    const std::int32_t source = config.GetInt(RemoteKeys::ADS_Source, 0);
    const bool isAlter = config.GetBool(RemoteKeys::Is_interstital_Alter, false);
    const std::int32_t firstADShow = config.GetInt(RemoteKeys::FirstADShow, 0);
    mediator.SetCurentADSource(static_cast<ADSource>(source), isAlter, static_cast<FirstADShow>(firstADShow));

    mediator.adFrequency = config.GetInt(RemoteKeys::AdFrequency, 0);

    // The shell is made with every scene; without one there is nothing to prompt on, and the
    // ads still get their settings.
    if (auto shell = UIManager::I(world())) shell->CheckUpdateAvialable(text(config, RemoteKeys::Version));

    mediator.RequestADS();
    mediator.BannerADSLoad(config.GetInt(RemoteKeys::CurentBannerADS, 0));
    engine::logInfo("RemotConfig End");
}

}  // namespace zavtik
