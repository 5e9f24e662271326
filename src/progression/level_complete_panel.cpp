#include "progression/level_complete_panel.h"

#include <algorithm>
#include <string>

#include "ads/ads_manager.h"
#include "audio/audio_manager.h"
#include "core/types.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "progression/item_button.h"
#include "progression/shop_manager.h"
#include "shell/coin_flight.h"
#include "core/saved_keys.h"
#include "shell/saved_checks.h"
#include "shell/ui_manager.h"

namespace zavtik {

std::int32_t LevelCompletePanel::CurentOpenPercentage() const { return Saved::CurentOpenPercentage.get(world()); }
void LevelCompletePanel::CurentOpenPercentage(std::int32_t value) { Saved::CurentOpenPercentage.set(world(), value); }
std::int32_t LevelCompletePanel::CurentPlayerIndex() const {
    const std::int32_t v = Saved::CurentPlayerIndex.get(world());
    if (v == kNoCharacterLeft) return v;
    return ReadInRange(world(), Saved::CurentPlayerIndex, 0, static_cast<std::int32_t>(characterList.size()) - 1);
}
void LevelCompletePanel::CurentPlayerIndex(std::int32_t value) { Saved::CurentPlayerIndex.set(world(), value); }

void LevelCompletePanel::onEnabled() {
    // The payout is banked before anything of the show can fail or be cut short: the run's
    // coins went in at the finish line with the level; any picked up after it go in now.
    {
        auto ui = UIManager::I(world());
        ui->BankRunCoins(false);
        shownCoin_ = static_cast<std::int64_t>(ui->Coin()) - ui->coin;
        ui->ShowCoin(shownCoin_);
    }
    nextLevelButtons->setActive(false);
    getPlayerButtons->setActive(false);
    ShopManager& shop = *ShopManager::I(world());
    if (!Saved::CurentPlayerIndex.present(world())) {
        auto locked = shop.GetLockItems();
        if (locked.empty())
            offerNone();
        else
            pickRandom(locked);
    } else if (CurentPlayerIndex() == kNoCharacterLeft) {
        hideOffer();
    } else if (shop.GetItem(CurentPlayerIndex()).Status()) {
        engine::logInfo("Else_1");
        auto locked = shop.GetLockItems();
        if (locked.empty()) {
            engine::logInfo("Else_If_Else_1");
            offerNone();
        } else {
            engine::logInfo("Else_If_1");
            engine::SettingsStore::Transaction moveOn(SettingsOf(world()));  // the new target and its 0
            pickRandom(locked);
            CurentOpenPercentage(0);
            moveOn.commit();
        }
    } else {
        const int offered = CurentPlayerIndex();
        itemButton = {};
        for (auto& item : shop.GetLockItems())
            if (item->Num() == offered) {
                itemButton = item;
                break;
            }
        SetActivePlayer(offered);
        takeFill(offered);
    }
    if (CurentPlayerIndex() != kNoCharacterLeft) startRoutine(FileImage());
    startRoutine(PayoutAfterTheAd());
}

// The interstitial the run's end asked for comes up over this panel: the coins fly once it
// has closed (at once when none shows), so that the player sees them land.
engine::Routine LevelCompletePanel::PayoutAfterTheAd() {
    while (interstitialPending()) co_await engine::endOfFrame();
    startRoutine(CoinEffect());
}

bool LevelCompletePanel::interstitialPending() {
    ADSManager* ads = ADSManager::I(world()).get();
    return ads && ads->InterstitialPending();
}

void LevelCompletePanel::offerNone() {
    CurentPlayerIndex(kNoCharacterLeft);
    hideOffer();
}

void LevelCompletePanel::hideOffer() {
    rayImage->setActive(false);
    if (auto* label = offerLabel.get()) label->setActive(false);
    nextLevelButtons->setActive(true);
}

void LevelCompletePanel::pickRandom(const std::vector<engine::Handle<ItemButton>>& items) {
    const int r = world().random().range(0, static_cast<int>(items.size()));
    itemButton = items.at(static_cast<std::size_t>(r));
    const int num = itemButton->Num();
    SetActivePlayer(num);
    CurentPlayerIndex(num);
    takeFill(num);
}

void LevelCompletePanel::takeFill(int num) {
    fileImage = characterList.at(static_cast<std::size_t>(num))->child(0).require<engine::Image>().handleAs<engine::Image>();
}

void LevelCompletePanel::SetActivePlayer(int num) {
    for (auto& c : characterList) c->setActive(false);
    characterList.at(static_cast<std::size_t>(num))->setActive(true);
    if (auto* name = offerNameText.get()) {
        const auto at = static_cast<std::size_t>(num);
        name->text = at < characterNames.size() ? characterNames[at] : "New character";
    }
}

void LevelCompletePanel::showProgress(float percent) {
    fileImage->setFillAmount(percent / 100.0f);
    if (auto* text = offerProgressText.get()) text->text = std::to_string(static_cast<int>(percent)) + "%";
}

void LevelCompletePanel::NextLevelButton() {
    if (offerOpen_) {
        engine::SettingsStore::Transaction declined(SettingsOf(world()));
        settleOffer();
        declined.commit();
    }
    world().loadScene(0);
}

void LevelCompletePanel::settleOffer() {
    if (!offerOpen_) return;
    offerOpen_ = false;
    CurentOpenPercentage(0);
    CurentPlayerIndex(nextOffer_);
}

void LevelCompletePanel::GetPlayerButton() {
    auto self = handleAs<LevelCompletePanel>();
    ADSManager::I(world())->RewardADShow(Task([self] {
        LevelCompletePanel& panel = *self;
        // The character, its selection and the offer moving on: one write.
        engine::SettingsStore::Transaction grant(SettingsOf(panel.world()));
        panel.itemButton->Unlock();
        panel.itemButton->OnClick();
        panel.settleOffer();
        grant.commit();
        panel.object().setActive(false);
        panel.world().loadScene(0);
    }));
}

// One doubled payout per level complete: banked in one write the moment it is granted, and the
// control goes. A reward that arrives after that (a second tap while the video was pending)
// pays nothing.
void LevelCompletePanel::Collect2XButton() {
    if (doubleGranted_) return;
    auto self = handleAs<LevelCompletePanel>();
    ADSManager::I(world())->RewardADShow(Task([self] {
        LevelCompletePanel& panel = *self;
        if (panel.doubleGranted_) return;
        panel.doubleGranted_ = true;
        if (auto* control = panel.collect2XButton.get()) control->setActive(false);
        // Banked now; the text counts up to it as the bonus coins land.
        UIManager::I(panel.world())->BankCoins(static_cast<std::int64_t>(kBonusCoins) * panel.bonusPerCoin());
        panel.startRoutine(panel.CoinEffect2());
    }));
}

// A tenth of twice the run's coins per bonus coin, and never less than one: a watched video
// always pays.
std::int64_t LevelCompletePanel::bonusPerCoin() const {
    return std::max<std::int64_t>(1, (static_cast<std::int64_t>(UIManager::I(world())->coin) * 2) / 10);
}

// The coin text counts up towards the banked total as the coins land, never past it.
void LevelCompletePanel::showLanded(std::int64_t amount) {
    auto ui = UIManager::I(world());
    shownCoin_ = std::min<std::int64_t>(shownCoin_ + amount, ui->Coin());
    ui->ShowCoin(shownCoin_);
}

engine::Routine LevelCompletePanel::FileImage() {
    // 100: an offer that finished in an earlier session and was never settled comes again.
    const float p = static_cast<float>(std::min(CurentOpenPercentage(), 100));
    const float total = std::min(p + static_cast<float>(kStep), 100.0f);
    showProgress(p);
    for (float a = p; a < 100.0f && a < total;) {
        a += 1.0f;
        showProgress(a);
        co_await engine::endOfFrame();
    }
    CurentOpenPercentage(static_cast<std::int32_t>(total));
    if (total < 100.0f) {
        nextLevelButtons->setActive(true);
        co_return;
    }
    engine::logError("OPEN");
    getPlayerButtons->setActive(true);
    // The progress and the character on offer stay saved until the offer is settled.
    auto locked = ShopManager::I(world())->GetLockItems();
    engine::logError("LockPlayer:" + std::to_string(locked.size()));
    nextOffer_ = locked.empty()
                     ? kNoCharacterLeft
                     : locked.at(static_cast<std::size_t>(world().random().range(0, static_cast<int>(locked.size()))))
                           ->Num();
    offerOpen_ = true;
}

void LevelCompletePanel::flyCoin(Task landed) {
    FlyCoin(coinPrefab, *coinParent, *target, [landed, w = &world()] {
        AudioManager::I(*w)->PlaySound(SoundType::CoinUpSound);
        landed.raise();
    });
}

// The show of the payout banked at the finish: one coin a frame, each adding one to the text.
engine::Routine LevelCompletePanel::CoinEffect() {
    auto self = handleAs<LevelCompletePanel>();
    for (int i = 0; i < UIManager::I(world())->coin; ++i) {
        flyCoin(Task([self] {
            if (auto* p = self.get()) p->showLanded(1);
        }));
        co_await engine::endOfFrame();
    }
}

// The show of the doubled payout, banked when it was granted: ten coins, each a tenth of it.
engine::Routine LevelCompletePanel::CoinEffect2() {
    const std::int64_t counter = bonusPerCoin();
    auto self = handleAs<LevelCompletePanel>();
    for (int i = 0; i < kBonusCoins; ++i) {
        flyCoin(Task([self, counter] {
            if (auto* p = self.get()) p->showLanded(counter);
        }));
        co_await engine::endOfFrame();
    }
}

}  // namespace zavtik
