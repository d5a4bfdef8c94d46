#include "engine/present/BoneAttachment.h"

#include "engine/anim/Bones.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/present/Figure.h"
#include "engine/present/FigureBuilder.h"
#include "engine/present/FigurePose.h"

#include <unordered_map>

namespace engine {

bool BoneAttachment::isAttachPoint(const std::string& name) {
    return isStandardBone(name) || name == "LeftHand" || name == "RightHand";
}

Figure* BoneAttachment::figure() const {
    for (Object* o = object().parent(); o; o = o->parent())
        if (auto* f = o->getComponent<Figure>()) return f;
    return nullptr;
}

void BoneAttachment::onEnable() { usable(); }

bool BoneAttachment::usable() {
    if (!isAttachPoint(bone)) {
        if (!warned_)
            log::warn("BoneAttachment on '{}': '{}' is not a bone (Hips, Spine, Head, Left/Right UpperArm, LowerArm, "
                      "UpperLeg, LowerLeg, or LeftHand/RightHand); the object stays where it is",
                      object().name(), bone);
        warned_ = true;
        return false;
    }
    if (!figure()) {
        if (!warned_) log::warn("BoneAttachment on '{}': no Figure above it; the object stays where it is", object().name());
        warned_ = true;
        return false;
    }
    warned_ = false;  // a later fault is reported again
    return true;
}

namespace {

// Rotation of a matrix that may carry the figure's scale.
Quat rotationPart(const Mat4& m) {
    glm::mat3 r(m);
    for (int i = 0; i < 3; ++i) {
        float len = glm::length(r[i]);
        if (len > 1e-6f) r[i] /= len;
    }
    return glm::normalize(glm::quat_cast(r));
}

}  // namespace

void BoneAttachment::followAll(World& world) {
    std::unordered_map<const Figure*, std::map<std::string, Mat4>> posed;
    for (BoneAttachment* a : world.findComponents<BoneAttachment>()) {
        if (!a->isActiveAndEnabled() || !a->usable()) continue;
        Figure* f = a->figure();
        if (!f->isActiveAndEnabled() || f->ragdoll) continue;
        auto it = posed.find(f);
        if (it == posed.end())
            it = posed.emplace(f, figureBoneMatrices(*f, f->object().localToWorld(), figurePoseOf(*f))).first;
        const Mat4& m = it->second.at(a->bone);
        Object& o = a->object();
        o.setPosition(Vec3(m * Vec4(a->offset, 1)));
        o.setRotation(rotationPart(m) * fromEuler(a->rotationOffset));
    }
}

void BoneAttachment::describe(Describe<BoneAttachment>& d) {
    d.field("bone", &BoneAttachment::bone)
        .field("offset", &BoneAttachment::offset)
        .field("rotationOffset", &BoneAttachment::rotationOffset);
}

}  // namespace engine
