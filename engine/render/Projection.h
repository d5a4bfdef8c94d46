#pragma once
// The one projection used both to draw and to turn screen points into rays, so a click or a touch
// hits exactly what is drawn under it. No GL here: headless runs and physics queries use it too.
#include "engine/core/Math.h"
#include "engine/render/FrameView.h"
#include "engine/render/Ray.h"

#include <array>

namespace engine {

// Pixel rectangle of a camera's viewport: x, y from the bottom-left, width, height.
Vec4 viewportPixels(const CameraView& camera, Vec2 screenSize);

// World to camera space; camera space keeps the world's handedness (+x right, +y up, +z forward).
Mat4 viewMatrix(const CameraView& camera);

// Camera space to GL clip space (depth -1..1). `aspect` is viewport width over height.
Mat4 projectionMatrix(const CameraView& camera, float aspect);

// Ray from the camera through a screen pixel (y from the top of the screen). Its origin lies on
// the near plane.
Ray screenPointToRay(const CameraView& camera, Vec2 screenPixel, Vec2 screenSize);

// Screen pixel (y from the top) of a world point; z is the depth along the camera's forward
// (negative behind the camera, where x and y mean nothing).
Vec3 worldToScreenPoint(const CameraView& camera, const Vec3& world, Vec2 screenSize);

// The six planes of what a view-projection matrix (perspective or orthographic) shows; software GL
// pays for every draw it is handed, so what lies wholly outside is not handed to it.
struct Frustum {
    std::array<Vec4, 6> planes{};  // xyz inward normal, w offset: inside where dot(n, p) + w >= 0
    static Frustum of(const Mat4& viewProj);
    bool touchesSphere(const Vec3& centre, float radius) const;
};

}  // namespace engine
