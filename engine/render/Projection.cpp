#include "engine/render/Projection.h"

#include "engine/core/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

namespace {

float safeAspect(const Vec4& vp) { return vp.w > 0 ? vp.z / vp.w : 1.0f; }

float tanHalfFov(const CameraView& camera) {
    float fov = std::clamp(camera.fovDeg, 0.01f, 179.0f);
    return std::tan(fov * 0.5f * kDeg2Rad);
}

}  // namespace

Vec4 viewportPixels(const CameraView& camera, Vec2 screenSize) {
    const ViewportRect& r = camera.viewport;
    return {r.x * screenSize.x, r.y * screenSize.y, r.w * screenSize.x, r.h * screenSize.y};
}

// The matrices and rays are the core camera's own (engine/core/Camera.h), so physics queries
// aimed through a Camera component and the picture drawn from its CameraView cannot disagree.
Mat4 viewMatrix(const CameraView& camera) { return cameraView(camera.position, camera.rotation); }

Mat4 projectionMatrix(const CameraView& camera, float aspect) {
    return cameraProjection(camera.fovDeg, aspect, camera.nearPlane, camera.farPlane);
}

Ray screenPointToRay(const CameraView& camera, Vec2 screenPixel, Vec2 screenSize) {
    // The core ray works on a whole screen; a viewport is a smaller screen of its own.
    Vec4 vp = viewportPixels(camera, screenSize);
    float yUp = screenSize.y - screenPixel.y;
    Vec2 inViewport(screenPixel.x - vp.x, vp.w - (yUp - vp.y));
    Ray ray = screenRay(camera.position, camera.rotation, camera.fovDeg, inViewport, Vec2(vp.z, vp.w));
    float along = glm::dot(ray.direction, forwardOf(glm::normalize(camera.rotation)));
    if (along > 1e-6f) ray.origin += ray.direction * (std::max(camera.nearPlane, 0.0f) / along);
    return ray;
}

Vec3 worldToScreenPoint(const CameraView& camera, const Vec3& world, Vec2 screenSize) {
    Vec4 vp = viewportPixels(camera, screenSize);
    Vec3 local = glm::conjugate(glm::normalize(camera.rotation)) * (world - camera.position);
    float depth = local.z;
    float z = std::abs(depth) > 1e-7f ? depth : 1e-7f;
    float t = tanHalfFov(camera);
    float u = local.x / (z * t * safeAspect(vp));
    float v = local.y / (z * t);
    float px = vp.x + (u + 1.0f) * 0.5f * vp.z;
    float pyUp = vp.y + (v + 1.0f) * 0.5f * vp.w;
    return {px, screenSize.y - pyUp, depth};
}

Frustum Frustum::of(const Mat4& m) {
    // Each plane is the matrix's last row plus or minus one of the others (clip space -w..w).
    const Vec4 row[4] = {{m[0][0], m[1][0], m[2][0], m[3][0]},
                         {m[0][1], m[1][1], m[2][1], m[3][1]},
                         {m[0][2], m[1][2], m[2][2], m[3][2]},
                         {m[0][3], m[1][3], m[2][3], m[3][3]}};
    Frustum f;
    for (int i = 0; i < 3; ++i) {
        f.planes[static_cast<size_t>(2 * i)] = row[3] + row[i];
        f.planes[static_cast<size_t>(2 * i + 1)] = row[3] - row[i];
    }
    for (Vec4& p : f.planes) {
        const float len = glm::length(Vec3(p));
        if (len > 1e-12f) p /= len;
    }
    return f;
}

bool Frustum::touchesSphere(const Vec3& centre, float radius) const {
    for (const Vec4& p : planes)
        if (glm::dot(Vec3(p), centre) + p.w < -radius) return false;
    return true;
}

}  // namespace engine
