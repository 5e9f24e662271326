#pragma once
// Who the app is: its version name (from the build), its package identifier and the base
// address of its store pages. Plain values with working defaults; the app overrides any of
// them at start-up.
#include <string>
#include <string_view>

#ifndef ZV_VERSION_NAME
#define ZV_VERSION_NAME "0.0.0"
#endif

namespace engine {

struct AppIdentity {
    std::string versionName = ZV_VERSION_NAME;
    std::string packageId = "com.zavtik.runner";
    std::string storeBaseUrl = "https://play.example.invalid/store/apps/details";

    // The store page of a package: storeBaseUrl + "?id=" + packageId.
    std::string storePageUrl(std::string_view package) const {
        return storeBaseUrl + "?id=" + std::string(package);
    }
};

}  // namespace engine
