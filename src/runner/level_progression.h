#pragma once
// The play view's progress bar: the share of the track from z = 0 to the finish that the
// runner has covered.
#include <glm/glm.hpp>

#include "engine/core/world.h"
#include "engine/ui/widgets.h"

namespace zavtik {

class LevelProgression : public engine::Component {
public:
    // --- fields, in declaration order
    engine::Handle<engine::Image> fillImage;  // scene; the bar
    glm::vec3 endPoint{0.0f};                 // the finish's world position
    glm::vec3 startPoint{0.0f};
    engine::Handle<engine::SceneObject> player;  // the runner's object

protected:
    void onEnabled() override;
    void onFrame() override;
};

}  // namespace zavtik
