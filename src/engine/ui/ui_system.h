#pragma once
// Pointer events for the widgets: hit testing front to back and clicks (press and release
// on the same button). Drawing order is canvas sort order, then tree order: later siblings
// draw on top, so hit testing walks the other way.
#include <string_view>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/widgets.h"

namespace engine {

class UiSystem : public Subsystem {
public:
    const char* name() const override { return "UI"; }
    // Picks up the canvases already in the world.
    explicit UiSystem(World& world);

    void inputPhase(Input& input) override;

    // The front-most active raycast target under a screen point (an Image or Text with
    // raycastTarget, or any Button), or nullptr.
    SceneObject* hitTest(glm::vec2 screenPoint) const;
    // The button that a press at this point would press: the front-most target's button,
    // searched from the target up through its parents.
    Button* buttonAt(glm::vec2 screenPoint) const;
    // Clicks the active button on the object named `name`; false if there is none.
    bool clickByName(std::string_view name);

    // Every UI object in drawing order (back to front), active ones only.
    std::vector<SceneObject*> drawOrder() const;
    // The same into `out` (cleared first), which keeps its storage from frame to frame.
    void drawOrder(std::vector<SceneObject*>& out) const;

    // Called by canvases as they are created and destroyed: the draw order starts from these,
    // so no frame walks the whole world to find them.
    void addCanvas(Canvas& c);
    void removeCanvas(Canvas& c);

private:
    World& world_;
    std::vector<Canvas*> canvases_;         // in creation order
    mutable std::vector<Canvas*> sorted_;   // the frame's: by sort order, then tree order
    Handle<Button> pressed_;
};

}  // namespace engine
