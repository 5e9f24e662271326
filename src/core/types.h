#pragma once
// Enumerations shared by several of the game's subsystems. The values are stored and
// exchanged as plain integers (saved state, remote settings, haptics), so they are fixed.
#include <cstdint>

namespace zavtik {

enum class DisplayPanel : std::int32_t {
    HomePanel = 0,
    GamePlayPanel = 1,
    ShopPanel = 2,
    LevelCompletePanel = 3,
    GameOverPanel = 4,
};

enum class Direcation : std::int32_t { Left = 0, Right = 1, Up = 2, Down = 3 };

enum class SoundType : std::int32_t {
    SwipeUP = 0,
    SwipeDown = 1,
    SwipeLeft = 2,
    SwipeRight = 3,
    CoinCollectSound = 4,
    DeathSound = 5,
    CoinUpSound = 6,
};
inline constexpr int kSoundTypeCount = 7;

// Haptic kinds as AudioManager::Vibrate receives them.
namespace HapticKind {
inline constexpr int Selection = 0;
inline constexpr int Success = 1;
inline constexpr int Warning = 2;
inline constexpr int Failure = 3;
inline constexpr int LightImpact = 4;
inline constexpr int MediumImpact = 5;
inline constexpr int HeavyImpact = 6;
}  // namespace HapticKind

enum class ObstacleType : std::int32_t { Careat = 0, Round = 1, Spikes = 2, Barrier = 3, Boxing = 4 };

enum class PlatformType : std::int32_t { Type_1 = 0, Type_2 = 1 };

enum class ADSource : std::int32_t { None = 0, Admob = 1, Fb = 2, Ravlo = 3, Allads = 4 };

// First network of the all-networks interstitial order.
enum class FirstADShow : std::int32_t { Fb = 0, Ravlo = 1 };

// The number that means "no character is left to unlock".
inline constexpr int kNoCharacterLeft = 10;

// The banner interface.
class IStatus {
public:
    virtual ~IStatus() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

}  // namespace zavtik
