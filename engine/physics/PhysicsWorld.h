#pragma once
// The game's physics world, standing on Bullet. Units: metres, seconds, kilograms; angles in degrees;
// gravity 9.81 down the y axis. One call of step(dt) is exactly one simulation step of dt.
//
// Everything is addressed by id. Colliders attach to a body (and move with it) or stand alone as
// static colliders whose pose the driver sets. Trigger contacts come back from step() as a list.
#include "engine/physics/PhysicsTypes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // ---- Simulation ----
    // One fixed step of exactly dt seconds (dt <= 0 does nothing). Returns the trigger events of
    // this step: exits first, then enters, each ordered by (trigger, other) id. The list stays valid
    // until the next step.
    const std::vector<TriggerEvent>& step(float dt);
    const std::vector<TriggerEvent>& lastEvents() const;
    void setGravity(const Vec3& g);
    Vec3 gravity() const;

    // ---- Layers ----
    // Contacts and trigger reports between two layers; all pairs start switched on.
    void setLayerCollision(int a, int b, bool collide);
    bool layerCollision(int a, int b) const;

    // ---- Colliders ----
    // Why a description cannot make a collider, or nothing when it can.
    std::optional<std::string> checkCollider(const ColliderDesc& desc) const;
    // An empty id when checkCollider finds a fault.
    ColliderId addCollider(const ColliderDesc& desc);
    // Removing a collider drops it silently: no exit is reported for the triggers it was in.
    void removeCollider(ColliderId id);
    bool hasCollider(ColliderId id) const;
    // A disabled collider is out of the world; like removal, its trigger pairs end without events.
    void setColliderEnabled(ColliderId id, bool enabled);
    bool colliderEnabled(ColliderId id) const;
    // Changing the trigger flag ends the collider's current trigger pairs without events.
    void setTrigger(ColliderId id, bool isTrigger);
    bool isTrigger(ColliderId id) const;
    void setColliderLayer(ColliderId id, int layer);
    // New shape fields (type, centre, size, radius, height, axis, mesh) for a live collider. It keeps
    // its id and its trigger overlaps: a trigger that grows while something stays inside reports
    // neither an exit nor a second enter. False, with nothing changed, for a shape checkCollider refuses.
    bool setColliderShape(ColliderId id, const ColliderDesc& shape);
    int colliderLayer(ColliderId id) const;
    uint64_t colliderUser(ColliderId id) const;
    BodyId colliderBody(ColliderId id) const;
    // World pose of the collider's owner. Static: the collider moves there now (bodies resting on it
    // wake). Attached: its offset from the body is recomputed from the body's current pose.
    void setColliderPose(ColliderId id, const Vec3& position, const Quat& rotation);
    Pose colliderPose(ColliderId id) const;
    // Moves a collider onto a body (keeping its world pose) or, with an empty id, makes it static.
    void attachCollider(ColliderId id, BodyId body);
    // World axis-aligned bounds of the shape as it stands now (exact, without Bullet's margins).
    Bounds colliderBounds(ColliderId id) const;

    // ---- Bodies ----
    BodyId addBody(const BodyDesc& desc);
    // Removes the body and its joints; its colliders stay where they are as static colliders.
    void removeBody(BodyId id);
    bool hasBody(BodyId id) const;
    // A disabled body and all its colliders are out of the world; their trigger pairs end silently.
    void setBodyEnabled(BodyId id, bool enabled);
    bool bodyEnabled(BodyId id) const;
    uint64_t bodyUser(BodyId id) const;
    std::vector<ColliderId> bodyColliders(BodyId id) const;

    Pose bodyPose(BodyId id) const;
    // Teleport: no sweep, no push, velocities kept for a dynamic body.
    void setBodyPose(BodyId id, const Vec3& position, const Quat& rotation);
    // Kinematic body: reaches the pose during the next step with the matching velocity, so it
    // pushes dynamic bodies in its way. On a dynamic body this is a teleport.
    void moveKinematic(BodyId id, const Vec3& position, const Quat& rotation);

    void setKinematic(BodyId id, bool kinematic);  // velocities are cleared on every switch
    bool isKinematic(BodyId id) const;
    void setUseGravity(BodyId id, bool use);
    bool useGravity(BodyId id) const;
    void setMass(BodyId id, float mass);
    float mass(BodyId id) const;
    void setDrag(BodyId id, float drag);
    float drag(BodyId id) const;
    void setAngularDrag(BodyId id, float drag);
    float angularDrag(BodyId id) const;
    void setFreezeRotation(BodyId id, AxisLock lock);
    AxisLock freezeRotation(BodyId id) const;
    void setFreezePosition(BodyId id, AxisLock lock);
    AxisLock freezePosition(BodyId id) const;

    Vec3 velocity(BodyId id) const;
    void setVelocity(BodyId id, const Vec3& v);
    Vec3 angularVelocity(BodyId id) const;  // radians per second
    void setAngularVelocity(BodyId id, const Vec3& w);
    void addForce(BodyId id, const Vec3& force, ForceMode mode = ForceMode::Force);
    void addTorque(BodyId id, const Vec3& torque, ForceMode mode = ForceMode::Force);
    bool isSleeping(BodyId id) const;
    void wakeUp(BodyId id);

    // ---- Joints ----
    // An empty id when a body is missing or both are the same.
    JointId addJoint(const JointDesc& desc);
    void removeJoint(JointId id);
    bool hasJoint(JointId id) const;

    // ---- Queries ----
    // Nearest hit. A ray that starts inside a collider does not hit that collider.
    std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                      const QueryFilter& filter = {}) const;
    std::optional<RaycastHit> raycast(const Ray& ray, float maxDistance, const QueryFilter& filter = {}) const;
    // Every collider on the ray, nearest first, one hit per collider.
    std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                       const QueryFilter& filter = {}) const;
    // Swept shapes; `distance` is how far the shape travelled to first touch. Colliders the shape
    // already overlaps where it starts are not reported.
    std::optional<RaycastHit> sphereCast(const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                                         const QueryFilter& filter = {}) const;
    // Capsule between the centres of its two end spheres p1 and p2.
    std::optional<RaycastHit> capsuleCast(const Vec3& p1, const Vec3& p2, float radius, const Vec3& direction,
                                          float maxDistance, const QueryFilter& filter = {}) const;
    // Colliders touching the sphere, ordered by id.
    std::vector<ColliderId> overlapSphere(const Vec3& center, float radius, const QueryFilter& filter = {}) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
