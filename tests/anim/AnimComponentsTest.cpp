// The animation components in a running world: Animator and Animation driven by the module's
// animate step, with real controller and clip files from data/anim.
#include "engine/anim/AnimAssets.h"
#include "engine/anim/AnimModule.h"
#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/anim/RootMotionReceiver.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace engine;

namespace {

const std::string kWorldData = std::string(ANIM_TEST_DATA) + "/world";

// Records every hook the animation step calls, and the operations events call by name.
class AnimProbe : public Behaviour {
public:
    int rootMotionCalls = 0;
    std::vector<int> ikLayers;
    std::vector<int> steps;  // argument of each "Step"
    std::vector<std::string> cues;
    // One-shot: frame() clears it as it fires, so the trigger is set in one frame and not again.
    bool fireOnFirstFrame = false;
    bool setFootInIk = false;

    static void describe(Describe<AnimProbe>& d) {
        d.op("Step", &AnimProbe::step);
        d.op("Sound1", &AnimProbe::sound1);
        d.op("Sound2", &AnimProbe::sound2);
    }
    void step(int arg) { steps.push_back(arg); }
    void sound1() { cues.push_back("Sound1"); }
    void sound2(std::string arg) { cues.push_back("Sound2:" + arg); }

    void frame() override {
        if (fireOnFirstFrame) {
            fireOnFirstFrame = false;
            object().getComponent<Animator>()->setTrigger("Fire");
        }
    }
    void rootMotion() override { ++rootMotionCalls; }
    void ikPass(int layer) override {
        ikLayers.push_back(layer);
        if (setFootInIk) {
            auto* a = object().getComponent<Animator>();
            a->setIkPosition(IkGoal::LeftFoot, {1, 0, 2});
            a->setIkPositionWeight(IkGoal::LeftFoot, 0.75f);
        }
    }
};

// Takes the root displacement itself, as a hero on a character controller does.
class MoveTaker : public Behaviour, public RootMotionReceiver {
public:
    int calls = 0;
    Vec3 taken{0, 0, 0};
    void onAnimatorMove(Animator& a) override {
        ++calls;
        // Adds up displacement in the object's own space and moves nothing, so a test can compare
        // the total with a position that should not have changed.
        taken += a.rootDelta().localDisplacement;
    }
};

// gtest builds a new fixture for each test, so world, probe and animator start afresh; the type
// registry is reached through static calls and is filled again in each SetUp.
class AnimWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerAnimComponents();
        TypeRegistry::add<AnimProbe>("AnimProbe");
        TypeRegistry::add<MoveTaker>("AnimMoveTaker");
        world.env().dataDir = kWorldData;
        world.addModule(std::make_unique<AnimModule>());
        for (const char* s : {"TestAnimGood", "TestAnimMissing", "TestAnimBroken"})
            world.scenes().registerScene(s, kWorldData + "/scenes/" + s + ".json");
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(1.0f / 60.0f);
    }
    // Rounds rather than truncates, since a product a hair under a whole number would otherwise
    // lose a frame; 3.2 s gives 192 frames.
    void seconds(float s) { frames(static_cast<int>(std::lround(s * 60.0f))); }

    // An object with an animator on the named controller and a probe.
    Object* character(const std::string& controller, const std::string& name = "Hero") {
        // Leaves probe and animator pointing at the newest character, so a test with two must save
        // the first. The check is EXPECT, as gtest's ASSERT returns without a value and cannot
        // stand in a function that returns one.
        Object* o = world.createObject(name);
        probe = o->addComponent<AnimProbe>();
        animator = o->addComponent<Animator>();
        EXPECT_TRUE(animator->setController(controller));
        return o;
    }

    World world;
    AnimProbe* probe = nullptr;
    Animator* animator = nullptr;
};

