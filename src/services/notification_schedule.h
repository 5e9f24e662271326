#pragma once
// Local notifications on the desktop: a schedule kept in a JSON file (in the data dir), so
// what is pending survives a restart. Each change is written at once, atomically (a killed
// write's temporary file is removed when the schedule is next opened). Cancel-all
// empties it. There is no system tray to show a reminder in: when the schedule is opened, every
// reminder whose time has come is logged ("Reminder due: <title> - <text>"), and a repeating
// one moves on to its next time after now (a one-off one is dropped).
//
// File: {"nextId": N, "channels": [{id, name, description, importance, ...}],
//        "notifications": [{id, channel, title, text, smallIcon, largeIcon, fireTime (local,
//        "YYYY-MM-DDTHH:MM:SS+hhmm"), fireTimeUnix, repeatIntervalSeconds}]}
#include <functional>
#include <string>
#include <vector>

#include "core/notifications.h"

namespace zavtik {

inline constexpr const char* kNotificationScheduleName = "notifications.json";

class FileNotificationSchedule : public INotifications {
public:
    using Now = std::function<WallClock::time_point()>;
    explicit FileNotificationSchedule(std::string path, Now now = {});

    void RegisterNotificationChannel(const NotificationChannel& channel) override;
    // Refused (logged, -1) on a channel that was never registered.
    std::int32_t SendNotification(const Notification& notification, const std::string& channelId) override;
    void CancelAllNotifications() override;
    std::vector<ScheduledNotification> Scheduled() const override { return scheduled_; }

    const std::vector<NotificationChannel>& Channels() const { return channels_; }

private:
    void load();
    void deliverDue();
    void save() const;

    std::string path_;
    Now now_;
    std::int32_t nextId_ = 1;
    std::vector<NotificationChannel> channels_;
    std::vector<ScheduledNotification> scheduled_;
};

}  // namespace zavtik
