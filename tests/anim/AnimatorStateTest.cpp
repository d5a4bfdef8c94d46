/*
 * Checks how AnimatorState moves between states, keeps time, stores parameters, swaps controllers
 * and holds IK goals. The fixture gives each test its own animator on transitions.json; the
 * standalone tests build theirs from a loaded controller. The usual path is to set parameters,
 * call evaluate() with a chosen step and read the state back, since transitions are tested during
 * evaluation. play(), crossFade() and setController() differ: their result can be read before the
 * next evaluate().
 */
#include "AnimTestData.h"
#include "engine/anim/AnimatorState.h"

using namespace engine;
using animtest::loadFixture;

namespace {

class TransitionsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ctrl = loadFixture("transitions.json");
        ASSERT_TRUE(ctrl);
        a.setController(ctrl);
    }
    std::string current() const { return a.currentState(0).fullName; }
    std::shared_ptr<const AnimatorController> ctrl;
    AnimatorState a;
};

TEST_F(TransitionsFixture, StartsInDefaultStatesWithDefaults) {
    EXPECT_EQ(current(), "Base Layer.Idle");
    EXPECT_EQ(a.currentState(0).tag, "Rest");
    EXPECT_EQ(a.currentState(1).fullName, "Feet IK.Empty");
    EXPECT_EQ(a.layerCount(), 2);
    EXPECT_FLOAT_EQ(a.layerWeight(0), 1);
    EXPECT_FLOAT_EQ(a.layerWeight(1), 0);
    EXPECT_TRUE(a.layerIkPass(1));
    EXPECT_FALSE(a.layerIkPass(0));
    EXPECT_FLOAT_EQ(a.getFloat("Speed"), 0.25f);
    EXPECT_EQ(a.getInt("Mode"), 0);
    a.setLayerWeight(1, 1);
    EXPECT_FLOAT_EQ(a.layerWeight(1), 1);
    // Weights are clamped: asking for 7 leaves the layer at 1.
    a.setLayerWeight(1, 7);
    EXPECT_FLOAT_EQ(a.layerWeight(1), 1);
}

TEST_F(TransitionsFixture, ExitTimeTransitionWaitsForExitTimeThenCrossFades) {
    // Go alone is not enough here, because this transition needs its condition and its exit time
    // of 0.5. Steps of 0.2 reach 0.4, still short of it, and then 0.6, which crosses it.
    a.setBool("Go", true);
    a.evaluate(0.2f);
    a.evaluate(0.2f);
    EXPECT_FALSE(a.isInTransition(0)) << "fired before its exit time";
    EXPECT_NEAR(a.currentState(0).normalizedTime, 0.4f, 1e-5f);
    a.evaluate(0.2f);  // crosses 0.5
    ASSERT_TRUE(a.isInTransition(0));
    EXPECT_EQ(current(), "Base Layer.Idle") << "the source stays current during the cross-fade";
    StateInfo next = a.nextState(0);
    ASSERT_TRUE(next.valid);
    EXPECT_EQ(next.fullName, "Base Layer.Action.Swing");
    EXPECT_TRUE(next.isTag("Attack1"));
    // The fade lasts 0.2 s and counts from zero after the step that opened it. The 0.1 s by which
    // that step passed the exit point is not carried over, so one step of 0.1 gives progress 0.5
    // and the next completes the switch.
    a.evaluate(0.1f);
    EXPECT_TRUE(a.isInTransition(0));
    EXPECT_NEAR(a.transitionProgress(0), 0.5f, 1e-4f);
    a.evaluate(0.1f);
    EXPECT_FALSE(a.isInTransition(0));
    EXPECT_FALSE(a.nextState(0).valid);
    EXPECT_EQ(current(), "Base Layer.Action.Swing");
    // Swing is 2 s long and has played for the 0.2 s of the fade.
    EXPECT_NEAR(a.currentState(0).normalizedTime, 0.1f, 1e-4f);
    EXPECT_FLOAT_EQ(a.currentState(0).length, 2);
}

TEST_F(TransitionsFixture, ConditionBecomingTrueAfterExitPointWaitsForNextLoop) {
    a.evaluate(0.6f);  // past 0.5 with Go still false
    EXPECT_FALSE(a.isInTransition(0));
    // The exit point of the first loop is already behind at 0.6. Testing only "time is past 0.5"
    // would fire at 0.9; the transition has to see a step that crosses 0.5, 1.5 and so on.
    a.setBool("Go", true);
    a.evaluate(0.3f);  // 0.9
    a.evaluate(0.5f);  // 1.4
    EXPECT_FALSE(a.isInTransition(0)) << "an exit time only opens once per loop";
    a.evaluate(0.2f);  // 1.6 crosses 1.5
    EXPECT_TRUE(a.isInTransition(0));
}

