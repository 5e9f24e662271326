#pragma once
// Turns its object endlessly about the flagged local axes: from its first frame, every
// `speed` seconds by the shorter way towards 350 degrees on each flagged axis (-10 degrees
// from a start at 0), the same change again on every repetition.
#include <glm/glm.hpp>

#include "engine/core/world.h"

namespace zavtik {

class Round : public engine::Component {
public:
    bool x = false;
    bool y = false;
    bool z = false;
    float speed = 0.5f;

    // 350 on each flagged axis, 0 on the others (Euler degrees).
    glm::vec3 GetRotation() const;

protected:
    void onFirstFrame() override;
};

}  // namespace zavtik
