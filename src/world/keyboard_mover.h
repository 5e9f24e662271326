#pragma once
// A development aid: the up and down arrow keys move the object along world z at `speed`
// units per second (up wins when both are held).
#include "engine/core/world.h"

namespace zavtik {

class Test : public engine::Component {
public:
    float speed = 0.0f;

protected:
    void onFrame() override;
};

}  // namespace zavtik
