/*
 * Checks that the routes between world and screen agree: the view and projection matrices,
 * worldToScreenPoint and screenPointToRay. ndcOf runs a point through the matrices, and the tests
 * set its result against the pixel functions over a shared table of camera poses, so a mirrored
 * axis or a wrong viewport in one route shows up against the others. The closing test builds a
 * Frustum from the same matrix product and checks which spheres it keeps.
 */
#include "engine/render/Projection.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

const Vec2 kScreen{1280, 720};

struct CameraCase {
    const char* name;
    CameraView camera;
};

// Angles are in degrees: x pitches, y yaws, z rolls. The far plane at 500 leaves room for the
// round trip test, whose points lie up to 300 units along a ray from the near plane.
CameraView cam(Vec3 pos, Vec3 euler, float fov = 60, ViewportRect vp = {}) {
    CameraView c;
    c.position = pos;
    c.rotation = fromEuler(euler);
    c.fovDeg = fov;
    c.nearPlane = 0.3f;
    c.farPlane = 500;
    c.viewport = vp;
    return c;
}

std::vector<CameraCase> cameras() {
    return {
        {"identity", cam({0, 0, 0}, {0, 0, 0})},
        {"yawed", cam({3, 1, -2}, {0, 90, 0})},
        {"pitched down and yawed", cam({-4, 6, 8}, {35, -130, 0})},
        {"rolled, narrow", cam({1, 2, 3}, {-10, 20, 30}, 25)},
        {"right half viewport", cam({0, 1, -5}, {10, 0, 0}, 60, {0.5f, 0, 0.5f, 1})},
        {"top-left quarter viewport", cam({2, 0, 0}, {0, 45, 0}, 70, {0, 0.5f, 0.5f, 0.5f})},
    };
}

// Where the drawing pipeline puts a world point, in normalised device coordinates.
Vec3 ndcOf(const CameraView& c, Vec3 world) {
    // The aspect ratio comes from the camera's own viewport, not the screen: the right half
    // viewport is 640 by 720 pixels, so it projects at 0.889 rather than 1.778.
    Vec4 vp = viewportPixels(c, kScreen);
    Vec4 clip = projectionMatrix(c, vp.z / vp.w) * viewMatrix(c) * Vec4(world, 1);
    return Vec3(clip) / clip.w;
}

}  // namespace

// The picture must not be mirrored: what is to the camera's right is drawn on the right, what is
// above it is drawn above, for every camera pose.
TEST(Projection, RightIsRightAndUpIsUpForEveryCamera) {
    for (const auto& [name, c] : cameras()) {
        SCOPED_TRACE(name);
        Vec3 ahead = c.position + forwardOf(c.rotation) * 10.0f;
        Vec3 ndcRight = ndcOf(c, ahead + rightOf(c.rotation));
        Vec3 ndcUp = ndcOf(c, ahead + upOf(c.rotation));
        // One unit sideways at depth 10 gives 1 / (10 * tan 30 * 16/9), about 0.097, for a 60
        // degree 16:9 view. The bound of 0.05 asks for a clear shift to the correct side, not
        // rounding noise.
        EXPECT_GT(ndcRight.x, 0.05f);
        EXPECT_NEAR(ndcRight.y, 0, 1e-4f);
        EXPECT_GT(ndcUp.y, 0.05f);
        EXPECT_NEAR(ndcUp.x, 0, 1e-4f);
        Vec3 pxRight = worldToScreenPoint(c, ahead + rightOf(c.rotation), kScreen);
        Vec3 pxCentre = worldToScreenPoint(c, ahead, kScreen);
        Vec3 pxUp = worldToScreenPoint(c, ahead + upOf(c.rotation), kScreen);
        EXPECT_GT(pxRight.x, pxCentre.x);
        EXPECT_LT(pxUp.y, pxCentre.y);  // pixel rows count down from the top
    }
}

TEST(Projection, ObjectAtPlusXIsOnTheRightHalfOfTheScreen) {
    CameraView c;  // origin, looking along +z
    Vec3 px = worldToScreenPoint(c, {2, 0, 5}, kScreen);
    EXPECT_GT(px.x, kScreen.x / 2);
    EXPECT_NEAR(px.y, kScreen.y / 2, 1e-3f);
    // The third component is the distance along the view axis in world units, not a normalised
    // depth.
    EXPECT_NEAR(px.z, 5, 1e-5f);
    EXPECT_GT(ndcOf(c, {2, 0, 5}).x, 0);
}

TEST(Projection, DepthRunsFromNearToFarPlane) {
    CameraView c = cam({1, 2, 3}, {20, 40, 0});
    Vec3 f = forwardOf(c.rotation);
    EXPECT_NEAR(ndcOf(c, c.position + f * c.nearPlane).z, -1, 1e-4f);
    EXPECT_NEAR(ndcOf(c, c.position + f * c.farPlane).z, 1, 1e-3f);
    // Perspective depth is not linear: 5 units out is already at about 0.88 and 50 units at about
    // 0.99, so only the order is checked.
    EXPECT_LT(ndcOf(c, c.position + f * 5.0f).z, ndcOf(c, c.position + f * 50.0f).z);
}

TEST(Projection, VerticalFieldOfViewReachesTheTopEdge) {
    CameraView c = cam({0, 0, 0}, {0, 0, 0}, 50);
    // fovDeg is the whole vertical angle, so the top edge lies 25 degrees up. At depth 10 that is
    // a height of about 4.66, which must land on pixel row 0.
    float half = 25 * kDeg2Rad;
    Vec3 top = worldToScreenPoint(c, {0, std::tan(half) * 10, 10}, kScreen);
    EXPECT_NEAR(top.y, 0, 1e-2f);
    EXPECT_NEAR(ndcOf(c, {0, std::tan(half) * 10, 10}).y, 1, 1e-4f);
}

