/*
 * Checks that yaw turns toward a velocity the short way round, at a limited rate, and that a
 * rotation turned step by step ends upright. The table cases drive the yaw function once each; the
 * last test feeds a quaternion back through repeated small steps.
 */
#include "engine/nav/NavTurning.h"

#include <gtest/gtest.h>

using engine::Vec3;

struct TurnCase {
    const char* name;
    float currentYaw;
    Vec3 desired;
    float angularSpeed, dt;
    float expectedYaw;
};

class TurnYawTowards : public ::testing::TestWithParam<TurnCase> {};

TEST_P(TurnYawTowards, TurnsAtMostAngularSpeedTheShortWay) {
    const auto& c = GetParam();
    EXPECT_NEAR(engine::turnYawTowards(c.currentYaw, c.desired, c.angularSpeed, c.dt), c.expectedYaw, 1e-3f);
}

// Yaw is in degrees, with 0 along +z and 90 along +x, and results stay in 0 to 360: 120 deg/s for
// 0.25 s allows 30, so turning left from 0 gives 330, not -30.
INSTANTIATE_TEST_SUITE_P(
    Cases, TurnYawTowards,
    ::testing::Values(TurnCase{"LimitedStep", 0, {1, 0, 0}, 120, 0.25f, 30},
                      TurnCase{"LandsWithoutOvershoot", 80, {1, 0, 0}, 120, 0.25f, 90},
                      TurnCase{"TurnsLeftWhenShorter", 0, {-1, 0, 0}, 120, 0.25f, 330},
                      TurnCase{"WrapsThroughZero", 350, {0.3420201f, 0, 0.9396926f}, 720, 0.1f, 20},
                      TurnCase{"StandingStillKeepsYaw", 45, {0, 0, 0}, 720, 1, 45},
                      TurnCase{"VerticalVelocityHasNoDirection", 45, {0, -2, 0}, 720, 1, 45},
                      TurnCase{"SpeedOfVelocityDoesNotMatter", 0, {0, 0, -0.01f}, 90, 1, 90}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TurnTowards, RotationEndsFacingTheVelocityAndUpright) {
    engine::Quat q = engine::angleAxis(10, {1, 0, 0});  // tilted; the result must be upright
    // Each step may turn 7.2 degrees, so 100 steps are ample for the half turn.
    for (int i = 0; i < 100; ++i) q = engine::turnTowards(q, {0, 0, -3}, 360, 0.02f);
    const Vec3 f = engine::forwardOf(q);
    EXPECT_NEAR(f.x, 0, 1e-4f);
    EXPECT_NEAR(f.y, 0, 1e-4f);
    EXPECT_NEAR(f.z, -1, 1e-4f);
    EXPECT_NEAR(engine::upOf(q).y, 1, 1e-4f);
}
