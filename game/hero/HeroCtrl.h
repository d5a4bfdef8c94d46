#pragma once
// The hero: turns the player's touch and keyboard input into movement, stance, weapon handling and
// animation. Everything is driven from the physics step: input is sampled there, the handler of the
// current locomotion state runs there, and the hero turns towards the camera's heading there.
// Movement on foot comes from the animator's root motion, which the hero applies itself.
#include "engine/anim/Animator.h"
#include "engine/anim/RootMotionReceiver.h"
#include "engine/anim/StateInfo.h"
#include "engine/audio/AudioModule.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/input/TouchPad.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/present/MeshRenderer.h"
#include "engine/ui/Image.h"

#include <cstdint>
#include <vector>

namespace game {

class ThirdPersonController;

class HeroCtrl : public engine::Behaviour, public engine::RootMotionReceiver {
public:
    IRONYARD_MEMBER_ENUM(BaseState, Base = 0, Climb = 1, Swim = 2, Fly = 3, Combat = 4, PhysX = 5)
    IRONYARD_MEMBER_ENUM(WeaponState, None = 0, Sword = 1, Bow = 2, Rifle = 3, Pistol = 4)
    IRONYARD_MEMBER_ENUM(ClimbState, Climb = 0, Top = 1, Corner = 2, Wall = 3, Area = 4, Edge = 5, None = 6)

    // The weapon models: the melee weapon in the hand and on the back (shown through their mesh
    // renderers), the gun in the hands and on the back (shown by activating them).
    struct Weapons {
        engine::Ref<engine::Object> sword_Hand;
        engine::Ref<engine::Object> sword_Holster;
        engine::Ref<engine::Object> rifle_Hand;
        engine::Ref<engine::Object> rifle_Holster;
        static void describe(engine::Describe<Weapons>& d);
    };

    // One animation controller per locomotion mode; a missing one blocks the change into that mode.
    struct AnimControllers {
        engine::AssetRef<const engine::AnimatorController> baseC;
        engine::AssetRef<const engine::AnimatorController> climb;
        engine::AssetRef<const engine::AnimatorController> swim;
        engine::AssetRef<const engine::AnimatorController> fly;
        static void describe(engine::Describe<AnimControllers>& d);
    };

    // What the last ray cast found; the object is held weakly so a destroyed floor reads empty.
    struct RayHitRecord {
        bool hit = false;
        engine::Vec3 point{0, 0, 0};
        engine::Vec3 normal{0, 0, 0};
        float distance = 0;
        engine::Ref<engine::Object> object;
    };

    static constexpr int kAllLayers = -1;     // layer masks are stored as plain ints, one bit per layer
    static constexpr int kRagdollLayer = 8;   // the ragdoll bones
    static constexpr int kBalanceLayer = 9;   // balance beams and climbable surfaces

    // ----- ground movement and turning -----
    int groundLayers = kAllLayers;
    int wallRunLayers = kAllLayers;
    bool canRotate = true;
    float rotSpeed = 90;
    float baseDrag = 0;
    float animSpeed = 1.2f;
    float moveSpeed = 1.5f;
    bool canJump = true;
    float jumpHeight = 4;
    float groundedDistance = 1.5f;
    float setFloatDampTime = 0.15f;
    float speed = 2;
    bool canMove = true;

private:
    bool grounded = false;
    RayHitRecord groundHit;
    float groundTime = 0;

public:
    // ----- evasion and wall running -----
    bool canEvade = true;
    float doubleTapSpeed = 0.3f;

private:
    bool isDoubleTap = false;
    bool is2Fwd = false, is2Back = false, is2Left = false, is2Right = false;

public:
    bool canWallRun = true;

private:
    bool jumpOffNext = false;

public:
    // ----- weapons and combat -----
    engine::Ref<engine::Object> Origin;
    engine::Ref<engine::Object> crossHair;
    engine::AssetRef<engine::UiTexture> batHitTex;
    engine::AssetRef<engine::UiTexture> shootTex;
    engine::AssetRef<engine::UiTexture> punchTex;
    engine::AudioClipRef shootSound;
    engine::Ref<engine::Object> muzzle;

private:
    float muzzleTime = 2;

public:
    WeaponState weaponState = WeaponState::None;
    Weapons weapons;

private:
    bool canNextWeapon = true;
    bool canDrawHolster = true;

public:
    // ----- state, animation and references -----
    BaseState baseState = BaseState::Base;
    AnimControllers animCtrl;

private:
    engine::StateInfo st;

protected:
    engine::Ref<engine::Animator> a;

private:
    engine::Ref<engine::Object> hero;
    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<engine::CapsuleCollider> col;
    engine::Ref<engine::TouchPad> joystick;
    engine::Ref<engine::Object> cam;
    std::vector<engine::Ref<engine::Object>> bones;

public:
    engine::Ref<engine::Object> rootBone;

