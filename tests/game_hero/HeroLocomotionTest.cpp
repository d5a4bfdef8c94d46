// The hero on foot: input sampling rules, facing, root motion, gaits, landing, wall runs, jumps.
#include "HeroTestWorld.h"

#include <cmath>

namespace hero_test {
namespace {

using namespace engine;

// Smallest angle between two headings in degrees, from 0 to 180, whatever their sign or number of
// turns. For 350 and 10 the difference is 340, which folds to 20, so a hero just past north
// doesn't look like a near full turn.
float yawGap(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180 ? 360 - d : d;
}

// ----- facing rule -------------------------------------------------------------------------------

struct FacingCase {
    // Becomes the suffix of the test's name through the lambda at the instantiation. GoogleTest
    // accepts only letters, digits and underscores there, and the names must differ within a
    // suite.
    const char* name;
    float v;
    bool attackHeld;
    float towards;  // camera yaw + this, or NAN when the heading must stay
};

class FacingTest : public HeroWorld, public ::testing::WithParamInterface<FacingCase> {};

TEST_P(FacingTest, HeadingFollowsTheCameraOnlyPastTheThresholds) {
    const FacingCase& c = GetParam();
    // The camera is turned away from the hero's heading of 0, so a heading that follows it can't
    // be confused with one that stays put.
    setCameraYaw(90, 20);
    place(Vec3(0, 0, 0), 0);
    frames(1);
    axis("Vertical", c.v);
    if (c.attackHeld) holdButton("Fire1", true);
    frames(10);
    const float yaw = heroYaw();
    // Only the heading ever changes: the hero stays upright.
    EXPECT_NEAR(glm::dot(heroObj->up(), Vec3(0, 1, 0)), 1.0f, 1e-4f);
    // NAN compares unequal even to itself, so the "heading must stay" rows can only be picked out
    // with isnan.
    if (std::isnan(c.towards)) {
        EXPECT_LT(yawGap(yaw, 0), 0.01f);
    } else {
        // Target is 90 or 270, and both lie 90 degrees from the starting heading of 0, so one set
        // of bounds serves both. After ten frames the gap must be below 80 and above 5: the hero
        // has turned more than 10 degrees but has not arrived.
        const float target = 90 + c.towards;
        EXPECT_LT(yawGap(yaw, target), 90.0f - 10.0f) << "yaw " << yaw;  // moved well towards it
        EXPECT_GT(yawGap(yaw, 0), 10.0f);
        // Eased, not snapped.
        EXPECT_GT(yawGap(yaw, target), 5.0f);
    }
}

// The rows bracket the backward threshold: -0.05 leaves the heading alone, while -0.5 turns the
// hero to face the camera. AttackHeld has no stick at all, so the held button alone must cause the
// turn.
INSTANTIATE_TEST_SUITE_P(Thresholds, FacingTest,
                         ::testing::Values(FacingCase{"StickForward", 0.5f, false, 0},
                                           FacingCase{"AttackHeld", 0, true, 0},
                                           FacingCase{"SlightlyBack", -0.05f, false, NAN},
                                           FacingCase{"StickBack", -0.5f, false, 180},
                                           FacingCase{"AtRest", 0, false, NAN}),
                         [](const ::testing::TestParamInfo<FacingCase>& i) { return std::string(i.param.name); });

// ----- root motion -------------------------------------------------------------------------------

struct RootCase {
    const char* name;
    float h, v;
    // canMove permits motion, whereas stopMove and lockMovement forbid it, so the ordinary state
    // is true, false, false.
    bool canMove, stopMove, lockMovement;
    bool moves;
};

class RootMotionTest : public HeroWorld, public ::testing::WithParamInterface<RootCase> {};

TEST_P(RootMotionTest, AppliedOnlyWithStickInputAndCanMove) {
    const RootCase& c = GetParam();
    hero->canMove = c.canMove;
    pc->stopMove = c.stopMove;
    pc->lockMovement = c.lockMovement;
    // The test controller's rest pose has root motion too, so standing still must discard it.
    axis("Horizontal", c.h);
    axis("Vertical", c.v);
    const Vec3 start = heroObj->position();
    frames(30);
    const Vec3 d = heroObj->position() - start;
    // Height is left out, so settling on the floor doesn't count as travel.
    const float travelled = std::sqrt(d.x * d.x + d.z * d.z);
    if (c.moves)
        EXPECT_GT(travelled, 0.2f);
    else
        EXPECT_LT(travelled, 0.01f);
}

// The last three rows repeat Forward with a single switch changed, so a failing row points at the
// switch that was ignored.
INSTANTIATE_TEST_SUITE_P(Cases, RootMotionTest,
                         ::testing::Values(RootCase{"StickAtRest", 0, 0, true, false, false, false},
                                           RootCase{"Forward", 0, 1, true, false, false, true},
                                           RootCase{"SidewaysOnly", 1, 0, true, false, false, true},
                                           RootCase{"CannotMove", 0, 1, false, false, false, false},
                                           RootCase{"StopMove", 0, 1, true, true, false, false},
                                           RootCase{"MovementLocked", 0, 1, true, false, true, false}),
                         [](const ::testing::TestParamInfo<RootCase>& i) { return std::string(i.param.name); });

TEST_F(HeroWorld, SwitchedOffControllerHearsNoInput) {
    pc->setEnabled(false);
    axis("Vertical", 1);
    tapKey("x");
    frames(5);
    EXPECT_EQ(hero->v, 0.0f);
    EXPECT_FALSE(param("Walking"));
    // The axis is still held at 1 from before, so v must pick it up without a new input event.
    pc->setEnabled(true);
    frames(2);
    EXPECT_EQ(hero->v, 1.0f);
}

// ----- Fire1 ------------------------------------------------------------------------------------

TEST_F(HeroWorld, AttackZeroesTheStick) {
    axis("Horizontal", 0.5f);
    axis("Vertical", 1);
    frames(2);
    EXPECT_EQ(hero->v, 1.0f);
    EXPECT_EQ(hero->h, 0.5f);
    holdButton("Fire1", true);
    // Taken before the first frame with the button down, so the distance covers only frames in
    // which the attack should hold the hero in place.
    const Vec3 start = heroObj->position();
    frames(5);
    EXPECT_EQ(hero->h, 0.0f);
    EXPECT_EQ(hero->v, 0.0f);
    EXPECT_TRUE(hero->doAtk1);
    const Vec3 d = heroObj->position() - start;
    EXPECT_LT(std::sqrt(d.x * d.x + d.z * d.z), 0.01f);
    holdButton("Fire1", false);
    frames(2);
    // The axes were never reset, so v returning to 1 shows that the attack zeroes the hero's
    // sampled values and not the input itself.
    EXPECT_EQ(hero->v, 1.0f);
}

// ----- gaits ------------------------------------------------------------------------------------

struct GaitCase {
    const char* key;
    const char* flag;
    const char* state;
};

class GaitTest : public HeroWorld, public ::testing::WithParamInterface<GaitCase> {};

TEST_P(GaitTest, KeyTogglesItsGaitOnAndOff) {
    const GaitCase& c = GetParam();
    tapKey(c.key);
    frames(1);
    EXPECT_TRUE(param(c.flag));
    // The animator needs time to enter the gait's state. The next tap is meant to arrive while
    // that state is playing, hence the ASSERT: without it the toggle-off check would mean nothing.
    frames(10);
    ASSERT_TRUE(anim->currentState(0).isName(c.state));
    // Again while in it: back to the default gait.
    tapKey(c.key);
    frames(1);
    EXPECT_FALSE(param(c.flag));
    frames(10);
    EXPECT_TRUE(anim->currentState(0).isTag("MoveTree"));
    // A third tap shows that switching off leaves the gait available again.
    tapKey(c.key);
    frames(1);
    EXPECT_TRUE(param(c.flag));
    // Only one gait at a time.
    int set = param("Walking") + param("Sprinting") + param("Sneaking");
    EXPECT_EQ(set, 1);
}

INSTANTIATE_TEST_SUITE_P(Gaits, GaitTest,
                         ::testing::Values(GaitCase{"x", "Walking", "WalkTree.TreeW"},
                                           GaitCase{"leftshift", "Sprinting", "SprintTree.TreeS"},
                                           GaitCase{"v", "Sneaking", "SneakTree.TreeSn"}),
                         [](const ::testing::TestParamInfo<GaitCase>& i) { return std::string(i.param.flag); });

TEST_F(HeroWorld, AnotherGaitKeyReplacesTheGaitAndSneakingCrouches) {
    tapKey("v");
    frames(10);
    EXPECT_TRUE(pc->crouching);
    tapKey("x");
    frames(1);
    EXPECT_TRUE(param("Walking"));
    EXPECT_FALSE(param("Sneaking"));
    // Crouching is checked only after ten frames, whereas the animator flags above must change
    // within one.
    frames(10);
    EXPECT_FALSE(pc->crouching);
}

TEST_F(HeroWorld, PunchClearsTheGaitAndOpensTheDamageWindow) {
    tapKey("leftshift");
    frames(2);
    ASSERT_TRUE(param("Sprinting"));
    tapButton("Fire1");
    frames(1);
    EXPECT_TRUE(param("Attack1"));
    EXPECT_FALSE(param("Sprinting"));
    // The window may open and close at any point in the next 30 frames (0.6 s), so its opening is
    // latched here. The value after the loop then shows that it also closed.
    bool sawWindow = false;
    for (int i = 0; i < 30; ++i) {
        frames(1);
        sawWindow = sawWindow || pc->meleeDamageWindow;
    }
    EXPECT_TRUE(sawWindow);
    EXPECT_FALSE(pc->meleeDamageWindow);
}

TEST_F(HeroWorld, BalancingOnlyOnLayerNine) {
    EXPECT_FALSE(param("Balancing"));
    place(Vec3(0, 0.2f, 20));
    frames(3);
    EXPECT_TRUE(param("Balancing"));
    // Moving off again checks that the flag is cleared and not merely raised once.
    place(Vec3(0, 0, 10.5f));
    frames(3);
    EXPECT_FALSE(param("Balancing"));
}

// ----- landing readiness -------------------------------------------------------------------------

struct LedgeCase {
    const char* name;
    float ledgeX, ledgeTop;
    bool canLandInAir;
};

class LandingTest : public HeroWorld, public ::testing::WithParamInterface<LedgeCase> {};

TEST_P(LandingTest, CanLandFollowsTheTimeSinceLeavingTheLedge) {
    const LedgeCase& c = GetParam();
    place(Vec3(c.ledgeX, c.ledgeTop, 0));
    frames(30);
    ASSERT_TRUE(hero->Grounded());
    ASSERT_TRUE(param("CanLand"));
    // Off the edge, at the ledge's height.
    place(Vec3(c.ledgeX + 2, c.ledgeTop, 0));
    float t = 0;
    // First times at which each condition holds, with -1 meaning not yet. CanLand is true on the
    // ledge, so if it weren't cleared on the first frame off the edge, canLandAt would be 0.02 and
    // fail both checks below.
    float landedAt = -1, canLandAt = -1;
    bool canLandWhileAirborne = false;
    for (int i = 0; i < 60; ++i) {
        frames(1);
        // Advanced after the frame, so t is the time at the end of that step: 0.02 for the first,
        // 1.2 for the last.
        t += 0.02f;
        if (!hero->Grounded() && param("CanLand")) canLandWhileAirborne = true;
        if (hero->Grounded() && landedAt < 0) {
            landedAt = t;
            if (c.canLandInAir) {
                // On the long drop the clock must already read zero in the first frame that
                // reports ground.
                EXPECT_EQ(hero->landingClock(), 0.0f);
            }
        }
        if (param("CanLand") && canLandAt < 0) canLandAt = t;
    }
    ASSERT_GT(landedAt, 0);
    EXPECT_EQ(canLandWhileAirborne, c.canLandInAir);
    // Short drop: ground is reported before 0.2 s, so CanLand never shows in the air and comes
    // back only at about 0.4 s. Long drop: the hero is still airborne at 0.2 s, and CanLand is
    // raised there.
    if (!c.canLandInAir) {
        EXPECT_LT(landedAt, 0.2f);
        EXPECT_NEAR(canLandAt, 0.4f, 0.03f);
    } else {
        EXPECT_NEAR(canLandAt, 0.2f, 0.03f);
    }
}

INSTANTIATE_TEST_SUITE_P(Ledges, LandingTest,
                         ::testing::Values(LedgeCase{"ShortDrop", 10, 0.65f, false},
                                           LedgeCase{"LongDrop", 20, 1.3f, true}),
                         [](const ::testing::TestParamInfo<LedgeCase>& i) { return std::string(i.param.name); });

// ----- wall runs ---------------------------------------------------------------------------------

struct WallCase {
    const char* name;
    float yaw, v;
    const char* flag;  // nullptr: no wall run
    Vec3 velocity;     // before gravity's share of the step
};

class WallRunTest : public HeroWorld, public ::testing::WithParamInterface<WallCase> {};

TEST_P(WallRunTest, VelocityAndFlagFromTheRays) {
    const WallCase& c = GetParam();
    setCameraYaw(c.yaw);
    axis("Vertical", c.v);
    // Run with the stick already pushed, so that the hero's first step beside the wall has the
    // input it needs.
    frames(1);
    // In the air, 0.1 from the wall's face at x = -20.
    place(Vec3(-19.6f, 5, 0), c.yaw);
    frames(1);
    const Vec3 vel = body->velocity();
    // Gravity acts within the same step, after the hero sets its velocity: 9.81 × 0.02 is about
    // 0.196, so a climb speed of 3 is read back as about 2.804.
    const float gravityShare = 9.81f * 0.02f;
    // All three flags are checked, so a run on the wrong side fails too. The null test must come
    // first, since a std::string can't be built from a null pointer.
    for (const char* f : {"WallRunL", "WallRunR", "WallRunUp"})
        EXPECT_EQ(param(f), c.flag && std::string(c.flag) == f) << f;
    if (c.flag) {
        EXPECT_NEAR(vel.x, c.velocity.x, 1e-3f);
        EXPECT_NEAR(vel.z, c.velocity.z, 1e-3f);
        EXPECT_NEAR(vel.y, c.velocity.y - gravityShare, 0.02f);
    } else {
        EXPECT_LT(vel.y, 0.0f);
    }
}

// The wall lies towards -x. At yaw 0 the hero faces +z and has it on the left; at 180 it faces -z,
// so the wall is on the right and the 0.8 along the wall changes sign; at -90 it faces the wall.
INSTANTIATE_TEST_SUITE_P(Walls, WallRunTest,
                         ::testing::Values(WallCase{"WallOnTheLeft", 0, 0.8f, "WallRunL", Vec3(0, 3, 0.8f)},
                                           WallCase{"WallOnTheRight", 180, 0.8f, "WallRunR", Vec3(0, 3, -0.8f)},
                                           WallCase{"WallAhead", -90, 0.8f, "WallRunUp", Vec3(-0.5f, 0, 0)},
                                           WallCase{"StickTooLow", 0, 0.1f, nullptr, Vec3(0)}),
                         [](const ::testing::TestParamInfo<WallCase>& i) { return std::string(i.param.name); });

TEST_F(HeroWorld, WallRunLastsThreeQuartersOfASecondThenRestsThreeSeconds) {
    axis("Vertical", 0.8f);
    frames(1);
    place(Vec3(-19.6f, 5, 0), 0);
    frames(1);
    ASSERT_TRUE(param("WallRunL"));
    // With the frame above this makes 34 steps, or 0.68 s. The next six reach 0.8 s, so the two
    // checks straddle the 0.75 s limit.
    frames(33);  // 0.68 s into the run
    EXPECT_TRUE(hero->canWallRun);
    frames(6);  // 0.8 s
    EXPECT_FALSE(hero->canWallRun);
    EXPECT_FALSE(param("WallRunL"));
    EXPECT_FALSE(param("WallRunR"));
    EXPECT_FALSE(param("WallRunUp"));
    // Back against the wall in the air: still resting.
    place(Vec3(-19.6f, 5, 0), 0);
    frames(1);
    EXPECT_FALSE(param("WallRunL"));
    frames(140);  // 3.62 s after the run started
    EXPECT_FALSE(hero->canWallRun);
    // The rest ends at 0.75 + 3 = 3.75 s, between this check and the one before it.
    frames(10);  // 3.82 s
    EXPECT_TRUE(hero->canWallRun);
    // The hero has been falling since the last placement, so it must be put back at the wall
    // before a new run can start.
    place(Vec3(-19.6f, 5, 0), 0);
    frames(1);
    EXPECT_TRUE(param("WallRunL"));
}

// ----- jumping ----------------------------------------------------------------------------------

struct JumpCase {
    const char* name;
    bool key;  // Space, else the touch controls' jump button
};

class JumpTest : public HeroWorld, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(JumpTest, OnePressIsOneJumpStep) {
    if (GetParam().key)
        tapKey("space");
    else
        tapButton("Jump");
    // Two physics steps in this frame: only the first sees the request.
    world().frame(2 * world().time().fixedDeltaTime());
    EXPECT_TRUE(param("Jump"));
    EXPECT_FALSE(hero->jumpRequested());
    // jumpHeight is used as an upward speed here. Two steps of gravity take about 0.39 from it,
    // and 0.05 is slack. A request dropped before the first step would leave no upward speed at
    // all.
    EXPECT_GT(body->velocity().y, hero->jumpHeight - 2 * 9.81f * 0.02f - 0.05f);
    frames(1);
    EXPECT_FALSE(hero->jumpRequested());
}

INSTANTIATE_TEST_SUITE_P(Inputs, JumpTest, ::testing::Values(JumpCase{"Space", true}, JumpCase{"TouchButton", false}),
                         [](const ::testing::TestParamInfo<JumpCase>& i) { return std::string(i.param.name); });

TEST_F(HeroWorld, NoJumpWhileTheGateIsClosed) {
    hero->canJump = false;
    tapKey("space");
    frames(1);
    EXPECT_FALSE(param("Jump"));
    EXPECT_LT(body->velocity().y, 0.5f);
}

// ----- no touch controls -------------------------------------------------------------------------

TEST_F(HeroWorld, NoJoystickMeansNoStepAtAll) {
    // The camera looks 90 degrees away from the hero, so with the stick forward any facing step
    // that still ran would show as a turn.
    setCameraYaw(90);
    Object* pad = world().find("Joystick");
    pad->setActive(false);
    axis("Vertical", 1);
    tapKey("x");
    const Vec3 start = heroObj->position();
    frames(10);
    EXPECT_EQ(hero->v, 0.0f);
    EXPECT_FALSE(param("Walking"));
    EXPECT_LT(yawGap(heroYaw(), 0), 0.01f);
    EXPECT_EQ(anim->getFloat("AxisY"), 0.0f);
    const Vec3 d = heroObj->position() - start;
    EXPECT_LT(std::sqrt(d.x * d.x + d.z * d.z), 0.01f);
    // Lifted into the air: without a probe the hero still believes it is on the ground.
    place(Vec3(0, 5, 0));
    frames(3);
    EXPECT_TRUE(hero->Grounded());

    // The same hero must recover once the pad is back: the stick is read again, and the ground
    // probe notices that it is in the air.
    pad->setActive(true);
    axis("Vertical", 1);
    frames(2);
    EXPECT_EQ(hero->v, 1.0f);
    EXPECT_FALSE(hero->Grounded());
}

}  // namespace
}  // namespace hero_test
