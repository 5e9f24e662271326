#pragma once
// The screen at the end of a completed level. Each time it is shown it shows the run's coins
// (banked already) flying into the total, one flying coin per coin, once the interstitial
// asked for at the run's end has closed (at once when none shows), moves the unlock progress of
// the character on offer on by 20 points (one point per frame), offers that character for a
// rewarded video once the progress reaches 100, and offers a doubled payout for another one.
// Both ways out reload the game scene.
//
// A finished offer stays saved (progress 100, the same character) until it is settled: the
// reward writes the unlock, the selection, progress 0 and the next character in one write;
// leaving without it writes progress 0 and the next character. A session that ends in between
// (a kill during the video) finds the offer again at the next level complete.
#include <cstdint>
#include <string>
#include <vector>

#include "core/tasks.h"
#include "engine/core/world.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/widgets.h"

namespace zavtik {

class ItemButton;

class LevelCompletePanel : public engine::Component {
public:
    // --- fields ("scene": set by the recipe; the last two are set when shown)
    std::vector<engine::Handle<engine::SceneObject>> characterList;  // scene; by character number,
                                                                     // first child: the fill image
    engine::Handle<engine::SceneObject> rayImage;          // scene; behind the character on offer
    engine::Handle<engine::SceneObject> nextLevelButtons;  // scene; the ways on
    engine::Handle<engine::SceneObject> getPlayerButtons;  // scene; the unlock offer
    engine::Handle<engine::SceneObject> coinParent;        // scene; flying coins are made under it
    engine::Template coinPrefab;                           // scene; one flying coin
    engine::Handle<engine::UiRect> target;                 // scene; where the coins fly to
    engine::Handle<engine::Image> fileImage;               // the fill of the character on offer
    engine::Handle<ItemButton> itemButton;                 // the shop item of the character on offer
    engine::Handle<engine::SceneObject> collect2XButton;   // scene; the doubled payout's control,
                                                           // gone once that payout is granted
    // The offer's label: the character's name ("New character" past the list) and its progress
    // ("40%"), following the fill; hidden with rayImage once no character is left.
    engine::Handle<engine::SceneObject> offerLabel;  // scene
    engine::Handle<engine::Text> offerNameText;      // scene
    engine::Handle<engine::Text> offerProgressText;  // scene
    std::vector<std::string> characterNames;         // scene; by character number

    static constexpr std::int32_t kStep = 20;
    static constexpr int kBonusCoins = 10;

    // Saved "CurentOpenPercentage", default 0: the progress towards the character on offer; 100
    // while a finished offer waits to be settled.
    std::int32_t CurentOpenPercentage() const;
    void CurentOpenPercentage(std::int32_t value);
    // Saved "CurentPlayerIndex", default 0: the character on offer; 10 when none is left.
    // A missing key means no character has been chosen yet.
    std::int32_t CurentPlayerIndex() const;
    void CurentPlayerIndex(std::int32_t value);

    void SetActivePlayer(int num);
    // Reloads the game scene; a finished offer left untaken moves on to the next character.
    void NextLevelButton();
    // A rewarded video; the reward unlocks and selects the character on offer, moves the offer
    // on (all in one write), hides the panel and reloads the game scene.
    void GetPlayerButton();
    // A rewarded video; the reward banks ten times (2 x run coins) / 10, at least ten, at
    // once, hides the control and flies ten coins to show it. Once per level complete.
    void Collect2XButton();

    engine::Routine FileImage();
    engine::Routine CoinEffect();
    engine::Routine CoinEffect2();
    // CoinEffect, once no interstitial of the run's end can still cover the panel.
    engine::Routine PayoutAfterTheAd();

protected:
    void onEnabled() override;

private:
    void pickRandom(const std::vector<engine::Handle<ItemButton>>& items);
    // The finished offer moves on: progress 0, the next character drawn when it finished.
    void settleOffer();
    void offerNone();  // none left: saved, and hideOffer
    void hideOffer();  // no offer: the way on at once
    void showProgress(float percent);
    void takeFill(int num);
    void flyCoin(Task landed);
    std::int64_t bonusPerCoin() const;
    bool interstitialPending();
    void showLanded(std::int64_t amount);

    std::int64_t shownCoin_ = 0;  // what the coin text shows of the banked total
    bool doubleGranted_ = false;
    bool offerOpen_ = false;       // a finished offer is shown and not settled yet
    std::int32_t nextOffer_ = 0;   // the character drawn to follow it
};

}  // namespace zavtik