    // ----- input flags, written by the sampling at the start of every physics step -----
    float h = 0;
    float v = 0;
    float mX = 0;
    bool doAtk1Down = false;
    bool doAtk1 = false;

private:
    bool doAtk2Down = false, doAtk2 = false;
    bool doFwd = false, doBack = false, doLeft = false, doRight = false;
    bool doNextWeapon = false;

public:
    bool doCombat = false;

private:
    bool doFly = false, doClimb = false;
    bool doWalk = false, doSprint = false, doSneak = false;
    bool doLShift = false;
    bool doDance1 = false, doDance2 = false, doDance3 = false;
    bool doPullLever = false, doPushButton = false, doThrow = false;
    bool doJumpDown = false;

public:
    // ----- climbing, swimming, flying, ragdoll and IK -----
    bool canClimb = true;
    int climbLayers = 1 << kBalanceLayer;
    float climbSpeed = 0.7f;
    float climbCheckRadius = 0.4f;
    float climbCheckDistance = 3;
    float climbOffsetToWall = 0.2f;
    float heightOffsetToEdge = 2.12f;
    float smoothDistanceSpeed = 2;
    ClimbState climbState = ClimbState::None;

private:
    engine::Ref<engine::Object> curT;
    engine::Vec3 nextPoint{0, 0, 0};
    float cacheDist = 0;
    bool reset = false, isTop = false, isOverhang = false;
    bool climbUp = false, climbLong = false, isClimb = false;
    float cornerReach = 0.4f;

public:
    // Read-only views of the climbing state, for tests and tools.
    struct ClimbView {
        const engine::Object* target = nullptr;
        engine::Vec3 nextPoint{0, 0, 0};
        bool reset = false, isTop = false, isOverhang = false;
        bool climbUp = false, climbLong = false, isClimb = false;
        float cornerReach = 0;
    };
    ClimbView climbView() const {
        return {curT.get(), nextPoint, reset, isTop, isOverhang, climbUp, climbLong, isClimb, cornerReach};
    }
    float climbReach() const { return cacheDist; }

    bool canSwim = true;
    float swimSpeed = 2.5f;
    float diveRotSpeed = 1;
    float waterDrag = 1.4f;
    float offsetToSurf = 1.6f;
    engine::Vec3 liftVector{0, 2, 0};

private:
    float distY = 0;
    float curAngle = 0;

public:
    // Water volumes: entering one named "WaterTrigger" puts the hero into the water, leaving it
    // puts the hero back on its feet.
    void triggerEnter(engine::Component& other) override;
    void triggerExit(engine::Component& other) override;
    float waterSurface() const { return distY; }
    float bodyTilt() const { return curAngle; }

private:
    bool IsWaterVolume(const engine::Component& other) const;
    void Floating(float distToSurf, const engine::Vec3& liftVec);
    void BackOnFoot();

public:
    bool canFly = true;
    float flySpeed = 7.5f;
    float flyRotSpeed = 1;
    float flyDrag = 1.4f;
    bool canRagdoll = true;
    float startRagTime = 0.4f;
    float endRagForce = 0.1f;
    bool startRagdoll = false;
    bool endRagdoll = false;
    bool useIdleFeetPlacement = true;

    // ----- ragdoll and body IK -----
    void ikPass(int layer) override;
    void EndRagdoll(int s);
    void MainRotationRagDoll(float f);
    void FeetPlacementIK();
    void AimLookIK();
    engine::Object* pelvis() const { return rootBone.get(); }

private:
    void PrepareRagdoll();
    bool ragdollRefusedWarned_ = false;
    bool cullBeforeFall_ = false;

public:
    static void describe(engine::Describe<HeroCtrl>& d);

