/*
 * Runs a rigid-body simulation on Bullet behind plain ids: callers hand in descriptions, and a
 * record under each id holds the matching Bullet objects. Enabled solids attached to a body become
 * children of that body's compound shape, while triggers and free-standing colliders are collision
 * objects of their own. An edit usually changes the stored description first and then rebuilds or
 * re-places what is derived from it. A step applies drag, advances Bullet once, moves the triggers
 * of simulated bodies after them and turns touching contacts into enter and exit events. Bullet
 * objects point back at their records through the user pointer, so a record must not move in
 * memory while it lives.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/BulletConvert.h"
#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>
#include <cmath>

namespace engine {

using namespace physics_detail;

namespace {

constexpr float kGravity = 9.81f;
// A contact counts as a trigger overlap once the shapes touch; Bullet also keeps points that are
// merely close (within its breaking threshold), and those must not fire a trigger.
constexpr float kTouchDistance = 1e-4f;

// Decides whether two broadphase volumes may form a pair at all. The answer rests on layer,
// trigger flag, carrier body and kinematic state, so a change to one of these takes effect on
// volumes that already overlap only once the object is taken out and added again.
class LayerFilter final : public btOverlapFilterCallback {
public:
    explicit LayerFilter(const PhysicsWorld::Impl& w) : w_(w) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        // Bullet's world stores the collision object itself as the client object of its proxy, so
        // the cast holds for whatever was added through addCollisionObject or addRigidBody.
        const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        // The cheap test first: in a crowd most volumes that come near each other are bones of
        // the same or of neighbouring characters, on layers that never meet.
        if (!w_.layers.any(PhysicsWorld::Impl::layersOf(o0), PhysicsWorld::Impl::layersOf(o1))) return false;
        ObjectInfo a = w_.info(o0);
        ObjectInfo b = w_.info(o1);
        // Body 0 means "not attached", so two free-standing colliders are not mistaken for parts
        // of one body.
        if (a.body != 0 && a.body == b.body) return false;  // a body's own trigger never reports its body
        // Two triggers meet only when one of them is moved as a kinematic body (sliding wires,
        // doors that sweep a volume); two volumes standing in the level never report each other.
        if (a.trigger && b.trigger && !a.kinematicBody && !b.kinematicBody) return false;
        // A static floor and a kinematic door give false here and never pair up; a dynamic crate
        // on the same floor passes.
        return a.trigger || b.trigger || a.dynamic || b.dynamic;  // else nothing would move
    }

private:
    const PhysicsWorld::Impl& w_;
};

// Bullet scales velocity changes by this factor per axis, so 0 holds a locked axis and 1 leaves it
// free: a lock on y alone gives (1, 0, 1).
btVector3 factorOf(AxisLock lock) { return {lock.x ? 0.0f : 1.0f, lock.y ? 0.0f : 1.0f, lock.z ? 0.0f : 1.0f}; }

// Orthonormal frame whose first column is `first` and whose second is as close to `second` as possible.
btMatrix3x3 frameBasis(const Vec3& firstIn, const Vec3& secondIn) {
    // A direction too short to normalize falls back to x, so a zero axis still yields a valid
    // frame.
    Vec3 first = glm::length(firstIn) > 1e-6f ? glm::normalize(firstIn) : Vec3(1, 0, 0);
    // Remove the part of the second vector that lies along the first. With first (1, 0, 0) and
    // second (1, 1, 0) the dot product is 1 and (0, 1, 0) is left.
    Vec3 second = secondIn - first * glm::dot(first, secondIn);
    if (glm::length(second) < 1e-4f) {
        // Nothing usable is left when the two are parallel or the second is zero, so any
        // perpendicular will do. The y axis serves as helper unless `first` is itself close to y,
        // where the remainder would again be very short.
        Vec3 helper = std::abs(first.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
        second = helper - first * glm::dot(first, helper);
    }
    second = glm::normalize(second);
    // This order of the cross product gives a right-handed frame; the other way round the matrix
    // would mirror instead of rotate.
    Vec3 third = glm::cross(first, second);
    // The constructor takes its values row by row, so giving the three x components first puts the
    // vectors in the columns.
    return btMatrix3x3(first.x, second.x, third.x, first.y, second.y, third.y, first.z, second.z, third.z);
}

}  // namespace

// ================================================================================================
// Impl

PhysicsWorld::Impl::Impl() {
    // Each part is handed raw pointers to those made before it, and Bullet's world owns none of
    // them, so they have to outlive the world.
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    // Every animated character moves its bones, fists and hit box each step. Found one by one, each
    // moved volume would walk the whole tree at once; deferred, the moved set meets the rest in one
    // tree-against-tree pass per step.
    broadphase->m_deferedcollide = true;
    // With everything moving, the tree of moved volumes loosens step by step unless part of it is
    // sorted again each step; a tenth keeps a packed crowd's pass short.
    broadphase->m_dupdates = 10;
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->setGravity(btVector3(0, -kGravity, 0));
    // Whatever we move has its volume refreshed where it is moved; Bullet itself refreshes only what it
    // simulates.
    world->setForceUpdateAllAabbs(false);
    // The pair cache keeps a bare pointer to the filter. It is installed before the first object
    // is added, so no pair is formed without being asked about.
    filter = std::make_unique<LayerFilter>(*this);
    world->getPairCache()->setOverlapFilterCallback(filter.get());
}

PhysicsWorld::Impl::~Impl() {
    // Bullet's world walks its objects when it is destroyed, so take everything out first.
    for (auto& [id, j] : joints)
        if (j.inWorld) world->removeConstraint(j.constraint.get());
    // Bodies come after the joints, because a constraint refers to the rigid bodies it holds.
    for (auto& [id, b] : bodies)
        if (b.inWorld) world->removeRigidBody(b.rb.get());
    for (auto& [id, c] : colliders)
        if (c.objectInWorld) world->removeCollisionObject(c.object.get());
    // The world goes while its dispatcher, broadphase and solver still exist. After it the order
    // runs from user to used: constraints refer to rigid bodies, and the bodies' compounds point
    // at shapes owned by the colliders.
    world.reset();
    joints.clear();
    bodies.clear();
    colliders.clear();
}

// Null stands for an id without a record; the public calls test for it to turn a stale id into a
// no-op or an empty answer.
PhysicsWorld::Impl::ColliderRec* PhysicsWorld::Impl::collider(ColliderId id) {
    auto it = colliders.find(id.value);
    return it == colliders.end() ? nullptr : &it->second;
}
const PhysicsWorld::Impl::ColliderRec* PhysicsWorld::Impl::collider(ColliderId id) const {
    auto it = colliders.find(id.value);
    return it == colliders.end() ? nullptr : &it->second;
}
PhysicsWorld::Impl::BodyRec* PhysicsWorld::Impl::body(BodyId id) {
    auto it = bodies.find(id.value);
    return it == bodies.end() ? nullptr : &it->second;
}
const PhysicsWorld::Impl::BodyRec* PhysicsWorld::Impl::body(BodyId id) const {
    auto it = bodies.find(id.value);
    return it == bodies.end() ? nullptr : &it->second;
}

// A cheaper form of info() for the filter's first test: it reads the layer bits without looking up
// a carrier body. A body answers with the bits of all its solids at once, since the broadphase
// sees one volume for the whole compound.
uint32_t PhysicsWorld::Impl::layersOf(const btCollisionObject* o) {
    switch (o->getUserIndex()) {
    case kColliderObject: return layerBit(static_cast<const ColliderRec*>(o->getUserPointer())->desc.layer);
    case kBodyObject: return static_cast<const BodyRec*>(o->getUserPointer())->layerBits;
    default: return 0;
    }
}

// Gathers what the pair filter and the overlap scan need to know about an object. An attached
// trigger reports its carrier's id and whether that carrier is kinematic, but is never dynamic
// itself. Attached solids have no object in the world and show up through the body case.
ObjectInfo PhysicsWorld::Impl::info(const btCollisionObject* o) const {
    switch (o->getUserIndex()) {
    case kColliderObject: {
        auto* c = static_cast<const ColliderRec*>(o->getUserPointer());
        const BodyRec* carrier = body(c->desc.body);
        bool kinematic = carrier && carrier->desc.isKinematic;
        return {c->desc.isTrigger, false, kinematic, c->desc.body.value, layerBit(c->desc.layer)};
    }
    case kBodyObject: {
        auto* b = static_cast<const BodyRec*>(o->getUserPointer());
        return {false, !b->desc.isKinematic, b->desc.isKinematic, b->id, b->layerBits};
    }
    default: return {};
    }
}

// Finds the collider behind a Bullet object. For a body the child index picks an entry of
// compoundChildren, which rebuildBody fills in the same order as the compound; an index outside
// it, such as -1, gives null. A collider's own object ignores the index.
const PhysicsWorld::Impl::ColliderRec* PhysicsWorld::Impl::resolve(const btCollisionObject* o, int childIndex) const {
    switch (o->getUserIndex()) {
    case kColliderObject: return static_cast<const ColliderRec*>(o->getUserPointer());
    case kBodyObject: {
        auto* b = static_cast<const BodyRec*>(o->getUserPointer());
        if (childIndex < 0 || childIndex >= static_cast<int>(b->compoundChildren.size())) return nullptr;
        return collider(ColliderId{b->compoundChildren[childIndex]});
    }
    default: return nullptr;
    }
}

// An attached collider needs both its own flag and an enabled body. One whose body cannot be found
// counts as inactive.
bool PhysicsWorld::Impl::colliderActive(const ColliderRec& c) const {
    if (!c.desc.enabled) return false;
    if (!c.desc.body) return true;
    const BodyRec* b = body(c.desc.body);
    return b && b->desc.enabled;
}

// Bullet places a rigid body by its centre of mass, so stepping back by comLocal in the body's
// frame gives the origin callers work with. An unrotated body at height 5 with comLocal (0, 1, 0)
// has its origin at height 4.
btTransform PhysicsWorld::Impl::bodyOrigin(const BodyRec& b) const {
    return b.rb->getWorldTransform() * translation(-b.comLocal);
}

btTransform PhysicsWorld::Impl::ownerWorld(const ColliderRec& c) const {
    if (const BodyRec* b = c.desc.body ? body(c.desc.body) : nullptr) return bodyOrigin(*b) * toBt(c.desc.pose);
    return toBt(c.desc.pose);
}

// The offset is applied after the owner's pose, so it turns with the owner instead of staying
// fixed along the world axes.
btTransform PhysicsWorld::Impl::shapeWorld(const ColliderRec& c) const {
    return ownerWorld(c) * translation(shapeOffset(c.desc));
}

void PhysicsWorld::Impl::unplaceCollider(ColliderRec& c) {
    if (c.objectInWorld) world->removeCollisionObject(c.object.get());
    c.objectInWorld = false;
}

// Brings a collider's own Bullet object in line with its description: out of the world, flags and
// transform refreshed, back in if active. Because it always takes the object out first, it can be
// called after any change, and the pairs are filtered anew.
void PhysicsWorld::Impl::placeCollider(ColliderRec& c) {
    unplaceCollider(c);
    // An attached solid is a child of its body's compound and needs no object in the world. A
    // trigger that has just turned solid has already been taken out above and stays out.
    bool ownObject = !c.desc.body || c.desc.isTrigger;
    if (!ownObject) return;
    // The object is made on first use and kept for later placements, so its shape is set just this
    // once; a later change of shape must be handed to it separately.
    if (!c.object) {
        c.object = std::make_unique<btCollisionObject>();
        c.object->setCollisionShape(c.built.shape.get());
        c.object->setUserIndex(kColliderObject);
        c.object->setUserPointer(&c);
    }
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c.desc.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    c.object->setCollisionFlags(flags);
    // Triggers never sleep, so a body resting inside one keeps being seen there.
    c.object->forceActivationState(c.desc.isTrigger ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    c.object->setWorldTransform(shapeWorld(c));
    if (colliderActive(c)) {
        // With a filter callback installed, Bullet's pair cache asks the callback instead of
        // comparing these group and mask bits, so layers alone are not encoded here.
        world->addCollisionObject(c.object.get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
        c.objectInWorld = true;
    }
}

// Carries mass, kinematic flag, axis locks and gravity from the description into Bullet. It also
// has to run after the compound changes, since the inertia is computed from it, and it wakes a
// dynamic body.
void PhysicsWorld::Impl::applyMass(BodyRec& b) {
    btRigidBody& rb = *b.rb;
    const BodyDesc& d = b.desc;
    int flags = rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (d.isKinematic) {
        rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Bullet reads mass 0 as infinite: forces and contacts cannot move the body, and its
        // motion state leads it instead.
        rb.setMassProps(0, btVector3(0, 0, 0));
        // A kinematic body without solids (a standing ragdoll bone, which only carries a trigger)
        // can meet nothing: Bullet need not refresh its volume each step, so it settles in the
        // broadphase's still set instead of crowding the pass over everything that moves.
        rb.forceActivationState(b.compoundChildren.empty() ? DISABLE_SIMULATION : DISABLE_DEACTIVATION);
    } else {
        // A mass of 0 would make Bullet treat the body as static, so a dynamic one keeps at least
        // a tiny mass.
        float m = std::max(d.mass, 1e-4f);
        btVector3 inertia(0, 0, 0);
        // Zero inertia would mean that no torque can turn the body. For mass 1 the ball's value is
        // 0.4 * 0.25 * 0.25 = 0.025 about each axis.
        if (b.compoundChildren.empty())
            inertia = btVector3(1, 1, 1) * (0.4f * m * 0.25f * 0.25f);  // a small ball's, for a body without solids
        else
            b.compound->calculateLocalInertia(m, inertia);
        rb.setCollisionFlags(flags);
        // A mass above zero also clears the static flag that Bullet sets for mass 0, so a body
        // that stops being kinematic is simulated again.
        rb.setMassProps(m, inertia);
        // The state has to be forced: an ordinary activation does not lift the DISABLE_ states
        // that the kinematic branch sets.
        rb.forceActivationState(ACTIVE_TAG);
        rb.activate(true);
    }
    // Bullet caches the inverse inertia in world axes, so it must be worked out again from the new
    // values and the current rotation.
    rb.updateInertiaTensor();
    rb.setLinearFactor(factorOf(d.freezePosition));
    rb.setAngularFactor(factorOf(d.freezeRotation));
    // Bullet gives a dynamic body the world's gravity whenever it is added, unless this flag is
    // set. Zero gravity without the flag would be lost the next time the body is put back.
    if (d.useGravity) {
        rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(world->getGravity());
    } else {
        rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(btVector3(0, 0, 0));
    }
    rb.setDamping(0, 0);  // drag is our own rule, applied in step()
}

// Makes the compound, centre of mass and mass properties afresh from the body's enabled solids,
// leaving the body's origin where it is. It is needed after a change to which solids there are,
// their shapes or their layers.
void PhysicsWorld::Impl::rebuildBody(BodyRec& b) {
    // Read before comLocal changes: the rigid body stores only where its centre of mass is, so the
    // origin has to be worked out with the old offset.
    btTransform origin = bodyOrigin(b);
    removeBodyFromWorld(b);

    std::vector<ColliderRec*> solids;
    for (uint32_t id : b.colliders) {
        ColliderRec* c = collider(ColliderId{id});
        if (!c) continue;
        // Triggers and disabled solids keep -1, so setColliderPose does not move a child of the
        // new compound through an index from the old one.
        c->childIndex = -1;
        if (c->desc.enabled && !c->desc.isTrigger) solids.push_back(c);
    }
    // Centre of mass: the colliders' centres weighted by volume (uniform density).
    Vec3 com(0.0f);
    float volume = 0.0f;
    // A solid of volume 1 at x = 0 and one of volume 3 at x = 4 give a sum of 12 over a volume of
    // 4, which puts the centre of mass at x = 3.
    for (ColliderRec* s : solids) {
        float v = shapeVolume(s->desc);
        com += (s->desc.pose.position + s->desc.pose.rotation * shapeOffset(s->desc)) * v;
        volume += v;
    }
    // Without solids the volume is 0, and the centre of mass stays at the body's origin.
    if (volume > 0.0f) com /= volume;

    auto compound = std::make_unique<btCompoundShape>(true, std::max<int>(1, static_cast<int>(solids.size())));
    b.compoundChildren.clear();
    b.layerBits = 0;
    for (ColliderRec* s : solids) {
        // The compound's own origin is the centre of mass, so each child is shifted back by it:
        // with the centre at x = 3, a solid at x = 4 becomes a child at x = 1.
        btTransform local = translation(-com) * toBt(s->desc.pose) * translation(shapeOffset(s->desc));
        compound->addChildShape(local, s->built.shape.get());
        // The index is taken before the push, so it equals the child's position both in the
        // compound and in compoundChildren.
        s->childIndex = static_cast<int>(b.compoundChildren.size());
        b.compoundChildren.push_back(s->id);
        b.layerBits |= layerBit(s->desc.layer);
    }
    // The rigid body is given its new shape before the next line frees the old compound, so it is
    // never left pointing at a destroyed one.
    b.rb->setCollisionShape(solids.empty() ? static_cast<btCollisionShape*>(&emptyShape) : compound.get());
    b.compound = std::move(compound);
    b.comLocal = com;

    btTransform comWorld = origin * translation(com);
    // All three transforms are set together because a shifted centre of mass is not a movement. If
    // the interpolation transform kept the old place, Bullet would derive a velocity for a
    // kinematic body from the difference.
    b.rb->setWorldTransform(comWorld);
    b.rb->setInterpolationWorldTransform(comWorld);
    b.motion->setWorldTransform(comWorld);
    applyMass(b);
    // This goes by the enabled flag, not by whether the body was in the world before, so a newly
    // created body gets its first entry here too.
    if (b.desc.enabled) addBodyToWorld(b);
}

void PhysicsWorld::Impl::addBodyToWorld(BodyRec& b) {
    if (b.inWorld) return;
    world->addRigidBody(b.rb.get());
    // Set before the joints are refreshed, because refreshJoint adds a constraint only when its
    // bodies are marked as in the world. A joint whose other body is still out waits until that
    // one is added.
    b.inWorld = true;
    for (uint32_t id : b.colliders)
        if (ColliderRec* c = collider(ColliderId{id}); c && c->desc.isTrigger) placeCollider(*c);
    for (uint32_t id : b.joints)
        if (auto it = joints.find(id); it != joints.end()) refreshJoint(it->second);
}

void PhysicsWorld::Impl::removeBodyFromWorld(BodyRec& b) {
    if (!b.inWorld) return;
    // Cleared first, so that refreshJoint below finds the body out and takes the constraint away
    // without adding it again.
    b.inWorld = false;
    for (uint32_t id : b.joints)  // constraints leave before the bodies they hold
        if (auto it = joints.find(id); it != joints.end()) refreshJoint(it->second);
    world->removeRigidBody(b.rb.get());
    for (uint32_t id : b.colliders)
        if (ColliderRec* c = collider(ColliderId{id})) unplaceCollider(*c);
}

// Brings one constraint in line with its bodies: taken out, given fresh frames, and added again
// only if its bodies are in the world. Without a second body the joint is tied to the world, and
// frameB is already a world transform that needs no shift.
void PhysicsWorld::Impl::refreshJoint(JointRec& j) {
    if (j.inWorld) world->removeConstraint(j.constraint.get());
    j.inWorld = false;
    BodyRec* a = body(j.bodyA);
    BodyRec* b = j.bodyB ? body(j.bodyB) : nullptr;
    if (!a || (j.bodyB && !b)) return;
    // Bullet holds joint frames relative to each centre of mass, which moves when colliders change.
    btTransform fa = translation(-a->comLocal) * j.frameA;
    btTransform fb = b ? translation(-b->comLocal) * j.frameB : j.frameB;
    // setFrames is not part of Bullet's common constraint class, so the concrete type has to be
    // found. A new joint type needs its own branch here, or its frames go stale when a centre of
    // mass moves.
    if (auto* cone = dynamic_cast<btConeTwistConstraint*>(j.constraint.get()))
        cone->setFrames(fa, fb);
    else if (auto* hinge = dynamic_cast<btHingeConstraint*>(j.constraint.get()))
        hinge->setFrames(fa, fb);
    if (a->inWorld && (!b || b->inWorld)) {
        world->addConstraint(j.constraint.get(), j.disableCollision);
        j.inWorld = true;
    }
}

// Attached triggers are separate objects that Bullet does not carry along with the body, so they
// are placed again from its current transform. Their volumes are refreshed by hand, since the
// automatic refresh of everything is switched off.
void PhysicsWorld::Impl::syncAttachedTriggers(const BodyRec& b) {
    for (uint32_t id : b.colliders) {
        ColliderRec* c = collider(ColliderId{id});
        if (!c || !c->objectInWorld) continue;
        c->object->setWorldTransform(shapeWorld(*c));
        world->updateSingleAabb(c->object.get());
    }
}

// Wakes the dynamic bodies near a box. A sleeping body does not notice by itself that the floor
// under it has moved or gone, and would stay hanging in the air.
void PhysicsWorld::Impl::wakeAround(const btVector3& mn, const btVector3& mx) {
    struct Waker final : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* proxy) override {
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (btRigidBody* rb = btRigidBody::upcast(o); rb && !rb->isStaticOrKinematicObject()) rb->activate(true);
            return true;
        }
    } waker;
    // Resting bodies can be a hair away from what carries them, so the box grows by 0.05 on each
    // side to reach them.
    btVector3 pad(0.05f, 0.05f, 0.05f);
    broadphase->aabbTest(mn - pad, mx + pad, waker);
}

void PhysicsWorld::Impl::reinsertAll() {
    // The pair cache asks the filter only when a pair first appears; taking every object out and
    // putting it back makes Bullet ask again under the new table.
    btCollisionObjectArray& all = world->getCollisionObjectArray();
    // The loop works on a copy, because removing and adding objects reorders the world's own
    // array.
    std::vector<btCollisionObject*> objects(all.size());
    for (int i = 0; i < all.size(); ++i) objects[i] = all[i];
    for (btCollisionObject* o : objects) {
        btBroadphaseProxy* p = o->getBroadphaseHandle();
        // Read before the removal, which destroys the proxy that holds them.
        int group = p->m_collisionFilterGroup, mask = p->m_collisionFilterMask;
        if (btRigidBody* rb = btRigidBody::upcast(o)) {
            world->removeRigidBody(rb);
            world->addRigidBody(rb, group, mask);
            // A body may have been resting on something it no longer collides with, so it must not
            // sleep through the change.
            if (!rb->isStaticOrKinematicObject()) rb->activate(true);
        } else {
            world->removeCollisionObject(o);
            world->addCollisionObject(o, group, mask);
        }
    }
}

// Turns Bullet's contact manifolds into pairs of trigger id and other id. A pair of trigger and
// solid is added once for each touching point, so the list can hold repeats.
void PhysicsWorld::Impl::collectTriggerOverlaps(std::vector<TriggerTracker::Pair>& out) const {
    int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        // Bullet keeps a manifold as long as two volumes overlap, even when the shapes inside them
        // do not meet.
        if (m->getNumContacts() == 0) continue;
        ObjectInfo a = info(m->getBody0()), b = info(m->getBody1());
        if (!a.trigger && !b.trigger) continue;
        if (a.trigger && b.trigger) {
            // The filter let the pair through because one carries a kinematic body; it is one
            // overlap, reported once with the lower id as the trigger (both sides hear of it).
            const ColliderRec* ca = resolve(m->getBody0(), -1);
            const ColliderRec* cb = resolve(m->getBody1(), -1);
            if (!ca || !cb) continue;
            for (int k = 0; k < m->getNumContacts(); ++k)
                if (m->getContactPoint(k).getDistance() <= kTouchDistance) {
                    // Triggers 7 and 4 give (4, 7) whichever of them Bullet lists first, so the
                    // pair keeps its identity from step to step and causes no false exit and
                    // enter.
                    out.emplace_back(std::min(ca->id, cb->id), std::max(ca->id, cb->id));
                    break;
                }
            continue;
        }
        bool triggerFirst = a.trigger;
        const ColliderRec* trig = resolve(triggerFirst ? m->getBody0() : m->getBody1(), -1);
        if (!trig) continue;
        const btCollisionObject* other = triggerFirst ? m->getBody1() : m->getBody0();
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            if (pt.getDistance() > kTouchDistance) continue;
            // Each contact point stores one index per side, so the one belonging to the other
            // object is picked. For a body it names the child that was touched, so two solids of
            // one body can each be reported.
            const ColliderRec* o = resolve(other, triggerFirst ? pt.m_index1 : pt.m_index0);
            if (o) out.emplace_back(trig->id, o->id);
        }
    }
}

// Dividing keeps the velocity's direction however strong the drag: at dt 0.5, drag 2 leaves 1/2
// and drag 100 leaves 1/51, where multiplying by (1 - drag * dt) would reverse the motion.
void PhysicsWorld::Impl::applyDrag(float dt) {
    for (auto& [id, b] : bodies) {
        if (!b.inWorld || b.desc.isKinematic || !b.rb->isActive()) continue;
        if (b.desc.drag > 0.0f) b.rb->setLinearVelocity(b.rb->getLinearVelocity() / (1.0f + b.desc.drag * dt));
        if (b.desc.angularDrag > 0.0f)
            b.rb->setAngularVelocity(b.rb->getAngularVelocity() / (1.0f + b.desc.angularDrag * dt));
    }
}

// ================================================================================================
// Simulation

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

// The returned list belongs to the world and is cleared by the next call, so events that are
// needed for longer have to be copied.
const std::vector<TriggerEvent>& PhysicsWorld::step(float dt) {
    Impl& w = *impl_;
    w.events.clear();
    // Written as a negated comparison so that NaN is refused as well. The tracked overlaps stay as
    // they were, and the caller gets an empty list.
    if (!(dt > 0.0f) || !std::isfinite(dt)) return w.events;
    w.applyDrag(dt);
    // maxSubSteps 0: exactly one step of dt, no accumulator and no interpolated poses.
    w.world->stepSimulation(dt, 0);
    // Only simulated bodies moved in the step; a kinematic body's triggers were put where it is going
    // when it was moved, before the step.
    for (auto& [id, b] : w.bodies)
        if (b.inWorld && !b.desc.isKinematic && !b.colliders.empty()) w.syncAttachedTriggers(b);

    // Bullet finds contacts before it moves the bodies, so these describe where things stood as
    // the step began. A body carried into a trigger by this step is reported by the next one.
    std::vector<TriggerTracker::Pair> current, entered, exited;
    w.collectTriggerOverlaps(current);
    w.triggers.update(std::move(current), entered, exited);
    auto emit = [&](TriggerEvent::Kind kind, const TriggerTracker::Pair& p) {
        TriggerEvent e{kind, ColliderId{p.first}, ColliderId{p.second}, {}, {}};
        // Bodies are looked up when the event is made; if a collider's record no longer exists,
        // its body stays empty.
        if (auto* c = w.collider(e.trigger)) e.triggerBody = c->desc.body;
        if (auto* c = w.collider(e.other)) e.otherBody = c->desc.body;
        w.events.push_back(e);
    };
    // Exits go out first, so a listener that follows a collider from one trigger into another sees
    // it leave before it arrives.
    for (const auto& p : exited) emit(TriggerEvent::Exit, p);
    for (const auto& p : entered) emit(TriggerEvent::Enter, p);
    return w.events;
}

const std::vector<TriggerEvent>& PhysicsWorld::lastEvents() const { return impl_->events; }

void PhysicsWorld::setGravity(const Vec3& g) {
    impl_->world->setGravity(toBt(g));
    for (auto& [id, b] : impl_->bodies)
        if (!b.desc.isKinematic) b.rb->activate(true);
}
Vec3 PhysicsWorld::gravity() const { return toVec3(impl_->world->getGravity()); }

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
    // An unchanged entry stops here, because reinsertAll touches every object and wakes the
    // dynamic bodies.
    if (impl_->layers.get(a, b) == collide) return;
    impl_->layers.set(a, b, collide);
    impl_->reinsertAll();
}
bool PhysicsWorld::layerCollision(int a, int b) const { return impl_->layers.get(a, b); }

// ================================================================================================
// Colliders

std::optional<std::string> PhysicsWorld::checkCollider(const ColliderDesc& desc) const {
    // An empty result means the description is accepted; otherwise it holds the reason for
    // refusing it.
    if (auto fault = checkShape(desc)) return fault;
    if (desc.body && !impl_->body(desc.body)) return "collider names a body that does not exist";
    return std::nullopt;
}

ColliderId PhysicsWorld::addCollider(const ColliderDesc& desc) {
    // A value from checkCollider is a fault, so a true result here refuses the collider and
    // returns the empty id.
    if (checkCollider(desc)) return {};
    Impl& w = *impl_;
    // One counter serves colliders, bodies and joints, so a number given to one of them does not
    // turn up as the id of another.
    uint32_t id = w.nextId++;
    ColliderRec& c = w.colliders[id];
    c.id = id;
    c.desc = desc;
    c.desc.pose.rotation = glm::normalize(c.desc.pose.rotation);
    c.built = buildShape(c.desc);
    if (BodyRec* b = w.body(c.desc.body)) {
        // The id must be in the body's list before the rebuild, which walks that list to find its
        // solids.
        b->colliders.push_back(id);
        if (c.desc.isTrigger)
            w.placeCollider(c);
        else
            w.rebuildBody(*b);
    } else {
        w.placeCollider(c);
    }
    return ColliderId{id};
}

void PhysicsWorld::removeCollider(ColliderId id) {
    Impl& w = *impl_;
    ColliderRec* c = w.collider(id);
    if (!c) return;
    w.triggers.forget(id.value);
    w.unplaceCollider(*c);
    // The flag and the box are taken now, because the erase below ends the record that `c` points
    // to.
    bool wasStaticSolid = !c->desc.body && !c->desc.isTrigger && c->desc.enabled;
    Bounds old = colliderBounds(id);
    if (BodyRec* b = w.body(c->desc.body)) {
        std::erase(b->colliders, id.value);
        bool solid = !c->desc.isTrigger;
        w.colliders.erase(id.value);
        if (solid) w.rebuildBody(*b);
    } else {
        w.colliders.erase(id.value);
    }
    // Only a free-standing solid can have been a static support; a trigger holds nothing up, so
    // its removal wakes nobody.
    if (wasStaticSolid) w.wakeAround(toBt(old.min), toBt(old.max));
}

bool PhysicsWorld::hasCollider(ColliderId id) const { return impl_->collider(id) != nullptr; }

void PhysicsWorld::setColliderEnabled(ColliderId id, bool enabled) {
    Impl& w = *impl_;
    ColliderRec* c = w.collider(id);
    if (!c || c->desc.enabled == enabled) return;
    if (!enabled) w.triggers.forget(id.value);
    Bounds around = colliderBounds(id);
    c->desc.enabled = enabled;
    w.placeCollider(*c);
    // placeCollider passes over an attached solid, which enters or leaves the compound only
    // through a rebuild.
    if (BodyRec* b = w.body(c->desc.body); b && !c->desc.isTrigger) w.rebuildBody(*b);
    if (!c->desc.body && !c->desc.isTrigger) w.wakeAround(toBt(around.min), toBt(around.max));
}
bool PhysicsWorld::colliderEnabled(ColliderId id) const {
    auto* c = impl_->collider(id);
    return c && c->desc.enabled;
}

void PhysicsWorld::setTrigger(ColliderId id, bool trigger) {
    Impl& w = *impl_;
    ColliderRec* c = w.collider(id);
    if (!c || c->desc.isTrigger == trigger) return;
    w.triggers.forget(id.value);
    c->desc.isTrigger = trigger;
    // A solid that becomes a trigger gets its own object here, and an attached trigger that
    // becomes solid loses its place in the world. The rebuild after it then drops the collider
    // from the compound or adds it.
    w.placeCollider(*c);
    if (BodyRec* b = w.body(c->desc.body)) w.rebuildBody(*b);
    if (!c->desc.body) {
        Bounds around = colliderBounds(id);
        w.wakeAround(toBt(around.min), toBt(around.max));
    }
}
bool PhysicsWorld::isTrigger(ColliderId id) const {
    auto* c = impl_->collider(id);
    return c && c->desc.isTrigger;
}

void PhysicsWorld::setColliderLayer(ColliderId id, int layer) {
    Impl& w = *impl_;
    ColliderRec* c = w.collider(id);
    // A layer outside 0 to 31 has no bit in a mask, so such a request is ignored and the old layer
    // stays.
    if (!c || layer < 0 || layer >= kLayerCount || c->desc.layer == layer) return;
    c->desc.layer = layer;
    w.placeCollider(*c);  // back into the broadphase, so its pairs are filtered again
    // An attached solid is filtered as part of its body, so the body's combined layer bits must be
    // worked out again and the body itself put back.
    if (BodyRec* b = w.body(c->desc.body); b && !c->desc.isTrigger) w.rebuildBody(*b);
}
// Takes only the shape fields from the argument; trigger flag, layer, body, pose and user handle
// stay. The check runs on a copy, so a refused shape returns false and leaves the collider
// unchanged.
bool PhysicsWorld::setColliderShape(ColliderId id, const ColliderDesc& shape) {
    Impl& w = *impl_;
    ColliderRec* c = w.collider(id);
    if (!c) return false;
    ColliderDesc next = c->desc;
    next.type = shape.type;
    next.center = shape.center;
    next.size = shape.size;
    next.radius = shape.radius;
    next.height = shape.height;
    next.axis = shape.axis;
    next.vertices = shape.vertices;
    next.indices = shape.indices;
    if (checkCollider(next)) return false;
    Bounds before = colliderBounds(id);
    w.unplaceCollider(*c);
    c->desc = std::move(next);
    BuiltShape old = std::move(c->built);  // the body's compound points at it until it is rebuilt
    c->built = buildShape(c->desc);
    // placeCollider sets a shape only on an object it has just made, so an existing one must be
    // given the new shape before the old is freed.
    if (c->object) c->object->setCollisionShape(c->built.shape.get());
    BodyRec* b = w.body(c->desc.body);
    if (b && !c->desc.isTrigger)
        w.rebuildBody(*b);
    else
        w.placeCollider(*c);
    if (!c->desc.body && !c->desc.isTrigger) {
        Bounds after = colliderBounds(id);
        // The box covers the old and the new shape, so bodies that lost their support wake as well
        // as those the collider now reaches.
        w.wakeAround(toBt(glm::min(before.min, after.min)), toBt(glm::max(before.max, after.max)));
    }
    return true;
}
int PhysicsWorld::colliderLayer(ColliderId id) const {
    auto* c = impl_->collider(id);
    return c ? c->desc.layer : 0;
}
uint64_t PhysicsWorld::colliderUser(ColliderId id) const {
    auto* c = impl_->collider(id);
    return c ? c->desc.user : 0;
}
BodyId PhysicsWorld::colliderBody(ColliderId id) const {
    auto* c = impl_->collider(id);
    return c ? c->desc.body : BodyId{};
}

// Takes a world pose. For an attached collider it is stored relative to the body's origin: with an
// unrotated body at x = 10, a request for x = 12 is kept as x = 2.
void PhysicsWorld::setColliderPose(ColliderId id, const Vec3& position, const Quat& rotation) {
    Impl& w = *impl_;
    ColliderRec* c = w.collider(id);
    if (!c) return;
    btTransform target = toBt(Pose{position, rotation});
    if (BodyRec* b = w.body(c->desc.body)) {
        c->desc.pose = toPose(w.bodyOrigin(*b).inverse() * target);
        // An attached solid moves inside the existing compound without a rebuild, so centre of
        // mass and inertia stay as they were last computed.
        if (c->childIndex >= 0 && b->compound) {
            btTransform local = translation(-b->comLocal) * toBt(c->desc.pose) * translation(shapeOffset(c->desc));
            b->compound->updateChildTransform(c->childIndex, local, true);
            if (b->inWorld) w.world->updateSingleAabb(b->rb.get());
        }
    } else {
        Bounds before = colliderBounds(id);
        c->desc.pose = toPose(target);
        Bounds after = colliderBounds(id);
        if (c->objectInWorld && !c->desc.isTrigger)
            w.wakeAround(toBt(glm::min(before.min, after.min)), toBt(glm::max(before.max, after.max)));
    }
    // This serves triggers and free-standing colliders. An object that is out of the world still
    // gets its transform, but has no broadphase volume to refresh.
    if (c->object) {
        c->object->setWorldTransform(w.shapeWorld(*c));
        if (c->objectInWorld) w.world->updateSingleAabb(c->object.get());
    }
}

Pose PhysicsWorld::colliderPose(ColliderId id) const {
    auto* c = impl_->collider(id);
    return c ? toPose(impl_->ownerWorld(*c)) : Pose{};
}

// Moves a collider to another body, or off its body with an empty id, while it keeps its place in
// the world. Meshes and unknown bodies are refused without a change.
void PhysicsWorld::attachCollider(ColliderId id, BodyId bodyId) {
    Impl& w = *impl_;
    ColliderRec* c = w.collider(id);
    if (!c || c->desc.body == bodyId || c->desc.type == ShapeType::Mesh) return;
    BodyRec* target = w.body(bodyId);
    if (bodyId && !target) return;
    // Taken before anything is detached, because the stored pose has a meaning only together with
    // the body it is relative to.
    btTransform world = w.ownerWorld(*c);
    w.unplaceCollider(*c);
    if (BodyRec* old = w.body(c->desc.body)) {
        std::erase(old->colliders, id.value);
        c->desc.body = {};
        c->childIndex = -1;
        if (!c->desc.isTrigger) w.rebuildBody(*old);
    }
    c->desc.body = bodyId;
    if (target) {
        c->desc.pose = toPose(w.bodyOrigin(*target).inverse() * world);
        target->colliders.push_back(id.value);
        // For a trigger this puts its own object into the world; for a solid it does nothing, and
        // the rebuild makes it a child of the new body's compound.
        w.placeCollider(*c);
        if (!c->desc.isTrigger) w.rebuildBody(*target);
    } else {
        c->desc.pose = toPose(world);
        w.placeCollider(*c);
    }
}

// Worked out from the description, not from Bullet's volumes, so it also answers for a disabled
// collider or one inside a compound. An unknown id gives a zero box at the origin.
Bounds PhysicsWorld::colliderBounds(ColliderId id) const {
    auto* c = impl_->collider(id);
    return c ? shapeBounds(c->desc, impl_->shapeWorld(*c)) : Bounds{};
}

// ================================================================================================
// Bodies

BodyId PhysicsWorld::addBody(const BodyDesc& desc) {
    Impl& w = *impl_;
    uint32_t id = w.nextId++;
    BodyRec& b = w.bodies[id];
    b.id = id;
    b.desc = desc;
    b.desc.pose.rotation = glm::normalize(b.desc.pose.rotation);
    b.motion = std::make_unique<btDefaultMotionState>(toBt(b.desc.pose));
    // The body has no colliders yet, so it starts on the empty shape. rebuildBody then sets its
    // mass properties and adds it to the world if it is enabled.
    btRigidBody::btRigidBodyConstructionInfo info(std::max(desc.mass, 1e-4f), b.motion.get(), &w.emptyShape);
    b.rb = std::make_unique<btRigidBody>(info);
    b.rb->setUserIndex(kBodyObject);
    b.rb->setUserPointer(&b);
    w.rebuildBody(b);
    // A kinematic body takes no starting velocity; Bullet derives one from the way it is moved.
    if (!b.desc.isKinematic) b.rb->setLinearVelocity(toBt(desc.velocity));
    return BodyId{id};
}

// The body's joints go with it, but its colliders stay: they remain where they stood, as static
// ones.
void PhysicsWorld::removeBody(BodyId id) {
    Impl& w = *impl_;
    BodyRec* b = w.body(id);
    if (!b) return;
    // The loop runs over a copy, because removeJoint erases from the body's own list.
    for (uint32_t j : std::vector<uint32_t>(b->joints)) removeJoint(JointId{j});
    // World poses can be worked out only while the body exists, so they are collected before it is
    // erased.
    std::vector<std::pair<ColliderRec*, btTransform>> kept;
    for (uint32_t cid : b->colliders)
        if (ColliderRec* c = w.collider(ColliderId{cid})) kept.emplace_back(c, w.ownerWorld(*c));
    w.removeBodyFromWorld(*b);
    w.bodies.erase(id.value);
    for (auto& [c, pose] : kept) {
        c->desc.body = {};
        c->desc.pose = toPose(pose);
        c->childIndex = -1;
        // With the body link cleared, a former solid now gets a collision object of its own.
        w.placeCollider(*c);
    }
}

bool PhysicsWorld::hasBody(BodyId id) const { return impl_->body(id) != nullptr; }

void PhysicsWorld::setBodyEnabled(BodyId id, bool enabled) {
    Impl& w = *impl_;
    BodyRec* b = w.body(id);
    if (!b || b->desc.enabled == enabled) return;
    // Set before the body is added, because placing its triggers asks colliderActive, which reads
    // this flag.
    b->desc.enabled = enabled;
    if (enabled) {
        w.addBodyToWorld(*b);
        if (!b->desc.isKinematic) b->rb->activate(true);
    } else {
        for (uint32_t cid : b->colliders) w.triggers.forget(cid);
        w.removeBodyFromWorld(*b);
    }
}
bool PhysicsWorld::bodyEnabled(BodyId id) const {
    auto* b = impl_->body(id);
    return b && b->desc.enabled;
}
uint64_t PhysicsWorld::bodyUser(BodyId id) const {
    auto* b = impl_->body(id);
    return b ? b->desc.user : 0;
}
std::vector<ColliderId> PhysicsWorld::bodyColliders(BodyId id) const {
    std::vector<ColliderId> out;
    if (auto* b = impl_->body(id))
        for (uint32_t c : b->colliders) out.push_back(ColliderId{c});
    return out;
}

Pose PhysicsWorld::bodyPose(BodyId id) const {
    auto* b = impl_->body(id);
    return b ? toPose(impl_->bodyOrigin(*b)) : Pose{};
}

void PhysicsWorld::setBodyPose(BodyId id, const Vec3& position, const Quat& rotation) {
    Impl& w = *impl_;
    BodyRec* b = w.body(id);
    if (!b) return;
    // Callers place the origin while Bullet places the centre of mass, so comLocal is added here,
    // the reverse of bodyOrigin.
    btTransform com = toBt(Pose{position, rotation}) * translation(b->comLocal);
    b->rb->setWorldTransform(com);
    b->rb->setInterpolationWorldTransform(com);  // a kinematic body gets no velocity from a teleport
    b->motion->setWorldTransform(com);
    if (b->inWorld) w.world->updateSingleAabb(b->rb.get());
    w.syncAttachedTriggers(*b);
    if (!b->desc.isKinematic) b->rb->activate(true);
}

// Sets where a kinematic body will be after the next step, so that it sweeps there and pushes what
// it meets. A body that is not kinematic is teleported instead.
void PhysicsWorld::moveKinematic(BodyId id, const Vec3& position, const Quat& rotation) {
    Impl& w = *impl_;
    BodyRec* b = w.body(id);
    if (!b) return;
    if (!b->desc.isKinematic) {
        setBodyPose(id, position, rotation);
        return;
    }
    // Bullet reads the motion state at the start of the next step and derives the velocity that
    // carries the body there; that velocity is what lets it push.
    btTransform origin = toBt(Pose{position, rotation});
    // Only the motion state changes now; the rigid body's transform follows in the step, so
    // bodyPose still answers with the old place until then.
    b->motion->setWorldTransform(origin * translation(b->comLocal));
    for (uint32_t cid : b->colliders) {  // its triggers must stand where the body will be tested
        ColliderRec* c = w.collider(ColliderId{cid});
        if (!c || !c->objectInWorld) continue;
        // Computed from the target origin, because syncAttachedTriggers would use the body's
        // current transform, which is still the old one.
        c->object->setWorldTransform(origin * toBt(c->desc.pose) * translation(shapeOffset(c->desc)));
        w.world->updateSingleAabb(c->object.get());
    }
}

void PhysicsWorld::setKinematic(BodyId id, bool kinematic) {
    Impl& w = *impl_;
    BodyRec* b = w.body(id);
    if (!b || b->desc.isKinematic == kinematic) return;
    bool wasIn = b->inWorld;
    // Bullet sorts a body as moving or static when it is added, so its kind has to change while it
    // is out of the world.
    w.removeBodyFromWorld(*b);
    b->desc.isKinematic = kinematic;
    // The body starts its new role at rest. Lining up the interpolation transform and motion state
    // with the current place also drops a target set by moveKinematic and not yet reached.
    b->rb->setLinearVelocity(btVector3(0, 0, 0));
    b->rb->setAngularVelocity(btVector3(0, 0, 0));
    b->rb->setInterpolationWorldTransform(b->rb->getWorldTransform());
    b->motion->setWorldTransform(b->rb->getWorldTransform());
    w.applyMass(*b);
    if (wasIn) w.addBodyToWorld(*b);
    // Its triggers meet other triggers only while it is kinematic; the pair cache must ask again.
    for (uint32_t cid : b->colliders)
        if (ColliderRec* c = w.collider(ColliderId{cid}); c && c->desc.isTrigger && c->objectInWorld) {
            btCollisionObject* o = c->object.get();
            btBroadphaseProxy* p = o->getBroadphaseHandle();
            int group = p->m_collisionFilterGroup, mask = p->m_collisionFilterMask;
            w.world->removeCollisionObject(o);
            w.world->addCollisionObject(o, group, mask);
        }
}
bool PhysicsWorld::isKinematic(BodyId id) const {
    auto* b = impl_->body(id);
    return b && b->desc.isKinematic;
}

void PhysicsWorld::setUseGravity(BodyId id, bool use) {
    if (auto* b = impl_->body(id); b && b->desc.useGravity != use) {
        b->desc.useGravity = use;
        // applyMass writes the gravity setting and wakes a dynamic body, so one that was asleep
        // begins to fall.
        impl_->applyMass(*b);
    }
}
bool PhysicsWorld::useGravity(BodyId id) const {
    auto* b = impl_->body(id);
    return b && b->desc.useGravity;
}
void PhysicsWorld::setMass(BodyId id, float m) {
    // NaN, infinity, zero and negative values are ignored, and the old mass stays. A valid one
    // goes through applyMass, so the inertia follows it.
    if (auto* b = impl_->body(id); b && std::isfinite(m) && m > 0) {
        b->desc.mass = m;
        impl_->applyMass(*b);
    }
}
float PhysicsWorld::mass(BodyId id) const {
    auto* b = impl_->body(id);
    return b ? b->desc.mass : 0.0f;
}
void PhysicsWorld::setDrag(BodyId id, float d) {
    // A negative drag would speed the body up. With 0 as the first argument NaN also becomes 0,
    // because the comparison with it is false. Bullet needs no call, as applyDrag reads the
    // description in each step.
    if (auto* b = impl_->body(id)) b->desc.drag = std::max(0.0f, d);
}
float PhysicsWorld::drag(BodyId id) const {
    auto* b = impl_->body(id);
    return b ? b->desc.drag : 0.0f;
}
void PhysicsWorld::setAngularDrag(BodyId id, float d) {
    if (auto* b = impl_->body(id)) b->desc.angularDrag = std::max(0.0f, d);
}
float PhysicsWorld::angularDrag(BodyId id) const {
    auto* b = impl_->body(id);
    return b ? b->desc.angularDrag : 0.0f;
}
void PhysicsWorld::setFreezeRotation(BodyId id, AxisLock lock) {
    if (auto* b = impl_->body(id)) {
        // Kept in the description as well, because applyMass sets the factors again from there at
        // each rebuild.
        b->desc.freezeRotation = lock;
        b->rb->setAngularFactor(factorOf(lock));
    }
}
AxisLock PhysicsWorld::freezeRotation(BodyId id) const {
    auto* b = impl_->body(id);
    return b ? b->desc.freezeRotation : AxisLock{};
}
void PhysicsWorld::setFreezePosition(BodyId id, AxisLock lock) {
    if (auto* b = impl_->body(id)) {
        b->desc.freezePosition = lock;
        b->rb->setLinearFactor(factorOf(lock));
    }
}
AxisLock PhysicsWorld::freezePosition(BodyId id) const {
    auto* b = impl_->body(id);
    return b ? b->desc.freezePosition : AxisLock{};
}

Vec3 PhysicsWorld::velocity(BodyId id) const {
    auto* b = impl_->body(id);
    return b ? toVec3(b->rb->getLinearVelocity()) : Vec3(0.0f);
}
void PhysicsWorld::setVelocity(BodyId id, const Vec3& v) {
    auto* b = impl_->body(id);
    if (!b || b->desc.isKinematic) return;
    b->rb->setLinearVelocity(toBt(v));
    // A zero velocity does not wake the body, so a driver that keeps setting zero lets it stay
    // asleep.
    if (glm::dot(v, v) > 0.0f) b->rb->activate(true);
}
Vec3 PhysicsWorld::angularVelocity(BodyId id) const {
    auto* b = impl_->body(id);
    return b ? toVec3(b->rb->getAngularVelocity()) : Vec3(0.0f);
}
void PhysicsWorld::setAngularVelocity(BodyId id, const Vec3& av) {
    auto* b = impl_->body(id);
    if (!b || b->desc.isKinematic) return;
    b->rb->setAngularVelocity(toBt(av));
    if (glm::dot(av, av) > 0.0f) b->rb->activate(true);
}

void PhysicsWorld::addForce(BodyId id, const Vec3& f, ForceMode mode) {
    auto* b = impl_->body(id);
    if (!b || b->desc.isKinematic) return;
    btRigidBody& rb = *b->rb;
    switch (mode) {
    case ForceMode::Force: rb.applyCentralForce(toBt(f)); break;
    // Bullet divides a force by the mass, so multiplying first cancels it: acceleration 3 on mass
    // 2 is applied as force 6 and gives 3 again. The lower bound matches the one in applyMass.
    case ForceMode::Acceleration: rb.applyCentralForce(toBt(f) * std::max(b->desc.mass, 1e-4f)); break;
    case ForceMode::Impulse: rb.applyCentralImpulse(toBt(f)); break;
    // Setting a velocity directly bypasses the axis locks that Bullet applies to impulses, so the
    // factor is multiplied in by hand.
    case ForceMode::VelocityChange: rb.setLinearVelocity(rb.getLinearVelocity() + toBt(f) * rb.getLinearFactor()); break;
    }
    // Bullet does not move a sleeping body, so without this the push would have no effect.
    rb.activate(true);
}

void PhysicsWorld::addTorque(BodyId id, const Vec3& t, ForceMode mode) {
    auto* b = impl_->body(id);
    if (!b || b->desc.isKinematic) return;
    btRigidBody& rb = *b->rb;
    switch (mode) {
    case ForceMode::Force: rb.applyTorque(toBt(t)); break;
    case ForceMode::Acceleration:
        // Torque is inertia times angular acceleration. Bullet stores the inverse inertia in world
        // axes, so inverting it once more gives the factor needed.
        rb.applyTorque(rb.getInvInertiaTensorWorld().inverse() * toBt(t));
        break;
    case ForceMode::Impulse: rb.applyTorqueImpulse(toBt(t)); break;
    case ForceMode::VelocityChange: rb.setAngularVelocity(rb.getAngularVelocity() + toBt(t) * rb.getAngularFactor()); break;
    }
    rb.activate(true);
}

bool PhysicsWorld::isSleeping(BodyId id) const {
    auto* b = impl_->body(id);
    // Only a body that Bullet has put to rest counts. The DISABLE_SIMULATION state of a kinematic
    // body without solids does not.
    return b && b->rb->getActivationState() == ISLAND_SLEEPING;
}
void PhysicsWorld::wakeUp(BodyId id) {
    if (auto* b = impl_->body(id); b && !b->desc.isKinematic) b->rb->activate(true);
}

// ================================================================================================
// Joints

JointId PhysicsWorld::addJoint(const JointDesc& d) {
    Impl& w = *impl_;
    BodyRec* a = w.body(d.body);
    BodyRec* b = d.connectedBody ? w.body(d.connectedBody) : nullptr;
    // Refuses a missing body, a connected body that is named but unknown, and a body joined to
    // itself.
    if (!a || (d.connectedBody && !b) || d.body == d.connectedBody) return {};
    uint32_t id = w.nextId++;
    JointRec& j = w.joints[id];
    j.id = id;
    j.bodyA = a->id;
    j.bodyB = b ? b->id : 0;
    j.disableCollision = !d.enableCollision;
    // Bullet twists cone-twist joints about the frame's x axis and turns hinges about its z axis.
    btMatrix3x3 basis = frameBasis(d.axis, d.swingAxis);  // columns: axis, swing, their cross
    if (d.type == JointType::Hinge) {
        // Reorders the columns from (axis, swing, cross) to (swing, cross, axis), which puts the
        // hinge axis on z. Shifting all three in a circle keeps the frame right-handed; swapping
        // just two would mirror it.
        btVector3 axis = basis.getColumn(0), s = basis.getColumn(1), t = basis.getColumn(2);
        basis.setValue(s.x(), t.x(), axis.x(), s.y(), t.y(), axis.y(), s.z(), t.z(), axis.z());
    }
    j.frameA = btTransform(basis, toBt(d.anchor));
    btTransform anchorWorld = w.bodyOrigin(*a) * j.frameA;
    // Both frames describe the same place and directions in the world at creation, so the limits
    // count from the pose the bodies have now. They are kept relative to the body origins, which
    // lets refreshJoint follow a moved centre of mass.
    j.frameB = b ? w.bodyOrigin(*b).inverse() * anchorWorld : anchorWorld;
    btTransform fa = translation(-a->comLocal) * j.frameA;
    btTransform fb = b ? translation(-b->comLocal) * j.frameB : j.frameB;
    float toRad = kDeg2Rad;
    if (d.type == JointType::Hinge) {
        auto hinge = b ? std::make_unique<btHingeConstraint>(*a->rb, *b->rb, fa, fb)
                       : std::make_unique<btHingeConstraint>(*a->rb, fa);
        // The limits may come in either order: 70 and -20 still give a range from -20 to 70.
        hinge->setLimit(std::min(d.lowLimit, d.highLimit) * toRad, std::max(d.lowLimit, d.highLimit) * toRad);
        j.constraint = std::move(hinge);
    } else {
        auto cone = b ? std::make_unique<btConeTwistConstraint>(*a->rb, *b->rb, fa, fb)
                      : std::make_unique<btConeTwistConstraint>(*a->rb, fa);
        // With limits of -20 and 70 the larger size counts, so the twist may reach 70 degrees
        // either way.
        float twist = std::max(std::abs(d.lowLimit), std::abs(d.highLimit));
        // Bullet's swing span 1 is about the frame's z axis and span 2 about its y axis (swingAxis).
        cone->setLimit(std::max(d.swing2Limit, 0.0f) * toRad, std::max(d.swing1Limit, 0.0f) * toRad, twist * toRad);
        j.constraint = std::move(cone);
    }
    // Both bodies list the joint, so whichever leaves the world or is removed takes the constraint
    // with it.
    a->joints.push_back(id);
    if (b) b->joints.push_back(id);
    // A joint to the world was built from the first body's frame alone; this call sets both frames
    // and then adds the constraint if its bodies are in the world.
    w.refreshJoint(j);
    return JointId{id};
}

void PhysicsWorld::removeJoint(JointId id) {
    Impl& w = *impl_;
    auto it = w.joints.find(id.value);
    if (it == w.joints.end()) return;
    JointRec& j = it->second;
    // The world holds a bare pointer to the constraint, so it is taken out before the erase below
    // destroys it.
    if (j.inWorld) w.world->removeConstraint(j.constraint.get());
    if (BodyRec* a = w.body(j.bodyA)) std::erase(a->joints, id.value);
    if (BodyRec* b = w.body(j.bodyB)) std::erase(b->joints, id.value);
    w.joints.erase(it);
}

bool PhysicsWorld::hasJoint(JointId id) const { return impl_->joints.count(id.value) != 0; }

}  // namespace engine
