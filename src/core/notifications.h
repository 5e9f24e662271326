#pragma once
// The game's local-notification service: channels, scheduled notifications that may repeat,
// and cancelling all of the app's notifications.
//
// The app provides the implementation into the world (world.provide<INotifications>); game
// code reaches it with NotificationsOf(world). In a world given none, a stand-in keeps nothing
// and sends nothing.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/wall_clock.h"
#include "engine/core/world.h"

namespace zavtik {

// Importance levels as the phone numbers them.
namespace Importance {
inline constexpr std::int32_t None = 0;
inline constexpr std::int32_t Min = 1;
inline constexpr std::int32_t Low = 2;
inline constexpr std::int32_t Default = 3;
inline constexpr std::int32_t High = 4;
}  // namespace Importance

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    std::int32_t importance = Importance::None;
    bool canBypassDnd = false;
    bool canShowBadge = false;
    bool enableLights = false;
    bool enableVibration = false;
    std::vector<std::int64_t> vibrationPattern;
    std::int32_t lockScreenVisibility = 0;
};

struct Notification {
    std::string title;
    std::string text;
    std::string smallIcon;  // empty: the service's default
    std::string largeIcon;
    WallClock::time_point fireTime{};
    std::chrono::seconds repeatInterval{0};  // 0: fires once
    std::int32_t number = 0;
    std::string group;
    std::string intentData;
};

// A notification the service holds, with the id it was given and its channel.
struct ScheduledNotification {
    std::int32_t id = 0;
    std::string channelId;
    Notification notification;
};

class INotifications {
public:
    virtual ~INotifications() = default;
    virtual void RegisterNotificationChannel(const NotificationChannel& channel) = 0;
    // The id of the scheduled notification; a negative value when it was refused.
    virtual std::int32_t SendNotification(const Notification& notification, const std::string& channelId) = 0;
    virtual void CancelAllNotifications() = 0;
    // What is pending, in the order sent.
    virtual std::vector<ScheduledNotification> Scheduled() const = 0;
};

namespace detail {
class NoNotifications final : public INotifications {
public:
    void RegisterNotificationChannel(const NotificationChannel&) override {}
    std::int32_t SendNotification(const Notification&, const std::string&) override { return -1; }
    void CancelAllNotifications() override {}
    std::vector<ScheduledNotification> Scheduled() const override { return {}; }
};
}  // namespace detail

// The world's notification service; the stand-in when it was given none.
inline INotifications& NotificationsOf(engine::World& world) {
    return world.serviceOr<INotifications, detail::NoNotifications>();
}

}  // namespace zavtik
