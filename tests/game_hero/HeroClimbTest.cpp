// The hero climbing, on the real hero prefab with the real climbing controller, in a small yard:
// a probe target the tests move, rename and turn, a wall whose top edge turns a corner, and a tower
// with a climbing wall. One frame is exactly one physics step.
#include "HeroTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace engine;
using game::HeroCtrl;
using BaseState = HeroCtrl::BaseState;
using ClimbState = HeroCtrl::ClimbState;

// Expected movements below are a speed times this step, so it has to equal the physics step the
// test world runs at.
constexpr float kDt = 0.02f;
// Height of the hands above the feet. The hero's position is at the feet, so a hero hanging
// correctly sits at local y -2.12 from the edge.
constexpr float kHands = 2.12f;       // heightOffsetToEdge
constexpr float kProbeRadius = 0.4f;  // climbCheckRadius
// The targets' colliders hang 0.01 to 0.11 below their origin (the edge).
constexpr float kColliderTop = 0.01f, kColliderBottom = 0.11f;

// Fixture for the climbing tests. Probe tests call setProbe, then place, then climbKey. setProbe
// itself runs a step, so placing the hero last keeps that step from moving him before the key is
// pressed.
class ClimbWorld : public hero_test::HeroWorld {
protected:
    void SetUp() override {
        open("ClimbYard", false);
        // A failed ASSERT inside open() returns from open() alone, so SetUp has to stop by itself
        // before it searches a world that may not have loaded.
        if (HasFatalFailure()) return;
        probe = world().find("Probe");
        ASSERT_NE(probe, nullptr);
        probeTarget = probe->child(0);
        ASSERT_NE(probeTarget, nullptr);
    }

    // The climb key with the stick at v, for one step.
    void climbKey(float v) {
        // The stick is set before the key is tapped so that the same step sees both. It is centred
        // again afterwards, so later frames run without input unless a test sets the axis itself.
        axis("Vertical", v);
        tapKey("e");
        frames(1);
        axis("Vertical", 0);
    }
    // Puts the probe target where a probe from feet at `feet` meets it after `reach` (up or down).
    void setProbe(const Vec3& feet, bool up, float reach, float yaw = 0) {
        const float hands = feet.y + kHands;
        // Reach is the gap between the probe sphere and the collider, not between origins. With
        // feet at 0 and a reach of 0.5 upwards, the sphere's top is at 2.12 + 0.4 = 2.52, and y
        // becomes 3.13, which puts the collider's bottom at 3.02. Downwards, the sphere's bottom
        // is at 1.72 and y becomes 1.23, with the collider's top at 1.22.
        const float y = up ? hands + kProbeRadius + reach + kColliderBottom : hands - kProbeRadius - reach + kColliderTop;
        probe->setPosition(Vec3(feet.x, y, feet.z + 0.6f));
        probe->setRotation(fromEuler(Vec3(0, yaw, 0)));
        frames(1);  // static colliders take their new pose at the next step
    }
    // Returns the first child of the named holder, which is the object the hero's climb view
    // reports as its target, or null when there is no such holder.
    Object* target(const char* holder) {
        Object* h = world().find(holder);
        return h ? h->child(0) : nullptr;
    }
    // Hero position in the hold's own frame: x runs along the edge, y is height relative to it,
    // and negative z is the side the hero hangs on.
    Vec3 local(const Object& t) const { return t.inverseTransformPoint(heroObj->position()); }
    float yaw() const { return heroYaw(); }

    // Grabs the wall's edge from the floor at x and waits until the hero hangs still.
    void hangOnWall(float x) {
        place(Vec3(x, 0, 0.5f));
        frames(1);
        climbKey(1);
        ASSERT_EQ(hero->baseState, BaseState::Climb);
        // All three conditions are needed: the climb state can already be Edge while the animator
        // is still blending into the hang, and the movement tests expect no motion during a blend.
        for (int i = 0; i < 300 && !(hero->climbState == ClimbState::Edge && anim->currentState(0).isName("Hang.Hang") &&
                                     !anim->isInTransition(0));
             ++i)
            frames(1);
        ASSERT_EQ(hero->climbState, ClimbState::Edge);
        ASSERT_TRUE(anim->currentState(0).isName("Hang.Hang")) << anim->currentState(0).fullName;
    }

