#pragma once
// An arrow flies along its own forward axis at `speed` units per second for `flightSeconds`
// of game time, then is gone: arrows shot while a player idles at the castle never pile up.
#include "engine/core/world.h"

namespace zavtik {

class Arrow : public engine::Component {
public:
    float speed = 0.0f;
    float flightSeconds = 4.0f;  // game time from the shot to the arrow's removal

protected:
    void onFrame() override;

private:
    float flown_ = 0.0f;
};

}  // namespace zavtik