TEST_F(TransitionsFixture, ConditionOnlyTransitionFiresOnTheEvaluationAfterItHolds) {
    a.setFloat("Speed", 0.5f);  // "greater" is strict
    // A step of zero still tests conditions, which keeps the clock out of this test. At exactly
    // 0.5 the condition fails, and at 0.51 it passes.
    a.evaluate(0);
    EXPECT_EQ(current(), "Base Layer.Idle");
    a.setFloat("Speed", 0.51f);
    a.evaluate(0);
    EXPECT_EQ(current(), "Base Layer.Action.Swing") << "zero duration switches at once";
    EXPECT_FALSE(a.isInTransition(0));
}

TEST_F(TransitionsFixture, TriggerIsConsumedOnceByTheTransitionThatUsesIt) {
    a.setTrigger("Fire");
    // Eighteen evaluations pass without clearing the trigger. It is used up by a transition that
    // fires on it, not by the passing of frames.
    animtest::run(a, 0.3f);  // no transition out of Idle tests it: it stays set
    EXPECT_TRUE(a.getTrigger("Fire"));
    // play() enters Swing, whose transition does test Fire, so the next evaluation moves on to
    // Recoil and clears the trigger.
    a.play("Action.Swing");
    a.evaluate(0.01f);
    EXPECT_EQ(current(), "Base Layer.Recoil");
    EXPECT_FALSE(a.getTrigger("Fire"));
    animtest::run(a, 0.6f);  // Recoil ends and returns to Idle
    EXPECT_EQ(current(), "Base Layer.Idle");
    // The state is named without its "Action." prefix this time, and play() finds the same state.
    a.play("Swing");
    animtest::run(a, 0.5f);
    EXPECT_EQ(current(), "Base Layer.Action.Swing") << "a consumed trigger must not fire again";

    a.setTrigger("Fire");
    // Resetting before any evaluation withdraws the trigger, so no transition ever sees it.
    a.resetTrigger("Fire");
    a.evaluate(0.01f);
    EXPECT_EQ(current(), "Base Layer.Action.Swing");
}

TEST_F(TransitionsFixture, AnyStateTransitionHonoursCanTransitionToSelf) {
    a.setInt("Mode", 3);
    a.evaluate(0.1f);
    StateInfo s = a.currentState(0);
    EXPECT_EQ(s.fullName, "Base Layer.SwordCombo_L.slash2.5");
    // A name matches with or without the machine prefix. The state's own name contains a dot, so
    // cutting at the last dot would wrongly give "2.5" as the short name; the check below rules
    // that out.
    EXPECT_TRUE(s.isName("SwordCombo_L.slash2.5"));
    EXPECT_TRUE(s.isName("slash2.5"));
    EXPECT_FALSE(s.isName("2.5"));
    EXPECT_TRUE(s.isTag("Attack2"));
    // Mode is still 3, so the any-state condition holds on each of these 30 frames. Re-entering
    // would restart the clock and keep it near 0; reaching 0.5 shows that the state was left
    // alone.
    animtest::run(a, 0.5f);
    EXPECT_NEAR(a.currentState(0).normalizedTime, 0.5f, 1e-3f) << "re-entered itself though not allowed to";
    a.setInt("Mode", 2);
    a.evaluate(0.01f);
    EXPECT_EQ(current(), "Base Layer.Idle");
}

TEST_F(TransitionsFixture, NormalizedTimeGrowsAcrossLoopsAndFollowsSpeeds) {
    animtest::run(a, 1.5f);
    StateInfo s = a.currentState(0);
    EXPECT_NEAR(s.normalizedTime, 1.5f, 1e-3f);
    EXPECT_EQ(s.tag, "Rest");
    EXPECT_FLOAT_EQ(s.length, 1);
    a.setFloat("Rate", 2);  // the state's speed parameter
    // The parameter multiplies the step: 1.5 + 0.25 * 2 = 2.0 loops.
    a.evaluate(0.25f);
    EXPECT_NEAR(a.currentState(0).normalizedTime, 2.0f, 1e-3f);
    EXPECT_FLOAT_EQ(a.currentState(0).speed, 2);
    a.setFloat("Rate", 1);
    a.setSpeed(1.2f);  // playback speed of the whole animator
    // With Rate back at 1 only the animator's own speed counts: 2.0 + 0.5 * 1.2 = 2.6.
    a.evaluate(0.5f);
    EXPECT_NEAR(a.currentState(0).normalizedTime, 2.6f, 1e-3f);

    // A one-shot state keeps counting past its end, so "played past x" tests keep working.
    a.setSpeed(1);
    a.play("Recoil");
    // Recoil lasts 0.5 s, so 0.2 s is 0.4 of its length. Normalized time is a fraction of the
    // clip, not seconds.
    a.evaluate(0.2f);
    EXPECT_NEAR(a.currentState(0).normalizedTime, 0.4f, 1e-4f);
    EXPECT_EQ(a.currentState(0).tag, "Hit");
}

