/*
 * Connects an object's body settings and motion calls to the physics simulation. Enabling
 * announces the body to PhysicsModule and disabling withdraws it. id_ is the handle for the calls
 * in between; without a module or an id, the getters return neutral values and the setters leave
 * the simulation alone. Velocity, force and torque calls sync the body's fields first, while
 * teleports, queries and waking go straight to the simulation.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsModule.h"

namespace engine {

namespace {
PhysicsWorld* worldOf(const Component& c) {
    auto* m = c.world().module<PhysicsModule>();
    return m ? &m->world() : nullptr;
}

// A push or a velocity given right after the body was switched from kinematic to physical (a can
// leaving the hand) would reach a body the simulation still holds kinematic, and be lost.
PhysicsWorld* syncedWorldOf(Rigidbody& rb, BodyId id) {
    auto* m = rb.world().module<PhysicsModule>();
    if (!m || !id) return nullptr;
    m->syncBody(rb);
    return &m->world();
}
}  // namespace

void Rigidbody::onEnable() {
    if (auto* m = world().module<PhysicsModule>()) m->bodyJoined(*this);
}
void Rigidbody::onDisable() {
    if (auto* m = world().module<PhysicsModule>()) m->bodyLeft(*this);
}
void Rigidbody::onDestroy() { onDisable(); }

// Packs the public fields into the form the simulation takes, with the freeze flags in x, y, z
// order. A new field needs a line here too, or the description will not carry it.
BodyDesc Rigidbody::wanted() const {
    BodyDesc d;
    d.mass = mass;
    d.isKinematic = isKinematic;
    d.useGravity = useGravity;
    d.drag = drag;
    d.angularDrag = angularDrag;
    d.freezePosition = {freezePositionX, freezePositionY, freezePositionZ};
    d.freezeRotation = {freezeRotationX, freezeRotationY, freezeRotationZ};
    return d;
}

// Zero also stands for "no body", so a caller cannot tell a missing body from one at rest.
Vec3 Rigidbody::velocity() const {
    auto* w = worldOf(*this);
    return w && id_ ? w->velocity(id_) : Vec3(0.0f);
}
void Rigidbody::setVelocity(const Vec3& v) {
    if (auto* w = syncedWorldOf(*this, id_)) w->setVelocity(id_, v);
}
Vec3 Rigidbody::angularVelocity() const {
    auto* w = worldOf(*this);
    return w && id_ ? w->angularVelocity(id_) : Vec3(0.0f);
}
void Rigidbody::setAngularVelocity(const Vec3& v) {
    if (auto* w = syncedWorldOf(*this, id_)) w->setAngularVelocity(id_, v);
}
void Rigidbody::addForce(const Vec3& force, ForceMode mode) {
    if (auto* w = syncedWorldOf(*this, id_)) w->addForce(id_, force, mode);
}
void Rigidbody::addTorque(const Vec3& torque, ForceMode mode) {
    if (auto* w = syncedWorldOf(*this, id_)) w->addTorque(id_, torque, mode);
}

// The kinematic branch changes the object alone and leaves lastPose_ as it was; the dynamic branch
// goes through setPosition, which writes the body and lastPose_ as well.
void Rigidbody::movePosition(const Vec3& p) {
    // A kinematic body follows its object at the next step (and pushes on the way); a dynamic one jumps.
    if (isKinematic) {
        object().setPosition(p);
        return;
    }
    setPosition(p);
}
void Rigidbody::moveRotation(const Quat& q) {
    if (isKinematic) {
        object().setRotation(q);
        return;
    }
    setRotation(q);
}
void Rigidbody::setPosition(const Vec3& p) {
    object().setPosition(p);
    if (auto* w = worldOf(*this); w && id_) {
        // The pose is read back from the object, so the body gets its current rotation along with
        // the new position. lastPose_ records that same pose. Without an id the object still
        // moves, but nothing is recorded.
        w->setBodyPose(id_, object().position(), object().rotation());
        lastPose_ = {object().position(), object().rotation()};
    }
}
void Rigidbody::setRotation(const Quat& q) {
    object().setRotation(q);
    if (auto* w = worldOf(*this); w && id_) {
        w->setBodyPose(id_, object().position(), object().rotation());
        lastPose_ = {object().position(), object().rotation()};
    }
}
// A component without a body counts as awake.
bool Rigidbody::isSleeping() const {
    auto* w = worldOf(*this);
    return w && id_ && w->isSleeping(id_);
}
void Rigidbody::wakeUp() {
    if (auto* w = worldOf(*this); w && id_) w->wakeUp(id_);
}

void Rigidbody::describe(Describe<Rigidbody>& d) {
    d.field("mass", &Rigidbody::mass)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("useGravity", &Rigidbody::useGravity)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("freezePositionX", &Rigidbody::freezePositionX)
        .field("freezePositionY", &Rigidbody::freezePositionY)
        .field("freezePositionZ", &Rigidbody::freezePositionZ)
        .field("freezeRotationX", &Rigidbody::freezeRotationX)
        .field("freezeRotationY", &Rigidbody::freezeRotationY)
        .field("freezeRotationZ", &Rigidbody::freezeRotationZ);
    d.op("WakeUp", &Rigidbody::wakeUp);
}

}  // namespace engine
