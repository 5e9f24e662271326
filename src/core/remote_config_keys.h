#pragma once
// The keys of the game's remote configuration, letter for letter, in the order the game reads
// them, with their types. The client accepts a response only when every key in it is one of
// these with a value of its type; a key may be missing (its read gives the default).
#include <array>
#include <string_view>

namespace zavtik {

enum class ConfigValueType { String, Int, Bool };

struct ConfigKey {
    std::string_view name;
    ConfigValueType type;
};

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
    {RemoteKeys::ADS_BannerID, ConfigValueType::String},
    {RemoteKeys::ADS_InterstitialID, ConfigValueType::String},
    {RemoteKeys::ADS_RewardedID, ConfigValueType::String},
    {RemoteKeys::ADS_FB_BannerID, ConfigValueType::String},
    {RemoteKeys::ADS_FB_InterstitialID, ConfigValueType::String},
    {RemoteKeys::ADS_FB_RewardedID, ConfigValueType::String},
    {RemoteKeys::ADS_Source, ConfigValueType::Int},
    {RemoteKeys::Is_interstital_Alter, ConfigValueType::Bool},
    {RemoteKeys::FirstADShow, ConfigValueType::Int},
    {RemoteKeys::AdFrequency, ConfigValueType::Int},
    {RemoteKeys::Version, ConfigValueType::String},
    {RemoteKeys::CurentBannerADS, ConfigValueType::Int},
}};

}  // namespace zavtik
