/*
 * Builds the shop panel and keeps its pictures in step with the selected character and the coins.
 * buildShopPanel() creates the widgets and stores handles to the item buttons, the price text and
 * the unlock control in the shop manager, which must exist already. The recipe only names the
 * icons; they are painted later, by a painter component on each item's icon or by the preview when
 * it shows one, and the flat painting is skipped for a name already in the sprite table. Selection
 * reaches the preview through ItemButton's event, while the off looks ask the managers again each
 * frame.
 */
#include "content/shop_ui.h"

#include <array>

#include "content/character_studio.h"
#include "content/characters.h"
#include "content/ui_kit.h"
#include "engine/render/sprites.h"
#include "engine/render/texture.h"
#include "progression/item_button.h"
#include "progression/shop_manager.h"
#include "shell/ui_manager.h"

namespace zavtik {
namespace {

using engine::SceneObject;
using glm::vec2;
using glm::vec4;
namespace colors = ui::colors;

constexpr vec4 rgb(float r, float g, float b) { return {r, g, b, 1.0f}; }

// Layers go on back to front, later shapes covering earlier ones: silhouette, body, head, hat,
// eyes. The hat's base at y = 0.5 lies below the head's top at 0.22 + 0.36 = 0.58, so the two
// overlap.
engine::TexturePtr paintIcon(int number) {
    const CharacterPalette l = characterPalette(number);  // the model's own colours
    auto t = engine::makeTexture(128, 128);
    t->name = "character_" + std::to_string(number);
    namespace sdf = engine::sdf;
    const vec4 outline = rgb(0.1f, 0.1f, 0.16f);
    auto body = [](vec2 p) { return sdf::box(p - vec2(0, -0.45f), vec2(0.42f, 0.4f), 0.25f); };
    auto head = [](vec2 p) { return sdf::circle(p - vec2(0, 0.22f), 0.36f); };
    auto hat = [](vec2 p) { return sdf::triangle(p, vec2(-0.26f, 0.5f), vec2(0.26f, 0.5f), vec2(0, 0.95f)); };
    // Taking 0.05 off the distance grows the joined shape by that much all round, which leaves a
    // dark rim once the exact shapes are painted over it.
    engine::paintShape(*t, [&](vec2 p) { return sdf::unite(body(p), sdf::unite(head(p), hat(p))) - 0.05f; }, outline);
    engine::paintShape(*t, body, l.body);
    engine::paintShape(*t, head, l.skin);
    engine::paintShape(*t, hat, l.topper);
    auto eyes = [](vec2 p) { return sdf::unite(sdf::circle(p - vec2(-0.12f, 0.25f), 0.06f), sdf::circle(p - vec2(0.12f, 0.25f), 0.06f)); };
    engine::paintShape(*t, eyes, outline);
    return t;
}

}  // namespace

std::string characterIconName(int number) { return "character_" + std::to_string(number); }

std::string characterIcon(int number) {
    std::string name = characterIconName(number);
    if (!engine::Sprites::find(name)) engine::Sprites::add(name, paintIcon(number));
    return name;
}

void CharacterIconPainter::onEnabled() {
    if (auto* studio = CharacterStudio::of(world()))
        studio->PaintIcon(number);
    else
        characterIcon(number);
}

void OffLook::onFrame() {
    const bool now = off();
    // The colour is compared as well as the state: off_ starts false, so a control that begins
    // switched on would otherwise not get its onColor, and a colour set from elsewhere is put back
    // on the next frame.
    if (now == off_ && object().require<engine::Image>().color == (now ? offColor : onColor)) return;
    off_ = now;
    object().require<engine::Image>().color = now ? offColor : onColor;
    // Only direct children fade, and switching back on sets their alpha to 1, not to whatever it
    // was before.
    const float alpha = now ? 0.45f : 1.0f;
    for (engine::SceneObject* child : object().children()) {
        if (auto* img = child->get<engine::Image>()) img->color.a = alpha;
        if (auto* text = child->get<engine::Text>()) text->color.a = alpha;
    }
}

bool PaletteLook::off() { return !characterRecolourable(ShopManager::I(world())->CurentPlayer()); }

// Coins equal to the price are enough: at a price of 500, a total of 499 looks off and 500 does
// not.
bool PriceLook::off() {
    auto shop = ShopManager::I(world());
    return UIManager::I(world())->Coin() < shop->UnlockCoinValue();
}

// Goes through characterIcon() and not just the name, so the sprite is painted before the image
// refers to it.
void ShopPreviewImage::show(int number) { object().require<engine::Image>().sprite = characterIcon(number); }

// Subscribes and then shows the current character, because the event tells only of later
// selections and the choice may have changed while the picture was hidden.
void ShopPreviewImage::onEnabled() {
    auto self = handleAs<ShopPreviewImage>();
    ItemButton::OnSelectItem(world()).add(this, [self](int number) { self->show(number); });
    show(ShopManager::I(world())->CurentPlayer());
}

// Removes by the same key the listener was added with, so a hidden picture stops following
// selections.
void ShopPreviewImage::onDisabled() { ItemButton::OnSelectItem(world()).remove(this); }

ShopWidgets buildShopPanel(engine::World& w, SceneObject& shopPanel, ShopManager& shop) {
    ShopWidgets out;
    ui::label(w, shopPanel, "title", "SHOP", 120, {{0.5f, 1.0f}, {0, -300}, {900, 160}});
    out.backButton = &ui::iconButton(w, shopPanel, "BackButton", {{0.0f, 1.0f}, {110, -300}, {130, 130}},
                                     colors::ink, "back");

    // The selected character, large, above two rows of five.
    auto& stage = ui::image(w, shopPanel, "shopStage", "circle", {{0.5f, 0.5f}, {0, 420}, {330, 330}},
                            glm::vec4(1, 1, 1, 0.12f));
    // The flat picture keeps naming the character (its sprite); the turning model is drawn over it.
    auto& flat = ui::image(w, stage.object(), "shopPreview", characterIconName(0), {{0.5f, 0.5f}, {0, 0}, {290, 290}},
                           glm::vec4(1, 1, 1, 0));
    flat.object().add<ShopPreviewImage>();
    ui::image(w, stage.object(), "shopModel", "shop_model", {{0.5f, 0.5f}, {0, 0}, {330, 330}})
        .object()
        .add<ShopModelView>();

    auto& grid = ui::node(w, shopPanel, "items", {{0.5f, 0.5f}, {0, 40}, {1000, 420}});
    // Emptied first so that index i is character i even if the manager already held buttons.
    shop.itemButtons.clear();
    for (int i = 0; i < kCharacterCount; ++i) {
        // Five columns 200 apart, centred on 0: item 7 gives 7 % 5 = 2, so x = 0, and sits in the
        // lower row. The grid has room for ten; an item 12 would land exactly on item 7.
        const float x = -400.0f + 200.0f * static_cast<float>(i % 5);
        const float y = i < 5 ? 105.0f : -105.0f;
        engine::Button& b = ui::button(w, grid, "Item" + std::to_string(i), {{0.5f, 0.5f}, {x, y}, {180, 180}},
                                       colors::white);
        SceneObject& o = b.object();
        o.add<engine::Outline>().setEnabled(false);
        auto& item = o.add<ItemButton>();
        item.num = i;
        item.selectColor = colors::sun;
        item.unlockColor = glm::vec4(0.42f, 0.4f, 0.55f, 1.0f);
        item.bgImage = o.require<engine::Image>().handleAs<engine::Image>();
        auto& icon = ui::image(w, o, "playerIcon", characterIconName(i), {{0.5f, 0.5f}, {0, 0}, {150, 150}});
        icon.object().add<CharacterIconPainter>().number = i;
        icon.object().setActive(false);  // the item shows it once it knows it is unlocked
        item.playerIcon = icon.object().handle();
        item.lockImage =
            ui::image(w, o, "lockImage", "lock", {{0.5f, 0.5f}, {0, 0}, {90, 90}}, colors::white).object().handle();
        shop.itemButtons.push_back(item.handleAs<ItemButton>());
    }

    // The unlock control: a coin and the price.
    out.unlockButton = &ui::button(w, shopPanel, "UnlockButton", {{0.5f, 0.0f}, {0, 430}, {640, 190}}, colors::grass);
    SceneObject& unlock = out.unlockButton->object();
    ui::label(w, unlock, "caption", "UNLOCK RANDOM", 56, {{0.5f, 0.5f}, {0, 40}, {620, 80}});
    ui::image(w, unlock, "coinIcon", "coin", {{0.5f, 0.5f}, {-80, -38}, {64, 64}});
    auto& price = ui::label(w, unlock, "unlockCoinText", "500", 64, {{0.5f, 0.5f}, {70, -36}, {180, 80}},
                            colors::white, engine::TextAlign::Left);
    shop.unlockCoinText = price.handleAs<engine::Text>();
    shop.unlockButton = unlock.handle();
    // The look writes onColor over the button's image, so it has to match the colour the button
    // was made with.
    unlock.add<PriceLook>().onColor = colors::grass;
    // Free coins for a rewarded video, beside the back button; the scene binds it to the shell.
    out.getCoinButton = &ui::button(w, shopPanel, "GetCoinButton", {{1.0f, 1.0f}, {-160, -300}, {250, 110}},
                                    colors::sky);
    ui::image(w, out.getCoinButton->object(), "play", "play", {{0.0f, 0.5f}, {42, 0}, {44, 44}});
    ui::label(w, out.getCoinButton->object(), "caption", "+500", 50, {{0.5f, 0.5f}, {26, 2}, {200, 90}});
    auto shopRef = shop.handleAs<ShopManager>();
    // The unlock is the one click wired here; the back and coin buttons are returned for the
    // caller to bind.
    out.unlockButton->onClick.add([shopRef] { shopRef->UnlockButton(); });
    return out;
}

}  // namespace zavtik
