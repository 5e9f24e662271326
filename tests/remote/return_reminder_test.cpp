/*
 * Checks the daily reminder that is scheduled when the app loses focus and cancelled when it comes
 * back. ReminderWorld gives the launched world a clock the test can move and runs one frame, which
 * registers the channel. Each focus change is then followed by a frame, and the outcome is read
 * from the recorded notifications and the log.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>

#include "engine/core/log.h"
#include "remote_fixture.h"

using test::RemoteWorld;
using zavtik::WallClock;

namespace {

// A moment at a local wall-clock time.
WallClock::time_point localTime(int year, int month, int day, int hour, int minute) {
    // tm counts years from 1900 and months from 0, so March 2026 becomes 126 and 2.
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    // A negative value lets mktime work out whether daylight saving time applies; 0 would force
    // standard time and could shift the hour.
    tm.tm_isdst = -1;
    return WallClock::from_time_t(std::mktime(&tm));
}

std::tm local(WallClock::time_point t) {
    const std::time_t s = WallClock::to_time_t(t);
    std::tm tm{};
    localtime_r(&s, &tm);
    return tm;
}

// The world's wall clock, at a moment the test moves by hand.
class HandClock : public zavtik::IWallClock {
public:
    // Keeps a reference, so a later change to the caller's variable is seen by the next Now(). The
    // variable must live as long as the clock is read.
    explicit HandClock(const WallClock::time_point& now) : now_(now) {}
    WallClock::time_point Now() const override { return now_; }

private:
    const WallClock::time_point& now_;
};

struct ReminderWorld : RemoteWorld {
    WallClock::time_point now = localTime(2026, 3, 10, 20, 15);
    ReminderWorld() {
        // The base constructor has already launched the world. The clock belongs to that world, so
        // another launch() would start without it.
        world->provide<zavtik::IWallClock>(std::make_unique<HandClock>(now));
        frames(1);  // the first frame registers the channel
    }
    void focus(bool on) {
        world->setFocus(on);
        frames(1);
    }
};

}  // namespace

TEST(ReturnReminder, TheChannelIsRegisteredAtTheFirstFrame) {
    ReminderWorld r;
    ASSERT_EQ(r.notifications.channels.size(), 1u);
    const auto& c = r.notifications.channels[0];
    EXPECT_EQ(c.id, "channel_id");
    EXPECT_EQ(c.name, "Default Channel");
    EXPECT_EQ(c.description, "Generic notifications");
    EXPECT_EQ(c.importance, 3);
    // One check for four flags: it fails if at least one of them is set.
    EXPECT_FALSE(c.canBypassDnd || c.canShowBadge || c.enableLights || c.enableVibration);
    EXPECT_TRUE(c.vibrationPattern.empty());
    EXPECT_EQ(c.lockScreenVisibility, 0);
}

TEST(ReturnReminder, LeavingSchedulesTheSameTimeTomorrowDaily) {
    ReminderWorld r;
    engine::LogCapture cap;
    r.focus(false);
    ASSERT_EQ(r.notifications.pending.size(), 1u);
    const auto& s = r.notifications.pending[0];
    EXPECT_EQ(s.channelId, "channel_id");
    EXPECT_EQ(s.notification.title, "Zavtik");
    EXPECT_EQ(s.notification.text, "Hey, you haven't been in the game in a while! Don't miss a win!");
    EXPECT_EQ(s.notification.largeIcon, "icon_0");
    EXPECT_EQ(s.notification.smallIcon, "");
    EXPECT_EQ(s.notification.fireTime - r.now, std::chrono::hours(24));
    EXPECT_EQ(s.notification.repeatInterval, std::chrono::hours(24));
    // Adding 24 hours gives the same local time only if the clocks don't change in between. Here
    // 10 March 20:15 becomes 11 March 20:15.
    const std::tm fire = local(s.notification.fireTime);
    EXPECT_EQ(fire.tm_mday, 11);
    EXPECT_EQ(fire.tm_hour, 20);
    EXPECT_EQ(fire.tm_min, 15);
    EXPECT_EQ(cap.count("App focus lost"), 1);
    EXPECT_EQ(cap.count("Return reminder sent for 2026-03-11 20:15:00"), 1);
}

// The exact time can't be known, so it is bracketed: the fire time less 24 hours must lie between
// readings taken just before and just after the focus loss.
TEST(ReturnReminder, AWorldGivenNoClockReadsTheSystemClock) {
    RemoteWorld r;
    r.frames(1);
    const auto before = WallClock::now();
    r.world->setFocus(false);
    r.frames(1);
    const auto after = WallClock::now();
    ASSERT_EQ(r.notifications.pending.size(), 1u);
    const auto left = r.notifications.pending[0].notification.fireTime - std::chrono::hours(24);
    EXPECT_LE(before, left);
    EXPECT_LE(left, after);
}

TEST(ReturnReminder, ReturningCancelsAndOnlyTheLastAbsenceStaysPending) {
    ReminderWorld r;
    engine::LogCapture cap;
    r.focus(false);
    r.now += std::chrono::hours(2);
    r.focus(true);
    EXPECT_TRUE(r.notifications.pending.empty());
    // A single cancel, from the return; neither the first frame nor leaving cancels anything.
    EXPECT_EQ(r.notifications.cancels, 1);
    EXPECT_EQ(cap.count("App focus gained"), 1);
    r.now += std::chrono::minutes(30);
    r.focus(false);
    ASSERT_EQ(r.notifications.pending.size(), 1u);
    // Left at 20:15, back at 22:15 and gone again at 22:45, so the one reminder left fires at
    // 22:45 the next day.
    EXPECT_EQ(r.notifications.pending[0].notification.fireTime, r.now + std::chrono::hours(24));
}

// The recorder refuses a send on an unknown channel, so a pending reminder proves that the channel
// was registered first. In the refused run the send fails although the channel exists, and an
// error must be logged in place of the success line.
TEST(ReturnReminder, AFocusLossBeforeTheFirstFrameStillSchedulesAndSentIsLoggedOnlyWhenScheduled) {
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        RemoteWorld r;  // a fresh install: the scene is built, no frame has run
        r.notifications.refuseAll = refused;
        engine::LogCapture cap;
        r.world->setFocus(false);
        r.frames(2);
        EXPECT_EQ(r.notifications.channels.size(), 1u);  // registered once, before the send
        EXPECT_EQ(r.notifications.pending.size(), refused ? 0u : 1u);
        EXPECT_EQ(cap.contains("Return reminder sent"), !refused);
        EXPECT_EQ(cap.count(engine::LogLevel::Error, "Return reminder not scheduled: the notification service refused it"),
                  refused ? 1 : 0);
    }
}
