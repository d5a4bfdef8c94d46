#include "engine/present/BoneAttachment.h"

#include "engine/anim/Bones.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/present/Figure.h"
#include "engine/present/FigureBuilder.h"
#include "engine/present/FigurePose.h"
#include "engine/present/Ragdoll.h"
#include "engine/physics/Rigidbody.h"

#include <unordered_map>

namespace engine {

bool BoneAttachment::isAttachPoint(const std::string& name) {
    return isStandardBone(name) || name == "LeftHand" || name == "RightHand";
}

Figure* BoneAttachment::figure() const {
    const std::uint64_t now = object().world().structureVersion();
    if (figureAt_ == now) return figure_;
    figure_ = nullptr;
    for (Object* o = object().parent(); o && !figure_; o = o->parent()) figure_ = o->getComponent<Figure>();
    figureAt_ = now;
    return figure_;
}

void BoneAttachment::onEnable() { usable(); }

const Quat& BoneAttachment::offsetTurn() {
    if (rotationOffset != turnAngles_) turnAngles_ = rotationOffset, turn_ = fromEuler(rotationOffset);
    return turn_;
}

Figure* BoneAttachment::usable() {
    if (jointName_ != bone) joint_ = figureBoneIndex(bone), jointName_ = bone;
    if (joint_ < 0) {
        if (!warned_)
            log::warn("BoneAttachment on '{}': '{}' is not a bone (Hips, Spine, Head, Left/Right UpperArm, LowerArm, "
                      "UpperLeg, LowerLeg, or LeftHand/RightHand); the object stays where it is",
                      object().name(), bone);
        warned_ = true;
        return nullptr;
    }
    Figure* f = figure();
    if (!f) {
        if (!warned_) log::warn("BoneAttachment on '{}': no Figure above it; the object stays where it is", object().name());
        warned_ = true;
        return nullptr;
    }
    warned_ = false;  // a later fault is reported again
    return f;
}

namespace {

// A fallen figure's parts are physics bodies. A rider left where it was in the hierarchy (a rig
// built without carrying riders) is put on its bone's falling body; one below a body rides on it.
void followFallingBone(BoneAttachment& a, const Figure& f) {
    const Ragdoll* rig = f.object().getComponent<Ragdoll>();
    if (!rig || !rig->built()) return;
    for (const Object* o = a.object().parent(); o && o != &f.object(); o = o->parent())
        if (o->getComponent<Rigidbody>()) return;
    const Object* carrier = rig->boneObject(Ragdoll::carrierOf(a.bone));
    if (!carrier) return;
    Mat4 m = glm::translate(Mat4(1.0f), carrier->position()) * glm::mat4_cast(carrier->rotation());
    if (a.bone != Ragdoll::carrierOf(a.bone)) m = m * glm::translate(Mat4(1.0f), Vec3(0, -f.lowerArm.x, 0));
    Object& o = a.object();
    o.setPosition(Vec3(m * Vec4(a.offset, 1)));
    o.setRotation(carrier->rotation() * fromEuler(a.rotationOffset));
}

}  // namespace

void BoneAttachment::followAll(World& world) {
    // Per figure one pose, per parent one inverse transform: each attachment then costs a lookup
    // and two products, however many bones its figure carries and however deep it hangs. A parent
    // is moved (by its own attachment) before its children in scene order, never after.
    std::unordered_map<const Figure*, FigureBoneMatrices> posed;
    struct ParentFrame {
        Mat4 toLocal;
        Quat inverseRotation;
    };
    std::unordered_map<const Object*, ParentFrame> parents;
    for (BoneAttachment* a : world.findComponents<BoneAttachment>()) {
        if (!a->isActiveAndEnabled()) continue;
        Figure* f = a->usable();
        if (!f || !f->isActiveAndEnabled()) continue;
        if (f->ragdoll) {
            followFallingBone(*a, *f);
            continue;
        }
        auto it = posed.find(f);
        if (it == posed.end())
            it = posed.emplace(f, figureBoneMatricesByIndex(*f, f->object().localToWorld(), figurePoseOf(*f))).first;
        const Mat4& m = it->second[static_cast<size_t>(a->joint_)];
        Object& o = a->object();
        const Vec3 position(m * Vec4(a->offset, 1));
        const Quat rotation = rotationPart(m) * a->offsetTurn();
        const Object* parent = o.parent();
        if (!parent) {
            o.setPosition(position);
            o.setRotation(rotation);
            continue;
        }
        auto pf = parents.find(parent);
        if (pf == parents.end())
            pf = parents.emplace(parent, ParentFrame{parent->worldToLocal(), glm::inverse(parent->rotation())}).first;
        o.setLocalPosition(Vec3(pf->second.toLocal * Vec4(position, 1)));
        o.setLocalRotation(pf->second.inverseRotation * rotation);
    }
}

void BoneAttachment::describe(Describe<BoneAttachment>& d) {
    d.field("bone", &BoneAttachment::bone)
        .field("offset", &BoneAttachment::offset)
        .field("rotationOffset", &BoneAttachment::rotationOffset);
}

}  // namespace engine
