// Choosing a weapon and bringing it into the hand or putting it away.
#include "engine/anim/Animator.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/input/TouchControls.h"
#include "engine/input/TouchPad.h"
#include "engine/physics/Collider.h"
#include "engine/present/MeshRenderer.h"
#include "game/hero/HeroCtrl.h"

namespace game {

using namespace engine;

namespace {

// A model may be built of several shapes; all of them show and hide together. The weapon in the
// hand strikes only while it is seen; the copy on the back never does.
void showModel(Object* o, bool shown, bool strikes = false) {
    if (!o) return;
    for (auto* r : o->getComponentsInChildren<MeshRenderer>(true)) r->setEnabled(shown);
    if (!strikes) return;
    for (auto* c : o->getComponentsInChildren<Collider>(true))
        if (c->object().compareTag("Weapon")) c->setEnabled(shown);
}
void activate(Object* o, bool active) {
    if (o) o->setActive(active);
}

}  // namespace

void HeroCtrl::ShowModelsFor(WeaponState s) {
    switch (s) {
        case WeaponState::None:
            showModel(weapons.sword_Hand.get(), false, true);
            showModel(weapons.sword_Holster.get(), false);
            activate(weapons.rifle_Hand.get(), false);
            activate(weapons.rifle_Holster.get(), false);
            break;
        case WeaponState::Sword:
            showModel(weapons.sword_Hand.get(), false, true);
            showModel(weapons.sword_Holster.get(), true);
            activate(weapons.rifle_Hand.get(), false);
            activate(weapons.rifle_Holster.get(), false);
            activate(crossHair.get(), false);
            break;
        case WeaponState::Rifle:
            showModel(weapons.sword_Hand.get(), false, true);
            showModel(weapons.sword_Holster.get(), false);
            activate(weapons.rifle_Hand.get(), false);
            activate(weapons.rifle_Holster.get(), true);
            break;
        case WeaponState::Bow:
        case WeaponState::Pistol:
            break;
    }
}

Routine HeroCtrl::NextWeapon() {
    if (baseState != BaseState::Base) co_return;
    canNextWeapon = false;
    weaponState = static_cast<WeaponState>(static_cast<int>(weaponState) + 1);
    if (weaponState == WeaponState::Sword) ShowModelsFor(WeaponState::Sword);
    if (weaponState == WeaponState::Rifle) {
        if (!weapons.rifle_Holster)
            weaponState = WeaponState::Pistol;
        else
            ShowModelsFor(WeaponState::Rifle);
    }
    if (static_cast<int>(weaponState) > static_cast<int>(WeaponState::Pistol)) weaponState = WeaponState::None;
    if (weaponState == WeaponState::None) ShowModelsFor(WeaponState::None);
    co_await wait(0.01f);
    canNextWeapon = true;
}

void HeroCtrl::SetAttackImages(const AssetRef<UiTexture>& tex) {
    if (joystick) joystick->setZoneImages(TouchControls::kAttackZone, tex.name, tex.name);
}

// The draw: from the ground request (which also changes into Combat) and from the physics step when
// the hero is in Combat without the selected weapon in hand.
void HeroCtrl::BringWeaponToHand(bool changeState) {
    if (weaponState == WeaponState::Rifle) {
        SetAttackImages(shootTex);
        SetCamera(Origin.get(), 0.5f, 1, 3);
        activate(crossHair.get(), true);
        start(DrawHolster(0.1f, weapons.rifle_Hand, weapons.rifle_Holster));
        setBool("Rifle", true);
    } else if (weaponState == WeaponState::Sword) {
        SetAttackImages(batHitTex);
        // The blade leaves the back as it reaches the hand.
        start(DrawHolster(0.1f, weapons.sword_Hand, true));
        start(DrawHolster(0.1f, weapons.sword_Holster, false));
        setBool("Sword", true);
    } else {
        return;
    }
    if (changeState) baseState = BaseState::Combat;
}

// The holster asked for in combat: the zone shows the fist again and, for the rifle, the camera
// goes back behind the hero and the reticle away. A swing or burst still asked for would otherwise
// play on after the weapon is gone and turn into a punch on foot.
void HeroCtrl::PutWeaponAway() {
    if (weaponState != WeaponState::Rifle && weaponState != WeaponState::Sword) return;
    setBool("Attack1", false);
    setBool("Attack2", false);
    SetAttackImages(punchTex);
    baseState = BaseState::Base;
    if (weaponState == WeaponState::Rifle) {
        start(DrawHolster(0.9f, weapons.rifle_Holster, weapons.rifle_Hand));
        setBool("Rifle", false);
        SetCamera(hero.get(), 1.8f, 1, 30);
        activate(crossHair.get(), false);
    } else {
        start(DrawHolster(0.1f, weapons.sword_Hand, false));
        start(DrawHolster(0.1f, weapons.sword_Holster, true));
        setBool("Sword", false);
    }
}

Routine HeroCtrl::DrawHolster(float sec, Ref<Object> on, Ref<Object> off) {
    canDrawHolster = false;
    if (joystick) joystick->setZoneReporting(TouchControls::kAttackZone, false);
    co_await wait(sec);
    if (joystick) joystick->setZoneReporting(TouchControls::kAttackZone, true);
    activate(on.get(), true);
    activate(off.get(), false);
    co_await wait(0.1f);
    canDrawHolster = true;
}

// The model may be a holder with no shape of its own (the shop's weapons in the hand): every
// shape below it shows and hides together.
Routine HeroCtrl::DrawHolster(float sec, Ref<Object> model, bool shown) {
    canDrawHolster = false;
    co_await wait(sec);
    showModel(model.get(), shown, model == weapons.sword_Hand);
    co_await wait(0.1f);
    canDrawHolster = true;
}

Routine HeroCtrl::DrawHolster(float sec, Ref<MeshRenderer> on, bool activateIt) {
    return DrawHolster(sec, Ref<Object>(on ? &on->object() : nullptr), activateIt);
}

Routine HeroCtrl::JustHolster() {
    if (weaponState == WeaponState::Sword) {
        Object* hand = weapons.sword_Hand.get();
        const bool hasHandModel = hand && !hand->getComponentsInChildren<MeshRenderer>(true).empty();
        // The hand blade goes away as the back one shows, so the hero never carries two.
        start(DrawHolster(0.3f, weapons.sword_Hand, false));
        co_await DrawHolster(0.3f, weapons.sword_Holster, hasHandModel);
        setBool("Sword", false);
    } else if (weaponState == WeaponState::Rifle) {
        co_await DrawHolster(0.9f, weapons.rifle_Holster, weapons.rifle_Hand);
        setBool("Rifle", false);
    }
}

}  // namespace game
