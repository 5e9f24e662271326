#pragma once
// The widget components drawn by the renderer and read by the game: text, images,
// buttons with an outline highlight, scrollbars.
#include <glm/glm.hpp>
#include <string>

#include "engine/core/component.h"
#include "engine/core/delegate.h"

namespace engine {

enum class TextAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// Text supports the tags <color=name|#rrggbb[aa]>...</color> and <size=N>...</size> when
// richText is on.
class Text : public Component {
public:
    std::string text;
    float fontSize = 48.0f;  // canvas units
    glm::vec4 color{1.0f};
    TextAlign align = TextAlign::Center;
    bool wrap = true;
    bool richText = true;
    bool bold = false;
    bool raycastTarget = false;
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

class Image : public Component {
public:
    std::string sprite;  // name of a sprite; empty draws a plain rectangle of `color`
    glm::vec4 color{1.0f};
    FillMethod fill = FillMethod::None;
    float fillAmount = 1.0f;  // 0..1
    int fillOrigin = 0;       // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; Radial: 0 top
    bool fillClockwise = true;
    bool raycastTarget = true;
    float cornerRadius = 0.0f;  // canvas units, for rounded panels and buttons

    void setFillAmount(float f) { fillAmount = f < 0 ? 0 : (f > 1 ? 1 : f); }
};

// A highlight drawn around the object's rectangle while the component is enabled.
class Outline : public Component {
public:
    glm::vec4 color{1.0f, 0.85f, 0.2f, 1.0f};
    float width = 8.0f;  // canvas units
};

class Button : public Component {
public:
    Delegate<> onClick;
    bool interactable = true;
    glm::vec4 pressedTint{0.8f, 0.8f, 0.8f, 1.0f};

    bool pressed() const { return pressed_; }
    // What a pointer click does: runs the click handlers if the button can be clicked.
    // Returns false (and does nothing) when it is inactive or not interactable.
    bool click();

private:
    friend class UiSystem;
    bool pressed_ = false;
};

enum class ScrollDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Scrollbar : public Component {
public:
    ScrollDirection direction = ScrollDirection::LeftToRight;
    float size = 0.2f;  // handle size, 0..1 of the track
    Delegate<float> onValueChanged;

    float value() const { return value_; }
    // Clamps to [0, 1]; raises onValueChanged when the value changes.
    void setValue(float v);
    // Sets the value without raising the event.
    void setValueSilently(float v);

private:
    float value_ = 0.0f;
};

}  // namespace engine