// Compares axis by axis, so tol bounds the error per axis, not the distance. A tol of 0 asks for
// exact equality, since EXPECT_NEAR accepts a difference equal to the bound.
void expectNear(const Vec3& a, const Vec3& b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(AnimWorldTest, SceneAnimatorFollowsItsConditionWhileTheWorldRuns) {
    ASSERT_TRUE(world.scenes().loadNow("TestAnimGood")) << world.scenes().lastErrors().joined();
    auto* a = world.find("Hero")->getComponent<Animator>();
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->controller);
    EXPECT_EQ(a->controller.name, "glue");
    frames(5);
    EXPECT_TRUE(a->currentState(0).isName("Idle"));
    EXPECT_GT(a->currentState(0).normalizedTime, 0.0f);

    a->setBool("Go", true);
    // One frame is enough: the animator evaluates the new value and reports the target state in
    // the same step. The state answers to its full path here and to plain "Swing" in the
    // controller swap test.
    frames(1);
    EXPECT_TRUE(a->currentState(0).isName("Action.Swing"));
    EXPECT_TRUE(a->currentState(0).isTag("Attack1"));

    a->setBool("Go", false);
    frames(1);
    EXPECT_TRUE(a->currentState(0).isName("Idle"));

    // Disabled animators are not evaluated.
    float before = a->currentState(0).normalizedTime;
    a->setEnabled(false);
    frames(10);
    EXPECT_FLOAT_EQ(a->currentState(0).normalizedTime, before);
    a->setEnabled(true);
    frames(1);
    EXPECT_GT(a->currentState(0).normalizedTime, before);
}

TEST_F(AnimWorldTest, TriggerSetByABehaviourIsConsumedOnce) {
    character("glue");
    probe->fireOnFirstFrame = true;
    int entries = 0;
    bool wasRecoil = false;
    // Counts entries, not frames: a run of Recoil frames raises the count once, while wasRecoil is
    // still false. A trigger left set could send the state back into Recoil within these 2 s and
    // make the count 2 or more.
    for (int i = 0; i < 120; ++i) {
        frames(1);
        bool recoil = animator->currentState(0).isName("Recoil");
        if (recoil && !wasRecoil) ++entries;
        wasRecoil = recoil;
    }
    EXPECT_EQ(entries, 1);
    EXPECT_FALSE(animator->getTrigger("Fire"));
    EXPECT_TRUE(animator->currentState(0).isName("Idle"));
}

TEST_F(AnimWorldTest, RootDisplacementMovesTheObjectInItsOwnFrame) {
    Object* o = character("walker");
    o->setPosition({1, 0, 1});
    o->setRotation(angleAxis(90, {0, 1, 0}));  // facing +x
    seconds(1);
    // The walk covers 2 units a second along the object's forward axis, which the turn has set to
    // +x: 1 + 2 = 3. Unrotated displacement would end at z = 3 instead.
    expectNear(o->position(), {3, 0, 1}, 0.02f);
    EXPECT_EQ(probe->rootMotionCalls, 60);

    // A turn in place rotates about the up axis: a quarter turn more faces -z.
    animator->setBool("Turning", true);
    frames(1);  // the transition fires at the end of this evaluation
    // Read after the transition frame, as that frame still walks; from here a turn in place must
    // add nothing.
    Vec3 at = o->position();
    seconds(1);
    expectNear(o->forward(), {0, 0, -1}, 0.03f);
    expectNear(o->position(), at, 1e-4f);
}

TEST_F(AnimWorldTest, RootMotionGoesToAReceiverInsteadOfMovingTheObject) {
    Object* o = character("walker");
    auto* taker = o->addComponent<MoveTaker>();
    seconds(1);
    expectNear(o->position(), {0, 0, 0}, 1e-5f);
    EXPECT_EQ(taker->calls, 60);
    // The receiver's total holds the 2 units that one second of walking yields, while the object
    // has stayed put.
    expectNear(taker->taken, {0, 0, 2}, 0.02f);
    EXPECT_EQ(probe->rootMotionCalls, 60);  // the plain hook still runs

    // Without applyRootMotion nobody moves the object and the receiver is left alone.
    animator->applyRootMotion = false;
    taker->setEnabled(false);
    seconds(0.5f);
    expectNear(o->position(), {0, 0, 0}, 1e-5f);
    EXPECT_EQ(taker->calls, 60);
    // 60 calls from the first second plus 30 from this half second: the plain hook runs without
    // applyRootMotion as well.
    EXPECT_EQ(probe->rootMotionCalls, 90);
}

