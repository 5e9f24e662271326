/*
 * Starts one endless linear turn of the object; the incremental loop continues from the angle
 * reached, where a plain restart would jump back.
 */
#include "world/round.h"

#include "engine/tween/tweens.h"
#include "world/move_obj.h"

namespace zavtik {

glm::vec3 Round::GetRotation() const { return {x ? 350.0f : 0.0f, y ? 350.0f : 0.0f, z ? 350.0f : 0.0f}; }

void Round::onFirstFrame() {
    engine::tweens(world())
        .rotateLocal(object(), GetRotation(), speed)
        .ease(engine::Ease::Linear)
        .loops(-1, engine::LoopType::Incremental)
        .bindTo(*this);
    sleepWhenFar(object());
}

}  // namespace zavtik
