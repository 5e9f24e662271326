#pragma once
// Every key the game keeps in the settings store, letter for letter. Each key is read and
// written through exactly one property of one class (named beside it); nothing else
// touches the store. Item buttons of the shop store their unlock flag under the name of
// their own scene object, so those keys are not listed here.
namespace zavtik::SavedKeys {

inline constexpr const char* Coin = "Coin";                                  // UIManager::Coin, default 0
inline constexpr const char* CurentLevel = "CurentLevel";                    // UIManager::Level, default 1
inline constexpr const char* CurentColor = "CurentColor";                    // Player::CurentColor, default 0
inline constexpr const char* CurentPlayer = "CurentPlayer";                  // ShopManager::CurentPlayer, default 0
inline constexpr const char* UnlockValue = "UnlockValue";                    // ShopManager::UnlockCoinValue, default 500
inline constexpr const char* CurentOpenPercentage = "CurentOpenPercentage";  // LevelCompletePanel, default 0
inline constexpr const char* CurentPlayerIndex = "CurentPlayerIndex";        // LevelCompletePanel, default 0
inline constexpr const char* Sound = "Sound";                                // AudioManager::Sound, default 1
inline constexpr const char* Vaibrate = "Vaibrate";                          // AudioManager::Vaibrate, default 1
inline constexpr const char* CurentBannerIndex = "CurentBannerIndex";        // ADSManager, default 1
inline constexpr const char* AdMobInterstitialID = "AdMobInterstitialID";    // AdMobInterstitialADS::ADUnitID
inline constexpr const char* AdmobRewardID = "AdmobRewardID";                // AdMobRewardADS::ADUnitID
inline constexpr const char* AdmobBannerID = "AdmobBannerID";                // AdmobBannerADS::ADUnitID
inline constexpr const char* FbBannerID = "FbBannerID";                      // FBBanerADS::ADUnitID
inline constexpr const char* FbInterstitialID = "FbInterstitialID";          // FBInterstitiialADS::ADUnitID
inline constexpr const char* FbRewardID = "FbRewardID";                      // FBRewardADS::ADUnitID

}  // namespace zavtik::SavedKeys
