#pragma once
// Plain data shared by the physics world and whoever drives it (the scene components, tests, benchmarks).
// Nothing here includes Bullet: the game sees only these types.
#include "engine/core/Math.h"
#include "engine/core/Ray.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Ids are never reused within one world, so an id kept after its collider, body or joint is gone
// simply reads as unknown (every call on it is a no-op or an empty answer).
struct ColliderId {
    uint32_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(ColliderId, ColliderId) = default;
    friend auto operator<=>(ColliderId, ColliderId) = default;
};
struct BodyId {
    uint32_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(BodyId, BodyId) = default;
    friend auto operator<=>(BodyId, BodyId) = default;
};
struct JointId {
    uint32_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(JointId, JointId) = default;
};

// ---- Layers ------------------------------------------------------------------------------------
// A collider sits on one of 32 layers. Layer masks carry one bit per layer.
inline constexpr int kLayerCount = 32;
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
// What a query hits when the caller names no mask: everything but the "ignore raycast" layer.
inline constexpr uint32_t kDefaultRaycastLayers = kAllLayers & ~(1u << kIgnoreRaycastLayer);
constexpr uint32_t layerBit(int layer) { return (layer >= 0 && layer < kLayerCount) ? (1u << layer) : 0u; }

struct Pose {
    Vec3 position{0.0f};
    Quat rotation = identityQuat();
};

// Axis-aligned world box.
struct Bounds {
    Vec3 min{0.0f};
    Vec3 max{0.0f};
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
};

// ---- Colliders ---------------------------------------------------------------------------------
enum class ShapeType { Box, Sphere, Capsule, Mesh };

struct ColliderDesc {
    ShapeType type = ShapeType::Box;
    Vec3 center{0.0f};      // shape centre in the owner's frame
    Vec3 size{1.0f};        // box: full edge lengths
    float radius = 0.5f;    // sphere, capsule
    float height = 2.0f;    // capsule: total height, both caps included
    int axis = 1;           // capsule: 0 = x, 1 = y, 2 = z (owner frame)
    std::vector<Vec3> vertices;    // mesh, owner frame
    std::vector<uint32_t> indices; // mesh, three per triangle

    bool isTrigger = false;
    bool enabled = true;
    int layer = 0;
    uint64_t user = 0;      // the driver's own handle for this collider; handed back in hits and events

    // Attached to a body: `pose` is the owner's pose relative to the body's origin, and the collider
    // moves with the body. Without a body the collider is static and `pose` is the owner's world pose.
    BodyId body{};
    Pose pose{};
};

// ---- Bodies ------------------------------------------------------------------------------------
struct AxisLock {
    bool x = false, y = false, z = false;
    friend bool operator==(const AxisLock&, const AxisLock&) = default;
};

struct BodyDesc {
    float mass = 1.0f;
    bool isKinematic = false;
    bool useGravity = true;
    float drag = 0.0f;          // linear: each step the velocity is divided by (1 + drag * dt)
    float angularDrag = 0.05f;  // the same rule for the spin
    AxisLock freezePosition{};
    AxisLock freezeRotation{};
    Pose pose{};                // world pose of the body's origin (its owner object)
    Vec3 velocity{0.0f};
    bool enabled = true;
    uint64_t user = 0;
};

enum class ForceMode {
    Force,          // mass * distance / s^2, spread over the next step
    Acceleration,   // distance / s^2, ignores mass, over the next step
    Impulse,        // mass * distance / s, at once
    VelocityChange, // distance / s, ignores mass, at once
};

// ---- Joints ------------------------------------------------------------------------------------
enum class JointType {
    ConeTwist,  // ball joint: swings within a cone about `axis`, twists about it within a range
    Hinge,      // turns about `axis` only, between lowLimit and highLimit
};

struct JointDesc {
    JointType type = JointType::ConeTwist;
    BodyId body{};              // the body that carries the joint
    BodyId connectedBody{};     // empty: fixed to the world
    Vec3 anchor{0.0f};          // in `body`'s frame; the connected body's anchor is the same world point at creation
    Vec3 axis{1.0f, 0.0f, 0.0f};      // in `body`'s frame: twist axis (cone-twist) or hinge axis
    Vec3 swingAxis{0.0f, 1.0f, 0.0f}; // in `body`'s frame, cone-twist only
    float lowLimit = -20.0f;    // degrees; hinge range, or twist range (Bullet's twist is symmetric: max(|low|, |high|))
    float highLimit = 70.0f;
    float swing1Limit = 40.0f;  // degrees, about swingAxis
    float swing2Limit = 40.0f;  // degrees, about axis x swingAxis
    bool enableCollision = false; // the two bodies touch each other
};

// ---- Results -----------------------------------------------------------------------------------
struct RaycastHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;      // along the ray, or how far the cast shape travelled
    ColliderId collider{};
    BodyId body{};              // the body the collider is attached to, if any
    uint64_t user = 0;          // the collider's user handle
};

struct QueryFilter {
    uint32_t layerMask = kDefaultRaycastLayers;
    bool hitTriggers = false;
    ColliderId ignoreCollider{};
    BodyId ignoreBody{};        // every collider attached to this body is skipped
};

struct TriggerEvent {
    enum Kind { Enter, Exit };
    Kind kind = Enter;
    ColliderId trigger{};
    ColliderId other{};
    BodyId triggerBody{};       // bodies the two colliders are attached to, if any
    BodyId otherBody{};
    friend bool operator==(const TriggerEvent&, const TriggerEvent&) = default;
};

}  // namespace engine
