// Ray, sweep and overlap queries of PhysicsWorld.
#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/BulletConvert.h"
#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace engine {

using namespace physics_detail;

namespace {

// Longest query we run; "infinite" rays from data are cut here.
constexpr float kMaxQueryDistance = 100000.0f;

using Impl = PhysicsWorld::Impl;

// Decides which colliders a query may report.
struct QueryGate {
    // Both are references, so the world data and the filter must outlive the gate. The callbacks
    // in turn refer to the gate, which is why each query keeps it in a local variable until the
    // result is read.
    const Impl& w;
    const QueryFilter& f;

    // Every condition has to hold. An empty ignore id switches its test off, so a collider without
    // a body is not dropped when no body is to be ignored.
    bool passes(const ColliderRec& c) const {
        if (c.desc.isTrigger && !f.hitTriggers) return false;
        if ((layerBit(c.desc.layer) & f.layerMask) == 0) return false;
        if (f.ignoreCollider && c.id == f.ignoreCollider.value) return false;
        if (f.ignoreBody && c.desc.body == f.ignoreBody) return false;
        return true;
    }
    // Broadphase pre-check; the colliders inside a body are checked one by one in `accept`.
    bool passesObject(const btCollisionObject* o) const {
        // The user index tells which record type the user pointer leads to, so it must be read
        // before the pointer is cast.
        switch (o->getUserIndex()) {
        case kColliderObject: return passes(*static_cast<const ColliderRec*>(o->getUserPointer()));
        case kBodyObject: {
            auto* b = static_cast<const BodyRec*>(o->getUserPointer());
            if (f.ignoreBody && b->id == f.ignoreBody.value) return false;
            // The body's layer bits are tested as a whole, so one matching layer lets it through.
            // With layers 1 and 3 on the body and a mask for 3 only, the body passes here and
            // accept then drops the collider on layer 1.
            return (b->layerBits & f.layerMask) != 0;
        }
        default: return false;
        }
    }
    const ColliderRec* accept(const btCollisionObject* o, int childIndex) const {
        // A body's shape can hold several colliders, and the child index says which one was hit. A
        // collider with an object of its own has no child to choose, hence -1.
        const ColliderRec* c = w.resolve(o, o->getUserIndex() == kBodyObject ? childIndex : -1);
        return (c && passes(*c)) ? c : nullptr;
    }
};

// For a compound shape Bullet puts the child's index in the triangle index field. Without shape
// information there is no child, which is -1.
int childOf(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

RaycastHit makeHit(const ColliderRec& c, const Vec3& point, const Vec3& normal, float distance) {
    RaycastHit h;
    h.point = point;
    // A zero normal is kept as it is, because normalizing it would divide by zero.
    h.normal = glm::length(normal) > 0.0f ? glm::normalize(normal) : normal;
    h.distance = distance;
    h.collider = ColliderId{c.id};
    h.body = c.desc.body;
    h.user = c.desc.user;
    return h;
}

class RayCallback final : public btCollisionWorld::RayResultCallback {
public:
    // With `all` set the callback collects the nearest hit on each collider, otherwise only the
    // nearest hit of all. The length must be the distance between the two ends, since hit
    // distances are computed from it.
    RayCallback(const QueryGate& gate, const btVector3& from, const btVector3& to, float length, bool all)
        : gate_(gate), from_(from), to_(to), length_(length), all_(all) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return gate_.passesObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const ColliderRec* c = gate_.accept(r.m_collisionObject, childOf(r.m_localShapeInfo));
        // Returning the unchanged limit makes a rejected hit count for nothing, so the ray goes on
        // to whatever lies behind.
        if (!c) return m_closestHitFraction;
        // A normal in the object's frame only needs the rotation, since a direction has no
        // position.
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        float fraction = r.m_hitFraction;
        // The fraction runs from 0 at the start to 1 at the end: 0.25 on a ray of length 40 is a
        // hit at distance 10.
        RaycastHit hit = makeHit(*c, toVec3(from_.lerp(to_, fraction)), toVec3(n), fraction * length_);
        m_collisionObject = r.m_collisionObject;
        if (all_) {
            // A ray may meet several triangles of one mesh. For hits at 5 and then 3 the stored
            // one is replaced by the hit at 3. The overall limit is left alone in this mode, so
            // colliders farther away are still found.
            auto [it, fresh] = nearest_.try_emplace(c->id, hit);
            if (!fresh && hit.distance < it->second.distance) it->second = hit;
            return fraction;  // only shortens the walk inside this one shape (a mesh's triangles)
        }
        if (fraction < m_closestHitFraction) {
            m_closestHitFraction = fraction;
            best_ = hit;
        }
        return fraction;
    }

    std::optional<RaycastHit> best() const { return best_; }
    std::vector<RaycastHit> all() const {
        std::vector<RaycastHit> out;
        for (auto& [id, h] : nearest_) out.push_back(h);
        // Equal distances are ordered by collider id, so the same scene gives the same order each
        // time.
        std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) {
            return a.distance != b.distance ? a.distance < b.distance : a.collider < b.collider;
        });
        return out;
    }

