/*
 * Checks the saved-value keys against an in-memory settings store: what each listed key reads when
 * nothing is stored, and under which exact name a value is kept. Values go in and out through the
 * keys with the world as argument, while the tests look at the same store directly through the
 * fixture's pointer.
 */
#include <gtest/gtest.h>

#include "core/saved_keys.h"

using namespace zavtik;

namespace {
// `world` has to stay declared before `store`, whose initialiser uses it. GoogleTest makes a new
// fixture for each test, so both start with an empty store.
struct StoreFixture : ::testing::Test {
    engine::World world;
    engine::SettingsStore* store = &world.provide(engine::SettingsStore::openInMemory());
};
}  // namespace

TEST_F(StoreFixture, AnEmptyStoreReadsEveryDefaultAndWritesNothing) {
    const std::pair<SavedInt, int> ints[] = {
        {Saved::Coin, 0},        {Saved::CurentLevel, 1},          {Saved::CurentColor, 0},
        {Saved::CurentPlayer, 0}, {Saved::UnlockValue, 500},       {Saved::CurentOpenPercentage, 0},
        {Saved::CurentPlayerIndex, 0}, {Saved::Sound, 1},          {Saved::Vaibrate, 1},
        {Saved::CurentBannerIndex, 1},
    };
    for (auto& [key, expected] : ints) {
        EXPECT_EQ(key.get(world), expected) << key.key;
        // Checked after get(), so a read that saved its default would show up here.
        EXPECT_FALSE(key.present(world)) << key.key;
    }
    const std::pair<SavedText, const char*> texts[] = {
        {Saved::AdMobInterstitialID, ProductionAdUnits::AdmobInterstitial},
        {Saved::AdmobRewardID, ProductionAdUnits::AdmobRewarded},
        {Saved::AdmobBannerID, ProductionAdUnits::AdmobBanner},
        {Saved::FbBannerID, ProductionAdUnits::FbBanner},
        {Saved::FbInterstitialID, ProductionAdUnits::FbInterstitial},
        {Saved::FbRewardID, ProductionAdUnits::FbRewarded},
    };
    for (auto& [key, expected] : texts) {
        EXPECT_EQ(key.get(world), expected) << key.key;
        EXPECT_FALSE(key.present(world)) << key.key;
    }
}

TEST_F(StoreFixture, KeysAreStoredLetterForLetter) {
    Saved::CurentLevel.set(world, 2);
    Saved::Vaibrate.set(world, 0);
    Saved::FbRewardID.set(world, "");  // an empty id stays empty, not the default
    // The fallback of -1 tells a missing key from a stored 0.
    EXPECT_EQ(store->getInt("CurentLevel", -1), 2);
    EXPECT_EQ(store->getInt("Vaibrate", -1), 0);
    EXPECT_FALSE(store->hasKey("curentlevel"));
    EXPECT_EQ(Saved::FbRewardID.get(world), "");
    EXPECT_TRUE(Saved::FbRewardID.present(world));
}
