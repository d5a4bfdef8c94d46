/*
 * Turns a ColliderDesc into a Bullet shape and works out its bounds and volume. checkShape comes
 * first: the other functions index vertices and use sizes without testing them again. Shapes are
 * built around their own origin, so the caller combines the owner's pose with shapeOffset before
 * placing a shape or asking for its bounds. All of them read a capsule's height as including both
 * caps.
 */
#include "engine/physics/ColliderShapes.h"

#include "engine/physics/BulletConvert.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {

namespace {

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Cylinder part of a capsule; a capsule shorter than its two caps is a sphere.
float capsuleCylinder(const ColliderDesc& d) { return std::max(0.0f, d.height - 2.0f * d.radius); }

}  // namespace

// Returns the first problem found as text, or nullopt when the description can be built.
std::optional<std::string> checkShape(const ColliderDesc& d) {
    if (!finite(d.center)) return "collider centre is not a finite vector";
    if (d.layer < 0 || d.layer >= kLayerCount) return "collider layer " + std::to_string(d.layer) + " is outside 0..31";
    switch (d.type) {
    case ShapeType::Box:
        // A zero edge is allowed, since buildShape gives flat boxes a small thickness.
        if (!finite(d.size) || d.size.x < 0 || d.size.y < 0 || d.size.z < 0) return "box size must be finite and not negative";
        return std::nullopt;
    case ShapeType::Sphere:
        if (!std::isfinite(d.radius) || d.radius <= 0) return "sphere radius must be greater than 0";
        return std::nullopt;
    case ShapeType::Capsule:
        if (!std::isfinite(d.radius) || d.radius <= 0) return "capsule radius must be greater than 0";
        // A height below twice the radius passes, and capsuleCylinder then makes the straight part
        // 0.
        if (!std::isfinite(d.height) || d.height < 0) return "capsule height must not be negative";
        if (d.axis < 0 || d.axis > 2) return "capsule axis must be 0 (x), 1 (y) or 2 (z)";
        return std::nullopt;
    case ShapeType::Mesh:
        if (d.indices.empty() || d.indices.size() % 3 != 0) return "mesh needs a whole number of triangles (three indices each)";
        // buildShape and shapeBounds look vertices up by these indices unchecked, so one index
        // past the end would read outside the array.
        for (uint32_t i : d.indices)
            if (i >= d.vertices.size())
                return "mesh index " + std::to_string(i) + " is past the " + std::to_string(d.vertices.size()) + " vertices";
        for (const Vec3& v : d.vertices)
            if (!finite(v)) return "mesh has a vertex that is not finite";
        // buildShape uses Bullet's BVH triangle mesh, which is meant for static geometry and
        // cannot supply the inertia of a moving body.
        if (d.body) return "a triangle mesh collider can only be static (attached to no body)";
        return std::nullopt;
    }
    return "unknown collider shape";
}

BuiltShape buildShape(const ColliderDesc& d) {
    BuiltShape out;
    switch (d.type) {
    case ShapeType::Box: {
        // Bullet keeps its margin inside the box, so the surface stays where the size says; tiny
        // boxes (a flat trigger plate) still need a positive half extent.
        Vec3 half = glm::max(d.size * 0.5f, Vec3(1e-3f));
        out.shape = std::make_unique<btBoxShape>(toBt(half));
        break;
    }
    case ShapeType::Sphere:
        out.shape = std::make_unique<btSphereShape>(d.radius);
        break;
    case ShapeType::Capsule:
        // Bullet wants the length of the straight part only: height 3 with radius 0.5 is passed as
        // 2. Any axis other than 0 or 2 falls through to the y capsule.
        if (d.axis == 0)
            out.shape = std::make_unique<btCapsuleShapeX>(d.radius, capsuleCylinder(d));
        else if (d.axis == 2)
            out.shape = std::make_unique<btCapsuleShapeZ>(d.radius, capsuleCylinder(d));
        else
            out.shape = std::make_unique<btCapsuleShape>(d.radius, capsuleCylinder(d));
        break;
    case ShapeType::Mesh: {
        // The flags choose 32-bit indices and three-component vertices. Large meshes need the
        // former, as 16-bit indices stop at 65535.
        out.mesh = std::make_unique<btTriangleMesh>(true, false);
        for (size_t i = 0; i + 2 < d.indices.size(); i += 3)
            out.mesh->addTriangle(toBt(d.vertices[d.indices[i]]), toBt(d.vertices[d.indices[i + 1]]),
                                  toBt(d.vertices[d.indices[i + 2]]), false);
        // The shape keeps a plain pointer to the triangle mesh, so out.mesh must outlive it.
        // BuiltShape declares mesh first, so it is destroyed last; anyone moving the members
        // elsewhere must keep that order.
        out.shape = std::make_unique<btBvhTriangleMeshShape>(out.mesh.get(), true);
        break;
    }
    }
    return out;
}

Vec3 shapeOffset(const ColliderDesc& d) { return d.type == ShapeType::Mesh ? Vec3(0.0f) : d.center; }

Bounds shapeBounds(const ColliderDesc& d, const btTransform& t) {
    // Each case passes in a function that lists its local points. A point is moved to world space
    // first and padded afterwards, because a radius reaches equally far along every world axis
    // however the shape is turned.
    auto fromPoints = [&](auto&& each) {
        Bounds b{Vec3(1e30f), Vec3(-1e30f)};
        each([&](const Vec3& local, float grow) {
            Vec3 p = toVec3(t * toBt(local));
            b.min = glm::min(b.min, p - Vec3(grow));
            b.max = glm::max(b.max, p + Vec3(grow));
        });
        return b;
    };
    switch (d.type) {
    case ShapeType::Box: {
        Vec3 h = d.size * 0.5f;
        return fromPoints([&](auto&& add) {
            for (int i = 0; i < 8; ++i)
                add(Vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z), 0.0f);
        });
    }
    case ShapeType::Sphere:
        return fromPoints([&](auto&& add) { add(Vec3(0.0f), d.radius); });
    case ShapeType::Capsule: {
        Vec3 axis(0.0f);
        // Half the straight part: height 3 and radius 0.5 put the cap centres at 1 and -1, and the
        // padding extends the ends to 1.5.
        axis[std::clamp(d.axis, 0, 2)] = capsuleCylinder(d) * 0.5f;
        return fromPoints([&](auto&& add) {
            add(axis, d.radius);
            add(-axis, d.radius);
        });
    }
    case ShapeType::Mesh:
        return fromPoints([&](auto&& add) {
            // Goes through the indices, so a vertex that no triangle uses does not widen the box.
            for (uint32_t i : d.indices) add(d.vertices[i], 0.0f);
        });
    }
    return {};
}

float shapeVolume(const ColliderDesc& d) {
    switch (d.type) {
    // The floor keeps a flat box from having zero volume, and so no share of the mass.
    case ShapeType::Box: return std::max(d.size.x * d.size.y * d.size.z, 1e-6f);
    case ShapeType::Sphere: return 4.0f / 3.0f * kPi * d.radius * d.radius * d.radius;
    case ShapeType::Capsule:
        // A cylinder plus the two caps, which together make one sphere: radius 1 and height 4
        // leave a straight part of 2, so the volume is pi * (2 + 4/3), about 10.47.
        return kPi * d.radius * d.radius * (capsuleCylinder(d) + 4.0f / 3.0f * d.radius);
    // Meshes are accepted only without a body, so they have no mass to share.
    case ShapeType::Mesh: return 0.0f;
    }
    return 0.0f;
}

}  // namespace engine::physics_detail
