#pragma once
// The castle archers' trigger: while the runner (the object tagged "Player") is within
// `range` of the archer, it shoots an arrow every `interval` seconds of game time, until the
// run has ended. The arrows fly over the road; they carry no tag and no collider, so they harm
// nobody.
#include "engine/core/world.h"
#include "world/enemy.h"

namespace zavtik {

class ArcherVolley : public engine::Component {
public:
    float range = 45.0f;    // world units
    float interval = 1.2f;  // seconds between shots
    int shotsFired() const { return shots_; }

protected:
    void onFrame() override;

private:
    float untilNext_ = 0.0f;
    int shots_ = 0;
    bool stopped_ = false;
};

}  // namespace zavtik
