#pragma once
// A body for its object and the colliders below it. Dynamic bodies write their pose back to the
// object after every step; a kinematic body follows its object (moved by its transform or by
// movePosition) and pushes dynamic bodies in its way. Fields changed at run time (mass, drag,
// gravity, kinematic, constraints) take effect at the next physics step.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

class PhysicsModule;

class Rigidbody : public Component {
public:
    float mass = 1.0f;
    bool isKinematic = false;
    bool useGravity = true;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;
    bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;

    static void describe(Describe<Rigidbody>& d);

    // All three rotation axes at once (characters that must stay upright).
    void setFreezeRotation(bool f) { freezeRotationX = freezeRotationY = freezeRotationZ = f; }
    bool freezeRotation() const { return freezeRotationX && freezeRotationY && freezeRotationZ; }

    Vec3 velocity() const;
    // Velocities, pushes and torques first hand the simulation the body's current fields, so one given
    // right after the switch from kinematic to dynamic reaches a body that can move.
    void setVelocity(const Vec3& v);
    Vec3 angularVelocity() const;  // radians per second
    void setAngularVelocity(const Vec3& w);
    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    // Kinematic: travels there during the next step, pushing what is in the way. Dynamic: a teleport.
    void movePosition(const Vec3& p);
    void moveRotation(const Quat& q);
    // Teleport body and object at once: no sweep, no push.
    void setPosition(const Vec3& p);
    void setRotation(const Quat& q);
    bool isSleeping() const;
    void wakeUp();

    BodyId id() const { return id_; }

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class PhysicsModule;
    BodyDesc wanted() const;
    BodyId id_{};
    BodyDesc applied_{};
    Pose lastPose_{};
    bool pendingMove_ = false;
    Pose movePose_{};
};

}  // namespace engine
