// The hero on foot: requests, evasion, ground and air logic, wall runs, and the resets that clear
// one-shot animator bools once the animator has taken them up.
#include "engine/anim/Animator.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include "game/hero/HeroCtrl.h"

namespace game {

using namespace engine;

// One step on foot. Requests, the evasion watcher and the ragdoll check still see the animator
// state of the previous step; st is refreshed after them, and the ground or air logic and the
// resets use the new one. Moving the snapshot changes which state the ragdoll check judges.
void HeroCtrl::_Base() {
    // 1. Requests, first match wins.
    if (doNextWeapon && canNextWeapon) {
        start(NextWeapon());
    } else if (doCombat && canDrawHolster) {
        // This return, like the ones for canFly and canClimb below, ends the whole step, so no
        // snapshot, movement or reset follows.
        if (weaponState == WeaponState::None) return;
        if (weaponState == WeaponState::Rifle || weaponState == WeaponState::Sword) BringWeaponToHand(true);
    } else if (doDance1) {
        setBool("Dance", true);
        setInt("RandomM", 1);
    } else if (doDance2) {
        setBool("Dance", true);
        setInt("RandomM", 2);
    } else if (doDance3) {
        setBool("Dance", true);
        setInt("RandomM", 3);
    } else if (doPullLever) {
        setBool("Pull", true);
    } else if (doPushButton) {
        setBool("Push", true);
    } else if (doThrow) {
        setBool("Throw", true);
    } else if (doFly) {
        if (!canFly) return;
        // Without a flight controller there is nothing to take off into: switching gravity off
        // anyway would float the hero up for good, so the key does nothing.
        if (animCtrl.fly) {
            if (rb) {
                rb->useGravity = false;
                rb->setVelocity(Vec3(0, 1, 0) * 5.0f);
            }
            setBool("Jump", true);
            a->setController(animCtrl.fly.ptr);
            start(JustHolster());
            baseState = BaseState::Fly;
        }
    } else if (doClimb) {
        if (!canClimb) return;
        // The probe has to run first: it sets climbState, and EnterClimb does nothing while that
        // is None.
        CheckClimb();
        EnterClimb();
    }

    // 2. Evasion watcher.
    if (canEvade && !isDoubleTap) start(DoubleTap(doubleTapSpeed, 1));

    // 3. Ragdoll trigger, on the snapshot of the previous step.
    if (canRagdoll) {
        // In a Fall state with the animator enabled, only the time spent in that state decides;
        // startRagdoll is looked at in the other cases.
        const bool animating = a && a->enabled();
        if (st.isTag("Fall") && animating) {
            if (st.normalizedTime > startRagTime && !inTransition()) StartRagdoll();
        } else if (startRagdoll) {
            StartRagdoll();
        }
    }

    // 4. Snapshot.
    st = a ? a->currentState(0) : StateInfo{};

    const float dt = world().time().deltaTime();
    if (grounded) {
        if (doJumpDown && canJump && !st.isTag("Jump") && !st.isTag("Land")) {
            setBool("Jump", true);
            if (!st.isTag("LedgeJump") && rb) rb->setVelocity(hero->up() * jumpHeight);
        }
        // Sideways speed is dropped on the ground but y is kept, so the jump push set just above
        // survives. This has to stay after the jump.
        if (rb && !rb->isKinematic) rb->setVelocity(Vec3(0, rb->velocity().y, 0));
        if (canRotate && !doLShift) TurnStep();

        if (weaponState != WeaponState::None && doAtk1Down && !st.isName("PunchCombo.Punch1")) {
            setBool("Attack1", true);
            setBool("Walking", false);
            setBool("Sprinting", false);
            setBool("Sneaking", false);
        }

        GaitToggles(false);

        Object* floor = groundHit.object.get();
        setBool("Balancing", floor && floor->layer() == kBalanceLayer);

        LandingReadiness(dt);
    } else {
        AirLandingTimer(dt);
        if (canRotate) TurnStep();
        WallRun();
        // jumpOffNext is set by _Climb when the hero jumps off a hold with v not zero; it is used
        // up here, in the first airborne step that gets this far.
        if (jumpOffNext) {
            setBool("Jump", true);
            jumpOffNext = false;
        }
    }

    // Per-step resets, once the animator has settled into a state.
    if (inTransition()) return;
    if (st.isTag("Jump") || st.isTag("LedgeJump")) {
        setBool("Jump", false);
    } else if (st.isTag("Dance")) {
        setBool("Dance", false);
    } else if (st.isTag("Action")) {
        setBool("Pull", false);
        setBool("Push", false);
        setBool("Throw", false);
    } else if (st.isTag("StandUp")) {
        setInt("RandomM", 3);
        setBool("StandUp", false);
    }
    // Holding the attack past most of the first blow leaves it set, so the combo goes on.
    if ((st.isName("PunchCombo.Punch1") && st.normalizedTime > 0.7f && !doAtk1) || st.isName("PunchCombo.Punch2"))
        setBool("Attack1", false);
    if ((st.isName("KickCombo.Kick1") && st.normalizedTime > 0.7f && !doAtk2) || st.isName("KickCombo.Kick2"))
        setBool("Attack2", false);
    ClearSettledMoves();
}

// An evasion the animator has taken up, or a wall run that ended on the ground, is not asked for again.
void HeroCtrl::ClearSettledMoves() {
    if (st.isTag("Evade")) {
        setBool("Evade_F", false);
        setBool("Evade_B", false);
        setBool("Evade_L", false);
        setBool("Evade_R", false);
    }
    if (st.isTag("WallRun") && grounded) {
        setBool("WallRunL", false);
        setBool("WallRunR", false);
        setBool("WallRunUp", false);
    }
}

// Each gait key switches its gait on, or back to the default gait when already in it; the first
// key pressed wins.
void HeroCtrl::GaitToggles(bool byTag) {
    // One row per gait: the request flag as a member pointer, the animator bool it drives, and the
    // state name and tag that tell whether the gait is already running.
    struct Gait {
        bool HeroCtrl::*key;
        const char* param;
        const char* state;
        const char* tag;
    };
    static constexpr Gait gaits[] = {{&HeroCtrl::doWalk, "Walking", "WalkTree.TreeW", "WalkTree"},
                                     {&HeroCtrl::doSprint, "Sprinting", "SprintTree.TreeS", "SprintTree"},
                                     {&HeroCtrl::doSneak, "Sneaking", "SneakTree.TreeSn", "SneakTree"}};
    // Rows are tried in table order, so with walk and sneak both requested only walk is handled.
    for (const Gait& g : gaits) {
        if (!(this->*g.key)) continue;
        if (byTag ? st.isTag(g.tag) : st.isName(g.state)) {
            setBool(g.param, false);
        } else {
            // Comparing addresses picks out the chosen row, so exactly one gait bool ends up true:
            // sprint requested while walking gives Walking false, Sprinting true, Sneaking false.
            for (const Gait& other : gaits) setBool(other.param, &other == &g);
        }
        return;
    }
}

// Shares groundTime with AirLandingTimer. Once CanLand is true the timer is held at zero, ready
// for the next time in the air; if the hero touches down with it still false, the time already
// counted goes on growing until 0.4 s allows landing.
void HeroCtrl::LandingReadiness(float dt) {
    if (getBool("CanLand")) {
        groundTime = 0;
    } else {
        groundTime += dt;
        if (groundTime >= 0.4f) setBool("CanLand", true);
    }
}

// Holds CanLand false for the first 0.2 s in the air, so that a short hop does not count as a
// landing. With steps of 0.08 s from zero, 0.08 and 0.16 give false, 0.24 and 0.32 give true, and
// past 0.3 the timer stops and CanLand is left alone.
void HeroCtrl::AirLandingTimer(float dt) {
    if (groundTime <= 0.3f) {
        groundTime += dt;
        setBool("CanLand", groundTime >= 0.2f);
    }
}

// ----- double-tap evasion ------------------------------------------------------------------------

Routine HeroCtrl::DoubleTap(float tapSpeed, float coolDown) {
    // Keeps _Base, which checks this flag in every full step, from starting a second watcher while
    // this one is busy.
    isDoubleTap = true;
    RoutineHandle window;
    if (doFwd && !is2Fwd)
        window = start(DoubleForward(tapSpeed, coolDown));
    else if (doBack && !is2Back)
        window = start(DoubleBack(tapSpeed, coolDown));
    else if (doLeft && !is2Left)
        window = start(DoubleLeft(tapSpeed, coolDown));
    else if (doRight && !is2Right)
        window = start(DoubleRight(tapSpeed, coolDown));
    // No direction was requested, or its window is already open: drop the flag so that a later
    // step can try again.
    if (window.empty()) {
        isDoubleTap = false;
        co_return;
    }
    // The window routine includes the cool-down after an evasion, so no other direction can be
    // watched until that has passed too.
    co_await waitFor(window);
    isDoubleTap = false;
}

// The four direction routines differ only in the window flag, tap flag and animator bool they hand
// to SecondTap.
Routine HeroCtrl::DoubleForward(float dTapSpeed, float coolDown) {
    return SecondTap(&HeroCtrl::is2Fwd, &HeroCtrl::doFwd, "Evade_F", dTapSpeed, coolDown);
}
Routine HeroCtrl::DoubleBack(float dTapSpeed, float coolDown) {
    return SecondTap(&HeroCtrl::is2Back, &HeroCtrl::doBack, "Evade_B", dTapSpeed, coolDown);
}
Routine HeroCtrl::DoubleLeft(float dTapSpeed, float coolDown) {
    return SecondTap(&HeroCtrl::is2Left, &HeroCtrl::doLeft, "Evade_L", dTapSpeed, coolDown);
}
Routine HeroCtrl::DoubleRight(float dTapSpeed, float coolDown) {
    return SecondTap(&HeroCtrl::is2Right, &HeroCtrl::doRight, "Evade_R", dTapSpeed, coolDown);
}

// Waits for the same direction to be requested again. The member pointers name the window flag to
// hold and the request flag to poll, and every way out has to clear the window flag, or DoubleTap
// would never watch that direction again.
Routine HeroCtrl::SecondTap(bool HeroCtrl::*open, bool HeroCtrl::*tap, const char* evade, float dTapSpeed,
                            float coolDown) {
    this->*open = true;
    float t = 0;
    // The first tap must not count as the second.
    co_await wait(0.1f);
    // t adds up frame time, not the 0.01 s waits, and is tested before it grows. With dTapSpeed
    // 0.25 and frames of 0.1 s it reaches 0.1, 0.2 and 0.3, which makes three polls.
    while (t < dTapSpeed) {
        t += world().time().deltaTime();
        co_await wait(0.01f);
        if (this->*tap) {
            setBool(evade, true);
            co_await wait(coolDown);
            this->*open = false;
            co_return;
        }
    }
    this->*open = false;
}

// ----- wall runs ---------------------------------------------------------------------------------

void HeroCtrl::WallRun() {
    // Leaving here does not touch the wall-run bools; WallRunCoolDown or, on the ground,
    // ClearSettledMoves takes them back.
    if (!canWallRun || v < 0.2f || !hero) return;
    Object& self = *hero;
    const Vec3 origin = self.position() + self.up() * 1.0f;
    // Measured from the body's axis, so the radius is added to leave 0.2 beyond the capsule's
    // side: a radius of 0.3 gives a reach of 0.5.
    const float reach = (col ? col->radius : 0.0f) + 0.2f;
    QueryOptions opts;
    opts.layerMask = static_cast<uint32_t>(wallRunLayers);
    opts.ignore = &self;
    auto& phys = physics(world());
    const Vec3 fwd = self.forward(), right = self.right(), up = self.up();
    // The side rays lean forward by a quarter of the forward axis, about 14 degrees, and so meet
    // the wall slightly ahead of the hero.
    const bool left = phys.raycast(origin, glm::normalize(-right + fwd / 4.0f), reach, opts).has_value();
    const bool rightHit = phys.raycast(origin, glm::normalize(right + fwd / 4.0f), reach, opts).has_value();
    const bool front = phys.raycast(origin, fwd, reach, opts).has_value();

    if (inTransition() || (rb && rb->isKinematic)) return;

    if (left) {
        // Replaces the velocity outright, so falling speed does not build up during the run: v of
        // 0.5 gives 0.5 forward and 3 up. When several rays hit, left goes before right and right
        // before front.
        if (rb) rb->setVelocity(fwd * std::fabs(v) + up * 3.0f);
        if (!st.isName("WallRun.RunL")) {
            setBool("WallRunL", true);
            start(WallRunCoolDown(3));
        }
    } else if (rightHit) {
        if (rb) rb->setVelocity(fwd * std::fabs(v) + up * 3.0f);
        if (!st.isName("WallRun.RunR")) {
            setBool("WallRunR", true);
            start(WallRunCoolDown(3));
        }
    } else if (front) {
        if (rb) rb->setVelocity(fwd * 0.5f);
        if (!st.isName("WallRun.RunUp")) {
            setBool("WallRunUp", true);
            start(WallRunCoolDown(3));
        }
    }
    if ((left || rightHit || front) && doJumpDown) setBool("Jump", true);
    // Written from the rays in each step that gets here, so a bool drops as soon as its wall is
    // lost, whichever branch set the velocity.
    setBool("WallRunL", left);
    setBool("WallRunR", rightHit);
    setBool("WallRunUp", front);
}

// Allows a quarter of sec for the run, then blocks wall runs for the full sec. The callers pass 3:
// 0.75 s of running, then 3 s without.
Routine HeroCtrl::WallRunCoolDown(float sec) {
    canWallRun = true;
    co_await wait(sec * 0.25f);
    canWallRun = false;
    setBool("WallRunL", false);
    setBool("WallRunR", false);
    setBool("WallRunUp", false);
    co_await wait(sec);
    canWallRun = true;
}

// Jumping stays allowed for sec, is refused by the ground logic for another sec, and is then
// allowed again.
Routine HeroCtrl::JumpCoolDown(float sec) {
    canJump = true;
    co_await wait(sec);
    canJump = false;
    co_await wait(sec);
    canJump = true;
}

// Tells the animator how high the wall ahead is, but only while v is at least 0.5; below that both
// bools are cleared.
void HeroCtrl::WallGround() {
    if (!hero) return;
    if (v < 0.5f) {
        setBool("WallLow", false);
        setBool("WallHigh", false);
        return;
    }
    Object& self = *hero;
    const float radius = col ? col->radius : 0.0f;
    QueryOptions opts;
    opts.layerMask = static_cast<uint32_t>(wallRunLayers);
    opts.ignore = &self;
    auto& phys = physics(world());
    // Ray lengths grow with the capsule: a radius of 0.3 looks 0.48 ahead at height 1.4 and 0.45
    // ahead at height 1.0.
    const bool high = phys.raycast(self.position() + self.up() * 1.4f, self.forward(), radius * 1.6f, opts).has_value();
    const bool low = phys.raycast(self.position() + self.up() * 1.0f, self.forward(), radius * 1.5f, opts).has_value();
    if (doJumpDown) setInt("RandomM", world().random().range(0, 3));
    setBool("WallHigh", high);
    // A tall wall stops both rays, so low counts only when high missed; the two bools are never
    // set together.
    setBool("WallLow", low && !high);
}

}  // namespace game
