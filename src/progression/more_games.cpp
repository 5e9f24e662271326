/*
 * Hides the banner while the component is enabled and opens the store page of either package.
 */
#include "progression/more_games.h"

#include "ads/ads_manager.h"
#include "core/app_services.h"

namespace zavtik {
namespace {

void openStorePage(const std::string& package) {
    IAppServices& app = CurrentAppServices();
    app.OpenUrl(app.StoreBaseUrl() + "?id=" + package);
}

}  // namespace

void Morgame::onEnabled() {
    mediator_ = ADSManager::I();
    mediator_->BannerHide();
}

void Morgame::onDisabled() {
    // Goes through the stored handle, since the mediator may be gone when the app ends.
    if (ADSManager* m = mediator_.get()) m->BannerShow();
}

void Morgame::Mirelund() { openStorePage(mirelundPackage); }

void Morgame::Opsaven() { openStorePage(opsavenPackage); }

}  // namespace zavtik
