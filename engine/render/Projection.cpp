#include "engine/render/Projection.h"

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

Mat4 viewMatrix(const CameraView& camera) {
    Mat4 inverseRotation = glm::mat4_cast(glm::conjugate(glm::normalize(camera.rotation)));
    return inverseRotation * glm::translate(Mat4(1.0f), -camera.position);
}

Mat4 projectionMatrix(const CameraView& camera, float aspect) {
    // Left-handed: camera-space +z goes into the screen and +x stays on the right, so nothing is
    // mirrored between the world and the picture.
    float nearPlane = std::max(camera.nearPlane, 1e-4f);
    float farPlane = std::max(camera.farPlane, nearPlane * 1.001f);
    float fov = std::clamp(camera.fovDeg, 0.01f, 179.0f) * kDeg2Rad;
    return glm::perspectiveLH_NO(fov, aspect > 0 ? aspect : 1.0f, nearPlane, farPlane);
}

Ray screenPointToRay(const CameraView& camera, Vec2 screenPixel, Vec2 screenSize) {
    Vec4 vp = viewportPixels(camera, screenSize);
    float yUp = screenSize.y - screenPixel.y;
    float u = vp.z > 0 ? (screenPixel.x - vp.x) / vp.z * 2.0f - 1.0f : 0.0f;
    float v = vp.w > 0 ? (yUp - vp.y) / vp.w * 2.0f - 1.0f : 0.0f;
    float t = tanHalfFov(camera);
    Vec3 local(u * t * safeAspect(vp), v * t, 1.0f);
    Quat rot = glm::normalize(camera.rotation);
    Ray ray;
    ray.origin = camera.position + rot * (local * std::max(camera.nearPlane, 0.0f));
    ray.direction = glm::normalize(rot * local);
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

}  // namespace engine
