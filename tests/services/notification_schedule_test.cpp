/*
 * Checks that a notification schedule kept in a JSON file outlives the object that wrote it. The
 * fixture gives each test its own directory and a clock that the test moves by hand. Opening the
 * same path again plays the part of an application restart, and the tests then look at the
 * reloaded entries, the raw file and the log.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "services/notification_schedule.h"
#include "services/remote_config_document.h"

namespace zavtik {
namespace {

namespace fs = std::filesystem;
using std::chrono::hours;

struct ScheduleFixture : ::testing::Test {
    // Process id and test name together keep test processes running side by side out of each
    // other's files.
    fs::path dir = fs::temp_directory_path() / ("zavtik_notify_" + std::to_string(::getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::string path;
    WallClock::time_point now = WallClock::from_time_t(1'773'000'000);  // whole seconds, as the file keeps them
    ScheduleFixture() {
        fs::create_directories(dir);
        path = (dir / kNotificationScheduleName).string();
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~ScheduleFixture() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    FileNotificationSchedule open() {
        // The lambda reads the fixture's now at each call, so moving now also moves the clock of a
        // schedule that is already open.
        return FileNotificationSchedule(path, [this] { return now; });
    }
    static NotificationChannel channel() {
        NotificationChannel c;
        c.id = "channel_id";
        c.name = "Default Channel";
        c.importance = 3;
        return c;
    }
    // The fire time is taken from now at the moment of the call, so call this before moving the
    // clock.
    Notification daily() const {
        Notification n;
        n.title = "Zavtik";
        n.text = "Come back";
        n.largeIcon = "icon_0";
        n.fireTime = now + hours(24);
        n.repeatInterval = hours(24);
        return n;
    }
    // The result is dereferenced unchecked, so the schedule must have been written before this is
    // called.
    nlohmann::json file() const { return nlohmann::json::parse(*readWholeFile(path)); }
};

TEST_F(ScheduleFixture, TheScheduleSurvivesARestart) {
    {
        // The inner scope destroys the first schedule, so whatever the second one knows came from
        // the file.
        auto s = open();
        s.RegisterNotificationChannel(channel());
        EXPECT_EQ(s.SendNotification(daily(), "channel_id"), 1);
    }
    auto again = open();
    const auto pending = again.Scheduled();
    ASSERT_EQ(pending.size(), 1u);
    const auto& got = pending[0];
    EXPECT_EQ(got.channelId, "channel_id");
    EXPECT_EQ(got.notification.title, "Zavtik");
    EXPECT_EQ(got.notification.text, "Come back");
    EXPECT_EQ(got.notification.largeIcon, "icon_0");
    EXPECT_EQ(got.notification.fireTime, now + hours(24));
    EXPECT_EQ(got.notification.repeatInterval, hours(24));
    ASSERT_EQ(again.Channels().size(), 1u);
    EXPECT_EQ(again.Channels()[0].importance, 3);
    EXPECT_EQ(again.SendNotification(daily(), "channel_id"), 2);  // ids go on after a restart

    const auto doc = file();
    ASSERT_EQ(doc["notifications"].size(), 2u);
    EXPECT_EQ(doc["notifications"][0]["repeatIntervalSeconds"], 86400);
    EXPECT_EQ(doc["notifications"][0]["channel"], "channel_id");
    EXPECT_TRUE(doc["notifications"][0]["fireTime"].is_string());
}

TEST_F(ScheduleFixture, CancelAllEmptiesTheFile) {
    auto s = open();
    s.RegisterNotificationChannel(channel());
    s.SendNotification(daily(), "channel_id");
    s.SendNotification(daily(), "channel_id");
    s.CancelAllNotifications();
    EXPECT_TRUE(s.Scheduled().empty());
    // The schedule is still open here, so cancelling itself has to write the file rather than
    // leave it to the destructor.
    EXPECT_TRUE(file()["notifications"].empty());
    EXPECT_TRUE(open().Scheduled().empty());
    EXPECT_EQ(file()["channels"].size(), 1u);  // channels stay registered
}

TEST_F(ScheduleFixture, DueRemindersAreLoggedAtStartAndRepeatingOnesMoveOn) {
    {
        auto s = open();
        s.RegisterNotificationChannel(channel());
        s.SendNotification(daily(), "channel_id");
        Notification once = daily();
        once.title = "Once";
        once.repeatInterval = hours(0);
        s.SendNotification(once, "channel_id");
    }
    // Counting from the old now, the daily reminder was due at 24, 48 and 72 h, and the clock now
    // stands at 77 h. The three missed times give a single log line, and the next one is at 96 h,
    // which is now - 5 h + 24 h.
    now += hours(24 * 3 + 5);  // away for three days and five hours
    engine::LogCapture cap;
    auto s = open();
    EXPECT_EQ(cap.count("Reminder due: Zavtik - Come back"), 1);
    EXPECT_EQ(cap.count("Reminder due: Once - Come back"), 1);
    ASSERT_EQ(s.Scheduled().size(), 1u);  // the one-off is gone
    EXPECT_EQ(s.Scheduled()[0].notification.fireTime, now - hours(5) + hours(24));
    cap.clear();
    // This holds only if the previous start saved the moved fire time and the removal of the
    // one-off.
    auto later = open();  // logged once, not at every start
    EXPECT_FALSE(cap.contains("Reminder due"));
}

TEST_F(ScheduleFixture, RefusesUnknownChannelsAndSurvivesABrokenFile) {
    auto s = open();
    engine::LogCapture cap;
    // A negative result marks a refusal; accepted notifications were numbered from 1.
    EXPECT_LT(s.SendNotification(daily(), "channel_id"), 0);
    EXPECT_EQ(cap.count(engine::LogLevel::Error, "Notification not sent: no channel \"channel_id\""), 1);
    EXPECT_TRUE(s.Scheduled().empty());

    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next open. It is valid JSON with an id of the wrong type, so parsing alone would not catch
    // it.
    std::ofstream(path) << "{\"notifications\": [{\"id\": \"x\"}]}";
    auto broken = open();
    EXPECT_TRUE(cap.contains("notification schedule not readable, starting empty"));
    EXPECT_TRUE(broken.Scheduled().empty());
}

}  // namespace
}  // namespace zavtik
