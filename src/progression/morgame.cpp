#include "progression/morgame.h"

#include "ads/ads_manager.h"
#include "core/app_services.h"

namespace zavtik {
namespace {

void openStorePage(const std::string& package) {
    IAppServices& app = CurrentAppServices();
    app.OpenUrl(app.StoreBaseUrl() + "?id=" + package);
}

// The mediator's banner calls, once it has them; until then the panel leaves the banner be.
template <class M>
void bannerHide(M& mediator) {
    if constexpr (requires { mediator.BannerHide(); }) mediator.BannerHide();
}
template <class M>
void bannerShow(M& mediator) {
    if constexpr (requires { mediator.BannerShow(); }) mediator.BannerShow();
}

}  // namespace

void Morgame::onEnabled() { bannerHide(*ADSManager::I()); }

void Morgame::onDisabled() { bannerShow(*ADSManager::I()); }

void Morgame::Mirelund() { openStorePage(mirelundPackage); }

void Morgame::Opsaven() { openStorePage(opsavenPackage); }

}  // namespace zavtik