private:
    const QueryGate& gate_;
    btVector3 from_, to_;
    float length_;
    bool all_;
    std::optional<RaycastHit> best_;
    std::map<uint32_t, RaycastHit> nearest_;
};

class SweepCallback final : public btCollisionWorld::ConvexResultCallback {
public:
    SweepCallback(const QueryGate& gate, float length) : gate_(gate), length_(length) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return gate_.passesObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        // A shape that starts inside a collider does not report it (fraction 0 is that case).
        if (r.m_hitFraction <= 0.0f) return m_closestHitFraction;
        const ColliderRec* c = gate_.accept(r.m_hitCollisionObject, childOf(r.m_localShapeInfo));
        // Only a hit nearer than the best so far gets past this line, so best_ and the limit
        // always belong to the same hit; on a tie the first one stays.
        if (!c || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        m_closestHitFraction = r.m_hitFraction;
        // Bullet hands the contact point in world space despite the member's name.
        best_ = makeHit(*c, toVec3(r.m_hitPointLocal), toVec3(n), r.m_hitFraction * length_);
        return r.m_hitFraction;
    }

    std::optional<RaycastHit> best() const { return best_; }

private:
    const QueryGate& gate_;
    float length_;
    std::optional<RaycastHit> best_;
};

class OverlapCallback final : public btCollisionWorld::ContactResultCallback {
public:
    OverlapCallback(const QueryGate& gate, const btCollisionObject* probe) : gate_(gate), probe_(probe) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return gate_.passesObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet's contact distance is negative for penetration and positive for a gap. Touching
        // counts as overlap up to a gap of 0.0001, and pairs farther apart are dropped.
        if (cp.getDistance() > 1e-4f) return 0;
        // The probe may be either of the two objects, and the child index has to come from the
        // same side as the other object. A collider with several contact points is added several
        // times here; overlapSphere removes the repeats.
        bool probeFirst = w0->getCollisionObject() == probe_;
        const btCollisionObject* other = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        if (const ColliderRec* c = gate_.accept(other, probeFirst ? index1 : index0)) found.push_back(ColliderId{c->id});
        return 0;
    }

    std::vector<ColliderId> found;

private:
    const QueryGate& gate_;
    const btCollisionObject* probe_;
};

// Normalized direction and usable length, or nothing when the query cannot run.
std::optional<std::pair<Vec3, float>> prepare(const Vec3& direction, float maxDistance) {
    float len = glm::length(direction);
    // The tests are written as negated comparisons so that NaN fails them too. Zero or nearly zero
    // directions are refused before the division below.
    if (!(len > 1e-8f) || !std::isfinite(len) || !(maxDistance > 0.0f)) return std::nullopt;
    // A direction of (0, 0, 2) with distance 5 gives (0, 0, 1) and 5: the direction's length does
    // not stretch the query. An infinite distance becomes 100000.
    return std::pair{direction / len, std::min(maxDistance, kMaxQueryDistance)};
}

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Shared by the sphere and capsule casts. It moves the shape along a straight line and returns the
// nearest hit, or nothing if the direction, distance or start cannot be used.
std::optional<RaycastHit> sweep(const Impl& w, const btConvexShape& shape, const btTransform& start, const Vec3& direction,
                                float maxDistance, const QueryFilter& filter) {
    auto prepared = prepare(direction, maxDistance);
    if (!prepared || !finite(toVec3(start.getOrigin()))) return std::nullopt;
    auto [dir, length] = *prepared;
    // Copying the start keeps its rotation, so the shape slides to the end without turning.
    btTransform end = start;
    end.setOrigin(start.getOrigin() + toBt(dir * length));
    QueryGate gate{w, filter};
    SweepCallback cb(gate, length);
    w.world->convexSweepTest(&shape, start, end, cb, 0.0f);
    return cb.best();
}

}  // namespace

