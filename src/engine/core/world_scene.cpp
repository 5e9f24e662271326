// Scene load and reload.
#include "engine/core/world.h"

#include <stdexcept>
#include <string>

namespace engine {

void World::registerScene(int index, std::function<void(World&)> recipe) { scenes_[index] = std::move(recipe); }

void World::loadScene(int index) { pendingScene_ = index; }

void World::loadSceneNow(int index) {
    auto it = scenes_.find(index);
    // The lookup throws before anything is destroyed, so an unknown index leaves the current scene
    // standing.
    if (it == scenes_.end()) throw std::out_of_range("no scene with index " + std::to_string(index));
    auto roots = roots_;
    for (auto* r : roots)
        if (!r->destroyed_ && !r->persistent_) destroyNow(*r);
    sceneIndex_ = index;
    ++sceneLoads_;
    // The recipe is copied, so one that registers a new recipe under its own index does not
    // replace the function being run.
    auto recipe = it->second;
    build([&] { recipe(*this); });
}

}  // namespace engine
