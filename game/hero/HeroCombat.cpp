// The hero with a weapon drawn: turning, swinging and firing on the spot, the combo resets, and the
// rifle shot, which is the only blow the hero deals itself (swings land through the weapon's own
// hit collider, which the struck side handles).
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Camera.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include "engine/present/MeshRenderer.h"
#include "game/hero/HeroCtrl.h"

namespace game {

using namespace engine;

void HeroCtrl::_Combat() {
    // The touch controls were looked up by the physics step, which does not run without them.
    if (doCombat && canDrawHolster) {
        // A scene may start the hero in Combat with nothing drawable in hand; the request still
        // takes it back on foot rather than leave it there for good.
        if (weaponState != WeaponState::Sword && weaponState != WeaponState::Rifle) {
            baseState = BaseState::Base;
            if (weaponState == WeaponState::None) return;
        } else {
            PutWeaponAway();
        }
    }

    if (canEvade && !isDoubleTap) start(DoubleTap(doubleTapSpeed, 1));

    st = a ? a->currentState(0) : StateInfo{};
    if (st.isTag("MoveTree") && muzzle) ShowMuzzle(false);

    const float dt = world().time().deltaTime();
    if (grounded) {
        // Drawn, the jump skips the ground handler's jump gate and its ledge-leap test.
        if (doJumpDown && !st.isTag("Jump") && !st.isTag("Land")) {
            setBool("Jump", true);
            if (rb && hero) rb->setVelocity(hero->up() * jumpHeight);
        }
        if (rb && !rb->isKinematic) rb->setVelocity(Vec3(0, rb->velocity().y, 0));
        if (canRotate && !doLShift) TurnStep();

        if (doAtk1Down && !st.isTag("Attack1")) {
            setBool("Attack1", true);
            if (weaponState == WeaponState::Rifle) Shoot();
            setBool("Walking", false);
            setBool("Sprinting", false);
            setBool("Sneaking", false);
        }
        GaitToggles(true);
        LandingReadiness(dt);
    } else {
        AirLandingTimer(dt);
        if (canRotate) TurnStep();
        WallRun();
    }

    if (inTransition()) return;
    if (st.isTag("Jump") || st.isTag("LedgeJump")) setBool("Jump", false);
    if (st.isTag("Shoot")) {
        if (!doAtk1)
            setBool("Attack1", false);
        else if (weaponState == WeaponState::Rifle)
            Shoot();
    }
    // Holding the attack past 40 % of a slash keeps it set, so the animator chains the next one.
    if (((st.isName("SwordCombo_L.slash1") || st.isName("SwordCombo_L.slash2")) && st.normalizedTime > 0.4f &&
         !doAtk1) ||
        st.isName("SwordCombo_L.slash2.5"))
        setBool("Attack1", false);
    if (((st.isName("SwordCombo_R.slash3") || st.isName("SwordCombo_R.slash4")) && st.normalizedTime > 0.4f &&
         !doAtk2) ||
        st.isName("SwordCombo_R.slash5"))
        setBool("Attack2", false);
    ClearSettledMoves();
}

void HeroCtrl::ShowMuzzle(bool on) {
    Object* m = muzzle.get();
    if (!m) return;
    for (auto* r : m->getComponentsInChildren<MeshRenderer>(true)) r->setEnabled(on);
}

// Aimed through the middle of the screen, so the shot goes where the reticle sits whatever the
// camera's offset from the gun.
void HeroCtrl::Shoot() {
    Camera* view = Camera::main(world());
    if (!view) return;
    const Vec2 screen = view->screenSize();
    const Vec2 centre(static_cast<float>(static_cast<int>(screen.x) / 2),
                      static_cast<float>(static_cast<int>(screen.y) / 2));
    PhysicsModule& phys = physics(world());
    const auto hit = phys.raycast(phys.screenPointToRay(*view, centre), 100.0f);
    if (!hit || !hit->object) return;

    // Held fire shows the flash for 0.1 s of every 0.15 s.
    if (muzzleTime <= 0.1f) {
        ShowMuzzle(true);
        if (muzzleTime <= 0) muzzleTime = 0.15f;
    } else {
        ShowMuzzle(false);
    }
    if (auto* source = object().getComponent<AudioSource>()) {
        source->setClip(shootSound);
        if (!source->isPlaying()) source->play();
    }

    if (hit->object->compareTag("Player")) return;
    hit->object->sendMessage("ApplyDamage", Value(1));
}

}  // namespace game
