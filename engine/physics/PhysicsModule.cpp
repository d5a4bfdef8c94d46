/*
 * Keeps the simulation and the scene's components in step, and turns simulation ids back into
 * components. A component holds its simulation id, and an empty id means it is not in the
 * simulation; joining and leaving test it, so a repeated call does no harm. The module's lists
 * hold raw pointers, so a component has to leave before it is destroyed. Changes are found by
 * comparing a component with the values last handed over, kept in lastPose_ and the applied
 * fields. Queries build a filter, ask world_ and translate its hits into scene terms.
 */
#include "engine/physics/PhysicsModule.h"

#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>

namespace engine {

namespace {

// A collider's user value is its component handle, so a hit or an event names the component even
// when all we hold is the id Bullet gave back, and reads as gone once the component is.
uint64_t userOf(const Component& c) {
    // The index fills the high 32 bits and the generation the low 32: index 5 with generation 2
    // gives 0x0000000500000002. colliderFromUser takes the value apart in the same way, so the two
    // must change together.
    const Handle h = c.handle();
    return (static_cast<uint64_t>(h.index) << 32) | h.generation;
}

Collider* colliderFromUser(uint64_t user) {
    Handle h{static_cast<uint32_t>(user >> 32), static_cast<uint32_t>(user & 0xFFFFFFFFu)};
    // The cast gives null both for a handle that no longer resolves and for one that names a
    // component other than a collider.
    return dynamic_cast<Collider*>(HandleTable::instance().get(h));
}

Pose poseOf(const Object& o) { return {o.position(), o.rotation()}; }
// Compares exactly, without a tolerance, so the smallest change counts as a move. A NaN position
// equals nothing, not even itself, which bodyLeft uses to force an update.
bool samePose(const Pose& a, const Pose& b) { return a.position == b.position && a.rotation == b.rotation; }

// "As far as it goes" from game code; Bullet needs an end point.
float reach(float d) { return std::isfinite(d) ? std::max(d, 0.0f) : 1.0e5f; }

}  // namespace

PhysicsModule::PhysicsModule() = default;
PhysicsModule::~PhysicsModule() {
    // Components outliving the module (a module replaced by hand) must not call back into it.
    for (auto& [id, c] : colliders_) c->id_ = {}, c->body_ = {};
    for (auto* b : bodies_) b->id_ = {};
    for (auto* j : joints_) j->id_ = {};
}

// Adopts at once after installing the module, so that components already alive can be queried
// before the first step.
PhysicsModule& physics(World& world) {
    if (auto* m = world.module<PhysicsModule>()) return *m;
    auto* m = world.addModule(std::make_unique<PhysicsModule>());
    m->adopt(world);
    return *m;
}

// The flag keeps physicsStep from adopting a second time. The id tests below skip bodies and
// colliders that joined on their own before this ran.
void PhysicsModule::adopt(World& world) {
    adopted_ = true;
    // Bodies first, so that the colliders below them attach at once.
    for (auto* rb : world.findComponents<Rigidbody>())
        if (rb->isActiveAndEnabled() && !rb->id_) bodyJoined(*rb);
    for (auto* c : world.findComponents<Collider>())
        if (c->isActiveAndEnabled() && !c->id_) colliderJoined(*c);
    for (auto* j : world.findComponents<Joint>())
        if (j->isActiveAndEnabled()) jointJoined(*j);
}

// ----- membership ---------------------------------------------------------------------------------

Rigidbody* PhysicsModule::liveBodyAbove(const Object& o) const {
    // Walks the component lists directly: queries call this for every probe, so no list is built.
    for (const Object* p = &o; p; p = p->parent())
        for (const auto& c : p->components())
            if (auto* rb = componentAs<Rigidbody>(c.get()); rb && rb->id_) return rb;
    // The search starts at the object itself and goes upwards, so the nearest live body wins. A
    // Rigidbody without an id is passed over, and one higher up may be found instead.
    return nullptr;
}

// Describes the collider to the simulation and records what was handed over. On success the
// component gets its id and a place in colliders_; on refusal it keeps an empty id, so the leave
// and reshape calls do nothing for it.
void PhysicsModule::placeCollider(Collider& c) {
    ColliderDesc d;
    c.fillShape(d, c.object().lossyScale());
    d.isTrigger = c.isTrigger;
    d.layer = c.object().layer();
    d.user = userOf(c);
    Rigidbody* rb = liveBodyAbove(c.object());
    if (rb && d.type == ShapeType::Mesh) {
        log::warn("{}: a MeshCollider is level geometry and cannot move with a Rigidbody; it stays static",
                  c.object().path());
        // Without a body the mesh takes the static branch below and is placed by its world pose.
        rb = nullptr;
    }
    const Pose world = poseOf(c.object());
    if (rb) {
        const Pose bodyPose = poseOf(rb->object());
        const Quat inv = glm::inverse(bodyPose.rotation);
        d.body = rb->id_;
        // A collider on a body is given relative to that body. With an unrotated body at (10, 0,
        // 0) and the collider's object at (10, 1, 0), the position handed over is (0, 1, 0).
        d.pose = {inv * (world.position - bodyPose.position), inv * world.rotation};
    } else {
        d.pose = world;
    }
    if (auto why = world_.checkCollider(d)) {
        log::error("{}: {} not added to physics: {}", c.object().path(), c.typeName(), *why);
        return;
    }
    c.id_ = world_.addCollider(d);
    c.body_ = rb ? rb->id_ : BodyId{};
    // This is the world pose even for a collider on a body. followOnBody later replaces it with a
    // pose relative to the body if the collider sits on a child object.
    c.lastPose_ = world;
    c.appliedTrigger_ = c.isTrigger;
    c.appliedLayer_ = d.layer;
    if (c.id_) colliders_[c.id_.value] = &c;
}

void PhysicsModule::colliderJoined(Collider& c) {
    if (c.id_) return;
    placeCollider(c);
}

// The map entry is erased by the id's value, so the id may be cleared only after that.
void PhysicsModule::colliderLeft(Collider& c) {
    if (!c.id_) return;
    world_.removeCollider(c.id_);
    colliders_.erase(c.id_.value);
    c.id_ = {};
    c.body_ = {};
}

// Tries to change the shape in place, which keeps the simulation id. That works only while the
// collider still belongs to the same body, so the owner is looked up again first, with a mesh
// counted as having none.
void PhysicsModule::colliderReshaped(Collider& c) {
    if (!c.id_) return;
    ColliderDesc d;
    c.fillShape(d, c.object().lossyScale());
    Rigidbody* rb = liveBodyAbove(c.object());
    BodyId body = rb && d.type != ShapeType::Mesh ? rb->id_ : BodyId{};
    if (body == c.body_ && world_.setColliderShape(c.id_, d)) return;
    // Moved to another body, or a shape the world refuses as it stands: joined anew (and refused
    // with a message there if it is really broken).
    colliderLeft(c);
    colliderJoined(c);
}

// Adds the body first and takes over colliders afterwards, because liveBodyAbove recognises a body
// only once it has an id.
void PhysicsModule::bodyJoined(Rigidbody& rb) {
    if (rb.id_) return;
    BodyDesc d = rb.wanted();
    d.pose = poseOf(rb.object());
    d.user = userOf(rb);
    rb.id_ = world_.addBody(d);
    // The description just sent becomes the baseline, so the next syncBody sends only what has
    // changed since.
    rb.applied_ = d;
    rb.lastPose_ = d.pose;
    rb.pendingMove_ = false;
    bodies_.push_back(&rb);
    // Colliders already in the world below this object now move with it, unless a nearer body owns them.
    for (auto* c : rb.object().getComponentsInChildren<Collider>()) {
        if (!c->id_ || c->body_ == rb.id_) continue;
        // With body A on the root and body B on a child, a collider below B stays with B when A
        // joins, since the walk upwards meets B first.
        if (liveBodyAbove(c->object()) != &rb) continue;
        ColliderDesc probe;
        // Only the shape type is wanted here, so the scale does not matter. Meshes stay static, as
        // in placeCollider.
        c->fillShape(probe, Vec3(1.0f));
        if (probe.type == ShapeType::Mesh) continue;
        world_.attachCollider(c->id_, rb.id_);
        c->body_ = rb.id_;
    }
}

// Takes the body out and finds new owners for its colliders. The id is copied first because the
// component's own id must be cleared before the search below, or liveBodyAbove would find the
// leaving body again.
void PhysicsModule::bodyLeft(Rigidbody& rb) {
    if (!rb.id_) return;
    const BodyId gone = rb.id_;
    world_.removeBody(gone);  // its colliders stay, as static ones
    rb.id_ = {};
    std::erase(bodies_, &rb);
    for (auto& [id, c] : colliders_) {
        if (c->body_ != gone) continue;
        c->body_ = {};
        // With nested bodies the collider passes to the next live one above it; otherwise it stays
        // static.
        if (Rigidbody* other = liveBodyAbove(c->object())) {
            world_.attachCollider(c->id_, other->id_);
            c->body_ = other->id_;
        }
        c->lastPose_ = {Vec3(std::numeric_limits<float>::quiet_NaN()), identityQuat()};  // re-place at the next step
    }
    // Joints that the simulation no longer has after the removal go back to the waiting state, so
    // makeJoints can build them again once their bodies are present.
    for (auto* j : joints_)
        if (j->id_ && !world_.hasJoint(j->id_)) j->id_ = {}, j->failed_ = false;
}

// Only queues the joint; makeJoints builds it during a step. Joining again does not add a second
// entry, but it clears an earlier refusal and so allows another try.
void PhysicsModule::jointJoined(Joint& j) {
    if (std::find(joints_.begin(), joints_.end(), &j) == joints_.end()) joints_.push_back(&j);
    j.failed_ = false;
}

void PhysicsModule::jointLeft(Joint& j) {
    if (j.id_) world_.removeJoint(j.id_);
    j.id_ = {};
    std::erase(joints_, &j);
}

// Runs in every step, because a joint may have to wait for its bodies. Joints already made or
// refused are skipped, so a refusal is logged once and not at every step.
void PhysicsModule::makeJoints() {
    for (auto* j : joints_) {
        if (j->id_ || j->failed_) continue;
        Rigidbody* own = nullptr;
        for (auto* rb : j->object().getComponents<Rigidbody>())
            if (rb->id_) own = rb;
        Rigidbody* other = j->connectedBody.get();
        // No connected body is a valid case and passes an empty id on. A connected body that
        // exists but is not yet in the simulation makes the joint wait without a message.
        if (!own || (other && !other->id_)) continue;  // made once both bodies are in the world
        JointDesc d;
        j->fillJoint(d);
        d.body = own->id_;
        d.connectedBody = other ? other->id_ : BodyId{};
        // The anchor is written in the object's unscaled frame: (0, 1, 0) on an object scaled by 2
        // becomes (0, 2, 0). The axis is a direction and is passed on unscaled.
        d.anchor = j->anchor * j->object().lossyScale();
        d.axis = j->axis;
        d.enableCollision = j->enableCollision;
        j->id_ = world_.addJoint(d);
        if (!j->id_) {
            j->failed_ = true;
            log::error("{}: joint refused (its connected body is its own body?)", j->object().path());
        }
    }
}

// Compares objects and not components, so any behaviour on the reporting collider's object gets
// true.
bool PhysicsModule::reportedOnOwnObject(const Component& receiver) const {
    return !reporting_ || &reporting_->object() == &receiver.object();
}

// ----- the step -----------------------------------------------------------------------------------

void PhysicsModule::syncBody(Rigidbody& rb) {
    // Sends only the settings that differ from those last applied, then the pose if the object has
    // moved. It uses the body's id without a check, so the body must have joined.
    BodyDesc want = rb.wanted();
    BodyDesc& had = rb.applied_;
    const BodyId id = rb.id_;
    if (want.isKinematic != had.isKinematic) world_.setKinematic(id, want.isKinematic);
    if (want.mass != had.mass) world_.setMass(id, want.mass);
    if (want.useGravity != had.useGravity) world_.setUseGravity(id, want.useGravity);
    if (want.drag != had.drag) world_.setDrag(id, want.drag);
    if (want.angularDrag != had.angularDrag) world_.setAngularDrag(id, want.angularDrag);
    if (!(want.freezeRotation == had.freezeRotation)) world_.setFreezeRotation(id, want.freezeRotation);
    if (!(want.freezePosition == had.freezePosition)) world_.setFreezePosition(id, want.freezePosition);
    // Copied field by field, so the pose and user value in the applied description stay as they
    // were at joining.
    had.isKinematic = want.isKinematic, had.mass = want.mass, had.useGravity = want.useGravity;
    had.drag = want.drag, had.angularDrag = want.angularDrag;
    had.freezeRotation = want.freezeRotation, had.freezePosition = want.freezePosition;

    const Pose now = poseOf(rb.object());
    // writeBack stores the pose it wrote into the object, so the simulation's own motion is not
    // mistaken here for a move by hand.
    if (samePose(now, rb.lastPose_)) return;
    // A kinematic body is moved to its target through a call of its own, while a dynamic one is
    // set straight to the new pose.
    if (want.isKinematic)
        world_.moveKinematic(id, now.position, now.rotation);
    else
        world_.setBodyPose(id, now.position, now.rotation);
    rb.lastPose_ = now;
}

// Bodies go first, because followOnBody places colliders from the pose the simulation holds for
// their body.
void PhysicsModule::syncBeforeStep() {
    for (auto* rb : bodies_) syncBody(*rb);
    for (auto& [id, c] : colliders_) {
        const int layer = c->object().layer();
        if (layer != c->appliedLayer_) world_.setColliderLayer(c->id_, layer), c->appliedLayer_ = layer;
        if (c->isTrigger != c->appliedTrigger_) world_.setTrigger(c->id_, c->isTrigger), c->appliedTrigger_ = c->isTrigger;
        // A collider with a body never reaches the world pose test below; its lastPose_ may hold
        // an offset from the body, which cannot be compared with a world pose.
        if (c->body_) {
            followOnBody(*c);
            continue;
        }
        const Pose now = poseOf(c->object());
        if (samePose(now, c->lastPose_)) continue;
        world_.setColliderPose(c->id_, now.position, now.rotation);
        c->lastPose_ = now;
    }
}

void PhysicsModule::followOnBody(Collider& c) {
    // A collider below its body's object (a fist riding on an animated hand) moves with the body, but
    // its object may also move relative to the body: keep the offset Bullet holds in step with it.
    if (c.ridingChecked_ == c.body_ && !c.riding_) return;
    // The search for the body is repeated only when the collider's body or the world's structure
    // version has changed, or the remembered body no longer fits. The version is tested before the
    // remembered pointer is read, so a pointer kept across a structural change is not followed.
    const std::uint64_t version = c.object().world().structureVersion();
    Rigidbody* rb = c.ridingBody_;
    if (c.ridingChecked_ != c.body_ || c.ridingAt_ != version || !rb || rb->id_ != c.body_) {
        rb = liveBodyAbove(c.object());
        c.ridingChecked_ = c.body_;
        c.ridingAt_ = version;
        // Only a collider on another object than its body's can shift against the body. One on the
        // body's own object is marked as not riding and leaves at the top from then on.
        c.riding_ = rb && rb->id_ == c.body_ && &rb->object() != &c.object();
        c.ridingBody_ = c.riding_ ? rb : nullptr;
        if (!c.riding_) return;
    }
    const Pose bodyObj = poseOf(rb->object());
    const Pose own = poseOf(c.object());
    const Quat inv = glm::inverse(bodyObj.rotation);
    // The offset comes from the two objects but is applied to the body's simulated pose. With the
    // body's object at (2, 0, 0), the fist at (2, 1, 0) and no rotation, the offset is (0, 1, 0);
    // if the simulated body is at (2.5, 0, 0), the collider goes to (2.5, 1, 0).
    const Pose rel{inv * (own.position - bodyObj.position), inv * own.rotation};
    if (samePose(rel, c.lastPose_)) return;
    const Pose body = world_.bodyPose(rb->id_);
    world_.setColliderPose(c.id_, body.position + body.rotation * rel.position, body.rotation * rel.rotation);
    // From here on lastPose_ holds the offset, so a body that carries its child along unchanged
    // causes no update.
    c.lastPose_ = rel;
}

// Copies simulated poses to the objects and keeps the pose before and after for drawing between
// steps. The map is cleared first, so bodies that are kinematic or asleep have no entry and
// interpolatedPose returns false for them.
void PhysicsModule::writeBack() {
    stepPoses_.clear();
    for (auto* rb : bodies_) {
        if (rb->applied_.isKinematic || world_.isSleeping(rb->id_)) continue;
        const Pose p = world_.bodyPose(rb->id_);
        Object& o = rb->object();
        const Pose before = poseOf(o);
        o.setPosition(p.position);
        o.setRotation(p.rotation);
        rb->lastPose_ = poseOf(o);  // read back: a child's pose goes through its parent's transform
        stepPoses_[&o] = {before, rb->lastPose_};
    }
}

bool PhysicsModule::interpolatedPose(const Object& o, float alpha, Pose& out) const {
    auto it = stepPoses_.find(&o);
    if (it == stepPoses_.end()) return false;
    const StepPoses& s = it->second;
    // Moved by hand since the step (a teleport): draw where it is.
    if (glm::length(o.position() - s.after.position) > 1e-4f || angleBetween(o.rotation(), s.after.rotation) > 0.01f) return false;
    // Alpha 0 gives the pose before the step and 1 the pose after it: between x = 0 and x = 1, an
    // alpha of 0.25 draws at x = 0.25.
    out.position = lerp(s.before.position, s.after.position, alpha);
    out.rotation = slerp(s.before.rotation, s.after.rotation, alpha);
    return true;
}

// The order matters: joints made here already take part in this step, changes reach the simulation
// before it runs, and trigger handlers see objects at their new poses. Adoption happens here only
// if the module was added to the world without going through physics().
void PhysicsModule::physicsStep(World& world, float dt) {
    if (!adopted_) adopt(world);
    makeJoints();
    syncBeforeStep();
    events_ = world_.step(dt);
    writeBack();
    deliverTriggers(events_);
}

// Handlers are game code and may disable or destroy anything, including the colliders of the
// event. So everything is held through Ref and tested again before each call.
void PhysicsModule::deliverTriggers(const std::vector<TriggerEvent>& events) {
    auto live = [](const Collider* c) {
        return c && c->isActiveAndEnabled() && c->object().activeInHierarchy() && !c->object().destroying();
    };
    for (const TriggerEvent& e : events) {
        // An id that is no longer in colliders_ gives an empty reference, and the event is
        // dropped.
        Ref<Collider> triggerRef(colliderOf(e.trigger)), otherRef(colliderOf(e.other));
        if (!triggerRef || !otherRef) continue;
        // Receivers: each collider's object, then its body's object when that is another one.
        struct Side {
            Ref<Collider> self, other;
        };
        // Both sides are told, each with the other as argument. For a zone Z and a fist F, the
        // behaviours on Z's side receive F first, then those on F's side receive Z.
        for (const Side& side : {Side{triggerRef, otherRef}, Side{otherRef, triggerRef}}) {
            Collider* self = side.self.get();
            if (!live(self) || !live(side.other.get())) continue;
            std::vector<Ref<Object>> receivers{Ref<Object>(&self->object())};
            if (Rigidbody* rb = self->attachedRigidbody(); rb && &rb->object() != &self->object())
                receivers.emplace_back(&rb->object());
            for (const Ref<Object>& r : receivers) {
                Object* o = r.get();
                if (!o) continue;
                // The list is copied before the first call, so a handler that adds or removes
                // behaviours does not disturb the loop.
                std::vector<Ref<Behaviour>> targets;
                for (auto* b : o->getComponents<Behaviour>()) targets.emplace_back(b);
                for (const Ref<Behaviour>& t : targets) {
                    // Someone earlier in this list may have switched things off.
                    Behaviour* b = t.get();
                    Collider* other = side.other.get();
                    if (!b || !b->isActiveAndEnabled() || !live(other) || !live(side.self.get())) continue;
                    // Saved and restored instead of set to null, so a delivery nested inside a
                    // handler leaves the outer one's value intact.
                    const Collider* outer = reporting_;
                    reporting_ = side.self.get();
                    if (e.kind == TriggerEvent::Enter)
                        b->triggerEnter(*other);
                    else
                        b->triggerExit(*other);
                    reporting_ = outer;
                }
            }
        }
    }
}

// ----- queries ------------------------------------------------------------------------------------

Collider* PhysicsModule::colliderOf(ColliderId id) const {
    auto it = colliders_.find(id.value);
    return it == colliders_.end() ? nullptr : it->second;
}

// An ignored object below a live body leaves out that whole body, even if the object is only a
// child such as a hand. Without a body, a live collider on the object itself is left out instead.
QueryFilter PhysicsModule::filterFor(const QueryOptions& o) const {
    QueryFilter f;
    f.layerMask = o.layerMask;
    f.hitTriggers = o.queryTriggers;
    if (o.ignore) {
        if (Rigidbody* rb = liveBodyAbove(*o.ignore))
            f.ignoreBody = rb->id_;
        else
            for (const auto& c : o.ignore->components())
                if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->id_) f.ignoreCollider = col->id_;
    }
    return f;
}

