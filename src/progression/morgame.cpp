/*
 * Hides the ad banner on enable and shows it again on disable, asking ADSManager::I() each time,
 * and opens store pages built from a package name.
 */
#include "progression/morgame.h"

#include "ads/ads_manager.h"
#include "core/app_services.h"

namespace zavtik {
namespace {

void openStorePage(const std::string& package) {
    IAppServices& app = CurrentAppServices();
    app.OpenUrl(app.StoreBaseUrl() + "?id=" + package);
}

}  // namespace

void Morgame::onEnabled() { ADSManager::I()->BannerHide(); }

void Morgame::onDisabled() { ADSManager::I()->BannerShow(); }

void Morgame::Mirelund() { openStorePage(mirelundPackage); }

void Morgame::Opsaven() { openStorePage(opsavenPackage); }

}  // namespace zavtik
