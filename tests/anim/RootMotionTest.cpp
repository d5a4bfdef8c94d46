#include "AnimTestData.h"
#include "engine/anim/AnimatorState.h"

using namespace engine;
using animtest::loadFixture;

namespace {

class Locomotion : public ::testing::Test {
protected:
    void SetUp() override {
        ctrl = loadFixture("locomotion.json");
        ASSERT_TRUE(ctrl);
        a.setController(ctrl);
    }
    // Angle in degrees of a bone's rotation about `axis` (positive about the axis).
    float boneAngle(const std::string& bone, Vec3 axis) const {
        Quat q = a.bonePose().at(bone);
        float ang = 2.0f * std::acos(std::clamp(std::fabs(q.w), 0.0f, 1.0f)) * kRad2Deg;
        Vec3 v(q.x, q.y, q.z);
        if (q.w < 0) v = -v;
        return glm::dot(v, axis) < 0 ? -ang : ang;
    }
    std::shared_ptr<const AnimatorController> ctrl;
    AnimatorState a;
};

TEST_F(Locomotion, DisplacementIsClipVelocityTimesAdvancedTime) {
    struct Case {
        float axisY, playback, dt, expectZ, expectTurn;
    };
    // Idle 0 m/s, Walk 1.5 m/s, Run 4.5 m/s and 30 deg/s, all 1 s long.
    const Case cases[] = {
        {0.0f, 1.0f, 0.1f, 0.0f, 0.0f},
        {0.5f, 1.0f, 0.1f, 0.15f, 0.0f},
        {0.5f, 2.0f, 0.1f, 0.30f, 0.0f},
        {1.0f, 1.0f, 0.05f, 0.225f, 1.5f},
        {0.25f, 1.0f, 0.1f, 0.075f, 0.0f},  // Idle/Walk half and half
        {0.75f, 1.0f, 0.1f, 0.30f, 1.5f},   // Walk/Run half and half: mean of 1.5 and 4.5, half of 30
    };
    for (const Case& c : cases) {
        AnimatorState s(ctrl);
        s.setSpeed(c.playback);
        s.setFloat("AxisY", c.axisY);
        s.evaluate(c.dt);
        EXPECT_NEAR(s.rootDelta().localDisplacement.z, c.expectZ, 1e-5f) << "AxisY " << c.axisY;
        EXPECT_NEAR(s.rootDelta().localDisplacement.x, 0, 1e-6f);
        EXPECT_NEAR(s.rootDelta().turnDegrees, c.expectTurn, 1e-4f) << "AxisY " << c.axisY;
    }
}

TEST_F(Locomotion, RootDeltaBelongsToTheLastEvaluationOnly) {
    a.setFloat("AxisY", 0.5f);
    a.evaluate(0.1f);
    a.evaluate(0.2f);
    EXPECT_NEAR(a.rootDelta().localDisplacement.z, 0.3f, 1e-5f);
    a.setEnabled(false);
    a.evaluate(0.2f);
    EXPECT_FLOAT_EQ(a.rootDelta().localDisplacement.z, 0);
}

TEST_F(Locomotion, KeyedRootVelocityIntegratesOverTheClipAndStopsAtTheEnd) {
    // Arrive: 2 s, forward speed falling linearly from 2 to 0, turn from 90 to 0 deg/s.
    ASSERT_TRUE(a.play("Arrive"));
    Vec3 total(0);
    float turn = 0;
    for (int i = 0; i < 200; ++i) {
        a.evaluate(0.01f);
        total += a.rootDelta().localDisplacement;
        turn += a.rootDelta().turnDegrees;
    }
    EXPECT_NEAR(total.z, 2.0f, 1e-3f);
    EXPECT_NEAR(turn, 90.0f, 0.05f);
    a.evaluate(0.5f);
    EXPECT_FLOAT_EQ(a.rootDelta().localDisplacement.z, 0) << "a finished one-shot clip moves nothing";
}

TEST_F(Locomotion, DirectionalBlendFollowsBothAxes) {
    a.setFloat("AxisX", 1);
    a.evaluate(0);  // MoveTree -> Strafe on AxisX > 0.9
    ASSERT_EQ(a.currentState(0).fullName, "Base Layer.Strafe");
    a.evaluate(0.1f);
    EXPECT_NEAR(a.rootDelta().localDisplacement.x, 0.2f, 1e-5f);
    EXPECT_NEAR(a.rootDelta().localDisplacement.z, 0, 1e-5f);

    // Halfway between right (2 m/s sideways) and forward (1.5 m/s): both contribute equally.
    a.setFloat("AxisX", 0.5f);
    a.setFloat("AxisY", 0.5f);
    a.evaluate(0.1f);
    EXPECT_NEAR(a.rootDelta().localDisplacement.x, 0.1f, 1e-4f);
    EXPECT_NEAR(a.rootDelta().localDisplacement.z, 0.075f, 1e-4f);

    // At half stick to the left the centre (Idle) takes the other half.
    a.setFloat("AxisX", -0.5f);
    a.setFloat("AxisY", 0);
    a.evaluate(0.1f);
    EXPECT_NEAR(a.rootDelta().localDisplacement.x, -0.1f, 1e-4f);
}

TEST_F(Locomotion, CrossFadeBlendsRootMotionOfBothStates) {
    a.setFloat("AxisY", 1);  // Run, 4.5 m/s
    a.evaluate(0.1f);
    ASSERT_TRUE(a.crossFade("Walk", 0.2f));
    a.evaluate(0.1f);  // halfway through the fade
    EXPECT_NEAR(a.rootDelta().localDisplacement.z, 0.5f * 0.45f + 0.5f * 0.15f, 1e-4f);
}

TEST_F(Locomotion, BonePoseFollowsKeysAndLayerWeight) {
    a.play("Walk", 0, 0);
    a.evaluate(0);
    EXPECT_NEAR(boneAngle("LeftUpperLeg", {1, 0, 0}), 30, 0.05f);
    a.evaluate(0.25f);
    EXPECT_NEAR(boneAngle("LeftUpperLeg", {1, 0, 0}), 0, 0.05f);
    a.evaluate(0.25f);
    EXPECT_NEAR(boneAngle("LeftUpperLeg", {1, 0, 0}), -30, 0.05f);
    for (auto b : {"Hips", "Spine", "Head", "RightLowerLeg"}) EXPECT_TRUE(a.bonePose().count(b)) << b;

    // The arms layer overrides only the bone it keys, by its weight.
    a.setBool("Wave", true);
    a.evaluate(0);
    a.evaluate(0.01f);
    ASSERT_EQ(a.currentState(1).fullName, "Arms.Wave");
    EXPECT_NEAR(boneAngle("RightUpperArm", {0, 0, 1}), 90, 0.05f);
    EXPECT_NEAR(boneAngle("LeftUpperLeg", {1, 0, 0}), -28.8f, 0.2f) << "legs must stay with the base layer";
    a.setLayerWeight(1, 0.5f);
    a.evaluate(0.01f);
    EXPECT_NEAR(boneAngle("RightUpperArm", {0, 0, 1}), 45, 0.05f);
    EXPECT_GT(a.rootDelta().localDisplacement.z, 0) << "a layer without root motion leaves the root alone";

    // In a 1d blend the rotation lies between the two children's.
    a.setFloat("AxisY", 0.75f);
    a.play("MoveTree", 0, 0);
    a.evaluate(0);
    float blended = boneAngle("LeftUpperLeg", {1, 0, 0});
    EXPECT_NEAR(blended, 45, 0.5f);
}

TEST_F(Locomotion, BoneTurnSitsOnTheClipsPoseUntilChangedOrTheControllerChanges) {
    a.play("Walk", 0, 0);
    a.evaluate(0);
    ASSERT_NEAR(boneAngle("LeftUpperLeg", {1, 0, 0}), 30, 0.05f);
    a.setBoneTurn("LeftUpperLeg", angleAxis(20, Vec3(1, 0, 0)));
    EXPECT_NEAR(boneAngle("LeftUpperLeg", {1, 0, 0}), 50, 0.05f) << "shows at once";
    // A second turn replaces the first instead of piling on.
    a.setBoneTurn("LeftUpperLeg", angleAxis(-10, Vec3(1, 0, 0)));
    EXPECT_NEAR(boneAngle("LeftUpperLeg", {1, 0, 0}), 20, 0.05f);
    a.setBoneTurn("Tail", angleAxis(45, Vec3(1, 0, 0)));
    EXPECT_FALSE(a.bonePose().count("Tail"));

    // Later evaluations keep it on top of the moving clip: 0 a quarter into the walk, less 10.
    a.evaluate(0.25f);
    EXPECT_NEAR(boneAngle("LeftUpperLeg", {1, 0, 0}), -10, 0.05f);
    EXPECT_NEAR(boneAngle("RightUpperLeg", {1, 0, 0}), 0, 0.05f) << "other bones untouched";
    a.setBoneTurn("LeftUpperLeg", identityQuat());
    EXPECT_NEAR(boneAngle("LeftUpperLeg", {1, 0, 0}), 0, 0.05f);
    a.evaluate(0);
    EXPECT_NEAR(boneAngle("LeftUpperLeg", {1, 0, 0}), 0, 0.05f);

    a.setBoneTurn("LeftUpperLeg", angleAxis(20, Vec3(1, 0, 0)));
    a.setController(ctrl);
    a.play("Walk", 0, 0);
    a.evaluate(0);
    EXPECT_NEAR(boneAngle("LeftUpperLeg", {1, 0, 0}), 30, 0.05f) << "a new controller starts without turns";
}

}  // namespace
