#include "services/remote_config_services.h"

#include <memory>
#include <string>

#include "core/notifications.h"
#include "core/remote_config.h"
#include "engine/platform/user_data_dir.h"
#include "services/notification_schedule.h"
#include "services/remote_config_http.h"

namespace zavtik {
namespace {

// The world's data dir, ending in '/' (empty when there is none: nothing is kept on disk).
std::string dataDirOf(engine::World& world) {
    std::string dir;
    if (const auto* d = world.findService<engine::DataDirectory>()) dir = d->path;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

void installDesktopRemoteServices(engine::World& world) {
    const std::string dir = dataDirOf(world);
    world.provide<IRemoteConfig>(
        std::make_unique<HttpRemoteConfig>(loadRemoteConfigSettings(defaultRemoteConfigSettingsFile(), dir), &world));
    if (!dir.empty()) world.provide<INotifications>(std::make_unique<FileNotificationSchedule>(dir + kNotificationScheduleName));
}

}  // namespace zavtik
