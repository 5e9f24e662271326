#pragma once
// App services on a Linux desktop: identity from the build and app settings, addresses
// opened with xdg-open, reachability from the network interfaces.
#include <string>

#include "core/app_services.h"
#include "engine/platform/app_identity.h"
#include "engine/platform/url_opener.h"

namespace zavtik {

class AppServicesDesktop : public IAppServices {
public:
    explicit AppServicesDesktop(engine::AppIdentity identity = {}, std::string openProgram = "xdg-open");

    std::string VersionName() const override { return identity_.versionName; }
    std::string PackageId() const override { return identity_.packageId; }
    std::string StoreBaseUrl() const override { return identity_.storeBaseUrl; }
    bool OpenUrl(const std::string& url) override { return opener_.open(url); }
    bool IsNetworkReachable() override;

    engine::AppIdentity& identity() { return identity_; }
    const engine::UrlOpener& opener() const { return opener_; }

private:
    engine::AppIdentity identity_;
    engine::UrlOpener opener_;
};

}  // namespace zavtik
