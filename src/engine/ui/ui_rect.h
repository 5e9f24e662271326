#pragma once
// UI layout: a Canvas at the root of each UI tree maps a reference resolution
// (1080 x 1920, portrait) onto the screen; UiRect places a widget inside its parent's
// rectangle by anchors, pivot, size and anchored position. Canvas units have their origin
// at the bottom-left and y growing upwards, like screen pixels.
#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine {

struct Rect {
    glm::vec2 min{0.0f};
    glm::vec2 size{0.0f};
    glm::vec2 max() const { return min + size; }
    glm::vec2 center() const { return min + size * 0.5f; }
    bool contains(glm::vec2 p) const {
        glm::vec2 a = glm::min(min, max()), b = glm::max(min, max());
        return p.x >= a.x && p.y >= a.y && p.x <= b.x && p.y <= b.y;
    }
};

class Canvas : public Component {
public:
    glm::vec2 referenceResolution{1080.0f, 1920.0f};
    int sortOrder = 0;  // higher draws on top

    // Canvas units to screen pixels, for the current screen size: the reference
    // resolution fits inside the screen.
    float scaleFactor() const;
    glm::vec2 screenSize() const;
    // The canvas's own rectangle, in canvas units.
    Rect rect() const;

protected:
    // The UI subsystem keeps a list of canvases (so drawing never searches the world for them).
    void onCreated() override;
    void onDestroyed() override;
};

class UiRect : public Component {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 sizeDelta{100.0f, 100.0f};
    glm::vec2 anchoredPosition{0.0f};

    // Placement helpers for recipes.
    UiRect& anchor(glm::vec2 a) { anchorMin = anchorMax = a; return *this; }
    UiRect& stretch(glm::vec2 insetMin = {0, 0}, glm::vec2 insetMax = {0, 0}) {
        anchorMin = {0, 0};
        anchorMax = {1, 1};
        sizeDelta = -(insetMin + insetMax);
        anchoredPosition = (insetMin - insetMax) * 0.5f;
        return *this;
    }
    UiRect& size(glm::vec2 s) { sizeDelta = s; return *this; }
    UiRect& at(glm::vec2 p) { anchoredPosition = p; return *this; }

    // Unscaled rectangle inside the parent's rectangle, in canvas units.
    Rect localRect(const Rect& parent) const;
    // The rectangle on the canvas after every ancestor's placement and local scale.
    Rect canvasRect() const;
    // The same in screen pixels.
    Rect screenRect() const;
    Canvas* canvas() const;
};

}  // namespace engine
