/*
 * Reads the hero's animator and turns its state into two flags, one for crouching and one for the
 * span in which a melee blow counts. refresh() works both out anew from layer 0 on each call, and
 * joins the clip's timing with eventWindow_, which it only reads.
 */
#include "game/hero/ThirdPersonController.h"

#include "engine/anim/Animator.h"
#include "engine/core/Object.h"
#include "game/hero/HeroCtrl.h"

#include <string_view>

namespace game {

using namespace engine;

namespace {

bool isAttackState(const StateInfo& s) {
    if (!s.valid) return false;
    if (s.isTag("Attack1") || s.isTag("Attack2")) return true;
    // The dots on both sides match a whole machine name inside the path: "Base.PunchCombo.Hit"
    // counts, "PunchCombo.Hit" does not.
    for (std::string_view machine : {".PunchCombo.", ".KickCombo.", ".SwordCombo_L.", ".SwordCombo_R."})
        if (s.fullName.find(machine) != std::string::npos) return true;
    return false;
}

bool isSneakState(const StateInfo& s) { return s.isName("SneakTree.TreeSn") || s.isTag("SneakTree"); }

}  // namespace

void ThirdPersonController::refresh() {
    Animator* anim = object().getComponent<Animator>();
    // eventWindow_ survives this exit, so a window still open shows again once the animator is
    // back.
    if (!anim || !anim->isActiveAndEnabled()) {
        crouching = false;
        meleeDamageWindow = false;
        return;
    }
    const StateInfo s = anim->currentState(0);
    // During a transition the parameter counts only if the next state sneaks too.
    crouching = isSneakState(s) || (anim->hasParameter("Sneaking") && anim->getBool("Sneaking") &&
                                    (!anim->isInTransition(0) || isSneakState(anim->nextState(0))));
    bool window = false;
    // Both ends count; with hitStart above hitEnd the timed window never opens.
    if (isAttackState(s)) window = s.normalizedTime >= hitStart && s.normalizedTime <= hitEnd;
    meleeDamageWindow = window || eventWindow_;
}

void ThirdPersonController::onDisable() {
    // Left set, it would reopen the window at the next refresh().
    eventWindow_ = false;
    meleeDamageWindow = false;
}

void ThirdPersonController::describe(engine::Describe<ThirdPersonController>& d) {
    d.field("stopMove", &ThirdPersonController::stopMove)
        .field("lockMovement", &ThirdPersonController::lockMovement)
        .field("hitStart", &ThirdPersonController::hitStart)
        .field("hitEnd", &ThirdPersonController::hitEnd)
        .field("crouching", &ThirdPersonController::crouching)
        .field("meleeDamageWindow", &ThirdPersonController::meleeDamageWindow);
    d.op("SetStopMove", &ThirdPersonController::SetStopMove)
        .op("SetLockMovement", &ThirdPersonController::SetLockMovement)
        .op("MeleeHitStart", &ThirdPersonController::MeleeHitStart)
        .op("MeleeHitEnd", &ThirdPersonController::MeleeHitEnd);
}

}  // namespace game
