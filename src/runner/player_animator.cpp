/*
 * Connects a character model to the runner tagged Player: enabling it hands over the model's
 * animator, or an empty handle if it has none, and its animation events then go through the player
 * handle set there.
 */
#include "runner/player_animator.h"

#include "engine/anim/animator.h"
#include "runner/player.h"

namespace zavtik {

void PlayerAnimator::onEnabled() {
    engine::SceneObject* runner = world().findWithTag("Player");
    if (!runner) throw engine::MissingObjectError("no object tagged Player for " + object().path());
    Player& p = runner->require<Player>();
    player = p.handleAs<Player>();
    engine::Animator* a = object().get<engine::Animator>();
    p.aim = a ? a->handleAs<engine::Animator>() : engine::Handle<engine::Animator>{};
}

void PlayerAnimator::SlideUp() { player->SlideUp(); }

void PlayerAnimator::HeadRingEffectShow() { player->HeadRingEffectShow(); }

}  // namespace zavtik