PhysicsHit PhysicsModule::toHit(const RaycastHit& h) const {
    PhysicsHit out;
    out.point = h.point;
    out.normal = h.normal;
    out.distance = h.distance;
    // The collider is found through its handle. If that no longer resolves, the hit keeps its
    // point, normal and distance, but collider, object and rigidbody stay null.
    out.collider = colliderFromUser(h.user);
    if (out.collider) {
        out.object = &out.collider->object();
        out.rigidbody = out.collider->attachedRigidbody();
    }
    return out;
}

std::optional<PhysicsHit> PhysicsModule::toHit(const std::optional<RaycastHit>& h) const {
    if (!h) return std::nullopt;
    return toHit(*h);
}

std::optional<PhysicsHit> PhysicsModule::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 uint32_t layerMask, bool queryTriggers) const {
    return raycast(origin, direction, maxDistance, QueryOptions{layerMask, queryTriggers, nullptr});
}

std::optional<PhysicsHit> PhysicsModule::raycast(const Ray& ray, float maxDistance, uint32_t layerMask,
                                                 bool queryTriggers) const {
    return raycast(ray.origin, ray.direction, maxDistance, QueryOptions{layerMask, queryTriggers, nullptr});
}

// The distance goes through reach: the default infinity becomes 100000 and a negative value
// becomes 0, for which the query finds nothing.
std::optional<PhysicsHit> PhysicsModule::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 const QueryOptions& options) const {
    return toHit(world_.raycast(origin, direction, reach(maxDistance), filterFor(options)));
}

