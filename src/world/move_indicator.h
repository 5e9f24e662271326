#pragma once
// Shows a hint object while the runner ("Player") is inside this object's trigger volume.
#include "engine/core/world.h"

namespace zavtik {

class MoveIndicator : public engine::Component {
public:
    engine::Handle<engine::SceneObject> indicatorPrefab;

protected:
    void onTriggerEntered(engine::Collider& other) override;
    void onTriggerLeft(engine::Collider& other) override;
};

}  // namespace zavtik
