/*
 * Passes a trigger name on to the Animator of its own object, or logs a warning with the object's
 * path when there is none.
 */
#include "game/mission/ChangeAnimationState.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace game {

void ChangeAnimationState::ChangeTrigger(std::string triggerName) {
    if (auto* anim = object().getComponent<engine::Animator>()) anim->setTrigger(triggerName);
    else engine::log::warn("{}: no Animator to fire \"{}\" on", object().path(), triggerName);
}

}  // namespace game