    Object* probe = nullptr;
    Object* probeTarget = nullptr;
};

// ----- the probe ---------------------------------------------------------------------------------

struct StickCase {
    float v;
    bool grabs;
};

class ClimbStick : public ClimbWorld, public ::testing::WithParamInterface<StickCase> {};

TEST_P(ClimbStick, OnlyAFirmPushUpOrDownProbes) {
    const StickCase c = GetParam();
    const Vec3 feet(0, 0, 0);
    // The target is turned a little, so a probe that ran would show in the hero's heading.
    setProbe(feet, c.v > 0, 0.5f, 30);
    place(feet);
    climbKey(c.v);
    if (c.grabs) {
        EXPECT_EQ(hero->climbState, ClimbState::Climb);
        EXPECT_EQ(hero->baseState, BaseState::Climb);
        // The turn to the target's heading is complete within the step of the key press, hence the
        // tight tolerance.
        EXPECT_NEAR(yaw(), 30, 0.01);
        EXPECT_TRUE(hero->climbView().isClimb);
        EXPECT_EQ(hero->climbView().climbUp, c.v > 0);
    } else {
        // No probe at all: nothing was touched, so the hero neither turned to the target nor
        // took it for its own.
        EXPECT_EQ(hero->climbState, ClimbState::None);
        EXPECT_EQ(hero->baseState, BaseState::Base);
        EXPECT_GT(std::fabs(deltaAngle(yaw(), 30)), 5);
        EXPECT_FALSE(hero->climbView().isClimb);
        EXPECT_EQ(hero->climbView().target, nullptr);
        EXPECT_FALSE(body->isKinematic);
    }
}

// The cases bracket the threshold from both sides: 0.2 is still ignored and 0.25 already probes,
// with the same limit for up and down.
INSTANTIATE_TEST_SUITE_P(Probe, ClimbStick,
                         ::testing::Values(StickCase{0.1f, false}, StickCase{0.2f, false}, StickCase{-0.1f, false},
                                           StickCase{-0.2f, false}, StickCase{0.25f, true}, StickCase{-0.25f, true}));

struct ReachCase {
    const char* what;
    bool airborne;
    float reach;
    bool grabs;
};

class ClimbReach : public ClimbWorld, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(ClimbReach, InTheAirOnFootOnlyWhatIsAtTheHands) {
    const ReachCase c = GetParam();
    // At a height of 30 the hero is still well clear of the floor when the key is handled, so the
    // airborne rule applies.
    const Vec3 feet(0, c.airborne ? 30.0f : 0.0f, 0);
    setProbe(feet, true, c.reach);
    place(feet);
    climbKey(1);
    // The current check distance shrinks to 0.4 in the air, while climbReach() keeps reporting the
    // full 3.0. That is why a target 2.8 away is grabbed from the floor but one 0.6 away is missed
    // in the air.
    EXPECT_FLOAT_EQ(hero->climbCheckDistance, c.airborne ? 0.4f : 3.0f);
    EXPECT_FLOAT_EQ(hero->climbReach(), 3.0f);
    EXPECT_EQ(hero->climbState != ClimbState::None, c.grabs);
    EXPECT_EQ(hero->baseState, c.grabs ? BaseState::Climb : BaseState::Base);
}

