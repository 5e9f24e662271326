/*
 * Opens a game's store page by package id, and keeps the ad banner hidden while its panel is
 * enabled.
 */
#include "progression/more_games.h"

#include "ads/ads_manager.h"
#include "core/app_services.h"

namespace zavtik {
namespace {

void openStorePage(engine::World& world, const std::string& package) {
    IAppServices& app = AppServicesOf(world);
    app.OpenUrl(app.StoreBaseUrl() + "?id=" + package);
}

}  // namespace

void Morgame::onEnabled() {
    mediator_ = ADSManager::I(world());
    mediator_->BannerHide();
}

void Morgame::onDisabled() {
    // Uses the handle kept by onEnabled; an empty one skips the call.
    if (ADSManager* m = mediator_.get()) m->BannerShow();
}

void Morgame::Mirelund() { openStorePage(world(), mirelundPackage); }

void Morgame::Opsaven() { openStorePage(world(), opsavenPackage); }

}  // namespace zavtik
