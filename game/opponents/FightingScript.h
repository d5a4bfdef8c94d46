#pragma once
// Every guard, policeman and hostile inmate. Stands in its pose or walks its patrol until provoked,
// then chases the player over the navigation mesh and fights at close range; can be sent to a point
// and walks back to its post afterwards; bleeds, cries and falls as a ragdoll when its health is
// gone, and reports the kill to the level manager.
#include "engine/anim/Animator.h"
#include "engine/audio/AudioModule.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/packages/PatrolPath.h"

#include <string>
#include <vector>

namespace game {

class PlayerHealth;
class ScriptManager;
class ThirdPersonController;

class FightingScript : public engine::Behaviour {
private:
    engine::Ref<engine::Animator> anim;
    engine::Ref<engine::NavMeshAgent> agent;

public:
    float health = 100;
    float damage = 8;
    float range = 1.3f;
    float maxRange = 10;
    float handDamageToPlayer = 2;
    float weaponDamageToPlayer = 0;
    bool die = false;
    std::vector<engine::AudioClipRef> hitSounds;
    engine::Ref<engine::Object> player;
    engine::Ref<engine::Object> otherTarget;
    engine::Ref<engine::Object> healthBar;
    engine::Ref<engine::Object> gameManager;
    engine::Ref<engine::Object> bloodObj;
    bool isBoss = false;
    bool canPatrol = false;
    bool canReachToOtherTarget = false;
    bool canCheckCrouch = false;
    bool startAttack = false;
    std::string animName;
    engine::Ref<engine::Object> objectToOpen;
    engine::Ref<engine::Object> objectToClose;

private:
    float startHealth = 100;
    engine::Ref<PlayerHealth> pHController;
    engine::Ref<ThirdPersonController> pController;

public:
    engine::Ref<engine::PatrolPath> splineObj;

private:
    engine::Ref<engine::Object> currentPos;
    bool isReturned = false;
    bool isInitialAnimFalse = false;
    bool isAnimSet = false;
    bool patrolWalking_ = false;  // "walk" is on and the animator keeps pace with the patrol
    bool standingInQueue_ = false;  // chasing, but the crowd has halted it short of the player
    // The player's fists touching this enemy now, and whether the player's blow window was open at the
    // last look: a fist already resting against the enemy when a punch starts lands as the window opens.
    std::vector<engine::Ref<engine::Object>> fistsTouching_;
    bool blowWindowWasOpen_ = false;

public:
    static void describe(engine::Describe<FightingScript>& d);

    void create() override;
    void frame() override;
    void triggerEnter(engine::Component& other) override;
    void triggerExit(engine::Component& other) override;

    void Die();
    void ApplyDamage(float amount);
    // Not called by any step; kept for levels that want enemies to hit harder further in.
    void CalculateDamageBasedOnLevel();

    float startingHealth() const { return startHealth; }
    engine::Object* post() const { return currentPos.get(); }

private:
    void findPlayer();
    void SwitchRagdoll(bool onOff);
    void SetFollow(float d);
    void SetDieScene();
    void CheckLastKilled();
    void IncreaseTimeScale();
    void setPose(bool on);
    void faceTarget(const engine::Vec3& target);
    void ShowPatrolWalk(bool patrolling);
    void LandFistsAsTheBlowStarts();
    engine::Routine ReturnToOrigPos();
    ScriptManager* manager() const;
    bool playerIsDead() const;
    bool playerInPlay() const;
};

}  // namespace game
