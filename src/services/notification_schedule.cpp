/*
 * Keeps channels and pending notifications in memory and mirrors them to one JSON file. The
 * constructor removes leftover temporaries, loads the file and then delivers what is due, in that
 * order, because delivery works on the loaded list and may write the file again. Later changes
 * alter the members first and then call save(), which rewrites the whole document. Due times are
 * looked at only at construction, so a reminder that comes due while the object lives waits for
 * the next opening.
 */
#include "services/notification_schedule.h"

#include <nlohmann/json.hpp>

#include "core/wall_clock.h"
#include "engine/core/log.h"
#include "services/remote_config_document.h"

namespace zavtik {
namespace {

using nlohmann::json;

std::int64_t unixSeconds(WallClock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// RegisterNotificationChannel also compares channels through this JSON, so a field left out here
// would be neither saved nor noticed as changed.
json channelJson(const NotificationChannel& c) {
    return {{"id", c.id},
            {"name", c.name},
            {"description", c.description},
            {"importance", c.importance},
            {"canBypassDnd", c.canBypassDnd},
            {"canShowBadge", c.canShowBadge},
            {"enableLights", c.enableLights},
            {"enableVibration", c.enableVibration},
            {"vibrationPattern", c.vibrationPattern},
            {"lockScreenVisibility", c.lockScreenVisibility}};
}

NotificationChannel channelFrom(const json& j) {
    NotificationChannel c;
    // Only the id is required: at() throws without it, and load() then gives up on the whole file.
    // An absent optional field takes its default, but one of the wrong type still throws.
    c.id = j.at("id").get<std::string>();
    c.name = j.value("name", "");
    c.description = j.value("description", "");
    c.importance = j.value("importance", 0);
    c.canBypassDnd = j.value("canBypassDnd", false);
    c.canShowBadge = j.value("canShowBadge", false);
    c.enableLights = j.value("enableLights", false);
    c.enableVibration = j.value("enableVibration", false);
    c.vibrationPattern = j.value("vibrationPattern", std::vector<std::int64_t>{});
    c.lockScreenVisibility = j.value("lockScreenVisibility", 0);
    return c;
}

// The local fireTime text is for people reading the file; notificationFrom takes the time from
// fireTimeUnix alone.
json notificationJson(const ScheduledNotification& s) {
    const Notification& n = s.notification;
    return {{"id", s.id},
            {"channel", s.channelId},
            {"title", n.title},
            {"text", n.text},
            {"smallIcon", n.smallIcon},
            {"largeIcon", n.largeIcon},
            {"fireTime", localTimeText(n.fireTime, "%Y-%m-%dT%H:%M:%S%z")},
            {"fireTimeUnix", unixSeconds(n.fireTime)},
            {"repeatIntervalSeconds", n.repeatInterval.count()},
            {"number", n.number},
            {"group", n.group},
            {"intentData", n.intentData}};
}

ScheduledNotification notificationFrom(const json& j) {
    ScheduledNotification s;
    s.id = j.at("id").get<std::int32_t>();
    s.channelId = j.at("channel").get<std::string>();
    Notification& n = s.notification;
    n.title = j.value("title", "");
    n.text = j.value("text", "");
    n.smallIcon = j.value("smallIcon", "");
    n.largeIcon = j.value("largeIcon", "");
    n.fireTime = WallClock::time_point(std::chrono::seconds(j.at("fireTimeUnix").get<std::int64_t>()));
    n.repeatInterval = std::chrono::seconds(j.value("repeatIntervalSeconds", std::int64_t{0}));
    n.number = j.value("number", 0);
    n.group = j.value("group", "");
    n.intentData = j.value("intentData", "");
    return s;
}

}  // namespace

// An empty `now`, the default argument, is replaced by the wall clock, so now_ can be called
// without a check.
FileNotificationSchedule::FileNotificationSchedule(std::string path, Now now)
    : path_(std::move(path)), now_(now ? std::move(now) : Now([] { return WallClock::now(); })) {
    removeLeftoverTemporaries(path_);
    load();
    deliverDue();
}

void FileNotificationSchedule::load() {
    auto text = readWholeFile(path_);
    if (!text) return;  // nothing scheduled yet
    try {
        // Everything is read into locals first and moved to the members at the end, so an
        // exception halfway leaves no partly loaded schedule.
        const json doc = json::parse(*text);
        std::int32_t nextId = doc.value("nextId", 1);
        std::vector<NotificationChannel> channels;
        for (const auto& c : doc.value("channels", json::array())) channels.push_back(channelFrom(c));
        std::vector<ScheduledNotification> scheduled;
        for (const auto& n : doc.value("notifications", json::array())) {
            scheduled.push_back(notificationFrom(n));
            // Keeps new ids clear of loaded ones: with nextId 3 and stored ids 2 and 7, the next
            // id becomes 8.
            if (scheduled.back().id >= nextId) nextId = scheduled.back().id + 1;
        }
        nextId_ = nextId;
        channels_ = std::move(channels);
        scheduled_ = std::move(scheduled);
    } catch (const std::exception& e) {
        engine::logError(path_ + ": notification schedule not readable, starting empty: " + e.what());
    }
}

void FileNotificationSchedule::deliverDue() {
    // Read once, so all entries are judged against the same moment.
    const auto now = now_();
    bool changed = false;
    for (auto it = scheduled_.begin(); it != scheduled_.end();) {
        Notification& n = it->notification;
        if (n.fireTime > now) {
            ++it;
            continue;
        }
        engine::logInfo("Reminder due: " + n.title + " - " + n.text);
        changed = true;
        if (n.repeatInterval.count() <= 0) {
            // erase() returns the following element, so the iterator must not be advanced as well.
            it = scheduled_.erase(it);
            continue;
        }
        // Skips missed repeats in one step and logs them as one reminder. With a fire time of 100
        // s, a repeat of 60 s and now at 250 s, late is 150 s, the division gives 2, and three
        // intervals lead to 280 s. The added 1 keeps the result after now even when late is 0.
        const auto late = now - n.fireTime;
        n.fireTime += n.repeatInterval * (late / n.repeatInterval + 1);
        ++it;
    }
    if (changed) save();
}

void FileNotificationSchedule::save() const {
    json channels = json::array();
    for (const auto& c : channels_) channels.push_back(channelJson(c));
    json notifications = json::array();
    for (const auto& s : scheduled_) notifications.push_back(notificationJson(s));
    const json doc = {{"nextId", nextId_}, {"channels", channels}, {"notifications", notifications}};
    std::string error;
    // A failed write is only logged; the change stays in memory, and the next save writes it along
    // with the rest.
    if (!writeFileAtomically(path_, doc.dump(2) + "\n", &error))
        engine::logError("Notification schedule not saved: " + error);
}

void FileNotificationSchedule::RegisterNotificationChannel(const NotificationChannel& channel) {
    for (auto& c : channels_) {
        if (c.id == channel.id) {
            if (channelJson(c) == channelJson(channel)) return;  // registered each start: no write
            c = channel;
            save();
            return;
        }
    }
    channels_.push_back(channel);
    save();
}

std::int32_t FileNotificationSchedule::SendNotification(const Notification& notification,
                                                        const std::string& channelId) {
    // Checked before an id is taken, so a refused notification uses none up and writes nothing.
    bool known = false;
    for (const auto& c : channels_) known = known || c.id == channelId;
    if (!known) {
        engine::logError("Notification not sent: no channel \"" + channelId + "\"");
        return -1;
    }
    ScheduledNotification s{nextId_++, channelId, notification};
    scheduled_.push_back(std::move(s));
    save();
    // The local was moved from, so the id is read from the stored element.
    return scheduled_.back().id;
}

void FileNotificationSchedule::CancelAllNotifications() {
    // Channels and nextId_ stay, so ids handed out before are not given again.
    scheduled_.clear();
    save();
}

}  // namespace zavtik