std::optional<RaycastHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                const QueryFilter& filter) const {
    auto prepared = prepare(direction, maxDistance);
    if (!prepared || !finite(origin)) return std::nullopt;
    auto [dir, length] = *prepared;
    btVector3 from = toBt(origin), to = toBt(origin + dir * length);
    QueryGate gate{*impl_, filter};
    // The callback gets the limited length, the same one used for the end point, so fractions turn
    // into true distances.
    RayCallback cb(gate, from, to, length, false);
    impl_->world->rayTest(from, to, cb);
    return cb.best();
}

std::optional<RaycastHit> PhysicsWorld::raycast(const Ray& ray, float maxDistance, const QueryFilter& filter) const {
    return raycast(ray.origin, ray.direction, maxDistance, filter);
}

// Differs from raycast only in the callback's mode. An unusable query gives an empty list, the
// same as one that hits nothing.
std::vector<RaycastHit> PhysicsWorld::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 const QueryFilter& filter) const {
    auto prepared = prepare(direction, maxDistance);
    if (!prepared || !finite(origin)) return {};
    auto [dir, length] = *prepared;
    btVector3 from = toBt(origin), to = toBt(origin + dir * length);
    QueryGate gate{*impl_, filter};
    RayCallback cb(gate, from, to, length, true);
    impl_->world->rayTest(from, to, cb);
    return cb.all();
}

std::optional<RaycastHit> PhysicsWorld::sphereCast(const Vec3& origin, float radius, const Vec3& direction,
                                                   float maxDistance, const QueryFilter& filter) const {
    // Refuses zero, negative, NaN and infinite radii before a shape is built.
    if (!(radius > 0.0f) || !std::isfinite(radius)) return std::nullopt;
    btSphereShape sphere(radius);
    return sweep(*impl_, sphere, translation(origin), direction, maxDistance, filter);
}

std::optional<RaycastHit> PhysicsWorld::capsuleCast(const Vec3& p1, const Vec3& p2, float radius, const Vec3& direction,
                                                    float maxDistance, const QueryFilter& filter) const {
    if (!(radius > 0.0f) || !std::isfinite(radius) || !finite(p1) || !finite(p2)) return std::nullopt;
    Vec3 span = p2 - p1;
    float length = glm::length(span);
    // With the two centres at the same place there is no axis to turn the capsule onto, and
    // dividing by the length would fail. The shape is then a sphere anyway.
    if (length < 1e-6f) return sphereCast(p1, radius, direction, maxDistance, filter);
    // Bullet's capsule lies along y; turn it onto p1 -> p2.
    btCapsuleShape capsule(radius, length);
    // For centres (0, 0, 0) and (2, 0, 0) the length is 2, the turn takes y onto x and the capsule
    // is centred at (1, 0, 0). Bullet's capsule height is the distance between the centres, so the
    // whole shape is 2 plus twice the radius long.
    btVector3 up(0, 1, 0), along = toBt(span / length);
    btQuaternion turn = shortestArcQuatNormalize2(up, along);
    btTransform start(turn, toBt((p1 + p2) * 0.5f));
    return sweep(*impl_, capsule, start, direction, maxDistance, filter);
}

// The probe is a local object that is never added to the world; contactTest only compares it with
// what is there. The sphere must live as long as the probe, which merely points to it.
std::vector<ColliderId> PhysicsWorld::overlapSphere(const Vec3& center, float radius, const QueryFilter& filter) const {
    if (!(radius > 0.0f) || !std::isfinite(radius) || !finite(center)) return {};
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(translation(center));
    QueryGate gate{*impl_, filter};
    OverlapCallback cb(gate, &probe);
    impl_->world->contactTest(&probe, cb);
    // Sorting comes first because unique removes only neighbouring repeats: 7, 3, 7 becomes 3, 7,
    // 7 and then 3, 7.
    std::sort(cb.found.begin(), cb.found.end());
    cb.found.erase(std::unique(cb.found.begin(), cb.found.end()), cb.found.end());
    return cb.found;
}

}  // namespace engine
