// The sun's shadow box: holds what the camera sees near by, keeps its size while the camera turns,
// and moves in whole texels so shadow edges do not crawl.
#include "engine/render/ShadowFit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace engine;

CameraView yardCamera(Vec3 pos, Vec3 euler) {
    CameraView c;
    c.position = pos;
    c.rotation = fromEuler(euler);
    c.fovDeg = 55;
    return c;
}

Vec3 toMap(const ShadowFit& f, Vec3 world) { return Vec3(f.lightViewProj * Vec4(world, 1)); }

TEST(ShadowFit, HoldsTheNearViewAndWhatCastsIntoItFromTheSun) {
    const Vec3 sun = glm::normalize(Vec3(0.4f, -1, 0.6f));
    struct Case {
        Vec3 pos, euler;
    };
    for (const Case& c : {Case{{0, 3, -8}, {15, 0, 0}}, Case{{5, 1.5f, 2}, {3, 120, 0}}, Case{{-4, 10, 0}, {80, -30, 0}}}) {
        CameraView cam = yardCamera(c.pos, c.euler);
        ShadowFit fit = fitSunShadow(cam, 16.0f / 9.0f, sun, 30, 2048);
        const Quat r = cam.rotation;
        for (float d : {0.5f, 10.0f, 29.0f}) {
            for (float sx : {-1.0f, 1.0f}) {
                for (float sy : {-1.0f, 1.0f}) {
                    const float t = std::tan(27.5f * kDeg2Rad);
                    Vec3 p = cam.position + r * Vec3(sx * d * t * 16 / 9, sy * d * t, d);
                    Vec3 m = toMap(fit, p);
                    EXPECT_LE(std::abs(m.x), 1.0f);
                    EXPECT_LE(std::abs(m.y), 1.0f);
                    EXPECT_LE(std::abs(m.z), 1.0f);
                    // A caster 20 m up the sun's ray from a seen point is still in the map, nearer the sun.
                    Vec3 caster = toMap(fit, p - sun * 20.0f);
                    EXPECT_GE(caster.z, -1.0f);
                    EXPECT_LT(caster.z, m.z);
                }
            }
        }
        EXPECT_NEAR(fit.texelWorld, 2 * fit.radius / 2048, 1e-6f);
    }
}

TEST(ShadowFit, SizeStaysAndEdgesMoveInWholeTexels) {
    const Vec3 sun = glm::normalize(Vec3(0.3f, -1, 0.5f));
    ShadowFit a = fitSunShadow(yardCamera({0, 3, -8}, {15, 0, 0}), 1.6f, sun, 40, 1024);
    ShadowFit turned = fitSunShadow(yardCamera({0, 3, -8}, {25, 70, 0}), 1.6f, sun, 40, 1024);
    EXPECT_FLOAT_EQ(a.radius, turned.radius);
    // Walking a little: a fixed world point lands on the map shifted by a whole number of texels.
    ShadowFit b = fitSunShadow(yardCamera({0.37f, 3, -7.1f}, {15, 0, 0}), 1.6f, sun, 40, 1024);
    const Vec3 p{1, 0, 2};
    const Vec2 shift = (Vec2(toMap(b, p)) - Vec2(toMap(a, p))) * 0.5f * 1024.0f;
    EXPECT_NEAR(shift.x, std::round(shift.x), 0.02f);
    EXPECT_NEAR(shift.y, std::round(shift.y), 0.02f);
}

}  // namespace
