#pragma once
// Small builders for the game's UI recipes: each makes one widget object under a parent,
// placed by anchor and anchored position on the 1080 x 1920 reference canvas.
#include <glm/glm.hpp>
#include <string>

#include "engine/core/world.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/widgets.h"

namespace zavtik::ui {

namespace colors {
inline constexpr glm::vec4 white{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr glm::vec4 ink{0.13f, 0.15f, 0.24f, 1.0f};
inline constexpr glm::vec4 shade{0.05f, 0.07f, 0.16f, 0.62f};
inline constexpr glm::vec4 dim{0.05f, 0.07f, 0.16f, 0.85f};   // behind a card that asks something
inline constexpr glm::vec4 card{0.16f, 0.2f, 0.36f, 1.0f};    // an opaque card
inline constexpr glm::vec4 sun{1.0f, 0.78f, 0.18f, 1.0f};
inline constexpr glm::vec4 grass{0.36f, 0.78f, 0.33f, 1.0f};
inline constexpr glm::vec4 coral{1.0f, 0.42f, 0.38f, 1.0f};
inline constexpr glm::vec4 sky{0.28f, 0.62f, 0.98f, 1.0f};
inline constexpr glm::vec4 plum{0.55f, 0.35f, 0.85f, 1.0f};
inline constexpr glm::vec4 clear{0.0f, 0.0f, 0.0f, 0.0f};
}  // namespace colors

struct Place {
    glm::vec2 anchor{0.5f, 0.5f};
    glm::vec2 pos{0.0f};
    glm::vec2 size{100.0f, 100.0f};
    glm::vec2 pivot{0.5f, 0.5f};
};

// An object with a UiRect.
engine::SceneObject& node(engine::World& w, engine::SceneObject& parent, std::string name, const Place& place);
// A full-screen (stretched) object, optionally with a backdrop colour.
engine::SceneObject& panel(engine::World& w, engine::SceneObject& parent, std::string name,
                           glm::vec4 backdrop = colors::clear);
engine::Text& label(engine::World& w, engine::SceneObject& parent, std::string name, std::string text,
                    float fontSize, const Place& place, glm::vec4 color = colors::white,
                    engine::TextAlign align = engine::TextAlign::Center);
engine::Image& image(engine::World& w, engine::SceneObject& parent, std::string name, std::string sprite,
                     const Place& place, glm::vec4 color = colors::white);
// A rounded button with a caption (empty for none); the button's object carries `name`.
engine::Button& button(engine::World& w, engine::SceneObject& parent, std::string name, const Place& place,
                       glm::vec4 color, std::string caption = {}, float fontSize = 64.0f);
// A round icon button whose first child holds the icon image.
engine::Button& iconButton(engine::World& w, engine::SceneObject& parent, std::string name, const Place& place,
                           glm::vec4 color, std::string iconSprite);

// Tall phones keep a notch or a status bar over the top of the screen: on a screen taller
// than kTallAspect (height / width), every widget anchored to the top edge of the canvas or of
// one of its panels moves down by kTopInset canvas units; back up when the screen is not tall.
// Put it on the canvas; it follows the screen size as it changes (a resized window).
class TopInset : public engine::Component {
public:
    static constexpr float kTallAspect = 1.9f;
    static constexpr float kTopInset = 80.0f;

protected:
    void onLateFrame() override;

private:
    float applied_ = 0.0f;
};

// Paints the game's own icons into the sprite registry once per process: "pause", "home"
// and "more_games" (four tiles, nothing like the play triangle).
void addGameIcons();

}  // namespace zavtik::ui
