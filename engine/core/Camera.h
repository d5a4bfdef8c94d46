#pragma once
// The camera: projection and screen rays. Lives in the core so that headless runs aim exactly as
// the window draws.
#include "engine/core/Component.h"
#include "engine/core/Ray.h"
#include "engine/core/Reflection.h"

namespace engine {


class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;  // higher draws later (on top)
    bool clearSky = true;

    static void describe(Describe<Camera>& d);

    Mat4 viewMatrix() const;
    Mat4 projectionMatrix(float aspect) const;
    // Screen pixel (x right, y down from the top) to a world ray.
    Ray screenPointToRay(const Vec2& pixel) const;
    // World point to screen pixel (y from the top) and depth along the view; z < 0 means behind.
    Vec3 worldToScreenPoint(const Vec3& p) const;
    Vec2 screenSize() const;

    // The enabled, active camera tagged "MainCamera" (the one with the highest depth).
    static Camera* main(World& w);
    // Every enabled camera in drawing order.
    static std::vector<Camera*> all(World& w);
};

// Shared with the renderer: the same matrices for a camera pose.
Mat4 cameraView(const Vec3& position, const Quat& rotation);
Mat4 cameraProjection(float fovDegrees, float aspect, float nearPlane, float farPlane);
Ray screenRay(const Vec3& position, const Quat& rotation, float fovDegrees, const Vec2& pixel, const Vec2& screen);

}  // namespace engine