TEST_F(AnimWorldTest, ControllerWithoutRootMotionSkipsTheRootStep) {
    Object* o = character("glue");
    seconds(0.5f);
    EXPECT_EQ(probe->rootMotionCalls, 0);
    expectNear(o->position(), {0, 0, 0}, 0);
}

TEST_F(AnimWorldTest, EventCallsItsOperationOncePerPass) {
    character("glue");
    // "Still" loops once a second with its event at half way: passes at 0.5, 1.5 and 2.5 s.
    seconds(3.2f);
    EXPECT_EQ(probe->steps, (std::vector<int>{2, 2, 2}));
    // A second receiver of the same operation gets its own call; an object without it gets none.
    auto* second = animator->object().addComponent<AnimProbe>();
    // Carries the time from 3.2 to 4.2 s, past the event at 3.5 s alone: the first probe gets its
    // fourth call and the new one its first.
    seconds(1);
    EXPECT_EQ(probe->steps.size(), 4u);
    EXPECT_EQ(second->steps.size(), 1u);
}

TEST_F(AnimWorldTest, IkPassRunsForIkLayersOnlyAndKeepsTheGoals) {
    character("glue");
    ASSERT_EQ(animator->layerCount(), 3);
    probe->setFootInIk = true;
    frames(4);
    // Four frames give four passes, each for layer 2, so layers 0 and 1 have none.
    EXPECT_EQ(probe->ikLayers, (std::vector<int>{2, 2, 2, 2}));
    EXPECT_EQ(animator->layerIndex("Feet IK"), 2);
    // The probe set these inside the pass; reading them after the frame shows that the evaluation
    // did not clear them.
    EXPECT_FLOAT_EQ(animator->ikPositionWeight(IkGoal::LeftFoot), 0.75f);
    expectNear(animator->ikGoals()[IkGoal::LeftFoot].position, {1, 0, 2}, 0);

    // A disabled behaviour gets no IK pass.
    probe->setEnabled(false);
    frames(3);
    EXPECT_EQ(probe->ikLayers.size(), 4u);
}

TEST_F(AnimWorldTest, ControllerSwapAtRunTimeTakesEffect) {
    Object* o = character("glue");
    animator->setBool("Go", true);
    frames(2);
    ASSERT_TRUE(animator->currentState(0).isName("Swing"));

    ASSERT_TRUE(animator->setController("walker"));
    EXPECT_EQ(animator->controller.name, "walker");
    EXPECT_EQ(animator->layerCount(), 1);
    // Parameters come with the controller, so the Go set before the swap is gone, together with
    // two of the three layers.
    EXPECT_FALSE(animator->hasParameter("Go"));
    seconds(0.5f);
    EXPECT_TRUE(animator->currentState(0).isName("Walk"));
    expectNear(o->position(), {0, 0, 1}, 0.02f);

    // A controller that does not load leaves the running one in place.
    EXPECT_FALSE(animator->setController("broken"));
    EXPECT_FALSE(animator->setController("../scenes/TestAnimGood"));
    EXPECT_EQ(animator->controller.name, "walker");
    frames(1);
    EXPECT_TRUE(animator->currentState(0).isName("Walk"));

    // Swapping through the field (console, script) is picked up at the next evaluation.
    std::string err;
    animator->controller = {"glue", loadController("glue", err)};
    frames(1);
    EXPECT_TRUE(animator->currentState(0).isName("Idle"));
    EXPECT_EQ(animator->layerCount(), 3);
}

