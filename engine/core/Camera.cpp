#include "engine/core/Camera.h"

#include "engine/core/World.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace engine {

Mat4 cameraView(const Vec3& position, const Quat& rotation) {
    Mat4 m = glm::translate(Mat4(1), position) * glm::mat4_cast(rotation);
    return glm::inverse(m);
}

Mat4 cameraProjection(float fovDegrees, float aspect, float nearPlane, float farPlane) {
    // Left-handed: the camera looks down its +z.
    return glm::perspectiveLH_NO(fovDegrees * kDeg2Rad, aspect > 0 ? aspect : 1.0f, nearPlane, farPlane);
}

Ray screenRay(const Vec3& position, const Quat& rotation, float fovDegrees, const Vec2& pixel, const Vec2& screen) {
    float w = std::max(1.0f, screen.x), h = std::max(1.0f, screen.y);
    float nx = 2.0f * pixel.x / w - 1.0f;
    float ny = 1.0f - 2.0f * pixel.y / h;
    float tanHalf = std::tan(fovDegrees * kDeg2Rad * 0.5f);
    Vec3 local(nx * tanHalf * (w / h), ny * tanHalf, 1.0f);
    return {position, glm::normalize(rotation * local)};
}

Vec2 Camera::screenSize() const {
    auto& env = const_cast<Camera*>(this)->world().env();
    return {static_cast<float>(env.screenWidth), static_cast<float>(env.screenHeight)};
}

Mat4 Camera::viewMatrix() const { return cameraView(object().position(), object().rotation()); }

Mat4 Camera::projectionMatrix(float aspect) const { return cameraProjection(fieldOfView, aspect, nearClipPlane, farClipPlane); }

Ray Camera::screenPointToRay(const Vec2& pixel) const {
    return screenRay(object().position(), object().rotation(), fieldOfView, pixel, screenSize());
}

Vec3 Camera::worldToScreenPoint(const Vec3& p) const {
    Vec2 s = screenSize();
    Vec3 local = glm::inverse(object().rotation()) * (p - object().position());
    float tanHalf = std::tan(fieldOfView * kDeg2Rad * 0.5f);
    if (std::abs(local.z) < 1e-6f) return {s.x / 2, s.y / 2, 0};
    float nx = local.x / (local.z * tanHalf * (s.x / s.y));
    float ny = local.y / (local.z * tanHalf);
    return {(nx + 1) * 0.5f * s.x, (1 - ny) * 0.5f * s.y, local.z};
}

std::vector<Camera*> Camera::all(World& w) {
    auto cams = w.findComponents<Camera>();
    cams.erase(std::remove_if(cams.begin(), cams.end(), [](Camera* c) { return !c->isActiveAndEnabled(); }), cams.end());
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return cams;
}

Camera* Camera::main(World& w) {
    Camera* best = nullptr;
    for (Camera* c : all(w))
        if (c->object().compareTag("MainCamera")) best = c;  // highest depth wins
    return best;
}

}  // namespace engine
