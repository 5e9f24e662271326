/*
 * Builds UI widgets from a few layers: node makes a placed rectangle, label and image add content
 * to it, and the button helpers combine these. Most builders return the component the caller is
 * likely to change, not its object. TopInset later adjusts the same rectangles, recognising them
 * by the anchors set here. addGameIcons supplies sprites that image and iconButton can refer to by
 * name, each painted from a distance function.
 */
#include "content/ui_kit.h"

#include <algorithm>

#include "engine/render/sprites.h"
#include "engine/render/texture.h"

namespace zavtik::ui {

engine::SceneObject& node(engine::World& w, engine::SceneObject& parent, std::string name, const Place& place) {
    auto& o = w.create(std::move(name), &parent);
    auto& r = o.add<engine::UiRect>();
    // Both anchors are one point, so sizeDelta is the widget's actual size and does not depend on
    // the parent's. A widget placed with anchor y = 1 is what TopInset treats as attached to the
    // top.
    r.anchorMin = r.anchorMax = place.anchor;
    r.pivot = place.pivot;
    r.sizeDelta = place.size;
    r.anchoredPosition = place.pos;
    return o;
}

engine::SceneObject& panel(engine::World& w, engine::SceneObject& parent, std::string name, glm::vec4 backdrop) {
    auto& o = w.create(std::move(name), &parent);
    o.add<engine::UiRect>().stretch();
    // A fully transparent backdrop adds no Image at all, so the default panel has none to look up.
    if (backdrop.a > 0) {
        auto& img = o.add<engine::Image>();
        img.color = backdrop;
    }
    return o;
}

engine::Text& label(engine::World& w, engine::SceneObject& parent, std::string name, std::string text,
                    float fontSize, const Place& place, glm::vec4 color, engine::TextAlign align) {
    auto& o = node(w, parent, std::move(name), place);
    auto& t = o.add<engine::Text>();
    t.text = std::move(text);
    t.fontSize = fontSize;
    t.color = color;
    t.align = align;
    t.bold = true;
    return t;
}

engine::Image& image(engine::World& w, engine::SceneObject& parent, std::string name, std::string sprite,
                     const Place& place, glm::vec4 color) {
    auto& o = node(w, parent, std::move(name), place);
    auto& img = o.add<engine::Image>();
    img.sprite = std::move(sprite);
    img.color = color;
    // Pictures do not take pointer hits, so an icon laid over a button leaves the press to the
    // button.
    img.raycastTarget = false;
    return img;
}

engine::Button& button(engine::World& w, engine::SceneObject& parent, std::string name, const Place& place,
                       glm::vec4 color, std::string caption, float fontSize) {
    auto& o = node(w, parent, std::move(name), place);
    auto& img = o.add<engine::Image>();
    img.color = color;
    // The radius follows the shorter side: a 400 by 120 button gets corners of 36.
    img.cornerRadius = std::min(place.size.x, place.size.y) * 0.3f;
    auto& b = o.add<engine::Button>();
    if (!caption.empty()) {
        auto& t = label(w, o, "caption", std::move(caption), fontSize, {{0.5f, 0.5f}, {0, 4}, place.size});
        t.color = colors::white;
    }
    return b;
}

engine::Button& iconButton(engine::World& w, engine::SceneObject& parent, std::string name, const Place& place,
                           glm::vec4 color, std::string iconSprite) {
    auto& o = node(w, parent, std::move(name), place);
    auto& img = o.add<engine::Image>();
    img.color = color;
    // Half the shorter side makes a square button a full circle: a size of 120 gives a radius of
    // 60 and an icon about 74 wide.
    img.cornerRadius = std::min(place.size.x, place.size.y) * 0.5f;
    auto& b = o.add<engine::Button>();
    image(w, o, "icon", std::move(iconSprite), {{0.5f, 0.5f}, {0, 0}, place.size * 0.62f});
    return b;
}

void TopInset::onLateFrame() {
    const glm::vec2 screen = world().input().screenSize();
    // The width test avoids dividing by zero. A 1080 by 2400 screen has a ratio of 2.22 and gets
    // 80, while 1080 by 1920 has 1.78 and gets 0.
    const float want = screen.x > 0 && screen.y / screen.x > kTallAspect ? kTopInset : 0.0f;
    // want is always one of two constants, so exact comparison is enough. Moves are relative and
    // made only on a change: delta is 80 going in and -80 coming back, which restores the old
    // positions.
    if (want == applied_) return;
    const float delta = want - applied_;
    applied_ = want;
    auto shift = [delta](engine::SceneObject& o) {
        auto* r = o.get<engine::UiRect>();
        if (r && r->anchorMin.y == 1.0f && r->anchorMax.y == 1.0f) r->anchoredPosition.y -= delta;
    };
    // Only direct children and the children of fully stretched panels are visited. A panel is not
    // shifted itself, as its lower anchor is 0, and anything deeper moves along with its parent.
    for (engine::SceneObject* child : object().children()) {
        shift(*child);
        auto* r = child->get<engine::UiRect>();
        const bool panel = r && r->anchorMin == glm::vec2(0.0f) && r->anchorMax == glm::vec2(1.0f);
        if (panel)
            for (engine::SceneObject* c : child->children()) shift(*c);
    }
}

void addGameIcons() {
    namespace sdf = engine::sdf;
    using glm::vec2;
    auto paint = [](const char* name, const engine::ShapeFn& shape) {
        // A name already in the registry is left as it is, so calling this again paints nothing.
        if (engine::Sprites::find(name)) return;
        auto t = engine::makeTexture(96, 96);
        t->name = name;
        engine::paintShape(*t, shape, colors::white);
        engine::Sprites::add(name, t);
    };
    paint("pause", [](vec2 p) {
        return sdf::unite(sdf::box(p - vec2(-0.32f, 0), vec2(0.16f, 0.62f), 0.06f),
                          sdf::box(p - vec2(0.32f, 0), vec2(0.16f, 0.62f), 0.06f));
    });
    paint("home", [](vec2 p) {
        const float roof = sdf::triangle(p, vec2(-0.8f, 0.05f), vec2(0.8f, 0.05f), vec2(0, 0.78f));
        const float walls = sdf::box(p - vec2(0, -0.33f), vec2(0.52f, 0.42f), 0.04f);
        const float door = sdf::box(p - vec2(0, -0.5f), vec2(0.14f, 0.26f), 0.03f);
        // The door is cut last, out of the joined roof and walls, because joining the walls
        // afterwards would fill it in again.
        return sdf::subtract(sdf::unite(roof, walls), door);
    });
    paint("more_games", [](vec2 p) {
        // Starts as a distance far outside any shape, so the first union simply yields the first
        // tile.
        float d = 1e9f;
        for (float x : {-0.36f, 0.36f})
            for (float y : {-0.36f, 0.36f}) d = sdf::unite(d, sdf::box(p - vec2(x, y), vec2(0.27f, 0.27f), 0.1f));
        return d;
    });
}

}  // namespace zavtik::ui
