/*
 * Ties the collider, body and joint types to the string names under which the type registry knows
 * them, and holds the field descriptions of the capsule and box colliders. Each description lists
 * the fields shared by colliders before its own.
 */
#include "engine/physics/PhysicsComponents.h"

#include "engine/core/TypeRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

void registerPhysicsComponents() {
    TypeRegistry::add<BoxCollider>("BoxCollider");
    TypeRegistry::add<SphereCollider>("SphereCollider");
    TypeRegistry::add<CapsuleCollider>("CapsuleCollider");
    TypeRegistry::add<MeshCollider>("MeshCollider");
    TypeRegistry::add<Rigidbody>("Rigidbody");
    TypeRegistry::add<CharacterJoint>("CharacterJoint");
    TypeRegistry::add<HingeJoint>("HingeJoint");
}

// Binds data names to member pointers, so renaming a member leaves the data name alone unless the
// string changes too.
void CapsuleCollider::describe(Describe<CapsuleCollider>& d) {
    describeCommon(d);
    d.field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
}

void BoxCollider::describe(Describe<BoxCollider>& d) {
    describeCommon(d);
    d.field("size", &BoxCollider::size);
}

}  // namespace engine