INSTANTIATE_TEST_SUITE_P(Probe, ClimbReach,
                         ::testing::Values(ReachCase{"grounded, 1.0 away", false, 1.0f, true},
                                           ReachCase{"grounded, 2.8 away", false, 2.8f, true},
                                           ReachCase{"airborne, 0.25 away", true, 0.25f, true},
                                           ReachCase{"airborne, 0.6 away", true, 0.6f, false},
                                           ReachCase{"airborne, 1.0 away", true, 1.0f, false}),
                         [](const auto& info) {
                             std::string n = info.param.what;
                             // Test names may hold only letters, digits and underscores, so
                             // "grounded, 1.0 away" becomes "grounded__1_0_away". The cast matters
                             // because isalnum is undefined for negative char values.
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

struct TurnCase {
    float yaw;
    bool grabs;
};

class ClimbTurn : public ClimbWorld, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(ClimbTurn, ATargetTurnedPast60DegreesIsNotGrabbed) {
    const TurnCase c = GetParam();
    setProbe(Vec3(0), true, 0.5f, c.yaw);
    place(Vec3(0));
    climbKey(1);
    if (c.grabs) {
        EXPECT_EQ(hero->climbState, ClimbState::Climb);
        // Headings are compared by their difference, so that -59 and 301 count as the same
        // direction.
        EXPECT_NEAR(deltaAngle(yaw(), c.yaw), 0, 0.01);
        EXPECT_EQ(hero->climbView().target, probeTarget);
    } else {
        EXPECT_EQ(hero->climbState, ClimbState::None);
        // A target refused for its angle leaves the heading alone, unlike one refused for its
        // name, which the hero does turn to.
        EXPECT_NEAR(yaw(), 0, 0.01);
        EXPECT_EQ(hero->climbView().target, nullptr);
    }
}

// One degree either side of the limit is tried in both directions, plus a target facing fully
// backwards.
INSTANTIATE_TEST_SUITE_P(Probe, ClimbTurn,
                         ::testing::Values(TurnCase{0, true}, TurnCase{59, true}, TurnCase{-59, true},
                                           TurnCase{61, false}, TurnCase{-61, false}, TurnCase{180, false}));

struct NameCase {
    const char* name;
    bool up, airborne;
    ClimbState state;
    bool top, overhang;
};

class ClimbNames : public ClimbWorld, public ::testing::WithParamInterface<NameCase> {};

// The hold's name decides the state and the flags, together with the direction of the probe and
// whether the hero is airborne. A "climbWall" gives Wall when probed upwards from the floor, Area
// when probed from the air, and nothing when probed downwards. Matching is case-sensitive, so
// "climbobject" is refused.
TEST_P(ClimbNames, TheNameSaysWhatKindOfHoldItIs) {
    const NameCase c = GetParam();
    probeTarget->setName(c.name);
    const Vec3 feet(0, c.airborne ? 30.0f : 0.0f, 0);
    // A reach of 0.3 is within the 0.4 allowed in the air, so the airborne case touches its target
    // too.
    setProbe(feet, c.up, 0.3f, 20);
    place(feet);
    climbKey(c.up ? 1.0f : -1.0f);
    const bool climbable = c.state != ClimbState::None;
    EXPECT_EQ(hero->climbState, c.state);
    EXPECT_EQ(hero->baseState, climbable ? BaseState::Climb : BaseState::Base);
    // The body is kinematic exactly when a hold was taken. Otherwise physics keeps control of the
    // hero.
    EXPECT_EQ(body->isKinematic, climbable);
    EXPECT_EQ(hero->climbView().isTop, c.top);
    EXPECT_EQ(hero->climbView().isOverhang, c.overhang);
    // Climbable or not, the hero has turned to what it touched; on foot the stick then starts
    // easing it back towards the camera.
    EXPECT_NEAR(yaw(), 20, climbable ? 0.01 : 6.0);
    // isClimb says that the probe met something, not that the hero is climbing, so it is true even
    // for "Crate".
    EXPECT_TRUE(hero->climbView().isClimb);
}

INSTANTIATE_TEST_SUITE_P(
    Probe, ClimbNames,
    ::testing::Values(NameCase{"climbObject", true, false, ClimbState::Climb, false, false},
                      NameCase{"climbObjectOh", true, false, ClimbState::Climb, false, true},
                      NameCase{"climbObjectTop", true, false, ClimbState::Climb, true, false},
                      NameCase{"climbObjectTopOh", true, false, ClimbState::Climb, true, true},
                      NameCase{"climbWall", true, false, ClimbState::Wall, true, false},
                      NameCase{"climbWall", true, true, ClimbState::Area, true, false},
                      NameCase{"climbArea", true, false, ClimbState::Area, false, false},
                      NameCase{"climbObject", false, false, ClimbState::Climb, false, false},
                      NameCase{"climbObjectOh", false, false, ClimbState::Climb, false, true},
                      NameCase{"climbObjectTopOh", false, false, ClimbState::Climb, true, true},
                      NameCase{"climbArea", false, false, ClimbState::Area, false, false},
                      NameCase{"climbWall", false, false, ClimbState::None, false, false},
                      NameCase{"Crate", true, false, ClimbState::None, false, false},
                      NameCase{"climbobject", false, false, ClimbState::None, false, false}));

TEST_F(ClimbWorld, AHoldScaledToNothingIsNotHeld) {
    // Its collider keeps its old shape until refreshed, so the probe still meets it.
    probeTarget->setLocalScale(Vec3(0, 1, 1));
    setProbe(Vec3(0), true, 0.5f, 20);
    place(Vec3(0));
    climbKey(1);
    EXPECT_EQ(hero->climbState, ClimbState::None);
    EXPECT_EQ(hero->baseState, BaseState::Base);
    EXPECT_FALSE(body->isKinematic);
    // The hold is rejected before the hero turns to it, although its yaw of 20 would otherwise
    // show in his heading.
    EXPECT_NEAR(yaw(), 0, 0.01);
    frames(10);
    // A transform with a zero scale has no inverse, and using one could put infinities or NaN into
    // the position. The ten steps give such a value time to appear.
    EXPECT_TRUE(std::isfinite(heroObj->position().x) && std::isfinite(heroObj->position().y));
}

// ----- moving onto the hold ----------------------------------------------------------------------

struct StartCase {
    bool up;
    float reach;
    const char* start;
};

class ClimbStart : public ClimbWorld, public ::testing::WithParamInterface<StartCase> {};

TEST_P(ClimbStart, LongAndShortReachesUpAndDownStartTheirOwnAnimations) {
    const StartCase c = GetParam();
    setProbe(Vec3(0), c.up, c.reach);
    place(Vec3(0));
    climbKey(c.up ? 1.0f : -1.0f);
    ASSERT_EQ(hero->climbState, ClimbState::Climb);
    // A reach above 1 counts as long. 1.5 upwards therefore starts "Climb", while 0.8 starts
    // "ClimbShort".
    EXPECT_EQ(hero->climbView().climbLong, c.reach > 1);
    // The start bools are checked one step after the grab, and by then isClimb has been cleared
    // again.
    frames(1);
    // Checking all four bools proves that the expected one is set and also that the other three
    // are not.
    for (const char* b : {"Climb", "ClimbShort", "ClimbDown", "ClimbDownShort"})
        EXPECT_EQ(param(b), std::string(b) == c.start) << b;
    EXPECT_FALSE(hero->climbView().isClimb);
}

INSTANTIATE_TEST_SUITE_P(ClimbTo, ClimbStart,
                         ::testing::Values(StartCase{true, 1.5f, "Climb"}, StartCase{true, 0.8f, "ClimbShort"},
                                           StartCase{false, 1.5f, "ClimbDown"},
                                           StartCase{false, 0.8f, "ClimbDownShort"}));

// The variant is random, so each round compares the playing state with the drawn RandomM value
// instead of expecting a fixed one.
TEST_F(ClimbWorld, ALongReachUpPlaysTheStartVariantTheProbeDrew) {
    const char* variants[] = {"Start.JumpGrab", "Start.LeapGrab", "Start.SpringGrab"};
    bool seen[3] = {false, false, false};
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        setProbe(Vec3(0), true, 1.5f);
        place(Vec3(0));
        climbKey(1);
        ASSERT_EQ(hero->baseState, BaseState::Climb);
        frames(2);
        const int v = anim->getInt("RandomM");
        ASSERT_TRUE(v >= 0 && v <= 2) << v;
        EXPECT_TRUE(anim->currentState(0).isName(variants[v])) << anim->currentState(0).fullName;
        seen[v] = true;
        tapKey("space");
        // The next round needs a hero standing on the floor, since in the air the reach would drop
        // to 0.4 and the target 1.5 away would be missed.
        for (int i = 0; i < 100 && !(hero->baseState == BaseState::Base && hero->Grounded()); ++i) frames(1);
        ASSERT_EQ(hero->baseState, BaseState::Base);
        frames(20);
    }
    // Asking for two different variants in eight rounds, not all three, keeps the random draw from
    // failing the test by chance. With equal odds, one variant eight times running comes up about
    // once in 2187 runs.
    EXPECT_GE(seen[0] + seen[1] + seen[2], 2);
}

TEST_F(ClimbWorld, TheHeroWaitsOutThePreparationThenHangsFromTheEdge) {
    Object* edge = target("WallEdge");
    ASSERT_NE(edge, nullptr);
    place(Vec3(30, 0, 0.5f));
    frames(1);
    climbKey(1);
    ASSERT_EQ(hero->climbState, ClimbState::Climb);
    const Vec3 before = heroObj->position();
    frames(3);
    ASSERT_TRUE(anim->currentState(0).isTag("Pre")) << anim->currentState(0).fullName;
    // While the state tagged "Pre" plays, the hero must not move, although the climb state is
    // already Climb.
    EXPECT_NEAR(glm::length(heroObj->position() - before), 0, 1e-4);
    hangOnWall(30);
    // Gives the distance correction time to settle at 0.2 from the face before the position is
    // measured.
    frames(30);
    const Vec3 p = local(*edge);
    EXPECT_NEAR(p.y, -kHands, 0.01);
    EXPECT_NEAR(p.z, -0.2, 0.01);
    EXPECT_TRUE(body->isKinematic);
    EXPECT_FALSE(param("ClimbShort"));
}

// ----- hanging on an edge ------------------------------------------------------------------------

class ClimbShuffle : public ClimbWorld, public ::testing::WithParamInterface<float> {};

// Each animation cycle has a fast and a slow half, and the order depends on the direction. Moving
// right, the first half runs at 0.9 and the second at 0.3; moving left, it is the other way round.
// Per step that is 0.018 or 0.006.
TEST_P(ClimbShuffle, HandOverHandAtTheSpeedOfEachHalfCycle) {
    const float dir = GetParam();
    Object* edge = target("WallEdge");
    hangOnWall(30);
    axis("Horizontal", dir);
    int fast = 0, slow = 0;
    for (int i = 0; i < 120; ++i) {
        // Read before the step, because a blend already running at that point holds the hero still
        // for the step.
        const bool busy = anim->isInTransition(0);
        const Vec3 before = heroObj->position();
        frames(1);
        ASSERT_EQ(hero->climbState, ClimbState::Edge);
        const float moved = glm::dot(heroObj->position() - before, edge->right());
        if (busy) {
            EXPECT_NEAR(moved, 0, 1e-5) << "step " << i;
            continue;
        }
        const StateInfo& st = hero->stateSnapshot();
        // normalizedTime goes on counting across loops, so only its fraction tells which half is
        // playing: 3.7 is in the second half.
        const bool firstHalf = st.normalizedTime - std::floor(st.normalizedTime) < 0.5f;
        const float s = (dir > 0) == firstHalf ? 0.9f : 0.3f;
        EXPECT_NEAR(moved, dir * s * kDt, 1e-5) << "step " << i << " at " << st.normalizedTime;
        (s > 0.5f ? fast : slow)++;
    }
    // Both speeds must have been seen often, otherwise the loop could pass without testing one of
    // the halves.
    EXPECT_GT(fast, 10);
    EXPECT_GT(slow, 10);
}

INSTANTIATE_TEST_SUITE_P(EdgeClimb, ClimbShuffle, ::testing::Values(1.0f, -1.0f));

TEST_F(ClimbWorld, PastTheEndOfTheEdgeTheHeroLetsGo) {
    Object* edge = target("WallEdge");
    hangOnWall(32.2f);
    axis("Horizontal", 1);
    bool sawHang = false;
    for (int i = 0; i < 400 && hero->climbState == ClimbState::Edge; ++i) {
        // Taken before the step, since the hero's decision rests on where he was when the step
        // began. From 0.44 to 0.5 he hangs at the end with HangR set; from 0.5 on he lets go.
        const float x = local(*edge).x;
        frames(1);
        if (x >= 0.5f) {
            EXPECT_EQ(hero->climbState, ClimbState::None);
        } else if (x >= 0.44f) {
            EXPECT_EQ(hero->climbState, ClimbState::Edge);
            EXPECT_TRUE(param("HangR"));
            sawHang = true;
        } else {
            EXPECT_FALSE(param("HangR")) << x;
        }
    }
    EXPECT_TRUE(sawHang);
    ASSERT_EQ(hero->climbState, ClimbState::None);
    // Letting go takes two steps: climbState becomes None first, and on the next step the base
    // state, the body and the ground controller are given back.
    frames(1);
    EXPECT_EQ(hero->baseState, BaseState::Base);
    EXPECT_FALSE(body->isKinematic);
    EXPECT_EQ(hero->climbView().target, nullptr);
    EXPECT_TRUE(hero->climbView().reset);
    EXPECT_TRUE(anim->hasParameter("Walking"));  // the ground controller is back
    EXPECT_NEAR(yaw(), 0, 0.01);
    frames(60);
    EXPECT_NEAR(heroObj->position().y, 0, 0.05);  // dropped to the floor
}

TEST_F(ClimbWorld, TheJumpKeyLetsGo) {
    hangOnWall(30);
    tapKey("space");
    frames(1);
    EXPECT_EQ(hero->climbState, ClimbState::None);
    frames(1);
    EXPECT_EQ(hero->baseState, BaseState::Base);
    EXPECT_FALSE(body->isKinematic);
    frames(60);
    EXPECT_NEAR(heroObj->position().y, 0, 0.05);
}

struct MatchCase {
    float dist;
    float moved;  // towards the face, per step
};

class ClimbMatch : public ClimbWorld, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(ClimbMatch, TheDistanceToTheFaceIsCorrectedToTheCentimetre) {
    const MatchCase c = GetParam();
    Object* edge = target("WallEdge");
    hangOnWall(30);
    // Starts the hero at the right height but c.dist out from the face, so that the single step
    // that follows shows just the distance correction.
    heroObj->setPosition(edge->transformPoint(Vec3(0, -kHands, -c.dist)));
    frames(1);
    ASSERT_EQ(hero->climbState, ClimbState::Edge);
    const Vec3 p = local(*edge);
    // Positive means towards the face, and the goal is 0.2. At 0.5 he is 0.3 off and moves 2.8 *
    // 0.02 = 0.056. At 0.15 he is too close and backs off by 0.525 * 0.02 = 0.0105. At 0.204 the
    // error is under a centimetre and he stays put.
    EXPECT_NEAR(p.z - -c.dist, c.moved, 1e-5);
    EXPECT_NEAR(p.y, -kHands, 1e-5);  // 2.12 already
}

// climbSpeed 0.7, smoothDistanceSpeed 2: 2.8 units a second when more than 0.1 off, else 0.525.
INSTANTIATE_TEST_SUITE_P(MatchP, ClimbMatch,
                         ::testing::Values(MatchCase{0.5f, 0.056f}, MatchCase{0.25f, 0.0105f},
                                           MatchCase{0.15f, -0.0105f}, MatchCase{0.204f, 0.0f},
                                           MatchCase{0.196f, 0.0f}, MatchCase{0.35f, 0.056f}));

TEST_F(ClimbWorld, ShufflingIntoACornerTurnsOntoTheNextEdge) {
    Object* side = target("SideEdge");
    hangOnWall(28.2f);
    axis("Horizontal", -1);
    for (int i = 0; i < 200 && hero->climbState == ClimbState::Edge; ++i) frames(1);
    ASSERT_EQ(hero->climbState, ClimbState::Corner);
    EXPECT_TRUE(param("CornerL"));
    // The side edge becomes the target as soon as the turn begins, not when it ends.
    EXPECT_EQ(hero->climbView().target, side);
    EXPECT_FLOAT_EQ(hero->climbView().cornerReach, -0.4f);
    // The stick is released so that the hero does not shuffle on along the new edge once the turn
    // is over; the last check needs him short of its ends.
    axis("Horizontal", 0);
    for (int i = 0; i < 300 && hero->climbState == ClimbState::Corner; ++i) frames(1);
    ASSERT_EQ(hero->climbState, ClimbState::Edge);
    EXPECT_FALSE(param("CornerL"));
    EXPECT_NEAR(deltaAngle(yaw(), 90), 0, 0.02);
    // The turn need not end at the exact hanging distance, so the correction gets a second to
    // finish.
    frames(50);
    const Vec3 p = local(*side);
    EXPECT_NEAR(p.z, -0.2, 0.01);
    EXPECT_NEAR(p.y, -kHands, 0.01);
    EXPECT_LT(std::fabs(p.x), 0.44f);
}

// ----- over the top ------------------------------------------------------------------------------

TEST_F(ClimbWorld, PullingUpRisesThenStepsForwardThenDropsOntoTheTop) {
    hangOnWall(30);
    tapKey("e");
    frames(1);
    ASSERT_EQ(hero->climbState, ClimbState::Top);
    EXPECT_TRUE(param("Top"));
    int rising = 0, stepping = 0, dropping = 0;
    for (int i = 0; i < 200 && hero->climbState == ClimbState::Top; ++i) {
        const bool busy = anim->isInTransition(0);
        const Vec3 before = heroObj->position();
        // Position and heading are captured before the step so that the movement can be split into
        // its upward and forward parts.
        const Vec3 fwd = heroObj->forward();
        frames(1);
        const StateInfo& st = hero->stateSnapshot();
        const Vec3 moved = heroObj->position() - before;
        if (busy || !st.isTag("Top")) {
            EXPECT_NEAR(glm::length(moved), 0, 1e-5);
            continue;
        }
        const float t = st.normalizedTime;
        if (t <= 0.4f) {
            // 0.02 * 0.7 * 8 = 0.112 up per step, with no forward part yet: going forward this
            // early would push him into the wall.
            EXPECT_NEAR(moved.y, kDt * 0.7f * 8, 1e-5) << t;
            EXPECT_NEAR(glm::dot(moved, fwd), 0, 1e-5) << t;
            EXPECT_TRUE(body->isKinematic);
            ++rising;
        } else if (t <= 0.6f) {
            EXPECT_NEAR(moved.y, 0, 1e-5) << t;
            // 0.02 * 0.7 * 2.5 = 0.035 forward per step at constant height.
            EXPECT_NEAR(glm::dot(moved, fwd), kDt * 0.7f * 2.5f, 1e-5) << t;
            EXPECT_TRUE(body->isKinematic);
            ++stepping;
        } else if (t <= 1) {
            // The body is handed back to physics while the state is still Top, so gravity sets him
            // down on the wall.
            EXPECT_FALSE(body->isKinematic) << t;
            EXPECT_EQ(hero->climbState, ClimbState::Top);
            ++dropping;
        } else {
            EXPECT_EQ(hero->climbState, ClimbState::None);
        }
    }
    EXPECT_GT(rising, 5);
    EXPECT_GT(stepping, 5);
    EXPECT_GT(dropping, 5);
    ASSERT_EQ(hero->climbState, ClimbState::None);
    frames(1);
    EXPECT_EQ(hero->baseState, BaseState::Base);
    frames(30);
    EXPECT_NEAR(heroObj->position().y, 3.2f, 0.05);
    EXPECT_GT(heroObj->position().z, 1.0f);  // on the wall, past its face
    EXPECT_TRUE(hero->Grounded());
}

// ----- wall faces --------------------------------------------------------------------------------

TEST_F(ClimbWorld, AWallIsClimbedUpToItsTopAndDownToTheGround) {
    Object* wall = target("TowerFace");
    place(Vec3(60, 0, 0.5f));
    frames(1);
    climbKey(1);
    ASSERT_EQ(hero->climbState, ClimbState::Wall);
    EXPECT_TRUE(hero->climbView().isTop);
    axis("Vertical", 1);
    // Lets the climbing animation get going, so that the steps measured next all run at full
    // speed.
    frames(10);
    EXPECT_TRUE(param("WallClimb"));
    for (int i = 0; i < 20; ++i) {
        const float y = heroObj->position().y;
        frames(1);
        // 0.02 * 0.7 * 1.3 = 0.0182 per step.
        EXPECT_NEAR(heroObj->position().y - y, kDt * 0.7f * 1.3f, 1e-4);
    }
    EXPECT_NEAR(local(*wall).z, -0.2, 0.01);

    axis("Vertical", -1);
    // No key is pressed here: reaching the ground with the stick held down is enough to end the
    // climb.
    for (int i = 0; i < 300 && hero->baseState == BaseState::Climb; ++i) frames(1);
    EXPECT_EQ(hero->baseState, BaseState::Base);
    EXPECT_FALSE(body->isKinematic);
    axis("Vertical", 0);

    // The second climb starts afresh from the floor and holds the stick up until the wall state
    // gives way to hanging on the top edge.
    place(Vec3(60, 0, 0.5f));
    frames(1);
    climbKey(1);
    axis("Vertical", 1);
    for (int i = 0; i < 400 && hero->climbState == ClimbState::Wall; ++i) frames(1);
    ASSERT_EQ(hero->climbState, ClimbState::Edge);
    EXPECT_FALSE(param("WallClimb"));
    // The hero's feet must be less than 2.12 * 1.1 = 2.332 from the height of the target's origin
    // when the hang takes over.
    EXPECT_LT(std::fabs(local(*wall).y), kHands * 1.1f);
}

}  // namespace
