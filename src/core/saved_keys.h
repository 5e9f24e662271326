#pragma once
// Everything the game keeps between launches, key by key: its name (letter for letter), its
// type and its default. Each key is read and written through exactly one property of one
// class (named beside it), and that property goes through the entry here; nothing else
// touches the store. A read of a missing key gives the default and writes nothing.
//
// Item buttons of the shop store their unlock flag under the name of their own scene object,
// so those keys are not listed here.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/store/settings_store.h"

namespace zavtik {

// The world's settings store (its `engine::SettingsStore` service); throws
// engine::MissingServiceError when the world was given none.
inline engine::SettingsStore& SettingsOf(const engine::World& world) { return world.service<engine::SettingsStore>(); }

struct SavedInt {
    const char* key;
    std::int32_t fallback;
    std::int32_t get(const engine::World& w) const { return SettingsOf(w).getInt(key, fallback); }
    void set(const engine::World& w, std::int32_t v) const { SettingsOf(w).setInt(key, v); }
    bool present(const engine::World& w) const { return SettingsOf(w).hasKey(key); }
};

struct SavedText {
    const char* key;
    const char* fallback;
    std::string get(const engine::World& w) const { return SettingsOf(w).getString(key, fallback); }
    void set(const engine::World& w, std::string_view v) const { SettingsOf(w).setString(key, v); }
    bool present(const engine::World& w) const { return SettingsOf(w).hasKey(key); }
};

// Saved numbers are the player's and the disk's: an update may ship fewer characters or colours
// than a store remembers, and a damaged store may hold anything. A saved number that picks an
// entry of a list is checked where it is read.
// The saved value of `key` when it lies in [lo, hi]. Otherwise one error line, the key's
// default written back (so the next read is good and says nothing) and returned. With an empty
// range (lo > hi) there is nothing good to read: the default, untouched.
inline std::int32_t ReadInRange(const engine::World& w, const SavedInt& key, std::int32_t lo, std::int32_t hi) {
    const std::int32_t v = key.get(w);
    if (lo > hi || (v >= lo && v <= hi)) return lo > hi ? key.fallback : v;
    engine::logError(std::string("Saved \"") + key.key + "\" = " + std::to_string(v) + " is outside " +
                     std::to_string(lo) + ".." + std::to_string(hi) + "; reading " +
                     std::to_string(key.fallback) + " and saving it");
    key.set(w, key.fallback);
    return key.fallback;
}

// The app's own ad units, used until the remote settings deliver others. They are app
// settings, not secrets, in each network's form; the studio puts its accounts' ids here
// before a store release.
namespace ProductionAdUnits {
inline constexpr const char* AdmobInterstitial = "ca-app-pub-0000000000000000/1000000001";
inline constexpr const char* AdmobRewarded = "ca-app-pub-0000000000000000/1000000002";
inline constexpr const char* AdmobBanner = "ca-app-pub-0000000000000000/1000000003";
inline constexpr const char* FbBanner = "000000000000000_100000000000001";
inline constexpr const char* FbInterstitial = "000000000000000_100000000000002";
inline constexpr const char* FbRewarded = "000000000000000_100000000000003";
}  // namespace ProductionAdUnits

namespace Saved {
inline constexpr SavedInt Coin{"Coin", 0};                                  // UIManager::Coin
inline constexpr SavedInt CurentLevel{"CurentLevel", 1};                    // UIManager::Level
inline constexpr SavedInt CurentColor{"CurentColor", 0};                    // Player::CurentColor
inline constexpr SavedInt CurentPlayer{"CurentPlayer", 0};                  // ShopManager::CurentPlayer
inline constexpr SavedInt UnlockValue{"UnlockValue", 500};                  // ShopManager::UnlockCoinValue
inline constexpr SavedInt CurentOpenPercentage{"CurentOpenPercentage", 0};  // LevelCompletePanel
inline constexpr SavedInt CurentPlayerIndex{"CurentPlayerIndex", 0};        // LevelCompletePanel (presence too)
inline constexpr SavedInt Sound{"Sound", 1};                                // AudioManager::Sound
inline constexpr SavedInt Vaibrate{"Vaibrate", 1};                          // AudioManager::Vaibrate
inline constexpr SavedInt CurentBannerIndex{"CurentBannerIndex", 1};        // ADSManager::CurentBannerIndex
inline constexpr SavedInt ReducedMotion{"ReducedMotion", 0};                // RunJuice: 1 switches the effects off
inline constexpr SavedText AdMobInterstitialID{"AdMobInterstitialID", ProductionAdUnits::AdmobInterstitial};
inline constexpr SavedText AdmobRewardID{"AdmobRewardID", ProductionAdUnits::AdmobRewarded};
inline constexpr SavedText AdmobBannerID{"AdmobBannerID", ProductionAdUnits::AdmobBanner};
inline constexpr SavedText FbBannerID{"FbBannerID", ProductionAdUnits::FbBanner};
inline constexpr SavedText FbInterstitialID{"FbInterstitialID", ProductionAdUnits::FbInterstitial};
inline constexpr SavedText FbRewardID{"FbRewardID", ProductionAdUnits::FbRewarded};
}  // namespace Saved

}  // namespace zavtik
