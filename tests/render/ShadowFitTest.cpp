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

LocalLightView spotAt(Vec3 position, Vec3 direction, float range, bool shadows = true) {
    LocalLightView l;
    l.kind = LocalLightKind::Spot;
    l.position = position;
    l.direction = direction;
    l.range = range;
    l.spotAngleDeg = 60;
    l.shadows = shadows;
    return l;
}

Vec3 project(const Mat4& m, Vec3 p) {
    const Vec4 c = m * Vec4(p, 1);
    return Vec3(c) / c.w;
}

TEST(SpotShadowFit, TheConeAndItsRangeFillTheMap) {
    struct Case {
        Vec3 position, direction;
    };
    const Case cases[] = {{{0, 3, 0}, {0, -1, 0}},  // straight down, where the usual up fails
                          {{2, 5, -1}, {0.5f, -1, 0.3f}},
                          {{-4, 1, 2}, {1, 0, 0}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.direction.x);
        const LocalLightView lamp = spotAt(k.position, k.direction, 10);
        const SpotShadowFit fit = fitSpotShadow(lamp, 512);
        const Vec3 axis = glm::normalize(k.direction);
        // Along the axis: the map's centre, nearer points at smaller depths.
        const Vec3 near = project(fit.lightViewProj, k.position + axis * 1.0f);
        const Vec3 far = project(fit.lightViewProj, k.position + axis * 9.0f);
        EXPECT_NEAR(near.x, 0, 1e-4f);
        EXPECT_NEAR(near.y, 0, 1e-4f);
        EXPECT_LT(near.z, far.z);
        EXPECT_LE(far.z, 1.0f);
        // The cone's edge (30 degrees off the axis) is inside the map, with room for the soft rim.
        const Vec3 side = glm::normalize(glm::cross(axis, std::abs(axis.y) > 0.9f ? Vec3(1, 0, 0) : Vec3(0, 1, 0)));
        const Vec3 rim = project(fit.lightViewProj, k.position + (axis * std::cos(0.5236f) + side * std::sin(0.5236f)) * 5.0f);
        EXPECT_LT(std::max(std::abs(rim.x), std::abs(rim.y)), 0.95f);
        EXPECT_GT(std::max(std::abs(rim.x), std::abs(rim.y)), 0.6f);
        EXPECT_NEAR(fit.texelPerMetre, 2 * std::tan(35 * kDeg2Rad) / 512, 1e-6f);
    }
}

TEST(SpotShadowFit, TheNearestSpotsGetTheShadowsAndEveryLitLampIsKept) {
    std::vector<LocalLightView> lamps;
    lamps.push_back(spotAt({30, 3, 0}, {0, -1, 0}, 5));       // 0: far
    lamps.push_back(spotAt({2, 3, 0}, {0, -1, 0}, 5));        // 1: near
    LocalLightView point = spotAt({1, 3, 0}, {0, -1, 0}, 5);  // 2: nearest, but a point lamp
    point.kind = LocalLightKind::Point;
    lamps.push_back(point);
    lamps.push_back(spotAt({4, 3, 0}, {0, -1, 0}, 5, false));  // 3: near, shadows off
    lamps.push_back(spotAt({8, 3, 0}, {0, -1, 0}, 5));         // 4: middle
    LocalLightView off = spotAt({0, 3, 0}, {0, -1, 0}, 5);     // 5: switched off
    off.intensity = 0;
    lamps.push_back(off);

    const LampChoice c = chooseLamps(lamps, {0, 2, 0}, 16, 2);
    EXPECT_EQ(c.lit, (std::vector<size_t>{2, 1, 3, 4, 0}));
    EXPECT_EQ(c.shadowed, (std::vector<size_t>{1, 4}));
    const LampChoice few = chooseLamps(lamps, {0, 2, 0}, 2, 2);
    EXPECT_EQ(few.lit, (std::vector<size_t>{2, 1}));
    EXPECT_EQ(few.shadowed, (std::vector<size_t>{1})) << "only lamps that light the frame cast";
    EXPECT_TRUE(chooseLamps(lamps, {0, 2, 0}, 16, 0).shadowed.empty());

    // A camera at the origin looking along -x sees none of the lamps down +x but the ones whose
    // reach comes round to it.
    CameraView cam;
    cam.position = {0, 2, 0};
    cam.rotation = fromEuler({0, -90, 0});
    cam.farPlane = 100;
    const Frustum view = Frustum::of(projectionMatrix(cam, 1.6f) * viewMatrix(cam));
    const LampChoice seen = chooseLamps(lamps, cam.position, 16, 2, &view);
    EXPECT_EQ(seen.lit, (std::vector<size_t>{2, 1, 3})) << "lamps 4 and 0 light only what lies behind the camera";
    EXPECT_EQ(seen.shadowed, (std::vector<size_t>{1}));
}

}  // namespace
