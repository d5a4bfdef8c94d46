/*
 * Runs the hero from creation to movement. Creation caches the components and turns the limbs'
 * bodies passive; after that each physics step samples input, probes the ground, feeds the
 * animator and passes control to the handler that baseState selects. Input flags, the grounded
 * result and the cached references are shared members, so sampling has to precede whatever reads
 * them. Displacement on foot arrives separately, when the animator reports root motion and the
 * hero writes it to its rigidbody.
 */
#include "game/hero/HeroCtrl.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/input/InputModule.h"
#include "engine/input/TouchPad.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include "game/hero/HeroMath.h"
#include "game/hero/ThirdPersonController.h"

#include "game/cameras/SmoothFollow.h"

namespace game {

using namespace engine;

// The strings are keys of their own and need not match the member: JumpCoolDown and JustHolster
// are bound to the wrappers that hand those routines to start().
void HeroCtrl::describe(Describe<HeroCtrl>& d) {
    d.field("groundLayers", &HeroCtrl::groundLayers)
        .field("wallRunLayers", &HeroCtrl::wallRunLayers)
        .field("canRotate", &HeroCtrl::canRotate)
        .field("rotSpeed", &HeroCtrl::rotSpeed)
        .field("baseDrag", &HeroCtrl::baseDrag)
        .field("animSpeed", &HeroCtrl::animSpeed)
        .field("moveSpeed", &HeroCtrl::moveSpeed)
        .field("canJump", &HeroCtrl::canJump)
        .field("jumpHeight", &HeroCtrl::jumpHeight)
        .field("groundedDistance", &HeroCtrl::groundedDistance)
        .field("setFloatDampTime", &HeroCtrl::setFloatDampTime)
        .field("speed", &HeroCtrl::speed)
        .field("canMove", &HeroCtrl::canMove)
        .field("canEvade", &HeroCtrl::canEvade)
        .field("doubleTapSpeed", &HeroCtrl::doubleTapSpeed)
        .field("canWallRun", &HeroCtrl::canWallRun)
        .field("Origin", &HeroCtrl::Origin)
        .field("crossHair", &HeroCtrl::crossHair)
        .field("batHitTex", &HeroCtrl::batHitTex)
        .field("shootTex", &HeroCtrl::shootTex)
        .field("punchTex", &HeroCtrl::punchTex)
        .field("shootSound", &HeroCtrl::shootSound)
        .field("muzzle", &HeroCtrl::muzzle)
        .field("weaponState", &HeroCtrl::weaponState)
        .field("weapons", &HeroCtrl::weapons)
        .field("baseState", &HeroCtrl::baseState)
        .field("animCtrl", &HeroCtrl::animCtrl)
        .field("rootBone", &HeroCtrl::rootBone)
        .field("h", &HeroCtrl::h)
        .field("v", &HeroCtrl::v)
        .field("mX", &HeroCtrl::mX)
        .field("doAtk1Down", &HeroCtrl::doAtk1Down)
        .field("doAtk1", &HeroCtrl::doAtk1)
        .field("doCombat", &HeroCtrl::doCombat)
        .field("canClimb", &HeroCtrl::canClimb)
        .field("climbLayers", &HeroCtrl::climbLayers)
        .field("climbSpeed", &HeroCtrl::climbSpeed)
        .field("climbCheckRadius", &HeroCtrl::climbCheckRadius)
        .field("climbCheckDistance", &HeroCtrl::climbCheckDistance)
        .field("climbOffsetToWall", &HeroCtrl::climbOffsetToWall)
        .field("heightOffsetToEdge", &HeroCtrl::heightOffsetToEdge)
        .field("smoothDistanceSpeed", &HeroCtrl::smoothDistanceSpeed)
        .field("climbState", &HeroCtrl::climbState)
        .field("canSwim", &HeroCtrl::canSwim)
        .field("swimSpeed", &HeroCtrl::swimSpeed)
        .field("diveRotSpeed", &HeroCtrl::diveRotSpeed)
        .field("waterDrag", &HeroCtrl::waterDrag)
        .field("offsetToSurf", &HeroCtrl::offsetToSurf)
        .field("liftVector", &HeroCtrl::liftVector)
        .field("canFly", &HeroCtrl::canFly)
        .field("flySpeed", &HeroCtrl::flySpeed)
        .field("flyRotSpeed", &HeroCtrl::flyRotSpeed)
        .field("flyDrag", &HeroCtrl::flyDrag)
        .field("canRagdoll", &HeroCtrl::canRagdoll)
        .field("startRagTime", &HeroCtrl::startRagTime)
        .field("endRagForce", &HeroCtrl::endRagForce)
        .field("startRagdoll", &HeroCtrl::startRagdoll)
        .field("endRagdoll", &HeroCtrl::endRagdoll)
        .field("useIdleFeetPlacement", &HeroCtrl::useIdleFeetPlacement);
    // Operations reachable by name: animation events call JumpCoolDown and WallGround.
    d.op("ApplyRotation", &HeroCtrl::ApplyRotation)
        .op("WallRun", &HeroCtrl::WallRun)
        .op("WallGround", &HeroCtrl::WallGround)
        .op("JumpCoolDown", &HeroCtrl::StartJumpCoolDown)
        .op("JustHolster", &HeroCtrl::StartJustHolster)
        .op("Shoot", &HeroCtrl::Shoot);
}

// ----- creation ----------------------------------------------------------------------------------

void HeroCtrl::create() {
    Object& self = object();
    a = self.getComponent<Animator>();
    col = self.getComponent<CapsuleCollider>();
    // Doubles as the sign that creation has run: physicsStep goes no further than its input lookup
    // while this is empty.
    hero = &self;
    rb = self.getComponent<Rigidbody>();

    if (a) a->speed = animSpeed;
    PrepareRagdoll();
    if (!rootBone)
        log::warn("Root Bone not assigned! -  Please assign your character's root bone to the Root Bone field");
    // Layer indices start at zero, so layer 1 exists only when the count is at least two.
    if (a && a->layerCount() >= 2) a->setLayerWeight(1, 1);
    if (rb) {
        // Replaces whatever mass the body had. Rotation is frozen so that contacts cannot tip the
        // capsule over; the heading is set by code alone.
        rb->mass = 3;
        rb->setFreezeRotation(true);
    }
    // This switches the layer pair off in the world's physics, not just for this hero, so ragdoll
    // bones pass through beams and climbable surfaces.
    physics(world()).setLayerCollision(kRagdollLayer, kBalanceLayer, false);
    cacheDist = climbCheckDistance;
    cam = world().findWithTag("MainCamera");

    // The ragdoll stays inert until a fall wakes it: its bodies follow the animation and its
    // colliders only report contacts.
    bones.clear();
    std::vector<Object*> tree;
    World::collectTree(&self, tree);
    for (Object* o : tree) {
        // The hero's own object is taken even when inactive, but inactive children are skipped, so
        // their bodies and colliders keep their settings.
        if (o != &self && !o->activeInHierarchy()) continue;
        bones.emplace_back(o);
        // The hero's main body is left out because a kinematic body ignores the velocities that
        // jumping relies on.
        if (auto* body = o->getComponent<Rigidbody>(); body && body != rb.get()) body->isKinematic = true;
        // The main capsule must stay solid or the hero would drop through the floor. Other
        // colliders become triggers, including further ones on the hero's own object.
        for (auto* c : o->getComponents<Collider>())
            if (c != static_cast<Collider*>(col.get())) c->isTrigger = true;
    }

    liftVector = Vec3(0, 2, 0);
    start(NextWeapon());
    // Set after start() on purpose: should the routine run up to its first wait inside that call,
    // the flag still ends up true.
    canNextWeapon = true;
}

// ----- physics step ------------------------------------------------------------------------------

ThirdPersonController* HeroCtrl::controller() const { return object().getComponent<ThirdPersonController>(); }

void HeroCtrl::SampleInput() {
    // Dereferenced without a test, so the caller must have found the pad first, as physicsStep
    // does.
    const TouchPad& pad = *joystick;
    const InputModule* in = world().module<InputModule>();
    // With no input module the keyboard simply reads as unpressed and the touch pad still works.
    auto keyHeld = [in](const char* k) { return in && in->key(k); };
    auto keyDown = [in](const char* k) { return in && in->keyDown(k); };
    // The button's existence is asked first, so a pad that lacks it reads as not pressed.
    auto padDown = [&pad](const char* b) { return pad.hasButton(b) && pad.getButtonDown(b); };

    // Left shift is read twice: held, it zeroes mX and stops stick turning on the ground in
    // combat; its press alone sets doSprint further down.
    doLShift = keyHeld("leftshift");
    mX = doLShift ? 0.0f : pad.getAxis("Mouse X");
    h = pad.getAxis("Horizontal");
    v = pad.getAxis("Vertical");
    doAtk1Down = padDown("Fire1");
    doAtk1 = pad.hasButton("Fire1") && pad.getButton("Fire1");
    // No key or button feeds the second attack, so in _Combat the !doAtk2 test holds and Attack2
    // is cleared once slash3 or slash4 passes 40 %.
    doAtk2Down = false;
    doAtk2 = false;
    doFwd = keyDown("w");
    doBack = keyDown("s");
    doLeft = keyDown("a");
    doRight = keyDown("d");
    doNextWeapon = padDown("Change") || keyDown("q");
    doCombat = padDown("Fire2") || keyDown("c");
    doFly = keyDown("z");
    doClimb = keyDown("e");
    doWalk = keyDown("x");
    doSprint = keyDown("leftshift");
    doSneak = keyDown("v");
    doDance1 = keyDown("h");
    doDance2 = keyDown("j");
    doDance3 = keyDown("k");
    doPullLever = keyDown("l");
    doPushButton = keyDown("p");
    doThrow = keyDown("g");

    // Read in the physics step, every press since the previous step counts once: the first step of
    // a frame with several sees it, and a press in a frame without a step waits for the next one.
    doJumpDown = padDown("Jump") || keyDown("space");

    // The player's controller can take the hero away from the player: switched off it hears
    // nothing at all; stopped or locked it keeps its place.
    if (ThirdPersonController* pc = controller()) {
        if (!pc->isActiveAndEnabled()) {
            h = v = mX = 0;
            doAtk1Down = doAtk1 = doFwd = doBack = doLeft = doRight = false;
            doNextWeapon = doCombat = doFly = doClimb = doWalk = doSprint = doSneak = false;
            doDance1 = doDance2 = doDance3 = doPullLever = doPushButton = doThrow = doJumpDown = false;
        } else if (pc->stopMove || pc->lockMovement) {
            // Only walking, the direction taps and jumping are dropped here; attacks, weapon
            // changes and mX still get through.
            h = v = 0;
            doFwd = doBack = doLeft = doRight = doJumpDown = false;
        }
    }
}

// Casts a ray down the hero's own up axis from the height of the capsule's centre. With a centre
// at 1 and a groundedDistance of 1.5, the ray ends 0.5 below the hero's position, which is the
// slack within which it still counts as grounded.
bool HeroCtrl::GroundProbe() {
    Object& self = *hero;
    // Without a capsule the ray starts at the hero's position, so it reaches the full
    // groundedDistance below it.
    const float centerY = col ? col->center.y : 0.0f;
    const Vec3 origin = self.position() + self.up() * centerY;
    QueryOptions opts;
    opts.layerMask = static_cast<uint32_t>(groundLayers);
    opts.ignore = &self;
    auto hit = physics(world()).raycast(origin, -self.up(), groundedDistance, opts);
    // Cleared before the result is copied, so a miss leaves no point, normal or floor object from
    // an earlier step.
    groundHit = {};
    if (hit) {
        groundHit.hit = true;
        groundHit.point = hit->point;
        groundHit.normal = hit->normal;
        groundHit.distance = hit->distance;
        groundHit.object = hit->object;
    }
    return hit.has_value();
}

void HeroCtrl::physicsStep() {
    // The active stick named "Joystick", looked up while there is none among the world's touch pads
    // (a handful), not by a search of the scene: the HUD stays hidden through a briefing, and a walk
    // over every object each step costs a crowded level more than the stick's reading.
    if (!joystick)
        for (TouchPad* pad : world().findComponents<TouchPad>())
            if (pad->object().name() == "Joystick") {
                joystick = pad;
                break;
            }
    if (!joystick || !joystick->object().activeInHierarchy()) {
        // Behind a hidden HUD (a won level's last two seconds) nobody holds the stick; its last
        // reading would walk the hero on.
        h = v = mX = 0;
        // The zeroed axes also hold back onAnimatorMove, which is called apart from this step. No
        // handler runs and the grounded flag keeps its last value.
        return;
    }
    if (!hero) return;

    SampleInput();
    // An attack roots the hero. This has to come before the axes reach the animator and before
    // TurnStep, which turns by h.
    if (doAtk1 || doAtk1Down) {
        h = 0;
        v = 0;
    }

    // The state can say a weapon is drawn while the animator's flag is still unset, for example
    // when a scene starts the hero in Combat. The check repeats every step until the flag reads
    // true.
    if (baseState == BaseState::Combat) {
        if ((weaponState == WeaponState::Sword && !getBool("Sword")) ||
            (weaponState == WeaponState::Rifle && !getBool("Rifle")))
            BringWeaponToHand(false);
    }

    if (a) {
        // Probed before the handlers, which branch on the result. Without an animator neither the
        // probe nor a handler runs, though the turn towards the camera below still does.
        grounded = GroundProbe();
        const float dt = world().time().deltaTime();
        a->setFloat("AxisY", v, setFloatDampTime, dt);
        a->setFloat("AxisX", h, setFloatDampTime, dt);
        a->setBool("Grounded", grounded);
        // A handler may change baseState, as _Combat does when nothing drawable is in hand, so the
        // Climb test after this switch sees the new state.
        switch (baseState) {
            case BaseState::Base: _Base(); break;
            case BaseState::Climb: _Climb(); break;
            case BaseState::Swim: _Swim(); break;
            case BaseState::Fly: _Fly(); break;
            case BaseState::Combat: _Combat(); break;
            case BaseState::PhysX: _PhysX(); break;
        }
    }

    // A climbing hero keeps the heading of what it holds: easing it towards the camera would turn
    // its back to the wall on the way down and skew every correction made along its own axes.
    if (baseState == BaseState::Climb) return;
    // Attacking is tested by its own flags because it has just zeroed v. Backwards has a dead
    // zone: v at -0.05 keeps the heading, while -0.5 turns the hero to face away from the camera's
    // heading.
    if (v > 0 || doAtk1 || doAtk1Down)
        ApplyRotation(0);
    else if (v < -0.1f)
        ApplyRotation(180);
}

// ----- facing, turning, camera -------------------------------------------------------------------

void HeroCtrl::ApplyRotation(float inverseVal) {
    if (!cam || !hero) return;
    const Vec3 e = toEuler(cam->rotation());
    // The offset goes onto the yaw: a camera at 30 degrees with 180 passed in gives a target of
    // 210.
    const Quat target = fromEuler(Vec3(e.x, e.y + inverseVal, e.z));
    Object& self = *hero;
    // Covers a fraction of the remaining turn each step, so it eases out: with speed 2 and a step
    // of 0.02 s that is 0.04 of the way.
    self.setRotation(hero_math::nlerp(self.rotation(), target, speed * world().time().deltaTime()));
    // The target carried the camera's pitch and roll as well; keeping only the yaw holds the hero
    // upright when the camera looks down.
    self.setLocalEulerAngles(Vec3(0, self.localEulerAngles().y, 0));
}

void HeroCtrl::TurnStep() {
    if (!hero) return;
    // With the stick fully over and rotSpeed at 90, the half makes this 45 degrees a second.
    hero->rotate(Vec3(0, world().time().deltaTime() * h * rotSpeed * 0.5f, 0));
}

// Finds the camera by object name, whereas creation finds it by tag. If the object or its
// SmoothFollow is absent, nothing changes.
void HeroCtrl::SetCamera(Object* target, float height, float distance, float angle) {
    Object* camObj = world().find("Main Camera");
    if (!camObj) return;
    auto* follow = camObj->getComponent<SmoothFollow>();
    if (!follow) return;
    follow->target = target;
    follow->distance = distance;
    follow->height = height;
    follow->viewAngle = angle;
}

// ----- per-frame steps and root motion -----------------------------------------------------------

void HeroCtrl::frame() { muzzleTime -= world().time().deltaTime(); }

// Swimming and flying share one rotation and differ only in speed; clearing canSwim or canFly
// stops it even while the state lasts.
void HeroCtrl::lateFrame() {
    if (baseState == BaseState::Swim && canSwim) DiveRotation(diveRotSpeed);
    if (baseState == BaseState::Fly && canFly) DiveRotation(flyRotSpeed);
}

void HeroCtrl::onAnimatorMove(Animator& animator) {
    // At rest the clips' own drift is dropped, but an evasion once started carries the hero its
    // whole distance, the key held or not.
    const bool evading = animator.currentState(0).isTag("Evade") || animator.nextState(0).isTag("Evade");
    // Comparing with exact zero works because a blocked step assigns plain 0 to both axes. Asking
    // the next state too lets an evasion move the hero while it is still blending in.
    if (h == 0 && v == 0 && !evading) return;
    if (!canMove || !rb || !hero) return;
    // Root motion counts only on foot and in combat; in the other states it is discarded.
    if (baseState != BaseState::Base && baseState != BaseState::Combat) return;
    // Zeroed axes are not enough to hold a stopped hero, since an evasion passes the test above
    // without them.
    if (ThirdPersonController* pc = controller(); pc && pc->isActiveAndEnabled() && (pc->stopMove || pc->lockMovement))
        return;
    // The displacement is in the hero's own frame, so it is rotated into the world before scaling:
    // 0.1 forward at a moveSpeed of 1.5 moves the hero 0.15 along its heading.
    const Vec3 step = hero->rotation() * animator.rootDelta().localDisplacement;
    rb->setPosition(hero->position() + step * moveSpeed);
}

// ----- small animator helpers --------------------------------------------------------------------

void HeroCtrl::setBool(const char* name, bool value) {
    if (a) a->setBool(name, value);
}
void HeroCtrl::setInt(const char* name, int value) {
    if (a) a->setInt(name, value);
}
// Without an animator both queries answer false and the setters do nothing, so callers need no
// test of their own.
bool HeroCtrl::getBool(const char* name) const { return a && a->getBool(name); }
bool HeroCtrl::inTransition() const { return a && a->isInTransition(0); }

void HeroCtrl::Weapons::describe(engine::Describe<Weapons>& d) {
    d.field("sword_Hand", &Weapons::sword_Hand)
        .field("sword_Holster", &Weapons::sword_Holster)
        .field("rifle_Hand", &Weapons::rifle_Hand)
        .field("rifle_Holster", &Weapons::rifle_Holster);
}

void HeroCtrl::AnimControllers::describe(engine::Describe<AnimControllers>& d) {
    d.field("baseC", &AnimControllers::baseC)
        .field("climb", &AnimControllers::climb)
        .field("swim", &AnimControllers::swim)
        .field("fly", &AnimControllers::fly);
}

}  // namespace game
