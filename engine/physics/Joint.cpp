/*
 * Reports joints to the world's PhysicsModule as they are enabled and disabled, doing nothing if
 * the world has none, and lists the joint fields for reflection.
 */
#include "engine/physics/Joint.h"

#include "engine/core/World.h"
#include "engine/physics/PhysicsModule.h"

namespace engine {

void Joint::onEnable() {
    if (auto* m = world().module<PhysicsModule>()) m->jointJoined(*this);
}
void Joint::onDisable() {
    if (auto* m = world().module<PhysicsModule>()) m->jointLeft(*this);
}
// If the joint was already disabled, jointLeft is called again and has to accept that.
void Joint::onDestroy() { onDisable(); }

void CharacterJoint::describe(Describe<CharacterJoint>& d) {
    // Adds the fields shared by all joints; leaving it out would drop connectedBody, anchor, axis
    // and enableCollision from the description.
    describeCommon(d);
    d.field("swingAxis", &CharacterJoint::swingAxis)
        .field("lowTwistLimit", &CharacterJoint::lowTwistLimit)
        .field("highTwistLimit", &CharacterJoint::highTwistLimit)
        .field("swing1Limit", &CharacterJoint::swing1Limit)
        .field("swing2Limit", &CharacterJoint::swing2Limit);
}

void HingeJoint::describe(Describe<HingeJoint>& d) {
    describeCommon(d);
    d.field("useLimits", &HingeJoint::useLimits)
        .field("minLimit", &HingeJoint::minLimit)
        .field("maxLimit", &HingeJoint::maxLimit);
}

}  // namespace engine
