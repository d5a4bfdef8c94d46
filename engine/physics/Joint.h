#pragma once
// Joints between the Rigidbody on this object and `connectedBody` (empty: fixed to the world),
// declared in data so that a ragdoll falls as one. Anchor and axes are in this object's frame;
// limits in degrees. The joint is made at the first physics step at which both bodies exist.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

class PhysicsModule;

class Joint : public Component {
public:
    Ref<Rigidbody> connectedBody;
    Vec3 anchor{0.0f};
    Vec3 axis{1.0f, 0.0f, 0.0f};
    bool enableCollision = false;

    JointId id() const { return id_; }
    virtual void fillJoint(JointDesc& d) const = 0;

protected:
    template <class T>
    static void describeCommon(Describe<T>& d) {
        d.field("connectedBody", &T::connectedBody)
            .field("anchor", &T::anchor)
            .field("axis", &T::axis)
            .field("enableCollision", &T::enableCollision);
    }
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class PhysicsModule;
    JointId id_{};
    bool failed_ = false;
};

// Ball joint: twists about `axis` and swings within a cone (the ragdoll's shoulders, hips, neck).
class CharacterJoint : public Joint {
public:
    Vec3 swingAxis{0.0f, 1.0f, 0.0f};
    float lowTwistLimit = -20.0f;
    float highTwistLimit = 70.0f;
    float swing1Limit = 40.0f;
    float swing2Limit = 40.0f;

    static void describe(Describe<CharacterJoint>& d);
    void fillJoint(JointDesc& d) const override {
        d.type = JointType::ConeTwist;
        d.swingAxis = swingAxis;
        d.lowLimit = lowTwistLimit;
        d.highLimit = highTwistLimit;
        d.swing1Limit = swing1Limit;
        d.swing2Limit = swing2Limit;
    }
};

// Turns about `axis` only (knees, elbows, doors).
class HingeJoint : public Joint {
public:
    bool useLimits = true;
    float minLimit = -90.0f;
    float maxLimit = 0.0f;

    static void describe(Describe<HingeJoint>& d);
    void fillJoint(JointDesc& d) const override {
        d.type = JointType::Hinge;
        d.lowLimit = useLimits ? minLimit : -180.0f;
        d.highLimit = useLimits ? maxLimit : 180.0f;
    }
};

}  // namespace engine