    // ----- engine steps -----
    void create() override;
    void physicsStep() override;
    void frame() override;
    void lateFrame() override;
    void onAnimatorMove(engine::Animator& animator) override;

    // ----- operations -----
    bool Grounded() const { return grounded; }
    void SetCamera(engine::Object* target, float height, float distance, float angle);
    void ApplyRotation(float inverseVal);
    void WallRun();
    void WallGround();
    engine::Routine DrawHolster(float sec, engine::Ref<engine::MeshRenderer> on, bool activate);
    engine::Routine DrawHolster(float sec, engine::Ref<engine::Object> model, bool shown);
    // Puts a drawn weapon away without touching the attack zone, camera or reticle: every change
    // into climbing, swimming, flying or the ragdoll starts it.
    engine::Routine JustHolster();
    void StartJustHolster() { start(JustHolster()); }
    void Shoot();
    engine::Routine JumpCoolDown(float sec);
    void StartJumpCoolDown(float sec) { start(JumpCoolDown(sec)); }

    // Read-only views of the private state, for the player's controller stand-in, tests and tools.
    const engine::StateInfo& stateSnapshot() const { return st; }
    const RayHitRecord& lastGroundHit() const { return groundHit; }
    float landingClock() const { return groundTime; }
    bool doubleTapRunning() const { return isDoubleTap; }
    bool weaponCycleReady() const { return canNextWeapon; }
    bool drawHolsterReady() const { return canDrawHolster; }
    bool jumpRequested() const { return doJumpDown; }
    engine::Animator* animator() const { return a.get(); }
    engine::TouchPad* touchControls() const { return joystick.get(); }

private:
    // Locomotion handlers, one per BaseState.
    void _Base();
    void _Climb();
    void _Swim();
    void _Fly();
    void _Combat();
    void _PhysX();

    void SampleInput();
    bool GroundProbe();
    void TurnStep();
    void BringWeaponToHand(bool changeState);
    void StartRagdoll();
    // Climbing (HeroClimb.cpp).
    void CheckClimb();
    void EnterClimb();
    void ClimbTo();
    void PullUp();
    void CornerLerp(float speed);
    void WallClimb();
    void EdgeClimb();
    void MatchP(float dist, float desiredDist, const engine::Vec3& positive, const engine::Vec3& negative);
    void ExitClimb();
    void DiveRotation(float rotSpeed);

    // Weapon models per selection, as the cycle leaves them.
    void ShowModelsFor(WeaponState s);
    void SetAttackImages(const engine::AssetRef<engine::UiTexture>& tex);
    void PutWeaponAway();
    void ShowMuzzle(bool on);

    // Shared by the ground and combat handlers: the gait keys (tested on state names on foot, on
    // tags in combat, where each weapon has its own trees), landing readiness on the ground and the
    // landing timer in the air.
    void GaitToggles(bool byTag);
    void LandingReadiness(float dt);
    void AirLandingTimer(float dt);
    void ClearSettledMoves();
    ThirdPersonController* controller() const;

    engine::Routine NextWeapon();
    engine::Routine DrawHolster(float sec, engine::Ref<engine::Object> on, engine::Ref<engine::Object> off);
    engine::Routine DoubleTap(float tapSpeed, float coolDown);
    engine::Routine DoubleForward(float dTapSpeed, float coolDown);
    engine::Routine DoubleBack(float dTapSpeed, float coolDown);
    engine::Routine DoubleLeft(float dTapSpeed, float coolDown);
    engine::Routine DoubleRight(float dTapSpeed, float coolDown);
    engine::Routine SecondTap(bool HeroCtrl::*open, bool HeroCtrl::*tap, const char* evade, float dTapSpeed,
                              float coolDown);
    engine::Routine WallRunCoolDown(float sec);

    void setBool(const char* name, bool value);
    void setInt(const char* name, int value);
    bool getBool(const char* name) const;
    bool inTransition() const;

};

}  // namespace game
