// The hero going limp and getting up again, and the two IK passes that shape the animated pose:
// feet on uneven ground while standing, the upper body towards the camera's view with a weapon drawn.
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include "engine/present/Figure.h"
#include "engine/present/FigureBuilder.h"
#include "engine/present/Ragdoll.h"
#include "game/hero/HeroCtrl.h"

#include <cmath>
#include <utility>
#include <vector>

namespace game {

using namespace engine;

namespace {

// How far the lying body is turned from face down: 0 with the pelvis's front to the floor, 90 with
// it to the sky. Taken as the angle between (forward - up) and forward, which is 90 - half the angle
// between forward and up; written that way it stays defined on the back, where forward - up vanishes.
float restAngle(const Vec3& pelvisForward, const Vec3& up) { return 90.0f - angleBetween(pelvisForward, up) * 0.5f; }

// The ragdoll's bodies: every body in the hero's tree but the topmost object's and the hero's own.
template <class F>
void forEachBoneBody(const std::vector<Ref<Object>>& bones, const Object* top, const Rigidbody* own, F&& f) {
    for (const auto& bone : bones) {
        Object* o = bone.get();
        if (!o || o == top) continue;
        auto* body = o->getComponent<Rigidbody>();
        if (body && body != own) f(*o, *body);
    }
}

}  // namespace

void HeroCtrl::PrepareRagdoll() {
    // The rig is built before the bones are gathered, so its bodies are among them; its pelvis is
    // the root bone unless the scene names another.
    auto* rig = object().getComponent<Ragdoll>();
    if (!rig || !rig->build()) return;
    if (!rootBone)
        if (Object* hips = rig->boneObject("Hips")) rootBone = hips;
}

// ----- falling into the ragdoll ------------------------------------------------------------------

void HeroCtrl::StartRagdoll() {
    // Without a pelvis body there is nothing to fall and nothing to stand up from: the hero would
    // hang frozen in the air for good, so it keeps its feet.
    Object* pelvisObj = rootBone.get();
    if (!pelvisObj || !pelvisObj->getComponent<Rigidbody>()) {
        if (!ragdollRefusedWarned_)
            log::warn("{}: no ragdoll pelvis with a rigid body (rootBone); the hero cannot fall limp", object().path());
        ragdollRefusedWarned_ = true;
        startRagdoll = false;
        return;
    }

    startRagdoll = true;
    if (a) {
        cullBeforeFall_ = a->cullWhenOffscreen;
        a->cullWhenOffscreen = false;
        a->setEnabled(false);
    }
    Vec3 u(0, 0, 0);
    if (rb) u = rb->velocity();
    if (hero) u += hero->forward() * v * 2.0f + hero->right() * h * 2.0f;
    if (rb) rb->isKinematic = true;
    // The capsule follows the pelvis from now on; left solid it would shove its own bones about.
    if (col) col->setEnabled(false);
    physics(world()).setLayerCollision(kRagdollLayer, kRagdollLayer, false);
    forEachBoneBody(bones, object().root(), rb.get(), [&](Object& o, Rigidbody& body) {
        body.isKinematic = false;
        for (auto* c : o.getComponents<Collider>()) c->isTrigger = false;
        body.drag = 0;
    });
    // The rig's bodies join the physics world with the switch; a velocity given before would be lost.
    if (auto* rig = object().getComponent<Ragdoll>()) rig->setSimulated(true);
    forEachBoneBody(bones, object().root(), rb.get(),
                    [&](Object&, Rigidbody& body) { body.setVelocity(Vec3(u.x, u.y - 3.0f, u.z)); });
    startRagdoll = false;
    start(JustHolster());
    baseState = BaseState::PhysX;
}

// ----- lying limp --------------------------------------------------------------------------------

void HeroCtrl::_PhysX() {
    if (endRagdoll) EndRagdoll(1);
    Object* pelvisObj = rootBone.get();
    if (!pelvisObj || !hero) return;
    auto* pelvisBody = pelvisObj->getComponent<Rigidbody>();

    // The rig's bones hang straight off the hero, so moving the hero drags them all; each is put
    // back where the simulation has it.
    std::vector<std::pair<Object*, Pose>> kept;
    forEachBoneBody(bones, object().root(), rb.get(),
                    [&](Object& o, Rigidbody&) { kept.emplace_back(&o, Pose{o.position(), o.rotation()}); });
    const Vec3 p = pelvisObj->position();
    hero->setPosition(lerp(hero->position(), p, world().time().deltaTime() * 100.0f));
    for (auto& [o, pose] : kept) o->setPositionAndRotation(pose.position, pose.rotation);
    pelvisObj->setPosition(p);

    const float pelvisSpeed = pelvisBody ? glm::length(pelvisBody->velocity()) : 0.0f;
    if (pelvisSpeed <= endRagForce && grounded) {
        const float angle = restAngle(pelvisObj->forward(), hero->up());
        if (angle >= 40.0f) {
            setInt("RandomM", 0);
            MainRotationRagDoll(2);
            EndRagdoll(0);
        } else {
            if (pelvisBody) pelvisBody->setVelocity(Vec3(0));
            setInt("RandomM", 1);
            MainRotationRagDoll(-2);
            EndRagdoll(1);
        }
    } else if (doClimb) {
        MainRotationRagDoll(-2);
        EndRagdoll(1);
    }
}

void HeroCtrl::MainRotationRagDoll(float f) {
    Object* pelvisObj = rootBone.get();
    if (!pelvisObj || !hero) return;
    Vec3 target = pelvisObj->position() + pelvisObj->right() * f;
    target.y = hero->position().y;
    const Vec3 flat = target - hero->position();
    if (glm::dot(flat, flat) < 1e-8f) return;
    hero->lookAt(target);
}

void HeroCtrl::EndRagdoll(int s) {
    if (rb) {
        rb->isKinematic = false;
        rb->setVelocity(Vec3(0));
    }
    forEachBoneBody(bones, object().root(), rb.get(), [](Object& o, Rigidbody& body) {
        body.isKinematic = true;
        for (auto* c : o.getComponents<Collider>()) c->isTrigger = true;
    });
    if (auto* rig = object().getComponent<Ragdoll>()) rig->setSimulated(false);
    if (col) col->setEnabled(true);
    if (a) {
        a->setEnabled(true);
        // Our animator skips whole evaluations while culled, not just the bone writes, so the
        // hero goes back to the update mode it had before the fall.
        a->cullWhenOffscreen = cullBeforeFall_;
    }
    setBool("StandUp", true);
    setInt("RandomM", s);
    baseState = BaseState::Base;
    endRagdoll = false;
}

// ----- inverse kinematics ------------------------------------------------------------------------

void HeroCtrl::ikPass(int layer) {
    if (layer == 2)
        AimLookIK();
    else if (layer == 1)
        FeetPlacementIK();
}

void HeroCtrl::FeetPlacementIK() {
    if (!a || !hero) return;
    if (!useIdleFeetPlacement) {
        if (a->layerWeight(1) != 0) a->setLayerWeight(1, 0);
        return;
    }
    if (!grounded || !st.isTag("MoveTree")) return;

    const float w = a->layerWeight(1);
    const float dt = world().time().deltaTime();
    const bool moving = h != 0 || v != 0;
    if (moving && w > 0)
        a->setLayerWeight(1, w - (dt + 0.2f));
    else if (!moving && w < 1)
        a->setLayerWeight(1, w + (dt + 0.1f));
    if (w <= 0.1f) return;

    Object& self = *hero;
    const Vec3 origin = self.position() + self.up() * 1.0f;
    const Vec3 side = self.right() / 4.5f;
    QueryOptions opts;
    opts.layerMask = static_cast<uint32_t>(groundLayers);
    opts.ignore = &self;
    auto& phys = physics(world());
    const auto left = phys.raycast(origin - side, Vec3(0, -1, 0), 2.0f, opts);
    const auto right = phys.raycast(origin + side, Vec3(0, -1, 0), 2.0f, opts);
    if (!left || !right) return;
    const float d = std::fabs(left->distance - right->distance);
    if (d < 0.05f) return;

    // Where the animation puts the hips this frame; without a figure, the hero's own origin.
    Vec3 body = self.position();
    if (const Figure* fig = self.getComponent<Figure>()) {
        FigurePoseInput pose;
        pose.shared = &a->bonePose();
        body = Vec3(figureBoneMatrices(*fig, self.localToWorld(), pose).at("Hips")[3]);
    }
    a->setIkPositionWeight(IkGoal::LeftFoot, w);
    a->setIkPositionWeight(IkGoal::RightFoot, w);
    a->setBodyPosition(body - Vec3(0, d, 0) * w);
    a->setIkPosition(IkGoal::LeftFoot, left->point + Vec3(0, 0.09f, 0));
    a->setIkPosition(IkGoal::RightFoot, right->point + Vec3(0, 0.09f, 0));
}

void HeroCtrl::AimLookIK() {
    if (!a || !cam) return;
    // The forward dash carries the tag "Evade" in our controller (its bools reset on that tag), so
    // it is known by its name as well.
    if (baseState != BaseState::Combat || st.isTag("Evade_F") || st.isName("Evade.Evade_F")) return;
    a->setLookAtPosition(cam->position() + cam->forward() * 22.0f);
    a->setLookAtWeight(1, 0.5f, 0.7f, 0, 0.5f);
}

}  // namespace game