TEST_F(AnimWorldTest, RealTimeAnimatorsAdvanceWhileTheClockIsFrozen) {
    character("glue", "Scaled");
    Animator* scaled = animator;
    character("glue", "Real");
    Animator* real = animator;
    real->updateRealTime = true;

    world.time().setTimeScale(0);
    // World frames still pass 1/60 s of real time each, so at scale 0 thirty frames move the
    // real-time animator by 0.5 and the other by nothing.
    seconds(0.5f);
    EXPECT_FLOAT_EQ(scaled->currentState(0).normalizedTime, 0.0f);
    EXPECT_NEAR(real->currentState(0).normalizedTime, 0.5f, 0.02f);

    world.time().setTimeScale(0.5f);
    seconds(0.5f);
    // At half scale, 0.5 s of frames is worth 0.25 to the scaled animator. The other goes from 0.5
    // to 1.0, and its check relies on normalizedTime reaching 1 without wrapping to 0.
    EXPECT_NEAR(scaled->currentState(0).normalizedTime, 0.25f, 0.02f);
    EXPECT_NEAR(real->currentState(0).normalizedTime, 1.0f, 0.02f);
}

TEST_F(AnimWorldTest, PlaybackSpeedAndCullingScaleEvaluation) {
    character("glue");
    animator->speed = 2;
    // 0.25 s at speed 2 covers half of the one-second state. While hidden, the time holds at 0.5;
    // once visible it goes on from there to 1.0, with no catching up for the hidden part.
    seconds(0.25f);
    EXPECT_NEAR(animator->currentState(0).normalizedTime, 0.5f, 0.02f);
    animator->cullWhenOffscreen = true;
    animator->setVisible(false);
    seconds(0.25f);
    EXPECT_NEAR(animator->currentState(0).normalizedTime, 0.5f, 0.02f);
    animator->setVisible(true);
    seconds(0.25f);
    EXPECT_NEAR(animator->currentState(0).normalizedTime, 1.0f, 0.02f);
}

class LegacyAnimationTest : public AnimWorldTest {
protected:
    // Fields are set before the component comes alive, as the scene loader does.
    Object* camera(bool playAutomatically = true) {
        world.beginBuild();
        Object* o = world.createObject("Camera");
        cues = o->addComponent<AnimProbe>();
        anim = o->addComponent<Animation>();
        std::string err;
        anim->clips = {"opening", loadLegacyClipFile("opening", err)};
        EXPECT_TRUE(anim->clips) << err;
        anim->playAutomatically = playAutomatically;
        world.endBuild({o});
        return o;
    }
    AnimProbe* cues = nullptr;
    Animation* anim = nullptr;
};

TEST_F(LegacyAnimationTest, PlaysOnEnableAlongItsKeysAndCallsCues) {
    Object* o = camera();
    // No frame has run yet: bringing the component alive has started the clip by itself.
    EXPECT_TRUE(anim->isPlaying("CameraMove"));
    seconds(1);
    expectNear(o->localPosition(), {0, 2, 5}, 0.05f);
    expectNear(o->forward(), glm::normalize(Vec3(1, 0, 1)), 0.02f);
    // Sound1 fires within the first second and Sound2 later, with the argument "late", which the
    // probe joins to the name with a colon.
    EXPECT_EQ(cues->cues, (std::vector<std::string>{"Sound1"}));
    seconds(1.5f);
    EXPECT_FALSE(anim->isPlaying());
    expectNear(o->localPosition(), {0, 2, 10}, 1e-3f);  // ends on its last key
    EXPECT_EQ(cues->cues, (std::vector<std::string>{"Sound1", "Sound2:late"}));

    // Once stopped, the object is the game's again.
    o->setLocalPosition({5, 5, 5});
    frames(3);
    expectNear(o->localPosition(), {5, 5, 5}, 0);
}

