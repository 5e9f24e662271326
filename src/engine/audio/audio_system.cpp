/*
 * Fetches the world's registered audio system, throwing when there is none.
 */
#include "engine/audio/audio_system.h"

namespace engine {

AudioSystem& AudioSystem::of(const World& world) {
    if (auto* s = world.subsystem<AudioSystem>()) return *s;
    throw MissingObjectError("the world has no AudioSystem");
}

}  // namespace engine
