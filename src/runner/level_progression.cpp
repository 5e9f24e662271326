#include "runner/level_progression.h"

#include <cmath>

namespace zavtik {

void LevelProgression::onEnabled() {
    startPoint = glm::vec3(0.0f);
    player.reset();
    engine::SceneObject* finish = world().findWithTag("Finish");
    if (!finish) throw engine::MissingObjectError("no object tagged Finish for the progress bar");
    endPoint = finish->position();
    engine::SceneObject* runner = world().findWithTag("Player");
    player = runner ? runner->handle() : engine::Handle<engine::SceneObject>{};
}

void LevelProgression::onFrame() {
    if (!player) return;  // the enable step already reported what was missing
    float share = player->position().z / endPoint.z;
    if (std::isnan(share)) share = 0.0f;  // a finish at z = 0 with the runner on it
    fillImage->setFillAmount(share);
}

}  // namespace zavtik
