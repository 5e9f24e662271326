#pragma once
// The cross-promotion panel's component: links to the store pages of the two sister games,
// and the banner stays hidden while the panel is up.
#include <string>

#include "engine/core/world.h"

namespace zavtik {

class ADSManager;

class Morgame : public engine::Component {
public:
    // The sister games' package identifiers; a page is the store's base + "?id=" + package.
    std::string mirelundPackage = "com.zavtik.mirelund";
    std::string opsavenPackage = "com.zavtik.opsaven";

    // Open the store page of "Mirelund" / "Opsaven".
    void Mirelund();
    void Opsaven();

protected:
    void onEnabled() override;
    void onDisabled() override;

private:
    // The mediator asked to hide the banner; gone only when the app itself ends.
    engine::Handle<ADSManager> mediator_;
};

}  // namespace zavtik
