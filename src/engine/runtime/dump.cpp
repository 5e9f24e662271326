/*
 * Walks the world from its roots and flattens it into one JSON array, leaving out destroyed
 * objects together with everything below them. dumpLine turns the result of dumpWorld into text.
 */
#include "engine/runtime/dump.h"

#include <cmath>

#include "engine/core/world.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/widgets.h"

namespace engine {
namespace {

// Four decimals keep the dump readable and stable; -0 reads as 0.
double tidy(float v) {
    // Rounding is done in double because a float's own error would show: 0.1f widens to about
    // 0.100000001 and comes out as 0.1.
    double r = std::round(static_cast<double>(v) * 10000.0) / 10000.0;
    return r == 0.0 ? 0.0 : r;
}

// The object is appended before its children are visited, so parents come first and the nesting
// shows only in the paths.
void dumpObject(const SceneObject& o, nlohmann::ordered_json& out) {
    nlohmann::ordered_json j;
    j["path"] = o.path();
    j["name"] = o.name();
    j["tag"] = o.tag();
    j["activeSelf"] = o.activeSelf();
    j["activeInHierarchy"] = o.activeInHierarchy();
    glm::vec3 p = o.position();
    j["position"] = {tidy(p.x), tidy(p.y), tidy(p.z)};
    if (auto* t = o.get<Text>()) j["text"] = t->text;
    if (auto* i = o.get<Image>()) {
        j["sprite"] = i->sprite;
        j["fill"] = tidy(i->fillAmount);
    }
    if (auto* r = o.get<UiRect>()) j["anchoredPosition"] = {tidy(r->anchoredPosition.x), tidy(r->anchoredPosition.y)};
    auto* outline = o.get<Outline>();
    auto* button = o.get<Button>();
    // A button without an outline still gets the key, as false; a disabled outline reads false
    // too.
    if (outline || button) j["outline"] = outline != nullptr && outline->enabled();
    if (button) j["interactable"] = button->interactable;
    if (auto* s = o.get<Scrollbar>()) j["scrollbar"] = tidy(s->value());
    out.push_back(std::move(j));
    for (const SceneObject* c : o.children())
        if (!c->destroyed()) dumpObject(*c, out);
}

}  // namespace

nlohmann::ordered_json dumpWorld(const World& world, std::int64_t frame) {
    // Made an array explicitly: a default value is null, which an empty world would then print
    // instead of [].
    nlohmann::ordered_json objects = nlohmann::ordered_json::array();
    for (const SceneObject* r : world.roots())
        if (!r->destroyed()) dumpObject(*r, objects);
    return {{"frame", frame}, {"objects", std::move(objects)}};
}

std::string dumpLine(const World& world, std::int64_t frame) {
    // Replace invalid UTF-8 in names and texts rather than throwing.
    return "DUMP " + dumpWorld(world, frame).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace engine