// Keeps the order of the world's result: nearest first, with one hit per collider.
std::vector<PhysicsHit> PhysicsModule::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                  const QueryOptions& options) const {
    std::vector<PhysicsHit> out;
    for (const RaycastHit& h : world_.raycastAll(origin, direction, reach(maxDistance), filterFor(options)))
        out.push_back(toHit(h));
    return out;
}

Ray PhysicsModule::screenPointToRay(const Camera& camera, const Vec2& pixel) const {
    return camera.screenPointToRay(pixel);
}

std::optional<PhysicsHit> PhysicsModule::sphereCast(const Vec3& origin, float radius, const Vec3& direction,
                                                    float maxDistance, const QueryOptions& options) const {
    return toHit(world_.sphereCast(origin, radius, direction, reach(maxDistance), filterFor(options)));
}

std::optional<PhysicsHit> PhysicsModule::capsuleCast(const Vec3& p1, const Vec3& p2, float radius, const Vec3& direction,
                                                     float maxDistance, const QueryOptions& options) const {
    return toHit(world_.capsuleCast(p1, p2, radius, direction, reach(maxDistance), filterFor(options)));
}

// Colliders come in the order of their ids, not by distance. Ids without a component in colliders_
// are left out.
std::vector<Collider*> PhysicsModule::overlapSphere(const Vec3& center, float radius, const QueryOptions& options) const {
    std::vector<Collider*> out;
    for (ColliderId id : world_.overlapSphere(center, radius, filterFor(options)))
        if (Collider* c = colliderOf(id)) out.push_back(c);
    return out;
}

}  // namespace engine
