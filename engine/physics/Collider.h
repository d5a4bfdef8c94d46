#pragma once
// Base of the shape components. A collider joins the physics world while it is live (enabled on an
// active object) and belongs to the nearest Rigidbody on its object or an ancestor; without one it
// is static and follows its object whenever that moves. Shapes take the object's world scale.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/physics/PhysicsTypes.h"

#include <cstdint>

namespace engine {

class Rigidbody;
class PhysicsModule;

class Collider : public Component {
public:
    Vec3 center{0.0f};  // in the object's frame, before scale
    bool isTrigger = false;

    // World axis-aligned box of the shape as its object stands now (live or not).
    Bounds bounds() const;
    // The body this collider moves with, or nullptr when it is static.
    Rigidbody* attachedRigidbody() const;
    ColliderId id() const { return id_; }
    // Call after changing the shape's fields at run time; the collider keeps its id and its trigger
    // overlaps. The trigger flag and layer are picked up alone.
    void refresh();

    // The shape in the object's frame with `scale` (the object's world scale) applied.
    virtual void fillShape(ColliderDesc& d, const Vec3& scale) const = 0;

protected:
    template <class T>
    static void describeCommon(Describe<T>& d) {
        d.field("center", &T::center).field("isTrigger", &T::isTrigger);
    }
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class PhysicsModule;
    ColliderId id_{};
    BodyId body_{};
    Pose lastPose_{};
    // Whether the collider sits below its body's object, worked out once per body it joins, and the
    // body it rides on, looked up again when the hierarchy changes (World::structureVersion).
    BodyId ridingChecked_{};
    bool riding_ = false;
    Rigidbody* ridingBody_ = nullptr;
    std::uint64_t ridingAt_ = 0;
    bool appliedTrigger_ = false;
    int appliedLayer_ = 0;
};

// Largest absolute component: what a round shape's radius grows by under a non-uniform scale.
inline float maxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

}  // namespace engine
