#include "services/remote_config_services.h"

#include <memory>
#include <string>

#include "core/notifications.h"
#include "core/remote_config.h"
#include "engine/core/world.h"
#include "engine/platform/user_data_dir.h"
#include "services/notification_schedule.h"
#include "services/remote_config_http.h"

namespace zavtik {
namespace {

std::string dataDirOf(const engine::World& world) {
    const auto* dir = world.findService<engine::DataDirectory>();
    return dir ? dir->path : std::string();
}

struct DesktopRemoteServices {
    std::string override;  // the data dir override they were made under
    std::string dataDir;
    std::unique_ptr<HttpRemoteConfig> config;
    std::unique_ptr<FileNotificationSchedule> notifications;

    ~DesktopRemoteServices() {
        // Leave the slots empty before the services go (at the process's exit).
        if (config && &CurrentRemoteConfig() == config.get()) SetCurrentRemoteConfig(nullptr);
        if (notifications && &CurrentNotifications() == notifications.get()) SetCurrentNotifications(nullptr);
    }
};

DesktopRemoteServices& services() {
    static DesktopRemoteServices s;
    return s;
}

}  // namespace

void UseDesktopRemoteServices(engine::World& world) {
    DesktopRemoteServices& s = services();
    // Scene reloads call this too: with the same override, nothing to look up again.
    if (s.config && dataDirOf(world) == s.override) {
        SetCurrentRemoteConfig(s.config.get());
        SetCurrentNotifications(s.notifications.get());
        return;
    }
    const std::string dir = dataDirOf(world);
    s.override = dataDirOf(world);
    if (!s.config || dir != s.dataDir) {
        if (s.config && &CurrentRemoteConfig() == s.config.get()) SetCurrentRemoteConfig(nullptr);
        if (s.notifications && &CurrentNotifications() == s.notifications.get()) SetCurrentNotifications(nullptr);
        s.config.reset();
        s.notifications.reset();
        s.dataDir = dir;
        s.config = std::make_unique<HttpRemoteConfig>(loadRemoteConfigSettings(defaultRemoteConfigSettingsFile(), dir));
        if (!dir.empty()) s.notifications = std::make_unique<FileNotificationSchedule>(dir + kNotificationScheduleName);
    }
    s.config->world = &world;
    SetCurrentRemoteConfig(s.config.get());
    SetCurrentNotifications(s.notifications.get());
}

}  // namespace zavtik
