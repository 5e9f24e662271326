#pragma once
// An archer at the castle: ShootArrow creates an arrow at the fire point, facing its way.
#include "engine/core/world.h"

namespace zavtik {

class Enemy : public engine::Component {
public:
    engine::Template arrowPrefab;
    engine::Handle<engine::SceneObject> firePoint;
    engine::Handle<engine::Component> anim;  // the archer's animation; nothing reads it

    void ShootArrow();
};

}  // namespace zavtik
