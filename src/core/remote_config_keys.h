#pragma once
// The keys of the game's remote configuration, letter for letter, in the order the game reads
// them, with their types and bounds. The client applies a response key by key: a key of its
// type within its bounds is taken, any other value gives that key's default, and a key not
// listed here is ignored; a key may be missing (its read gives the default).
#include <array>
#include <cstddef>
#include <string_view>

namespace zavtik {

enum class ConfigValueType { String, Int, Bool };

struct ConfigKey {
    std::string_view name;
    ConfigValueType type;
    std::size_t maxLength = 0;  // strings: the longest text taken, in bytes
};

// An ad unit or placement id is a short code; a version name is a few dotted numbers.
inline constexpr std::size_t kMaxAdUnitIdLength = 128;
inline constexpr std::size_t kMaxVersionLength = 32;

namespace RemoteKeys {
inline constexpr std::string_view ADS_BannerID = "ADS_BannerID";
inline constexpr std::string_view ADS_InterstitialID = "ADS_InterstitialID";
inline constexpr std::string_view ADS_RewardedID = "ADS_RewardedID";
inline constexpr std::string_view ADS_FB_BannerID = "ADS_FB_BannerID";
inline constexpr std::string_view ADS_FB_InterstitialID = "ADS_FB_InterstitialID";
inline constexpr std::string_view ADS_FB_RewardedID = "ADS_FB_RewardedID";
inline constexpr std::string_view ADS_Source = "ADS_Source";
inline constexpr std::string_view Is_interstital_Alter = "Is_interstital_Alter";
inline constexpr std::string_view FirstADShow = "FirstADShow";
inline constexpr std::string_view AdFrequency = "AdFrequency";
inline constexpr std::string_view Version = "Version";
inline constexpr std::string_view CurentBannerADS = "CurentBannerADS";
}  // namespace RemoteKeys

inline constexpr std::array<ConfigKey, 12> kRemoteConfigKeys{{
    {RemoteKeys::ADS_BannerID, ConfigValueType::String, kMaxAdUnitIdLength},
    {RemoteKeys::ADS_InterstitialID, ConfigValueType::String, kMaxAdUnitIdLength},
    {RemoteKeys::ADS_RewardedID, ConfigValueType::String, kMaxAdUnitIdLength},
    {RemoteKeys::ADS_FB_BannerID, ConfigValueType::String, kMaxAdUnitIdLength},
    {RemoteKeys::ADS_FB_InterstitialID, ConfigValueType::String, kMaxAdUnitIdLength},
    {RemoteKeys::ADS_FB_RewardedID, ConfigValueType::String, kMaxAdUnitIdLength},
    {RemoteKeys::ADS_Source, ConfigValueType::Int},
    {RemoteKeys::Is_interstital_Alter, ConfigValueType::Bool},
    {RemoteKeys::FirstADShow, ConfigValueType::Int},
    {RemoteKeys::AdFrequency, ConfigValueType::Int},
    {RemoteKeys::Version, ConfigValueType::String, kMaxVersionLength},
    {RemoteKeys::CurentBannerADS, ConfigValueType::Int},
}};

}  // namespace zavtik
