// The follow step: damped heading and height, the fixed view angle, the yaw offset, a frozen clock
// and the shake cycle.
#include "CameraWorld.h"

namespace camtest {
namespace {

using engine::fromEuler;

class FollowCamera : public CameraWorld {
protected:
    void SetUp() override {
        CameraWorld::SetUp();
        target = world().createObject("Hero");
        cam = makeCamera(false);
        follow->target = target;
    }
    engine::Object* target = nullptr;
    engine::Object* cam = nullptr;
};

TEST_F(FollowCamera, OneFrameMovesHeadingAndHeightByTheirDampingFactors) {
    target->setRotation(fromEuler({0, 90, 0}));
    cam->setPosition({0, 0, -10});
    frames(1);
    const float dt = world().time().deltaTime();
    ASSERT_GT(dt, 0.0f);

    const float yaw = 90.0f * 3.0f * dt;   // rotationDamping 3 of the 90 degrees to go
    const float height = 5.0f * 2.0f * dt;  // heightDamping 2 of the 5 units to rise
    const Vec3 expected(-std::sin(yaw * engine::kDeg2Rad) * 10, height, -std::cos(yaw * engine::kDeg2Rad) * 10);
    EXPECT_NEAR(cam->position().x, expected.x, 1e-3);
    EXPECT_NEAR(cam->position().y, expected.y, 1e-3);
    EXPECT_NEAR(cam->position().z, expected.z, 1e-3);
    EXPECT_NEAR(headingOf(cam->rotation()), yaw, 1e-2);
    EXPECT_NEAR(cam->eulerAngles().x, 24.0f, 1e-2);  // pitch forced to viewAngle
    EXPECT_NEAR(cam->eulerAngles().z, 0.0f, 1e-2);
}

TEST_F(FollowCamera, SettlesBehindAndAboveTheTarget) {
    target->setPosition({3, 1, 2});
    target->setRotation(fromEuler({0, 90, 0}));
    seconds(6);
    EXPECT_NEAR(cam->position().x, 3 - 10, 1e-2);
    EXPECT_NEAR(cam->position().y, 1 + 5, 1e-2);
    EXPECT_NEAR(cam->position().z, 2, 1e-2);
    EXPECT_NEAR(headingOf(cam->rotation()), 90, 0.05);
    EXPECT_NEAR(cam->eulerAngles().x, 24, 1e-2);
}

TEST_F(FollowCamera, HeadingTurnsTheShortWayRound) {
    struct Case {
        float camYaw, targetYaw, damping, expectedHeading;
    };
    const float dt = 1.0f / 60.0f;
    const Case cases[] = {
        {350, 10, 3, -10 + 20 * 3 * dt},   // across north, upwards
        {10, 350, 3, 10 - 20 * 3 * dt},    // across north, downwards
        {170, 190, 3, 170 + 20 * 3 * dt},  // across south
        {0, 120, 600, 120},                // a factor above 1 lands on the wanted heading, no overshoot
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "camera " << c.camYaw << " target " << c.targetYaw);
        target->setRotation(fromEuler({0, c.targetYaw, 0}));
        cam->setRotation(fromEuler({0, c.camYaw, 0}));
        cam->setPosition({0, 5, 0});
        follow->rotationDamping = c.damping;
        frames(1);
        EXPECT_NEAR(headingOf(cam->rotation()), c.expectedHeading, 0.02);
    }
}

TEST_F(FollowCamera, YawOffsetOf180LooksAtTheTargetFromTheFront) {
    follow->angle = 180;
    cam->setPosition({0, 5, 10});
    cam->setRotation(fromEuler({0, 180, 0}));
    seconds(3);
    EXPECT_NEAR(cam->position().z, 10, 1e-2);
    EXPECT_NEAR(cam->position().x, 0, 1e-2);
    EXPECT_LT(cam->forward().z, -0.5f);  // looking back at the target's face
}

TEST_F(FollowCamera, FrozenClockHoldsHeadingAndHeightButFollowsPosition) {
    seconds(6);
    const float heading = headingOf(cam->rotation());
    const float y = cam->position().y;
    world().time().setTimeScale(0);
    target->setPosition({5, 2, 0});
    target->setRotation(fromEuler({0, 90, 0}));
    frames(3);
    EXPECT_NEAR(headingOf(cam->rotation()), heading, 1e-2);
    EXPECT_NEAR(cam->position().y, y, 1e-3);
    EXPECT_NEAR(cam->position().x, 5, 1e-3);
    EXPECT_NEAR(cam->position().z, -10, 1e-3);
}

TEST_F(FollowCamera, NoTargetLeavesTheCameraAlone) {
    follow->target = nullptr;
    cam->setPosition({1, 2, 3});
    cam->setRotation(fromEuler({10, 20, 0}));
    frames(5);
    EXPECT_NEAR(cam->position().x, 1, 1e-5);
    EXPECT_NEAR(cam->position().y, 2, 1e-5);
    EXPECT_NEAR(cam->position().z, 3, 1e-5);
    EXPECT_NEAR(cam->eulerAngles().x, 10, 1e-3);
}

TEST_F(FollowCamera, ShakeCycleIsHalfASecondStillThenHalfASecondLifting) {
    // A twin without shake follows the same target; the difference is the shake's lift.
    seconds(6);
    engine::Object* twinCam = world().createObject("Twin Camera");
    auto* twin = twinCam->addComponent<game::SmoothFollow>();
    twin->target = target;
    twinCam->setPosition(cam->position());
    twinCam->setRotation(cam->rotation());
    follow->canShake = true;

    frames(20);  // 0.33 s: still quiet
    EXPECT_FALSE(follow->shakeNow);
    EXPECT_NEAR(cam->position().y, twinCam->position().y, 1e-5);
    frames(20);  // 0.67 s: on
    EXPECT_TRUE(follow->shakeNow);
    EXPECT_GT(cam->position().y, twinCam->position().y + 0.5f * follow->shakeLift());
    frames(30);  // 1.17 s: quiet again, the clock rewound
    EXPECT_FALSE(follow->shakeNow);
    EXPECT_GT(follow->shakeClock(), 0.0f);
    EXPECT_GT(cam->position().y, twinCam->position().y);  // the damped height kept some of the creep
    frames(30);  // 1.67 s: on again
    EXPECT_TRUE(follow->shakeNow);
}

TEST_F(FollowCamera, ShakeOffNeverNudges) {
    seconds(6);
    EXPECT_FALSE(follow->shakeNow);
    EXPECT_FLOAT_EQ(follow->shakeClock(), 0.5f);
    EXPECT_NEAR(cam->position().y, 5, 1e-3);
}

}  // namespace
}  // namespace camtest
