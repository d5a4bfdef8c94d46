#include "game/opponents/PlayerHealth.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include "engine/present/Ragdoll.h"
#include "game/hero/HeroCtrl.h"
#include "game/mission/ScriptManager.h"
#include "game/opponents/FightingScript.h"
#include "game/opponents/HitEffects.h"

namespace game {

using namespace engine;

void PlayerHealth::create() {
    initialHealth = playerHealth;
    if (!gameManager) gameManager = world().find("GameManager");
    // The level's HUD bar, when the model was not given one of its own.
    if (!playerHealthslider)
        if (Object* gm = gameManager.get())
            if (auto* sm = gm->getComponent<ScriptManager>())
                if (Object* bar = sm->playerHealthslider.get()) playerHealthslider = bar->getComponent<Slider>();
    // The overlay only ever shows for a moment after a hit.
    if (Image* img = overlayImage()) img->setEnabled(false);
    SwitchRagdoll(false);
}

namespace {
// Long enough to be seen at a glance, well inside the 0.8 s in which no other hit lands.
constexpr float kBloodyScreenSeconds = 0.4f;
}  // namespace

Image* PlayerHealth::overlayImage() const {
    Object* o = bloodTexture.get();
    return o ? o->getComponent<Image>() : nullptr;
}

void PlayerHealth::FlashBloodyScreen() {
    Image* img = overlayImage();
    if (!img) return;
    img->setEnabled(true);
    // A fresh hit gets its whole flash, not the rest of an older one's.
    stop(bloodyScreen_);
    bloodyScreen_ = start(WaitForBloodyScreen(kBloodyScreenSeconds));
}

Routine PlayerHealth::WaitForBloodyScreen(float time) {
    co_await wait(time);
    if (Image* img = overlayImage()) img->setEnabled(false);
}

void PlayerHealth::SwitchRagdoll(bool onOff) {
    switchRagdoll(object(), onOff);
    if (!onOff) return;
    // The fists and what they hold ride on the falling bones; made solid like the rest they would
    // knock the player's own limbs about, so they stay sensors.
    for (Collider* c : object().getComponentsInChildren<Collider>(true)) {
        const Object& o = c->object();
        if (o.compareTag("PlayerHand") || o.compareTag("Weapon")) c->isTrigger = true;
    }
}

void PlayerHealth::triggerEnter(Component& other) {
    // Its fists, baton or blade ride on the same body and report here too, but a fist that meets a
    // drawn blade, or a punch that meets a fist, is no blow to the body.
    if (die || !physics(world()).reportedOnOwnObject(*this)) return;
    Object& o = other.object();
    const bool hand = o.compareTag("EnemyHand");
    if (!hand && !o.compareTag("EnemyBaton")) return;
    // The hitter is the topmost enemy above the hand: the top-level object itself for an enemy placed
    // at the scene's root, the enemy under a level's content root otherwise. A tagged collider with no
    // enemy above it (a prop) cannot be read and does no harm.
    const FightingScript* e = nullptr;
    for (const Object* p = &o; p; p = p->parent())
        if (const auto* f = p->getComponent<FightingScript>()) e = f;
    if (!e || e->die || !e->startAttack || Attacked) return;
    ApplyDamage(hand ? e->handDamageToPlayer : e->weaponDamageToPlayer);
}

void PlayerHealth::ApplyDamage(float damageOnPlayer) {
    // 1.
    playerHealth -= damageOnPlayer;
    if (Slider* s = playerHealthslider.get()) s->setValue(initialHealth > 0 ? playerHealth / initialHealth : 0.0f);
    // 2.
    Attacked = true;
    start(WaitForAttackedAgain(0.8f));
    // 3. The killing hit plays no cry and no blood.
    if (playerHealth <= 0) {
        Die();
        return;
    }
    if (auto* a = object().getComponent<Animator>()) a->setTrigger("hit");
    playCry(object(), hitSounds);
    spawnBlood(object(), bloodObj);
    FlashBloodyScreen();
}

Routine PlayerHealth::WaitForAttackedAgain(float seconds) {
    co_await wait(seconds);
    Attacked = false;
}

void PlayerHealth::Die() {
    if (die) return;
    playerHealth = 0;
    SwitchRagdoll(true);
    SetDieScene();
    die = true;
    log::info("the player is dead");
    if (Object* gm = gameManager.get())
        if (auto* sm = gm->getComponent<ScriptManager>()) sm->LevelFailed();
}

void PlayerHealth::SetDieScene() {
    Object& self = object();
    if (auto* a = self.getComponent<Animator>()) a->setEnabled(false);
    if (auto* capsule = self.getComponent<CapsuleCollider>()) capsule->setEnabled(false);
    if (auto* body = self.getComponent<Rigidbody>()) body->isKinematic = true;
    // The hero's controller would otherwise go on steering the body: turning with the stick swings
    // the fallen limbs round, and a fall already under way would end with the dead getting up.
    if (auto* hero = self.getComponent<HeroCtrl>()) hero->setEnabled(false);
}

}  // namespace game
