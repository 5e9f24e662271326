/*
 * Keeps the coin total and the level, the labels that show them and the active state of the
 * panels. Coin sums saturate before they reach the settings store, and some paths store without
 * touching the label, so a payout can count up on screen once the money is saved. A level chosen
 * for the session replaces the saved one for reading, setting and raising. Other subsystems are
 * reached through raised tasks and the shell links.
 */
#include "shell/ui_manager.h"

#include <limits>

#include "core/app_services.h"
#include "engine/core/level_choice.h"
#include "engine/core/log.h"
#include "engine/store/settings_store.h"
#include "engine/tween/ui_tweens.h"
#include "shell/message.h"
#include "shell/saved_checks.h"
#include "shell/shell_links.h"
#include "core/saved_keys.h"

namespace zavtik {

SingletonSlot<UIManager>& UIManager::slot(engine::World& world) {
    return world.serviceOr<SingletonSlot<UIManager>>("UIManager is null", true);
}

engine::Handle<UIManager> UIManager::I(engine::World& world) { return slot(world).get(); }

void UIManager::onCreated() {
    engine::logInfo("UIManager");
    // When the claim fails, the labels and the stored total are left untouched.
    if (!slot(world()).claim(*this)) return;
    // Sends the stored total through the setter, which is what fills the coin label.
    Coin(Coin());
    homeLevelText->text = "Level " + std::to_string(Level());
    gamePlayLevelText->text = std::to_string(Level());
}

std::int32_t UIManager::Coin() const { return Saved::Coin.get(world()); }

void UIManager::Coin(std::int32_t value) {
    Saved::Coin.set(world(), value);
    // Reads the total back, so the label shows what the store returns and not the argument.
    coinText->text = std::to_string(Coin());
}

void UIManager::GamePlayCoin(std::int32_t value) {
    // bankedRunCoins is not reset here, so a count at or below it leaves nothing due in
    // BankRunCoins.
    coin = value;
    const std::string s = std::to_string(value);
    gamePlayCoinText->text = s;
    yourEarnedCoinText->text = s;
    yourCollectedCoinText->text = s;
}

std::int32_t UIManager::Level() const {
    if (auto* chosen = world().findService<engine::LevelChoice>()) return chosen->level;
    return ReadInRange(world(), Saved::CurentLevel, 1, std::numeric_limits<std::int32_t>::max());
}

void UIManager::Level(std::int32_t value) {
    if (auto* chosen = world().findService<engine::LevelChoice>())
        chosen->level = value;
    else
        Saved::CurentLevel.set(world(), value);
}

std::int32_t UIManager::BankRunCoins(bool raiseLevel) {
    // With 120 run coins and 50 already banked, 70 are due; a second call straight after finds 0,
    // so no coin is paid twice.
    const std::int32_t due = coin > bankedRunCoins ? coin - bankedRunCoins : 0;
    const std::int32_t total = SaturatingAdd(Coin(), due);
    // A session opened with --level goes on to the next level in memory only.
    auto* chosen = world().findService<engine::LevelChoice>();
    if (raiseLevel && chosen) chosen->level = SaturatingAdd(chosen->level, 1);
    // Runs even when nothing is due, because the level still has to rise. With a session level
    // this test fails and the coins alone are saved by the branch below.
    if (raiseLevel && !chosen)
        SettingsOf(world()).setMany({{Saved::Coin.key, total}, {Saved::CurentLevel.key, SaturatingAdd(Level(), 1)}});
    else if (due > 0)
        Saved::Coin.set(world(), total);
    // The full due amount counts as banked even if the total was capped. The coin label still
    // shows the old total, and the returned amount tells the caller what was added.
    bankedRunCoins += due;
    return due;
}

void UIManager::AddCoins(std::int64_t amount) { Coin(SaturatingAdd(Coin(), amount)); }

void UIManager::BankCoins(std::int64_t amount) { Saved::Coin.set(world(), SaturatingAdd(Coin(), amount)); }

void UIManager::ShowCoin(std::int64_t shown) { coinText->text = std::to_string(shown); }

void UIManager::StartGame() {
    // Hidden before the task is raised, so listeners run with the panel already inactive.
    coinPanel->setActive(false);
    OnGameStart.raise();
}

void UIManager::RestartGame() { world().loadScene(0); }

void UIManager::PanelON(DisplayPanel panelsName) {
    // The enum's value is the index into allPanels, so the list must follow the order of
    // DisplayPanel; at() throws for a value beyond its end.
    for (auto& p : allPanels) p->setActive(false);
    allPanels.at(static_cast<std::size_t>(panelsName))->setActive(true);
}

void UIManager::OnePanelON(DisplayPanel panelsName) {
    allPanels.at(static_cast<std::size_t>(panelsName))->setActive(true);
}

void UIManager::OnePanelOFF(DisplayPanel panelsName) {
    allPanels.at(static_cast<std::size_t>(panelsName))->setActive(false);
}

engine::SceneObject& UIManager::GetPanel(DisplayPanel panelName) {
    return *allPanels.at(static_cast<std::size_t>(panelName));
}

void UIManager::ShopButton() {
    // The panel opens before the link is checked, so without a link the shop still shows, with its
    // previews as they were.
    OnePanelON(DisplayPanel::ShopPanel);
    const auto& selected = ShellLinksOf(world()).selectedCharacter;
    if (!selected) {
        engine::logError("UIManager: no link to the shop's selected character");
        return;
    }
    PlayerActive(selected());
}

void UIManager::BackButton() { OnePanelOFF(DisplayPanel::ShopPanel); }

void UIManager::PlayerActive(int num) {
    // Clearing every preview first means the old selection need not be known. The number must be a
    // valid index: a negative one becomes a huge size_t and at() throws.
    for (auto& p : shopPlayerObjs) p->setActive(false);
    shopPlayerObjs.at(static_cast<std::size_t>(num))->setActive(true);
}

void UIManager::SettingButton() {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        engine::UiRect& b = *buttons[i];
        // Each button flips by its own state, not by a shared open flag.
        if (b.object().activeInHierarchy()) {
            engine::tweenAnchorPos(b, {0.0f, 0.0f}, 0.1f);
            b.object().setActive(false);
        } else {
            b.object().setActive(true);
            // Offsets grow by 110 per button: the first goes to -110, the third to -330.
            engine::tweenAnchorPos(b, {0.0f, -110.0f * static_cast<float>(i + 1)}, 0.3f);
        }
    }
}

