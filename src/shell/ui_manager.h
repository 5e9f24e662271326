#pragma once
// The shell of the game's single screen: panels, the coin and level counters, start and
// restart of a run, the shop's open and close, the settings fan, the colour button, and
// the entry point for toasts.
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "core/singleton.h"
#include "core/tasks.h"
#include "core/types.h"
#include "engine/core/world.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/widgets.h"

namespace zavtik {

class Message;

class UIManager : public engine::Component {
public:
    using ObjectRef = engine::Handle<engine::SceneObject>;
    using TextRef = engine::Handle<engine::Text>;

    // The registered shell; logs "UIManager is null" (error) and gives an empty handle when none.
    // The world's registered UIManager; see core/singleton.h.
    static engine::Handle<UIManager> I(engine::World& world);

    // --- fields, in declaration order
    std::vector<ObjectRef> shopPlayerObjs;  // shop previews by character number
    std::vector<ObjectRef> allPanels;       // by DisplayPanel
    Task OnGameStart;
    TextRef coinText;
    TextRef gamePlayCoinText;
    TextRef yourEarnedCoinText;
    TextRef yourCollectedCoinText;
    ObjectRef coinPanel;
    engine::Handle<Message> messageBox;
    std::int32_t coin = 0;  // the run's coins, not saved
    TextRef homeLevelText;
    TextRef gamePlayLevelText;
    Task ChangePlayerColor;  // assigned by the runner
    ObjectRef moreGamePanel;
    std::vector<engine::Handle<engine::UiRect>> buttons;  // the settings sub-buttons
    engine::Handle<engine::UiRect> target;                // where flying coins end
    ObjectRef coinParent;
    engine::Template coinPrefab;
    ObjectRef UpdatePanel;
    TextRef updateMessageText;

    // --- properties
    std::int32_t Coin() const;  // saved "Coin", default 0
    void Coin(std::int32_t value);
    std::int32_t GamePlayCoin() const { return coin; }
    void GamePlayCoin(std::int32_t value);
    std::int32_t Level() const;  // saved "CurentLevel", default 1; below 1 reads (and saves) 1;
                                 // a session opened with --level reads (and raises) that level instead
    void Level(std::int32_t value);

    // --- banking: coins are the player's money, stored once, at once, in one write
    // The run's coins that are not in the saved total yet go in now, saturating, in one write
    // together with the level raised by one when raiseLevel (the finish line). The flying
    // coins and the count-up of a payout only show what is already banked. Returns the amount.
    std::int32_t BankRunCoins(bool raiseLevel);
    // Adds to the saved total in one write, saturating, and shows the new total.
    void AddCoins(std::int64_t amount);
    // The same write, leaving the coin text as it is: a count-up shows the amount arriving.
    void BankCoins(std::int64_t amount);
    // The coin text alone, for a count-up towards the banked total.
    void ShowCoin(std::int64_t shown);
    std::int32_t bankedRunCoins = 0;  // of the run's coins, those already in the saved total

    // --- operations bound to the scene's controls
    void StartGame();
    void RestartGame();
    void PanelON(DisplayPanel panelsName);
    void OnePanelON(DisplayPanel panelsName);
    void OnePanelOFF(DisplayPanel panelsName);
    engine::SceneObject& GetPanel(DisplayPanel panelName);
    void ShopButton();
    void BackButton();
    void PlayerActive(int num);
    void SettingButton();
    void ColorButton();
    void ShowMessage(const std::string& message, glm::vec3 pos);
    // The update prompt: shows UpdatePanel when the remote version (at least 5 characters)
    // differs from the installed one, hides it otherwise; the panel's control opens the
    // store page of this app.
    void CheckUpdateAvialable(const std::string& remotVersionData);
    void UpdateButton();

    // --- coins: the rewarded coin button and the coin fly effect (coin_reward.cpp)
    static constexpr std::int32_t kRewardCoins = 500;
    static constexpr int kFlyingCoins = 10;
    // Asks the ad mediator for a rewarded video; the reward plays the coin sound and adds 500.
    void GetCoinButton();
    // Ten coins from coinPrefab under coinParent, one per frame, flying to target; OnComplete
    // runs as each one lands. Start it as a routine of the shell: startRoutine(CoinEffect(t)).
    engine::Routine CoinEffect(Task OnComplete);

protected:
    void onCreated() override;

private:
    static SingletonSlot<UIManager>& slot(engine::World& world);
};

}  // namespace zavtik
