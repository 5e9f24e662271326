/*
 * Keeps the identity and the opener built from the program name, and passes reachability questions
 * on to the engine.
 */
#include "services/app_services_desktop.h"

#include "engine/platform/network.h"

namespace zavtik {

AppServicesDesktop::AppServicesDesktop(engine::AppIdentity identity, std::string openProgram)
    : identity_(std::move(identity)), opener_(std::move(openProgram)) {}

bool AppServicesDesktop::IsNetworkReachable() { return engine::isNetworkReachable(); }

}  // namespace zavtik
