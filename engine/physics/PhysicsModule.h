#pragma once
// The physics of a running World: owns the PhysicsWorld, keeps it in step with the collider, body and
// joint components, and answers the queries game code asks.
//
// Each fixed step (after the behaviours' physics steps): static colliders and kinematic bodies take
// their objects' poses (a dynamic body whose object was moved by hand is teleported there), the
// world steps once, dynamic bodies write their poses back to their objects, then trigger events go
// to the live behaviours on both colliders' objects and on the objects of their bodies.
#include "engine/core/Ray.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"

#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

namespace engine {

class Camera;
class Collider;
class Rigidbody;
class Joint;

// A query result in scene terms.
struct PhysicsHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;
    Object* object = nullptr;        // the collider's object
    Rigidbody* rigidbody = nullptr;  // the body the collider moves with, if any
};

// What a query looks at. `ignore`: the colliders of this object's body (or this object's own
// collider when it has no body) are passed through, so a character's probe skips its own capsule.
struct QueryOptions {
    uint32_t layerMask = kDefaultRaycastLayers;
    bool queryTriggers = false;
    const Object* ignore = nullptr;
};

class PhysicsModule : public Module {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    PhysicsModule();
    ~PhysicsModule() override;

    void physicsStep(World& world, float dt) override;

    PhysicsWorld& world() { return world_; }
    const PhysicsWorld& world() const { return world_; }

    // While a trigger event is being delivered: the receiver's own collider of the pair (the other
    // one is the argument of triggerEnter/triggerExit). A body with several colliders, a character
    // with hitboxes under it, tells by it which of them was touched. Null outside a delivery.
    const Collider* reportingCollider() const { return reporting_; }
    // Whether the event being delivered touched a collider of the receiver's own object, not one on a
    // child riding on its body (a fist, a held weapon); true outside a delivery.
    bool reportedOnOwnObject(const Component& receiver) const;

    // The usual "ignore layer collision": false stops contacts and trigger reports between a and b.
    void setLayerCollision(int a, int b, bool collide) { world_.setLayerCollision(a, b, collide); }
    bool layerCollision(int a, int b) const { return world_.layerCollision(a, b); }

    std::optional<PhysicsHit> raycast(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                                      uint32_t layerMask = kDefaultRaycastLayers, bool queryTriggers = false) const;
    std::optional<PhysicsHit> raycast(const Ray& ray, float maxDistance = kInfinity,
                                      uint32_t layerMask = kDefaultRaycastLayers, bool queryTriggers = false) const;
    std::optional<PhysicsHit> raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                      const QueryOptions& options) const;
    std::vector<PhysicsHit> raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                       const QueryOptions& options = {}) const;
    // The ray from `camera` through a screen pixel (x right, y down from the top).
    Ray screenPointToRay(const Camera& camera, const Vec2& pixel) const;
    std::optional<PhysicsHit> sphereCast(const Vec3& origin, float radius, const Vec3& direction,
                                         float maxDistance = kInfinity, const QueryOptions& options = {}) const;
    // Capsule between the centres p1, p2 of its end spheres.
    std::optional<PhysicsHit> capsuleCast(const Vec3& p1, const Vec3& p2, float radius, const Vec3& direction,
                                          float maxDistance = kInfinity, const QueryOptions& options = {}) const;
    std::vector<Collider*> overlapSphere(const Vec3& center, float radius, const QueryOptions& options = {}) const;

    // Components already live when the module was installed join here.
    void adopt(World& world);

    // Called by the components as they come alive and leave.
    void colliderJoined(Collider& c);
    void colliderLeft(Collider& c);
    // The component's shape fields changed: the live collider takes them and keeps its overlaps.
    void colliderReshaped(Collider& c);
    void bodyJoined(Rigidbody& rb);
    void bodyLeft(Rigidbody& rb);
    // Hands the simulation what the component says now (kinematic, mass, gravity, pose) without
    // waiting for the next step, so that a body made physical and pushed in one go moves.
    void syncBody(Rigidbody& rb);
    void jointJoined(Joint& j);
    void jointLeft(Joint& j);

    Collider* colliderOf(ColliderId id) const;

    // Where a moving body's object is drawn `alpha` of the way from its pose before the last step
    // to its pose after it. False for objects the simulation did not move in that step, or that
    // something else has moved since.
    bool interpolatedPose(const Object& o, float alpha, Pose& out) const;
    size_t colliderCount() const { return colliders_.size(); }
    size_t bodyCount() const { return bodies_.size(); }

private:
    QueryFilter filterFor(const QueryOptions& o) const;
    std::optional<PhysicsHit> toHit(const std::optional<RaycastHit>& h) const;
    PhysicsHit toHit(const RaycastHit& h) const;
    Rigidbody* liveBodyAbove(const Object& o) const;
    void placeCollider(Collider& c);
    void syncBeforeStep();
    void followOnBody(Collider& c);
    void writeBack();
    void makeJoints();
    void deliverTriggers(const std::vector<TriggerEvent>& events);

    PhysicsWorld world_;
    std::unordered_map<uint32_t, Collider*> colliders_;  // by collider id
    std::vector<Rigidbody*> bodies_;
    std::vector<Joint*> joints_;
    std::vector<TriggerEvent> events_;
    struct StepPoses {
        Pose before, after;
    };
    std::unordered_map<const Object*, StepPoses> stepPoses_;  // bodies the last step moved
    bool adopted_ = false;
    const Collider* reporting_ = nullptr;
};

// The world's physics module; one is installed when the world has none.
PhysicsModule& physics(World& world);

}  // namespace engine
