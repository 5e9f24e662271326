/*
 * Builds the channel and the reminder as plain values and hands them to the world's notification
 * service from the first-frame and focus callbacks. Each return cancels what the last departure
 * scheduled, so repeated departures don't pile up reminders.
 */
#include "remote/notification_manager.h"

#include <chrono>
#include <string>

#include "core/wall_clock.h"
#include "engine/core/log.h"

namespace zavtik {
NotificationChannel NotifiacationManger::Channel() {
    NotificationChannel c;
    c.id = kChannelId;
    c.name = "Default Channel";
    c.description = "Generic notifications";
    c.importance = Importance::Default;
    return c;
}

Notification NotifiacationManger::Reminder(WallClock::time_point now) {
    Notification n;
    n.title = "Zavtik";
    n.text = "Hey, you haven't been in the game in a while! Don't miss a win!";
    n.largeIcon = "icon_0";
    // Leaving at 18:30 on Monday sets the first reminder for 24 hours later, 18:30 on Tuesday, and
    // the interval below repeats it daily.
    n.fireTime = now + std::chrono::hours(24);
    n.repeatInterval = std::chrono::hours(24);
    return n;
}

void NotifiacationManger::RegisterChannel() {
    if (channelRegistered_) return;
    NotificationsOf(world()).RegisterNotificationChannel(Channel());
    // Set only after the service call returns, so a registration that throws is tried again at the
    // next call.
    channelRegistered_ = true;
}

void NotifiacationManger::onFirstFrame() { RegisterChannel(); }

void NotifiacationManger::onFocusChanged(bool focused) {
    engine::logInfo(focused ? "App focus gained" : "App focus lost");
    INotifications& notifications = NotificationsOf(world());
    if (focused) {
        notifications.CancelAllNotifications();
        return;
    }
    RegisterChannel();
    const Notification reminder = Reminder(WallClockOf(world()).Now());
    // A negative result counts as a refusal.
    if (notifications.SendNotification(reminder, kChannelId) < 0) {
        engine::logError("Return reminder not scheduled: the notification service refused it");
        return;
    }
    engine::logInfo("Return reminder sent for " + localTimeText(reminder.fireTime, "%Y-%m-%d %H:%M:%S"));
}

}  // namespace zavtik
