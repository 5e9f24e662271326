#pragma once
// A small headless world for the remote settings: a shell with the texts it writes and its
// update panel, the ad mediator, the applier and the reminder, on an in-memory store, with a
// scripted remote configuration service, recorded notifications and recorded app services.
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "ads/ads_manager.h"
#include "ads/ravlo_ads.h"
#include "core/app_services.h"
#include "core/notifications.h"
#include "core/remote_config.h"
#include "engine/core/world.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui_system.h"
#include "remote/notification_manager.h"
#include "remote/remote_settings.h"
#include "shell/ui_manager.h"
#include "support/shell_harness.h"

namespace test {

// Answers each fetch at the next Update() with the origin and values set beforehand.
class ScriptedRemoteConfig : public zavtik::IRemoteConfig {
public:
    using Value = std::variant<std::string, std::int32_t, bool>;
    zavtik::ConfigOrigin answer = zavtik::ConfigOrigin::Remote;
    std::map<std::string, Value, std::less<>> values;
    int fetches = 0;

    void FetchConfigs(const zavtik::UserAttributes& user, const zavtik::AppAttributes& app) override {
        // Counts requests, not answers: two fetches before an Update() raise FetchCompleted once.
        ++fetches;
        lastUser = user;
        lastApp = app;
        pending_ = true;
    }
    std::string GetString(std::string_view key, std::string_view fallback) const override {
        return read<std::string>(key, std::string(fallback));
    }
    std::int32_t GetInt(std::string_view key, std::int32_t fallback) const override { return read(key, fallback); }
    bool GetBool(std::string_view key, bool fallback) const override { return read(key, fallback); }
    zavtik::ConfigOrigin Origin() const override { return origin_; }
    void Update() override {
        if (!pending_) return;
        // Cleared before the event is raised, so a fetch started by a handler stays pending for
        // the next Update().
        pending_ = false;
        // Set before the event, because read() returns only fallbacks while the origin is Default
        // and handlers read their values during the raise.
        origin_ = answer;
        FetchCompleted.raise(zavtik::ConfigResponse{answer});
    }
    zavtik::UserAttributes lastUser;
    zavtik::AppAttributes lastApp;

private:
    // A key gives its value only when the origin is not Default, the key is present and the stored
    // type is exactly T. An int under a key read with GetString therefore yields the fallback,
    // just as a missing key does.
    template <class T>
    T read(std::string_view key, T fallback) const {
        if (origin_ == zavtik::ConfigOrigin::Default) return fallback;
        auto it = values.find(key);
        if (it == values.end()) return fallback;
        if (auto* v = std::get_if<T>(&it->second)) return *v;
        return fallback;
    }
    bool pending_ = false;
    // Belongs to the service, not the world, so after a second launch() the earlier origin and
    // values stay readable until the next answer.
    zavtik::ConfigOrigin origin_ = zavtik::ConfigOrigin::Default;
};

class RecordingNotifications : public zavtik::INotifications {
public:
    std::vector<zavtik::NotificationChannel> channels;
    std::vector<zavtik::ScheduledNotification> pending;
    int cancels = 0;
    void RegisterNotificationChannel(const zavtik::NotificationChannel& c) override { channels.push_back(c); }
    bool refuseAll = false;  // a service that schedules nothing
    // Like the device's service: a send on a channel never registered is refused.
    std::int32_t SendNotification(const zavtik::Notification& n, const std::string& channelId) override {
        // Returns -1 for an unknown channel or under refuseAll, leaving the pending list and the
        // next id untouched. Accepted sends get 1, 2, 3 and so on.
        bool known = false;
        for (const auto& c : channels) known = known || c.id == channelId;
        if (!known || refuseAll) return -1;
        pending.push_back({nextId_, channelId, n});
        return nextId_++;
    }
    // Drops what is pending but keeps the channels, and ids go on counting: after sends 1 and 2
    // and a cancel, the next send gets 3.
    void CancelAllNotifications() override {
        ++cancels;
        pending.clear();
    }
    std::vector<zavtik::ScheduledNotification> Scheduled() const override { return pending; }

private:
    std::int32_t nextId_ = 1;
};

struct RemoteWorld : ShellHarness {
    // The remote services of every launch: made once, provided into each new world and taken
    // back out of it before it ends, as a device keeps its services across restarts of the app.
    std::unique_ptr<ScriptedRemoteConfig> configKept = std::make_unique<ScriptedRemoteConfig>();
    std::unique_ptr<RecordingNotifications> notificationsKept = std::make_unique<RecordingNotifications>();
    ScriptedRemoteConfig& config = *configKept;
    RecordingNotifications& notifications = *notificationsKept;
    zavtik::RecordingAppServices app;
    std::unique_ptr<engine::World> world;
    bool updatePanelStartsShown = false;

    explicit RemoteWorld(bool load = true) {
        app.versionName = "1.0.3";
        if (load) launch();
    }
    ~RemoteWorld() {
        endWorld();
    }
    // A fresh start of the process (a new world) on the same store and services.
    void launch() {
        endWorld();
        world = std::make_unique<engine::World>();
        equip(*world);
        world->services().lend<zavtik::IAppServices>(app);
        world->provide<zavtik::IRemoteConfig>(std::move(configKept));
        world->provide<zavtik::INotifications>(std::move(notificationsKept));
        addUiSystem(*world);
        world->registerScene(0, [this](engine::World& w) { build(w); });
        world->loadSceneNow(0);
    }
    // Ends the world, keeping its remote services for the next launch.
    void endWorld() {
        if (!world) return;
        configKept.reset(static_cast<ScriptedRemoteConfig*>(world->services().withdraw<zavtik::IRemoteConfig>().release()));
        notificationsKept.reset(
            static_cast<RecordingNotifications*>(world->services().withdraw<zavtik::INotifications>().release()));
        world.reset();
    }
    void build(engine::World& w) {
        auto& shell = buildShell(w);
        auto& shellObj = shell.object();
        auto& panel = w.create("UpdatePanel", &shellObj);
        shell.UpdatePanel = panel.handle();
        shell.updateMessageText = shellText(w, panel, "updateMessageText");
        panel.setActive(updatePanelStartsShown);
        auto& ads = w.create("ADSManager");
        ads.add<zavtik::RavloADS>();
        ads.add<zavtik::ADSManager>();
        w.create("RemotConfig").add<zavtik::RemotConfig>();
        w.create("NotifiacationManger").add<zavtik::NotifiacationManger>();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->frame(1.0f / 60.0f);
    }
    engine::SceneObject& updatePanel() const { return *zavtik::UIManager::I(*world)->UpdatePanel; }
    std::string updateText() const { return zavtik::UIManager::I(*world)->updateMessageText->text; }
};

}  // namespace test
