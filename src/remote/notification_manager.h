#pragma once
// The return reminder: when the app loses focus, a daily local notification is scheduled for
// this moment tomorrow; when it gains focus, all of the app's notifications are cancelled, so
// a reminder is pending only while the player is away. The channel is registered at the first
// frame, or before the first send if focus goes before that frame (a fresh install would
// otherwise have no channel to send on). "sent" is logged only for a reminder the service
// scheduled. Notifications go through the world's service (NotificationsOf), and the time of
// leaving is read from the world's wall clock (WallClockOf).
#include "core/notifications.h"
#include "core/wall_clock.h"
#include "engine/core/world.h"

namespace zavtik {

class NotifiacationManger : public engine::Component {
public:
    inline static constexpr const char* kChannelId = "channel_id";

    static NotificationChannel Channel();
    // The reminder for a departure at `now`.
    static Notification Reminder(WallClock::time_point now);

protected:
    void onFirstFrame() override;
    void onFocusChanged(bool focused) override;

private:
    void RegisterChannel();
    bool channelRegistered_ = false;
};

}  // namespace zavtik
