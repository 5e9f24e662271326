#pragma once
// The ten character models the runner can wear (character numbers 0 to 9), their colours and
// their paint splashes. Each model is a low-poly figure whose root carries an Animator, the
// PlayerAnimator and a procedural pose (run, jump, slide, idle, falling); child 1 is its body,
// the part a recolourable model wears its colour on.
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/material.h"

namespace zavtik {

inline constexpr int kCharacterCount = 10;
// Seconds of the slide clip; its end stands the runner up again.
inline constexpr float kSlideSeconds = 0.9f;
// Seconds a hit figure takes to go over onto its back (then it bounces a little and lies
// still, well within the wait before the game-over panel).
inline constexpr float kFallSeconds = 0.45f;
// Seconds into the standing-at-the-castle clip when the head ring appears.
inline constexpr float kHeadRingSeconds = 0.4f;

// Model templates by character number.
std::vector<engine::Template> characterTemplates();
// The name the player knows that character by ("Wizard"); throws std::out_of_range past 0..9.
std::string characterName(int number);
// Whether that character can be recoloured.
bool characterRecolourable(int number);
// A character's main colours, for pictures of it (shop icons): body, skin, and hat or ears.
struct CharacterPalette {
    glm::vec4 body, skin, topper;
};
CharacterPalette characterPalette(int number);  // throws std::out_of_range past 0..9
// The colours of recolourable models (the runner's playerColors) and one splash template per
// colour, in the same order.
std::vector<engine::MaterialPtr> characterColors();
std::vector<engine::Template> colorSplashes();

}  // namespace zavtik
