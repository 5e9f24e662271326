#pragma once
// What the game needs from the app and the device: its version name and package identifier,
// the base address of store pages (a page is StoreBaseUrl() + "?id=" + package), opening an
// address, and whether the network looks reachable.
//
// The implementation is a service of the world (set up in setup/); game code calls
// AppServicesOf(world()). A world given none gets NoAppServices, which answers with the build's
// version name and empty identifiers, reports no network and logs each address it is asked to open.
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"

#ifndef ZV_VERSION_NAME
#define ZV_VERSION_NAME "0.0.0"
#endif

namespace zavtik {

class IAppServices {
public:
    virtual ~IAppServices() = default;
    virtual std::string VersionName() const = 0;
    virtual std::string PackageId() const = 0;
    virtual std::string StoreBaseUrl() const = 0;
    // True when an opener was started; failures are logged by the implementation.
    virtual bool OpenUrl(const std::string& url) = 0;
    virtual bool IsNetworkReachable() = 0;
};

class NoAppServices final : public IAppServices {
public:
    std::string VersionName() const override { return ZV_VERSION_NAME; }
    std::string PackageId() const override { return {}; }
    std::string StoreBaseUrl() const override { return {}; }
    bool OpenUrl(const std::string& url) override {
        engine::logError("No app services to open " + url);
        return false;
    }
    bool IsNetworkReachable() override { return false; }
};
// The world's app services, or (made on first use and kept) the stand-in.
inline IAppServices& AppServicesOf(engine::World& world) { return world.serviceOr<IAppServices, NoAppServices>(); }

// For tests: fixed answers, and every address asked for is remembered.
class RecordingAppServices : public IAppServices {
public:
    std::string versionName = "1.0.0";
    std::string packageId = "com.zavtik.runner";
    std::string storeBaseUrl = "https://play.example.invalid/store/apps/details";
    bool networkReachable = true;
    bool openSucceeds = true;
    std::vector<std::string> openedUrls;

    std::string VersionName() const override { return versionName; }
    std::string PackageId() const override { return packageId; }
    std::string StoreBaseUrl() const override { return storeBaseUrl; }
    bool OpenUrl(const std::string& url) override {
        openedUrls.push_back(url);
        return openSucceeds;
    }
    bool IsNetworkReachable() override { return networkReachable; }
};

}  // namespace zavtik