void UIManager::ColorButton() { ChangePlayerColor.raise(); }

void UIManager::ShowMessage(const std::string& message, glm::vec3 pos) {
    // Callers pass the spot they would like; the toast keeps its own place on screen.
    (void)pos;
    messageBox->Show(message);
}

namespace {
// Characters, not bytes: a UTF-8 sequence counts once.
std::size_t characterCount(const std::string& s) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped; a two-byte letter such as
    // C3 A9 counts once, by its lead byte.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
}  // namespace

void UIManager::CheckUpdateAvialable(const std::string& remotVersionData) {
    const std::size_t length = characterCount(remotVersionData);
    engine::logInfo("remotVersionData:" + remotVersionData + " Length:" + std::to_string(length));
    const std::string installed = AppServicesOf(world()).VersionName();
    // Text under five characters, the empty string included, is replaced by the installed version,
    // so the comparison below matches and the panel is hidden. "1.0" is dropped this way, while
    // "1.0.3" is compared.
    const std::string& remote = length < 5 ? installed : remotVersionData;
    // Only equality is tested, with no ordering of versions, so an older remote version also
    // brings up the prompt.
    if (remote == installed) {
        UpdatePanel->setActive(false);
        return;
    }
    UpdatePanel->setActive(true);
    updateMessageText->text =
        "<color=yellow>New Update !</color>\n <size=60> We've made changes to the game that will improve your "
        "experience\nV" +
        remotVersionData + "</size>";
}

void UIManager::UpdateButton() {
    IAppServices& app = AppServicesOf(world());
    app.OpenUrl(app.StoreBaseUrl() + "?id=" + app.PackageId());
}

}  // namespace zavtik