TEST(Projection, RayThroughViewportCentreIsCameraForward) {
    for (const auto& [name, c] : cameras()) {
        SCOPED_TRACE(name);
        Vec4 vp = viewportPixels(c, kScreen);
        // The viewport's y counts up from the bottom but pixel rows count down from the top, hence
        // the flip. The top-left quarter has y 360 and height 360, so its centre is row 720 - (360
        // + 180) = 180.
        Vec2 centre(vp.x + vp.z / 2, kScreen.y - (vp.y + vp.w / 2));
        Ray r = screenPointToRay(c, centre, kScreen);
        Vec3 f = forwardOf(c.rotation);
        EXPECT_NEAR(glm::dot(r.direction, f), 1, 1e-5f);
        EXPECT_NEAR(glm::length(r.origin - (c.position + f * c.nearPlane)), 0, 1e-4f);
    }
}

// A ray cast from a pixel and a point on it projected back must land on that same pixel, and the
// drawing matrices must agree: a click hits what is drawn under it.
TEST(Projection, ScreenRayAndProjectionRoundTrip) {
    // Some pixels lie outside the smaller viewports on purpose. Pixel x = 0 seen through the right
    // half viewport has an ndc x of -3, and the mapping must still hold there.
    const std::vector<Vec2> pixels = {{0, 0}, {1280, 720}, {100, 650}, {1000, 37}, {640, 360}, {900, 500}};
    for (const auto& [name, c] : cameras()) {
        Vec4 vp = viewportPixels(c, kScreen);
        for (Vec2 p : pixels) {
            for (float distance : {0.0f, 1.0f, 25.0f, 300.0f}) {
                SCOPED_TRACE(testing::Message() << name << " pixel " << p.x << "," << p.y << " at " << distance);
                Ray r = screenPointToRay(c, p, kScreen);
                EXPECT_NEAR(glm::length(r.direction), 1, 1e-5f);
                Vec3 world = r.pointAt(distance);
                Vec3 back = worldToScreenPoint(c, world, kScreen);
                EXPECT_NEAR(back.x, p.x, 0.05f);
                EXPECT_NEAR(back.y, p.y, 0.05f);
                EXPECT_GT(back.z, 0);
                Vec3 ndc = ndcOf(c, world);
                float drawnX = vp.x + (ndc.x + 1) * 0.5f * vp.z;
                float drawnY = kScreen.y - (vp.y + (ndc.y + 1) * 0.5f * vp.w);
                EXPECT_NEAR(drawnX, p.x, 0.05f);
                EXPECT_NEAR(drawnY, p.y, 0.05f);
            }
        }
    }
}

// What the renderer leaves out must be wholly off screen, and nothing that shows may be left out.
TEST(Frustum, KeepsWhatTouchesTheViewAndDropsWhatLiesWhollyOutside) {
    CameraView c;
    c.position = {0, 2, 0};
    c.rotation = fromEuler({0, 30, 0});
    c.fovDeg = 60;
    c.nearPlane = 0.3f;
    c.farPlane = 50;
    const Frustum f = Frustum::of(projectionMatrix(c, 16.0f / 9.0f) * viewMatrix(c));
    const Vec3 fwd = c.rotation * Vec3(0, 0, 1), right = c.rotation * Vec3(1, 0, 0);
    struct Case {
        const char* what;
        Vec3 centre;
        float radius;
        bool kept;
    };
    // At depth 10 the right edge is 10 * tan 30 * 16/9, about 10.26 units out, so a centre at 10.5
    // is outside but a radius of 1 reaches back in. The sphere 1 unit behind with radius 1.5
    // reaches 0.5 in front, past the near plane at 0.3.
    const Case cases[] = {
        {"straight ahead", c.position + fwd * 10.0f, 0.5f, true},
        {"behind the camera", c.position - fwd * 5.0f, 1.0f, false},
        {"behind, but big enough to reach in front", c.position - fwd * 1.0f, 1.5f, true},
        {"far off to the right", c.position + fwd * 5.0f + right * 30.0f, 1.0f, false},
        {"just past the right edge, overlapping it", c.position + fwd * 10.0f + right * 10.5f, 1.0f, true},
        {"beyond the far plane", c.position + fwd * 60.0f, 2.0f, false},
        {"high above", c.position + fwd * 5.0f + Vec3(0, 40, 0), 3.0f, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(f.touchesSphere(k.centre, k.radius), k.kept);
    }
    // An orthographic box (the sun's shadow map) works the same way.
    const Frustum box = Frustum::of(glm::ortho(-5.0f, 5.0f, -5.0f, 5.0f, -10.0f, 10.0f));
    // The side planes stand at 5: a sphere at 5.5 reaches in to 4.9 with radius 0.6, but only to
    // 5.1 with radius 0.4.
    EXPECT_TRUE(box.touchesSphere({4.5f, 0, 0}, 0.1f));
    EXPECT_TRUE(box.touchesSphere({5.5f, 0, 0}, 0.6f));
    EXPECT_FALSE(box.touchesSphere({5.5f, 0, 0}, 0.4f));
    EXPECT_FALSE(box.touchesSphere({0, 0, 11}, 0.5f));
}
