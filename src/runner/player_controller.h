#pragma once
// Turns the player's strokes into one of four directions and announces each through the
// static event MoveDirecation. It is the game's only reader of gameplay input; it runs every
// frame whether a run is on or not, and the subscribers decide what a direction means.
#include <cstdint>
#include <glm/glm.hpp>

#include "core/tasks.h"
#include "core/types.h"
#include "engine/core/world.h"

namespace zavtik {

class PlayerController : public engine::Component {
public:
    // --- fields, in declaration order
    glm::vec2 startPos{0.0f};  // where the finger went down, screen pixels
    bool isFingerDown = false;
    std::int32_t pixleDistToDetect = 20;
    // Raised once per recognised stroke; one per world, so it outlives scene reloads.
    static ArgumentTask<Direcation>& MoveDirecation(engine::World& world);

protected:
    void onFrame() override;

private:
    void readStroke(const engine::Input& input);
    void readKeys(const engine::Input& input);
};

}  // namespace zavtik
