#include "engine/core/Camera.h"

#include "engine/core/World.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace engine {

// These three are the only camera math in the game: the renderer's Projection calls them too, so
// a screen ray always runs through what is drawn under that pixel.
namespace {
float clampedFov(float fovDegrees) { return std::clamp(fovDegrees, 0.01f, 179.0f); }
}  // namespace

Mat4 cameraView(const Vec3& position, const Quat& rotation) {
    Mat4 inverseRotation = glm::mat4_cast(glm::conjugate(glm::normalize(rotation)));
    return inverseRotation * glm::translate(Mat4(1.0f), -position);
}

Mat4 cameraProjection(float fovDegrees, float aspect, float nearPlane, float farPlane) {
    // Left-handed: the camera looks down its +z and +x stays on the right, so nothing is mirrored.
    float n = std::max(nearPlane, 1e-4f);
    float f = std::max(farPlane, n * 1.001f);
    return glm::perspectiveLH_NO(clampedFov(fovDegrees) * kDeg2Rad, aspect > 0 ? aspect : 1.0f, n, f);
}

Ray screenRay(const Vec3& position, const Quat& rotation, float fovDegrees, const Vec2& pixel, const Vec2& screen) {
    float w = std::max(1.0f, screen.x), h = std::max(1.0f, screen.y);
    float nx = 2.0f * pixel.x / w - 1.0f;
    float ny = 1.0f - 2.0f * pixel.y / h;
    float tanHalf = std::tan(clampedFov(fovDegrees) * kDeg2Rad * 0.5f);
    Vec3 local(nx * tanHalf * (w / h), ny * tanHalf, 1.0f);
    return {position, glm::normalize(glm::normalize(rotation) * local)};
}

Vec2 Camera::screenSize() const {
    auto& env = const_cast<Camera*>(this)->world().env();
    return {static_cast<float>(env.screenWidth), static_cast<float>(env.screenHeight)};
}

Mat4 Camera::viewMatrix() const { return cameraView(object().position(), object().rotation()); }

Mat4 Camera::projectionMatrix(float aspect) const { return cameraProjection(fieldOfView, aspect, nearClipPlane, farClipPlane); }

Ray Camera::screenPointToRay(const Vec2& pixel) const {
    // Starts on the near plane, as the renderer's rays do: nothing between the eye and the near
    // plane is ever drawn, so nothing there should be hit either.
    Quat rot = object().rotation();
    Ray r = screenRay(object().position(), rot, fieldOfView, pixel, screenSize());
    float along = glm::dot(r.direction, forwardOf(rot));
    if (along > 1e-6f) r.origin += r.direction * (std::max(nearClipPlane, 0.0f) / along);
    return r;
}

Vec3 Camera::worldToScreenPoint(const Vec3& p) const {
    Vec2 s = screenSize();
    Vec3 local = glm::inverse(object().rotation()) * (p - object().position());
    float tanHalf = std::tan(std::clamp(fieldOfView, 0.01f, 179.0f) * kDeg2Rad * 0.5f);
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

void Camera::describe(Describe<Camera>& d) {
    d.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("depth", &Camera::depth)
        .field("clearSky", &Camera::clearSky);
}

}  // namespace engine
