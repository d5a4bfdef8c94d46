#pragma once
// The player's controller as the rest of the game sees it: enemies read whether the player is
// crouching and whether one of its blows can hurt right now; the dialogue stops and locks its
// movement; the countdown switches it off. It sits on the hero's object next to HeroCtrl, which
// honours these switches, and it reads the hero's animator to report the two flags.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace game {

class HeroCtrl;

class ThirdPersonController : public engine::Behaviour {
public:
    // Set by other behaviours: either one holds the stick and root motion still while set.
    bool stopMove = false;
    bool lockMovement = false;
    // The hitting part of a blow, as normalized times of the attack state playing on layer 0.
    float hitStart = 0.25f;
    float hitEnd = 0.75f;
    // Reported each frame: true while the hero moves in its sneak gait, and while a punch, kick or
    // swing is in its hitting part (or an animation event has opened the window).
    bool crouching = false;
    bool meleeDamageWindow = false;

    static void describe(engine::Describe<ThirdPersonController>& d);

    void SetStopMove(bool on) { stopMove = on; }
    void SetLockMovement(bool on) { lockMovement = on; }
    // Animation events on attack clips may open and close the window exactly.
    void MeleeHitStart() { eventWindow_ = true; }
    void MeleeHitEnd() { eventWindow_ = false; }

    bool IsCrouching() const { return crouching; }
    bool IsDamageWindow() const { return meleeDamageWindow; }

    void frame() override { refresh(); }
    void lateFrame() override { refresh(); }

    // Reads the hero's animator now (the flags are also refreshed every frame).
    void refresh();

protected:
    void onDisable() override;

private:
    bool eventWindow_ = false;
};

}  // namespace game