TEST_F(TransitionsFixture, PlayAndCrossFadeJumpDirectly) {
    // The third argument is a normalized start time, visible at once without an evaluation.
    EXPECT_TRUE(a.play("Recoil", 0, 0.5f));
    EXPECT_EQ(current(), "Base Layer.Recoil");
    EXPECT_FLOAT_EQ(a.currentState(0).normalizedTime, 0.5f);
    EXPECT_TRUE(a.crossFade("Idle", 0.25f));
    EXPECT_TRUE(a.isInTransition(0));
    EXPECT_EQ(a.nextState(0).fullName, "Base Layer.Idle");
    // One step longer than the fade finishes it and leaves the target as the current state.
    a.evaluate(0.3f);
    EXPECT_EQ(current(), "Base Layer.Idle");
    // A refused request, for an unknown state or a layer that does not exist, returns false and
    // leaves the current state in place.
    EXPECT_FALSE(a.play("NoSuchState"));
    EXPECT_FALSE(a.play("Idle", 5));
    EXPECT_EQ(current(), "Base Layer.Idle");
}

TEST_F(TransitionsFixture, UnknownOrMistypedParametersAreIgnored) {
    a.setFloat("Nope", 1);
    // A write through a setter of another type is dropped rather than converted, so Speed keeps
    // its default of 0.25 and Go stays false. Reading an unknown float gives 0.
    a.setBool("Speed", true);  // Speed is a float
    a.setInt("Go", 4);         // Go is a bool
    a.setTrigger("Go");
    EXPECT_FLOAT_EQ(a.getFloat("Nope"), 0);
    EXPECT_FLOAT_EQ(a.getFloat("Speed"), 0.25f);
    EXPECT_FALSE(a.getBool("Go"));
    EXPECT_FALSE(a.hasParameter("Nope"));
    EXPECT_TRUE(a.hasParameter("Go"));
    a.evaluate(0.1f);
    EXPECT_EQ(current(), "Base Layer.Idle");
}

TEST_F(TransitionsFixture, DisabledAnimatorStandsStill) {
    a.setEnabled(false);
    animtest::run(a, 0.5f);
    EXPECT_FLOAT_EQ(a.currentState(0).normalizedTime, 0);
    a.setEnabled(true);
    // Time spent disabled is not made up later: the clock goes from 0 to 0.5, not to 1.0.
    a.evaluate(0.5f);
    EXPECT_NEAR(a.currentState(0).normalizedTime, 0.5f, 1e-5f);
    a.setCullWhenOffscreen(true);
    EXPECT_TRUE(a.cullWhenOffscreen());
}

TEST(DampedFloat, ApproachesTargetWithinDampTimeWithoutOvershoot) {
    auto ctrl = loadFixture("transitions.json");
    ASSERT_TRUE(ctrl);
    struct Case {
        float dampTime, dt;
    };
    for (Case c : {Case{0.15f, 1.0f / 60}, Case{0.15f, 0.02f}, Case{0.5f, 1.0f / 30}}) {
        // A new animator for each case keeps damping progress from the previous case out. Speed is
        // then set to 0 because its default is 0.25.
        AnimatorState a(ctrl);
        a.setFloat("Speed", 0);
        float t = 0, prev = 0;
        // Takes only steps that fit within dampTime: 0.15 s at 0.02 s gives 7 steps, ending at
        // 0.14. The small tolerance keeps a last step that rounding would push just past the
        // limit.
        while (t + c.dt <= c.dampTime + 1e-6f) {
            a.setFloat("Speed", 1, c.dampTime, c.dt);
            float v = a.getFloat("Speed");
            EXPECT_GE(v, prev) << "damping must move monotonically from rest";
            prev = v;
            t += c.dt;
        }
        EXPECT_GT(prev, 0.8f) << "dampTime " << c.dampTime << " dt " << c.dt;
        EXPECT_LT(prev, 1.0f);
        // Keeps damping long after dampTime, where the value must settle on the target instead of
        // swinging past it.
        for (int i = 0; i < 200; ++i) a.setFloat("Speed", 1, c.dampTime, c.dt);
        EXPECT_NEAR(a.getFloat("Speed"), 1, 1e-3f);
        EXPECT_LE(a.getFloat("Speed"), 1.0f + 1e-4f);
    }
    AnimatorState a(ctrl);
    a.setFloat("Speed", -1, 0, 0.016f);
    EXPECT_FLOAT_EQ(a.getFloat("Speed"), -1) << "no damp time sets at once";
    // One step of 5 s is over thirty times the damp time, the kind of frame a long stall produces.
    a.setFloat("Speed", 1, 0.15f, 5.0f);
    EXPECT_NEAR(a.getFloat("Speed"), 1, 1e-3f) << "a long step must not overshoot or blow up";
}

