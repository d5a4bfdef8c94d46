// The hero in water and in the air. Both states steer the rigid body's velocity directly with
// gravity off; the animator only shows strokes and flight, its root motion is not applied.
#include "engine/anim/Animator.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/hero/HeroCtrl.h"

#include "engine/physics/PhysicsModule.h"

#include <algorithm>

namespace game {

using namespace engine;

namespace {

// A stick vector of up to √2 swims no faster than a straight push.
Vec3 normalizedOrZero(const Vec3& v) {
    const float len = glm::length(v);
    return len > 1e-6f ? v / len : Vec3(0);
}

}  // namespace

// ----- water volumes -----------------------------------------------------------------------------

bool HeroCtrl::IsWaterVolume(const Component& other) const {
    if (other.object().name() != "WaterTrigger" || !canSwim || baseState == BaseState::PhysX) return false;
    // The hands and what they carry ride on the hero's body too: a hand dipping into the water or
    // coming out of it while the body stays where it is changes nothing.
    return physics(world()).reportedOnOwnObject(*this);
}

void HeroCtrl::triggerEnter(Component& other) {
    if (!IsWaterVolume(other)) return;
    if (const auto* volume = dynamic_cast<const Collider*>(&other)) distY = volume->bounds().max.y;
    if (rb) {
        rb->useGravity = false;
        // The plunge: the hero sinks in before buoyancy brings it back up.
        rb->setVelocity(Vec3(0, -1, 0) * 5.0f);
    }
    if (animCtrl.swim && a) {
        a->setController(animCtrl.swim.ptr);
        start(JustHolster());
        baseState = BaseState::Swim;
    }
}

void HeroCtrl::triggerExit(Component& other) {
    if (!IsWaterVolume(other)) return;
    distY = 0;
    if (rb) rb->useGravity = true;
    BackOnFoot();
}

// Drag and controller of the ground, when the hero has them; without a ground controller the hero
// stays in the state it is in.
void HeroCtrl::BackOnFoot() {
    if (!animCtrl.baseC || !a) return;
    if (rb) rb->drag = baseDrag;
    a->setController(animCtrl.baseC.ptr);
    baseState = BaseState::Base;
}

// ----- swimming ----------------------------------------------------------------------------------

void HeroCtrl::Floating(float distToSurf, const Vec3& liftVec) {
    if (!rb) return;
    const Vec3 target = distToSurf > offsetToSurf ? liftVec : -liftVec;
    rb->setVelocity(lerp(rb->velocity(), target, 2.0f * world().time().deltaTime()));
}

void HeroCtrl::_Swim() {
    if (!hero || !rb) return;
    Object& self = *hero;
    const float depth = distY - self.position().y;
    Floating(depth, liftVector);
    if (a) a->setFloat("WaterLevel", depth);
    rb->drag = waterDrag;
    if (h != 0) self.rotate(Vec3(0, h * world().time().fixedDeltaTime() * diveRotSpeed * 55.0f, 0));
    if (h == 0 && v == 0) return;

    const Vec3 sideways = self.right() * h;
    if (depth >= offsetToSurf) {
        const Vec3 look = cam ? cam->forward() : self.forward();
        rb->setVelocity(normalizedOrZero(sideways + look * v) * swimSpeed);
    } else if (grounded) {
        rb->setVelocity(normalizedOrZero(sideways + self.forward() * v) * swimSpeed);
    } else {
        // Above floating depth Floating eases towards the reverse of what it is given; the stroke
        // goes in reversed so that it comes out in its own direction while only the lift turns
        // round and holds the hero down.
        const Vec3 stroke = sideways + self.forward() * v;
        Floating(depth, liftVector - stroke);
    }
}

// ----- flying ------------------------------------------------------------------------------------

void HeroCtrl::_Fly() {
    if (!hero || !rb) return;
    Object& self = *hero;
    rb->drag = flyDrag;
    if (mX != 0) self.rotate(Vec3(0, mX * world().time().fixedDeltaTime() * diveRotSpeed * 55.0f, 0));

    if (doFly) {
        rb->useGravity = true;
        BackOnFoot();
        if (baseState != BaseState::Fly) return;
    }
    if (h == 0 && v == 0) return;

    const Vec3 look = cam ? cam->forward() : self.forward();
    const Vec3 dir = self.right() * h + look * v;
    if (grounded) {
        // Resting on the ground with the stick pushed, the hero springs back into the air.
        groundTime += world().time().deltaTime();
        if (groundTime > 0.6f) {
            rb->setVelocity(Vec3(0, 1, 0) * 22.0f * std::min(groundTime, 1.0f));
            groundTime = 0;
        }
    } else {
        rb->setVelocity(normalizedOrZero(dir) * flySpeed);
    }
}

// ----- body tilt ---------------------------------------------------------------------------------

void HeroCtrl::DiveRotation(float rotSpeed) {
    if (!hero) return;
    float target = 0;
    if (!grounded) {
        const float angle = cam ? angleBetween(cam->forward(), hero->up()) : 90.0f;
        target = angle < 150 ? angle - 90 : 140;
    }
    curAngle = lerp(curAngle, target, world().time().deltaTime() * rotSpeed);
    if (!a) return;
    // The drawn pelvis pitches forward about its own side axis on top of the clips' pose; the
    // animator keeps the turn on its next evaluations, so what rides on the bones follows it.
    a->setBoneTurn("Hips", curAngle > 5 ? angleAxis(curAngle, Vec3(1, 0, 0)) : identityQuat());
}

}  // namespace game
