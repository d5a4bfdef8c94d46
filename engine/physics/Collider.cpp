/*
 * Connects a collider component to the world's PhysicsModule, which is told when the collider
 * joins, leaves or changes shape; a world without that module is tolerated. The two queries work
 * from the object hierarchy and the shape description and do not ask the physics world.
 */
#include "engine/physics/Collider.h"

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"

#include <limits>

namespace engine {

void Collider::onEnable() {
    if (auto* m = world().module<PhysicsModule>()) m->colliderJoined(*this);
}
void Collider::onDisable() {
    if (auto* m = world().module<PhysicsModule>()) m->colliderLeft(*this);
}
// A collider disabled earlier is reported as leaving a second time here, so colliderLeft has to
// accept a repeat.
void Collider::onDestroy() { onDisable(); }

void Collider::refresh() {
    auto* m = world().module<PhysicsModule>();
    // A collider without an id has nothing in the physics world to reshape.
    if (!m || !id_) return;
    m->colliderReshaped(*this);
}

// Climbs from this object to the root and matches on the body id, so a nearer Rigidbody with
// another id is passed over.
Rigidbody* Collider::attachedRigidbody() const {
    if (!body_) return nullptr;
    for (const Object* p = &object(); p; p = p->parent())
        for (const auto& c : p->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->id() == body_) return rb;
    return nullptr;
}

Bounds Collider::bounds() const {
    ColliderDesc d;
    const Object& o = object();
    fillShape(d, o.lossyScale());
    const Vec3 pos = o.position();
    const Quat rot = o.rotation();
    // Starts inside out, so the first point replaces both corners.
    Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    auto grow = [&](const Vec3& local, float pad) {
        const Vec3 w = pos + rot * local;
        lo = glm::min(lo, w - Vec3(pad));
        hi = glm::max(hi, w + Vec3(pad));
    };
    switch (d.type) {
        case ShapeType::Box:
            for (int i = 0; i < 8; ++i) {
                // The three low bits of i pick the sign on each axis, giving all eight corners: i
                // = 5 is (+x, -y, +z).
                const Vec3 s((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
                grow(d.center + s * d.size, 0.0f);
            }
            break;
        case ShapeType::Sphere:
            grow(d.center, d.radius);
            break;
        case ShapeType::Capsule: {
            Vec3 along(0.0f);
            // Distance from the centre to each cap's centre: height 2 and radius 0.5 give 0.5, so
            // the tips lie at 1.
            along[std::clamp(d.axis, 0, 2)] = std::max(0.0f, d.height * 0.5f - d.radius);
            grow(d.center + along, d.radius);
            grow(d.center - along, d.radius);
            break;
        }
        case ShapeType::Mesh:
            for (const Vec3& v : d.vertices) grow(d.center + v, 0.0f);
            // Without this an empty mesh would return the inside-out starting box.
            if (d.vertices.empty()) grow(d.center, 0.0f);
            break;
    }
    return {lo, hi};
}

}  // namespace engine
