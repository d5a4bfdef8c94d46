#include "engine/present/Ragdoll.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/present/BoneAttachment.h"
#include "engine/present/Figure.h"
#include "engine/present/FigureBuilder.h"
#include "engine/present/FigurePose.h"
#include "engine/present/MeshRenderer.h"

#include <array>
#include <string>

namespace engine {

namespace {

enum class Shape { Pelvis, Torso, Head, Limb };

struct BoneRig {
    const char* bone;
    const char* parent;  // nullptr: the rig's root body
    Shape shape;
    float massShare;
};

// Shares of the body's weight after the usual tables for a grown man, rounded so they add up to one.
constexpr std::array<BoneRig, 11> kBones{{
    {"Hips", nullptr, Shape::Pelvis, 0.16f},
    {"Spine", "Hips", Shape::Torso, 0.30f},
    {"Head", "Spine", Shape::Head, 0.08f},
    {"LeftUpperArm", "Spine", Shape::Limb, 0.03f},
    {"LeftLowerArm", "LeftUpperArm", Shape::Limb, 0.02f},
    {"RightUpperArm", "Spine", Shape::Limb, 0.03f},
    {"RightLowerArm", "RightUpperArm", Shape::Limb, 0.02f},
    {"LeftUpperLeg", "Hips", Shape::Limb, 0.10f},
    {"LeftLowerLeg", "LeftUpperLeg", Shape::Limb, 0.07f},
    {"RightUpperLeg", "Hips", Shape::Limb, 0.10f},
    {"RightLowerLeg", "RightUpperLeg", Shape::Limb, 0.09f},
}};

Vec2 limbSize(const Figure& f, std::string_view bone) {
    if (bone.ends_with("UpperArm")) return f.upperArm;
    if (bone.ends_with("LowerArm")) return f.lowerArm;
    if (bone.ends_with("UpperLeg")) return f.upperLeg;
    return f.lowerLeg;
}

Color lookOf(const Figure& f, std::string_view bone) {
    if (bone == "Head" || bone.ends_with("LowerArm")) return f.skinColor;
    if (bone == "Spine" || bone.ends_with("UpperArm")) return f.topColor;
    return f.bottomColor;
}

std::string boneObjectName(std::string_view bone) { return "Ragdoll" + std::string(bone); }

// The pose the figure was last drawn in. A fall starts as its Animator is switched off, so the
// animator's last evaluation counts as long as there has been one; otherwise the still pose.
FigurePoseInput lastDrawnPose(const Figure& fig) {
    if (const auto* animator = fig.object().getComponent<Animator>(); animator && animator->evaluated()) {
        FigurePoseInput pose;
        pose.shared = &animator->bonePose();
        pose.ik = &animator->ikGoals();
        return pose;
    }
    return figurePoseOf(fig);
}

}  // namespace

std::string Ragdoll::carrierOf(const std::string& attachBone) {
    if (attachBone == "LeftHand") return "LeftLowerArm";
    if (attachBone == "RightHand") return "RightLowerArm";
    return attachBone;
}

bool Ragdoll::build() {
    if (built_) return true;
    Object& self = object();
    Figure* fig = self.getComponent<Figure>();
    if (!fig) {
        if (!warned_) log::warn("{}: a Ragdoll needs a Figure on the same object", self.path());
        warned_ = true;
        return false;
    }
    built_ = true;
    World& w = world();
    // Bones never need to meet bones: falling, a rig's own joints hold it together, and standing, the
    // bones are triggers riding on the drawn figure, whose overlaps with their own and their
    // neighbours' bones no one reads. Off from the first rig on, a crowd of fighters does not fill the
    // broadphase with bone pairs.
    physics(w).setLayerCollision(kLayer, kLayer, false);

    // Attachments found before the bone objects exist, so the rig's own attachments are not moved.
    std::vector<BoneAttachment*> riders = self.getComponentsInChildren<BoneAttachment>(true);

    for (const BoneRig& rig : kBones) {
        Object* bone = w.createObject(boneObjectName(rig.bone), &self);
        bone->setActive(false);
        bone->setLayer(kLayer);

        auto* body = bone->addComponent<Rigidbody>();
        body->mass = mass * rig.massShare;
        body->isKinematic = true;
        body->angularDrag = 0.5f;

        auto* look = bone->addComponent<MeshRenderer>();
        look->material.color = lookOf(*fig, rig.bone);
        look->setEnabled(false);
        switch (rig.shape) {
        case Shape::Pelvis:
        case Shape::Torso: {
            // Placed as the figure draws them: the pelvis a quarter up from the hip joint, the torso
            // standing on its joint.
            const bool pelvis = rig.shape == Shape::Pelvis;
            const Vec3 size = pelvis ? fig->pelvisSize : fig->torsoSize;
            auto* c = bone->addComponent<BoxCollider>();
            c->center = {0, size.y * (pelvis ? 0.25f : 0.5f), 0};
            c->size = size;
            c->isTrigger = true;
            look->offset = c->center, look->size = c->size;
            break;
        }
        case Shape::Head: {
            auto* c = bone->addComponent<SphereCollider>();
            c->center = {0, fig->headSize * 0.5f + 0.03f, 0};
            c->radius = fig->headSize * 0.5f;
            c->isTrigger = true;
            look->primitive = PrimitiveShape::Sphere;
            look->offset = c->center, look->size = Vec3(fig->headSize);
            break;
        }
        case Shape::Limb: {
            const Vec2 lt = limbSize(*fig, rig.bone);
            auto* c = bone->addComponent<CapsuleCollider>();
            c->center = {0, -lt.x * 0.5f, 0};
            c->radius = lt.y * 0.5f;
            c->height = lt.x;
            c->isTrigger = true;
            look->primitive = PrimitiveShape::Capsule;
            look->offset = c->center, look->size = {lt.y, lt.x * 0.5f, lt.y};
            break;
        }
        }
        if (rig.parent) {
            auto* joint = bone->addComponent<CharacterJoint>();
            if (Object* parent = self.findChild(boneObjectName(rig.parent)))
                joint->connectedBody = parent->getComponent<Rigidbody>();
            joint->axis = {0, -1, 0};
            joint->swingAxis = {1, 0, 0};
            const bool knee = std::string_view(rig.bone).ends_with("LowerLeg");
            joint->lowTwistLimit = -15.0f;
            joint->highTwistLimit = 15.0f;
            joint->swing1Limit = knee ? 80.0f : 50.0f;
            joint->swing2Limit = knee ? 10.0f : 35.0f;
        }
        // Standing, the bone object is read by nothing (hits land on the character's own box and
        // fists, the game's rays skip triggers), yet riding on an animated bone it would be moved
        // every frame, and its body and volume paired in the broadphase every step: body, volume and
        // joint join the physics world only for the fall, and the object is put on its bone then
        // (placeBones). The riders meanwhile follow their bones on their own, and their colliders
        // ride on the character's own body.
        setInWorld(*bone, false);
        bone->setActive(true);
    }
    placeBones();

    if (!carryRiders) riders.clear();
    for (BoneAttachment* a : riders) {
        Object* carrier = self.findChild(boneObjectName(carrierOf(a->bone)));
        Object& rider = a->object();
        if (!carrier || &rider == &self) continue;
        // Leaving and joining again puts the rider's colliders on the arm's body.
        const bool wasActive = rider.activeSelf();
        rider.setActive(false);
        rider.setParent(carrier, true);
        rider.setActive(wasActive);
    }
    return true;
}

Object* Ragdoll::boneObject(std::string_view bone) const {
    return built_ ? object().findChild(boneObjectName(bone)) : nullptr;
}

void Ragdoll::placeBones() {
    Object& self = object();
    const Figure* fig = self.getComponent<Figure>();
    if (!fig) return;
    const auto frames = figureBoneMatricesByIndex(*fig, self.localToWorld(), lastDrawnPose(*fig));
    for (const BoneRig& rig : kBones) {
        Object* bone = boneObject(rig.bone);
        if (!bone) continue;
        // What hangs on the bone (a fist, a baton) has followed its own bone meanwhile: it stays.
        std::vector<std::pair<Object*, Pose>> riders;
        for (Object* c : bone->children()) riders.emplace_back(c, Pose{c->position(), c->rotation()});
        const Mat4& m = frames[static_cast<size_t>(figureBoneIndex(rig.bone))];
        bone->setPositionAndRotation(Vec3(m[3]), rotationPart(m));
        for (auto& [c, pose] : riders) c->setPositionAndRotation(pose.position, pose.rotation);
    }
}

void Ragdoll::setSimulated(bool on) {
    if (!build()) return;
    if (on && !simulated_) placeBones();
    simulated_ = on;
    if (on) physics(world()).setLayerCollision(kLayer, kLayer, false);
    if (Figure* fig = object().getComponent<Figure>()) fig->ragdoll = on;
    for (const BoneRig& rig : kBones)
        if (Object* bone = object().findChild(boneObjectName(rig.bone))) {
            if (auto* look = bone->getComponent<MeshRenderer>()) look->setEnabled(on);
            setInWorld(*bone, on);
        }
}

void Ragdoll::setInWorld(Object& bone, bool on) {
    // The body first in, last out: the volume then joins as the body's, and the joint is made at the
    // next step once both its bodies are there (the parent bone comes earlier in the table).
    auto* body = bone.getComponent<Rigidbody>();
    auto* part = bone.getComponent<Collider>();
    auto* joint = bone.getComponent<Joint>();
    if (on && body) body->setEnabled(true);
    if (part) part->setEnabled(on);
    if (joint) joint->setEnabled(on);
    if (!on && body) body->setEnabled(false);
}

void switchRagdoll(Object& root, bool on, std::string_view exemptName) {
    Ragdoll* rig = root.getComponent<Ragdoll>();
    if (rig) rig->build();
    Rigidbody* ownBody = root.getComponent<Rigidbody>();
    for (Rigidbody* b : root.getComponentsInChildren<Rigidbody>(true))
        if (b != ownBody) b->isKinematic = !on;
    for (Collider* c : root.getComponentsInChildren<Collider>(true)) {
        if (&c->object() == &root) continue;
        if (!exemptName.empty() && c->object().name() == exemptName) continue;
        c->isTrigger = !on;
    }
    if (rig) rig->setSimulated(on);
}

}  // namespace engine
