#include "game/opponents/FightingScript.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/SphereCollider.h"
#include "engine/present/Ragdoll.h"
#include "game/hero/ThirdPersonController.h"
#include "game/mission/ScriptManager.h"
#include "game/opponents/HitEffects.h"
#include "game/opponents/PlayerHealth.h"

#include <algorithm>
#include <cmath>

namespace game {

using namespace engine;

void FightingScript::describe(Describe<FightingScript>& d) {
    d.field("health", &FightingScript::health)
        .field("damage", &FightingScript::damage)
        .field("range", &FightingScript::range)
        .field("maxRange", &FightingScript::maxRange)
        .field("handDamageToPlayer", &FightingScript::handDamageToPlayer)
        .field("weaponDamageToPlayer", &FightingScript::weaponDamageToPlayer)
        .field("die", &FightingScript::die)
        .field("hitSounds", &FightingScript::hitSounds)
        .field("player", &FightingScript::player)
        .field("otherTarget", &FightingScript::otherTarget)
        .field("healthBar", &FightingScript::healthBar)
        .field("gameManager", &FightingScript::gameManager)
        .field("bloodObj", &FightingScript::bloodObj)
        .field("isBoss", &FightingScript::isBoss)
        .field("canPatrol", &FightingScript::canPatrol)
        .field("canReachToOtherTarget", &FightingScript::canReachToOtherTarget)
        .field("canCheckCrouch", &FightingScript::canCheckCrouch)
        .field("startAttack", &FightingScript::startAttack)
        .field("animName", &FightingScript::animName)
        .field("objectToOpen", &FightingScript::objectToOpen)
        .field("objectToClose", &FightingScript::objectToClose)
        .field("splineObj", &FightingScript::splineObj);
    d.op("Die", &FightingScript::Die).op("ApplyDamage", &FightingScript::ApplyDamage);
}

ScriptManager* FightingScript::manager() const {
    Object* gm = gameManager.get();
    if (!gm) gm = world().find("GameManager");
    return gm ? gm->getComponent<ScriptManager>() : nullptr;
}

void FightingScript::create() {
    Object& self = object();
    // 1.
    anim = self.getComponent<Animator>();
    agent = self.getComponent<NavMeshAgent>();
    // 2. A template dropped in without its manager reference still finds the level's one by name.
    ScriptManager* gm = manager();
    if (!gameManager && gm) gameManager = &gm->object();
    if (!gm) log::warn("{}: no level manager (GameManager) to find the player through", self.path());
    findPlayer();
    // 3.
    SwitchRagdoll(false);
    // 4.
    startHealth = health;
    // 5. (with 2.)
    // 6.
    if (canPatrol) splineObj = self.getComponent<PatrolPath>();
    // 7.
    setPose(true);
    // 8.
    Object* postMarker = world().createObject(self.name() + " post");
    postMarker->setPosition(self.position());
    currentPos = postMarker;
    // 9.
    if (Object* bg = self.findChild("HealthBg"); bg && bg->childCount() > 0) healthBar = bg->child(0);
    else log::warn("{}: no health bar (a child \"HealthBg\" with the fill as its first child)", self.path());
}

bool FightingScript::playerInPlay() const {
    const ScriptManager* gm = manager();
    return !gm || gm->inPlay();
}

void FightingScript::findPlayer() {
    ScriptManager* gm = manager();
    if (!gm) return;
    player = gm->player;
    if (Object* p = player.get()) {
        pHController = p->getComponent<PlayerHealth>();
        pController = p->getComponent<ThirdPersonController>();
    }
}

void FightingScript::setPose(bool on) {
    if (animName.empty()) return;
    if (Animator* a = anim.get()) a->setBool(animName, on);
}

bool FightingScript::playerIsDead() const {
    const PlayerHealth* ph = pHController.get();
    return ph && ph->die;
}

void FightingScript::faceTarget(const Vec3& target) {
    Object& self = object();
    Vec3 to = target - self.position();
    to.y = 0;
    if (glm::dot(to, to) > 1e-8f) self.setForward(glm::normalize(to));
}

void FightingScript::frame() {
    // An enemy made before the level manager chose the player model looks again.
    if (!player && gameManager) findPlayer();
    LandFistsAsTheBlowStarts();
    Object* p = player.get();
    // 1.
    const float d = p ? glm::distance(object().position(), p->position()) : 0.0f;
    // 2. A sneaking player passes unnoticed, and so does one still waiting out the briefing.
    if (p && range < d && d < maxRange && canCheckCrouch && playerInPlay()) {
        const ThirdPersonController* pc = pController.get();
        if (!(pc && pc->IsCrouching())) startAttack = true;
    }
    NavMeshAgent* ag = agent.get();
    Animator* a = anim.get();
    bool patrolling = false;
    if (p && startAttack) {
        // 3. The fight.
        if (ag && !ag->enabled()) ag->setEnabled(true);
        if (PatrolPath* patrol = splineObj.get(); patrol && !patrol->stopped()) patrol->Stop();
        if (playerIsDead() || die) {
            if (ag) ag->stop();
            if (a) {
                a->setBool("attack", false);
                a->setBool("run", false);
            }
        } else {
            SetFollow(d);
        }
    } else if (Object* target = otherTarget.get(); target && canReachToOtherTarget) {
        // 4. The errand.
        if (glm::distance(object().position(), target->position()) > 1.0f) {
            if (ag && !ag->enabled()) ag->setEnabled(true);
            if (!isAnimSet) {
                setPose(false);
                if (a) a->setBool("run", true);
                isAnimSet = true;
            }
            if (ag) {
                ag->resume();
                ag->setDestination(target->position());
            }
        } else {
            if (isAnimSet) {
                if (a) a->setBool("run", false);
                isAnimSet = false;
            }
            if (ag) ag->stop();
            canReachToOtherTarget = false;
            if (isReturned) setPose(true);
            else start(ReturnToOrigPos());
        }
    } else if (const PatrolPath* patrol = splineObj.get()) {
        patrolling = patrol->isActiveAndEnabled() && !patrol->stopped() && !patrol->paused() && !patrol->finished();
    }
    ShowPatrolWalk(patrolling);
    // 5.
    IncreaseTimeScale();
}

namespace {
// The ground speed the Enemy controller's Walk clip is drawn for at playback speed 1: a stride of
// about 0.63 m, two a second.
constexpr float kWalkClipSpeed = 1.25f;
// Slower than this an agent counts as standing (arriving at a waypoint, turning on the spot).
constexpr float kStandingSpeed = 0.1f;
}  // namespace

void FightingScript::ShowPatrolWalk(bool patrolling) {
    Animator* a = anim.get();
    if (!a) return;
    float pace = 0;
    if (const NavMeshAgent* ag = agent.get(); patrolling && ag && ag->isActiveAndEnabled()) {
        const Vec3 v = ag->velocity();
        pace = std::hypot(v.x, v.z);
    }
    const bool walking = pace > kStandingSpeed;
    if (walking) a->speed = pace / kWalkClipSpeed;
    if (walking == patrolWalking_) return;
    patrolWalking_ = walking;
    a->setBool("walk", walking);
    // Running, fighting and posing play at their own pace again.
    if (!walking) a->speed = 1;
}

void FightingScript::SetFollow(float d) {
    Object* p = player.get();
    if (!p) return;
    NavMeshAgent* ag = agent.get();
    Animator* a = anim.get();
    if (d < range) {
        if (ag) ag->stop();
        faceTarget(p->position());
        // Only a chase leads into the fighting stance: provoked at close quarters the enemy keeps
        // whatever it was doing until the player has stepped away once.
        if (isAnimSet) {
            if (a) {
                a->setBool("attack", true);
                a->setBool("run", false);
            }
            setPose(false);
            isAnimSet = false;
            standingInQueue_ = false;
        }
    } else if (range < d && d < maxRange) {
        faceTarget(p->position());
        if (ag) {
            ag->setDestination(p->position());
            ag->resume();
        }
        if (!isAnimSet) {
            if (a) {
                a->setBool("attack", false);
                a->setBool("run", true);
            }
            setPose(false);
            isAnimSet = true;
            standingInQueue_ = false;
        }
        // Queued behind the crowd already at the player (or as close as the mesh lets it get) the
        // agent stands where it was halted: it stands there too, rather than running on the spot,
        // and runs again once the crowd lets it walk on.
        const bool halted = ag && ag->isActiveAndEnabled() && ag->hasArrived();
        if (a && halted != standingInQueue_) a->setBool("run", !halted);
        standingInQueue_ = halted;
    }
}

Routine FightingScript::ReturnToOrigPos() {
    co_await wait(6.0f);
    canReachToOtherTarget = true;
    isReturned = true;
    otherTarget = currentPos;
}

// A player standing toe to toe with an enemy has a fist inside the enemy's body before the punch
// even starts, so the fist never enters during the blow: a fist that is touching when the blow window
// opens lands then, once for that blow, however many fists touch.
void FightingScript::LandFistsAsTheBlowStarts() {
    const ThirdPersonController* pc = pController.get();
    const bool open = pc && pc->IsDamageWindow();
    const bool opened = open && !blowWindowWasOpen_;
    blowWindowWasOpen_ = open;
    if (!opened || die) return;
    std::erase_if(fistsTouching_, [](const Ref<Object>& f) { return !f || !f->activeInHierarchy(); });
    if (fistsTouching_.empty()) return;
    ApplyDamage(damage);
    startAttack = true;
}

void FightingScript::triggerExit(Component& other) {
    // Only the body's own volume: a player's fist leaving this enemy's fist still touches its body.
    if (!physics(world()).reportedOnOwnObject(*this)) return;
    Object* o = &other.object();
    std::erase_if(fistsTouching_, [o](const Ref<Object>& f) { return f.get() == o || !f; });
}

void FightingScript::triggerEnter(Component& other) {
    // Its fists, baton or blade ride on the same body and report here too, but a fist that meets a
    // drawn blade, or a punch that meets a fist, is no blow to the body.
    if (!physics(world()).reportedOnOwnObject(*this)) return;
    Object& o = other.object();
    if (o.compareTag("PlayerHand")) {
        if (std::none_of(fistsTouching_.begin(), fistsTouching_.end(),
                         [&o](const Ref<Object>& f) { return f.get() == &o; }))
            fistsTouching_.emplace_back(&o);
        const ThirdPersonController* pc = pController.get();
        if (pc && pc->IsDamageWindow()) {
            ApplyDamage(damage);
            startAttack = true;
        }
    } else if (o.compareTag("Weapon")) {
        log::info("{}: hit by a weapon", object().name());
        ApplyDamage(damage + 5);
        startAttack = true;
    } else if (o.name() == "Seat") {
        if (Animator* a = anim.get()) {
            a->applyRootMotion = false;
            a->setBool("walk", false);
        }
        object().setPosition(o.position());
    }
}

void FightingScript::ApplyDamage(float amount) {
    Object& self = object();
    // 1.
    health -= amount;
    // 2., 3.
    spawnBlood(self, bloodObj);
    playCry(self, hitSounds);
    // 4.
    if (health <= 0) {
        health = 0;
        Die();
    } else if (Animator* a = anim.get()) {
        a->setTrigger("attacked");
    }
    // 5. The bar shrinks along its own x only.
    if (Object* bar = healthBar.get())
        bar->setLocalScale(Vec3(startHealth > 0 ? health / startHealth : 0.0f, 1.0f, 1.5f));
}

void FightingScript::Die() {
    if (die) return;
    ScriptManager* gm = manager();
    // 1. Level 4's prisoner raises the alarm as it falls.
    if (gm && gm->level == 4) object().sendMessage("AlertPolice");
    // 2.
    log::info("{} is dead", object().name());
    // 3., 4.
    SetDieScene();
    SwitchRagdoll(true);
    // 5.
    CheckLastKilled();
    // 6.
    die = true;
    // 7.
    if (Object* bar = healthBar.get())
        if (Object* frame = bar->parent()) frame->setActive(false);
    // 8.
    if (Object* o = objectToOpen.get()) o->setActive(true);
    if (Object* o = objectToClose.get()) o->setActive(false);
}

void FightingScript::SetDieScene() {
    Object& self = object();
    if (NavMeshAgent* ag = agent.get()) ag->setEnabled(false);
    if (Animator* a = anim.get()) a->setEnabled(false);
    if (auto* box = self.getComponent<BoxCollider>()) box->setEnabled(false);
    if (auto* sphere = self.getComponent<SphereCollider>()) sphere->setEnabled(false);
    setEnabled(false);
}

void FightingScript::SwitchRagdoll(bool onOff) { switchRagdoll(object(), onOff, "TriggerPoint"); }

void FightingScript::CheckLastKilled() {
    ScriptManager* gm = manager();
    if (!gm) return;
    ++gm->killCount;
    if (gm->killCount >= gm->totalKillCount) {
        if (Object* p = player.get())
            if (Object* arrow = p->findChild("Arrow")) arrow->setActive(true);
        world().time().setTimeScale(0.4f);
    }
}

void FightingScript::IncreaseTimeScale() {
    Time& t = world().time();
    const float s = t.timeScale();
    if (s > 0 && s < 1) t.setTimeScale(std::min(1.0f, s + 0.08f * t.deltaTime()));
}

void FightingScript::CalculateDamageBasedOnLevel() {
    if (ScriptManager* gm = manager()) handDamageToPlayer += static_cast<float>(gm->level / 2);
}

}  // namespace game