TEST_F(LegacyAnimationTest, SpeedZeroHoldsAndMinusOnePlaysBackwards) {
    Object* o = camera();
    seconds(1);
    // Speed 0 is not a stop: the clip still counts as playing and holds its pose exactly, as the
    // tolerance of 0 below demands.
    anim->setSpeed("CameraMove", 0);
    Vec3 held = o->localPosition();
    seconds(1);
    expectNear(o->localPosition(), held, 0);
    EXPECT_TRUE(anim->isPlaying("CameraMove"));

    anim->setSpeed("CameraMove", -1);
    anim->play("CameraMove");  // turns round where it is
    seconds(0.5f);
    EXPECT_LT(o->localPosition().z, held.z - 2);
    // The clip moves 5 units a second, so half a second backwards from about z = 5 ends near 2.5,
    // and its time runs from 1 to 0.5.
    expectNear(o->localPosition(), {0, 2, held.z - 2.5f}, 0.1f);
    EXPECT_NEAR(anim->time("CameraMove"), 0.5f, 0.05f);
}

TEST_F(LegacyAnimationTest, WaitsForPlayWhenNotAutomaticAndSwitchesClips) {
    Object* o = camera(false);
    seconds(0.5f);
    EXPECT_FALSE(anim->isPlaying());
    expectNear(o->localPosition(), {0, 0, 0}, 0);

    ASSERT_TRUE(anim->play("LidOpen"));
    seconds(0.5f);
    // A quaternion and its negative are the same rotation, so the absolute dot product is tested:
    // 1 means equal orientation whichever sign came out. The lid passes -45 degrees at half a
    // second.
    EXPECT_NEAR(std::abs(glm::dot(o->localRotation(), fromEuler({-45, 0, 0}))), 1.0f, 1e-3f);
    expectNear(o->localPosition(), {0, 0, 0}, 0);  // the lid keys no position
    EXPECT_FALSE(anim->play("NoSuchClip"));
    // The cues belong to the opening clip, so an empty list shows that it did not run while
    // waiting.
    EXPECT_TRUE(cues->cues.empty());
}

TEST_F(LegacyAnimationTest, RealTimeClipAdvancesWhileTheClockIsFrozen) {
    camera();
    world.time().setTimeScale(0);
    seconds(0.5f);
    EXPECT_FLOAT_EQ(anim->time("CameraMove"), 0);
    // Set while the clip is already playing: it takes effect without another play(), and the time
    // goes from 0 to 0.5.
    anim->updateRealTime = true;
    seconds(0.5f);
    EXPECT_NEAR(anim->time("CameraMove"), 0.5f, 0.02f);
}

TEST_F(AnimWorldTest, SceneNamingAMissingOrBrokenControllerFailsToLoad) {
    EXPECT_FALSE(world.scenes().loadNow("TestAnimMissing"));
    std::string missing = world.scenes().lastErrors().joined();
    // The error must name the place in the scene file, here the first component's controller, as
    // well as the missing controller, so both parts are searched for.
    EXPECT_NE(missing.find("/components/0/controller"), std::string::npos) << missing;
    EXPECT_NE(missing.find("no_such_controller"), std::string::npos) << missing;
    EXPECT_EQ(world.find("Hero"), nullptr);

    EXPECT_FALSE(world.scenes().loadNow("TestAnimBroken"));
    std::string broken = world.scenes().lastErrors().joined();
    EXPECT_NE(broken.find("/components/0/controller"), std::string::npos) << broken;
    EXPECT_NE(broken.find("Nowhere"), std::string::npos) << broken;  // the controller loader's own message

    // A good scene still loads afterwards, its legacy player running the opening move.
    ASSERT_TRUE(world.scenes().loadNow("TestAnimGood")) << world.scenes().lastErrors().joined();
    seconds(1);
    expectNear(world.find("Camera")->localPosition(), {0, 2, 5}, 0.05f);
}

}  // namespace
