#pragma once
// Insides of PhysicsWorld, shared by its source files. Not for use outside the physics module.
#include "engine/physics/ColliderShapes.h"
#include "engine/physics/LayerMatrix.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/TriggerTracker.h"

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

namespace physics_detail {

// What a Bullet collision object stands for (its user index); the user pointer holds the record.
enum ObjectKind : int { kNone = 0, kColliderObject = 1, kBodyObject = 2 };

struct ColliderRec {
    uint32_t id = 0;
    ColliderDesc desc;  // live state: isTrigger, enabled, layer, user, body, pose
    BuiltShape built;
    // Static colliders and triggers are collision objects of their own; a solid collider on a
    // body is a child of the body's compound shape instead.
    std::unique_ptr<btCollisionObject> object;
    bool objectInWorld = false;
    int childIndex = -1;
};

struct BodyRec {
    uint32_t id = 0;
    BodyDesc desc;      // live state: mass, flags, drags, locks, enabled, user
    Vec3 comLocal{0.0f};  // centre of mass in the body's own frame
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> rb;
    std::vector<uint32_t> colliders;          // attached, in attach order
    std::vector<uint32_t> compoundChildren;   // collider id of each compound child
    uint32_t layerBits = 0;                   // layers of its solid colliders
    bool inWorld = false;
    std::vector<uint32_t> joints;
};

struct JointRec {
    uint32_t id = 0;
    uint32_t bodyA = 0, bodyB = 0;
    btTransform frameA, frameB;  // in each body's own frame (not its centre of mass)
    std::unique_ptr<btTypedConstraint> constraint;
    bool disableCollision = true;
    bool inWorld = false;
};

// Broadphase view of one collision object.
struct ObjectInfo {
    bool trigger = false;
    bool dynamic = false;
    bool kinematicBody = false;  // a collider carried by a kinematic body, or that body itself
    uint32_t body = 0;
    uint32_t layers = 0;
};

}  // namespace physics_detail

struct PhysicsWorld::Impl {
    using ColliderRec = physics_detail::ColliderRec;
    using BodyRec = physics_detail::BodyRec;
    using JointRec = physics_detail::JointRec;

    Impl();
    ~Impl();

    // Bullet world; order matters for destruction (world first).
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btOverlapFilterCallback> filter;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    btEmptyShape emptyShape;

    LayerMatrix layers;
    TriggerTracker triggers;
    std::vector<TriggerEvent> events;

    std::unordered_map<uint32_t, ColliderRec> colliders;
    std::unordered_map<uint32_t, BodyRec> bodies;
    std::unordered_map<uint32_t, JointRec> joints;
    uint32_t nextId = 1;  // shared by all three kinds, never reused

    ColliderRec* collider(ColliderId id);
    const ColliderRec* collider(ColliderId id) const;
    BodyRec* body(BodyId id);
    const BodyRec* body(BodyId id) const;
    const BodyRec* body(uint32_t id) const { return body(BodyId{id}); }
    BodyRec* body(uint32_t id) { return body(BodyId{id}); }

    // The layers an object makes contact by: its collider's, or its body's solids'. No lookups.
    static uint32_t layersOf(const btCollisionObject* o);
    physics_detail::ObjectInfo info(const btCollisionObject* o) const;
    // The collider a contact or hit on `o` refers to; `childIndex` matters for body compounds.
    const ColliderRec* resolve(const btCollisionObject* o, int childIndex) const;

    bool colliderActive(const ColliderRec& c) const;
    btTransform bodyOrigin(const BodyRec& b) const;          // world pose of the body's own frame
    btTransform ownerWorld(const ColliderRec& c) const;      // world pose of the collider's owner
    btTransform shapeWorld(const ColliderRec& c) const;      // world pose of the Bullet shape

    void placeCollider(ColliderRec& c);   // put its own object in or out of the world, at its pose
    void unplaceCollider(ColliderRec& c);
    void rebuildBody(BodyRec& b);          // compound, centre of mass, mass, world membership
    void applyMass(BodyRec& b);
    void addBodyToWorld(BodyRec& b);
    void removeBodyFromWorld(BodyRec& b);
    void refreshJoint(JointRec& j);
    void syncAttachedTriggers(const BodyRec& b);
    void wakeAround(const btVector3& mn, const btVector3& mx);
    void reinsertAll();                    // re-filter every broadphase pair (layer table changed)
    void collectTriggerOverlaps(std::vector<TriggerTracker::Pair>& out) const;
    void applyDrag(float dt);
};

}  // namespace engine
