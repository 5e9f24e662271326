#pragma once
// An arrow flies along its own forward axis at `speed` units per second, for ever.
#include "engine/core/world.h"

namespace zavtik {

class Arrow : public engine::Component {
public:
    float speed = 0.0f;

protected:
    void onFrame() override;
};

}  // namespace zavtik