TEST(ControllerSwap, NewControllerTakesOverWithItsDefaults) {
    auto first = loadFixture("transitions.json");
    auto second = loadFixture("locomotion.json");
    ASSERT_TRUE(first && second);
    AnimatorState a(first);
    a.setInt("Mode", 3);
    a.evaluate(0.1f);
    ASSERT_EQ(a.currentState(0).shortName, "slash2.5");

    a.setController(second);
    EXPECT_EQ(a.controller(), second);
    EXPECT_EQ(a.currentState(0).fullName, "Base Layer.MoveTree");
    EXPECT_EQ(a.currentState(1).fullName, "Arms.Empty");
    EXPECT_FALSE(a.hasParameter("Mode"));
    EXPECT_TRUE(a.getBool("Grounded"));
    a.setFloat("AxisY", 0.5f);
    a.evaluate(0.1f);
    EXPECT_GT(a.rootDelta().localDisplacement.z, 0) << "the new controller's clips drive the root";

    // Going back to the first controller does not restore the earlier Mode of 3 or slash2.5;
    // parameters, state and time begin again from the defaults.
    a.setController(first);
    EXPECT_EQ(a.getInt("Mode"), 0);
    EXPECT_EQ(a.currentState(0).fullName, "Base Layer.Idle");
    EXPECT_FLOAT_EQ(a.currentState(0).normalizedTime, 0);

    // An animator without a controller can still be evaluated and queried: it has no layers and
    // its current state is reported as invalid.
    a.setController(nullptr);
    a.evaluate(0.1f);
    EXPECT_EQ(a.layerCount(), 0);
    EXPECT_FALSE(a.currentState(0).valid);
    a.setFloat("AxisY", 1);  // logged, ignored
}

TEST(IkGoals, KeptForTheFrameAndClearedByTheNextEvaluation) {
    auto ctrl = loadFixture("transitions.json");
    ASSERT_TRUE(ctrl);
    AnimatorState a(ctrl);
    // Evaluates first, because evaluate() clears the goals and would wipe any set before it.
    a.evaluate(0.016f);
    a.setIkPosition(IkGoal::LeftFoot, {0.1f, 0.09f, 0});
    a.setIkPositionWeight(IkGoal::LeftFoot, 0.7f);
    // Moves the body relative to the animator's own value, which is at height 0 here, so the
    // stored goal is -0.3.
    a.setBodyPosition(a.bodyPosition() - Vec3(0, 0.3f, 0));
    a.setLookAtPosition({0, 1, 22});
    a.setLookAtWeight(1, 0.5f, 0.7f, 0, 0.5f);
    const IkGoals& g = a.ikGoals();
    EXPECT_FLOAT_EQ(g[IkGoal::LeftFoot].positionWeight, 0.7f);
    EXPECT_FLOAT_EQ(g[IkGoal::LeftFoot].position.y, 0.09f);
    EXPECT_TRUE(g.hasBodyPosition);
    EXPECT_FLOAT_EQ(g.bodyPosition.y, -0.3f);
    EXPECT_FLOAT_EQ(g.lookAt.headWeight, 0.7f);
    EXPECT_FLOAT_EQ(g.lookAt.position.z, 22);
    a.evaluate(0.016f);
    EXPECT_FLOAT_EQ(a.ikPositionWeight(IkGoal::LeftFoot), 0);
    EXPECT_FLOAT_EQ(a.ikGoals().lookAt.weight, 0);
    EXPECT_FALSE(a.ikGoals().hasBodyPosition);
}

}  // namespace
