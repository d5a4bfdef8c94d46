#pragma once
// Keeps its object on a body part of the nearest Figure above it: a hand's trigger collider, the
// weapon in the hand, the hat on the head. Children at fixed places would stay put while the arm
// swings; this one is moved to the drawn bone every frame after animation (the render module's
// animate step, which runs after the animation module's).
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <cstdint>
#include <limits>
#include <string>

namespace engine {

class Figure;
class World;

class BoneAttachment : public Component {
public:
    // A standard bone ("Hips", "Spine", "Head", "LeftUpperArm", ... "RightLowerLeg"), placed at the
    // joint it turns about, or "LeftHand"/"RightHand": the far end of that lower arm.
    std::string bone = "RightHand";
    // Where the object sits in the bone's frame (+y back up the limb, +z the figure's forward when
    // standing) and how it is turned there, in degrees.
    Vec3 offset{0, 0, 0};
    Vec3 rotationOffset{0, 0, 0};

    static void describe(Describe<BoneAttachment>& d);

    // Whether `name` is a bone or hand an attachment can follow.
    static bool isAttachPoint(const std::string& name);

    // The Figure on the closest ancestor (not the object itself); null when there is none. Found by a
    // walk up the hierarchy only when the hierarchy has changed since the last answer.
    Figure* figure() const;

    // Moves every live attachment onto its bone; figures are posed once however many attachments
    // they carry. Skips figures that are disabled or in ragdoll (their parts are physics bodies).
    static void followAll(World& world);

protected:
    void onEnable() override;

private:
    // The figure that carries the object when the bone is known, else null; warns once per fault.
    Figure* usable();
    bool warned_ = false;
    mutable Figure* figure_ = nullptr;
    mutable std::uint64_t figureAt_ = ~std::uint64_t{0};  // the world's structure version it was found at
    // `bone` as a PosedJoint (-1: no attach point), looked up again when the name changes.
    std::string jointName_;
    int joint_ = -1;
    // `rotationOffset` as a rotation, worked out again when the angles change.
    const Quat& offsetTurn();
    Vec3 turnAngles_{std::numeric_limits<float>::quiet_NaN()};
    Quat turn_{1, 0, 0, 0};
};

}  // namespace engine
