// The object life cycle: creation order, activation, destruction, references, copies, messages.
#include "TestComponents.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace coretest;

namespace {

// Each test gets a new fixture and so a new World, but the journal is one static list for the
// whole program. It is cleared here so that entries from an earlier test cannot upset the exact
// comparisons below.
class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerTestTypes();
        journal().clear();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(1.0f / 60.0f);
    }
    World world;
};

TEST_F(ObjectTest, CreationRunsOnceBeforeTheFirstFrameAfterFieldsAreSet) {
    Object* o = world.createObject("Guard");
    auto* r = o->addComponent<Recorder>();
    r->label = "guard";  // set by whoever made it, before its creation step
    // addComponent has already run onEnable, while the label was still the default "r". Creation
    // waits for the first frame and so sees "guard".
    EXPECT_TRUE(journal().size() == 1 && journal()[0] == "r:enable");
    frames(1);
    ASSERT_EQ(journal().size(), 2u);
    EXPECT_EQ(journal()[1], "guard:create");
    EXPECT_EQ(r->frames, 1);
    // Switching off and on journals guard:disable and guard:enable. The first enable was written
    // under "r", which is why the count of guard:enable below is 1 and not 2.
    o->setActive(false);
    o->setActive(true);
    frames(2);
    // Reactivation enables again but never creates again.
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "guard:create"), 1);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "guard:enable"), 1);
    EXPECT_EQ(r->frames, 3);
}

// An object has its own active flag and an effective state that also depends on its parents.
// Switching off the root leaves the child's own flag true, yet its frame hook stops: the count
// stays at 1 through three frames and reaches 2 once the root is back.
TEST_F(ObjectTest, InactiveParentStopsHooksOfTheWholeSubtree) {
    Object* root = world.createObject("Level");
    Object* child = world.createObject("Enemy", root);
    auto* r = child->addComponent<Recorder>();
    frames(1);
    root->setActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    frames(3);
    EXPECT_EQ(r->frames, 1);
    EXPECT_EQ(world.find("Enemy"), nullptr);  // finds see active objects only
    root->setActive(true);
    frames(1);
    EXPECT_EQ(r->frames, 2);
    EXPECT_EQ(world.find("Enemy"), child);
    EXPECT_EQ(world.find("Level/Enemy"), child);
}

// Disabling before the first frame puts off the creation step as well as the frame hook. Enabling
// later does not lose it: the next frame runs both, so frames goes from 0 to 1.
TEST_F(ObjectTest, DisabledBehaviourIsNotCreatedUntilEnabled) {
    Object* o = world.createObject("Panel");
    auto* r = o->addComponent<Recorder>();
    r->setEnabled(false);
    frames(2);
    EXPECT_FALSE(r->created());
    EXPECT_EQ(r->frames, 0);
    r->setEnabled(true);
    frames(1);
    EXPECT_TRUE(r->created());
    EXPECT_EQ(r->frames, 1);
}

// destroy only marks the object; the end of the frame removes it together with its children and
// their components. All three references are to different things, and each must read as empty
// afterwards.
TEST_F(ObjectTest, DestructionHappensAtTheEndOfTheFrameAndEmptiesReferences) {
    Object* a = world.createObject("Wire");
    Object* kid = world.createObject("Spark", a);
    auto* r = kid->addComponent<Recorder>();
    Ref<Object> refA(a), refKid(kid);
    Ref<Recorder> refR(r);
    world.destroy(a);
    EXPECT_TRUE(refA);  // still there until the frame ends
    frames(1);
    EXPECT_FALSE(refA);
    EXPECT_FALSE(refKid);
    EXPECT_FALSE(refR);
    EXPECT_EQ(refR.get(), nullptr);
    EXPECT_EQ(world.objectCount(), 0u);
    // A new object in the old slot does not revive the stale reference.
    Object* b = world.createObject("Other");
    // A reference that compared nothing but the slot would become true again here and point at the
    // unrelated object.
    EXPECT_FALSE(refA);
    EXPECT_TRUE(Ref<Object>(b));
}

TEST_F(ObjectTest, DelayedDestructionCountsScaledSeconds) {
    Object* fade = world.createObject("Fade");
    Ref<Object> ref(fade);
    world.destroy(fade, 2.0f);
    // 60 frames of 1/60 s use up one of the two seconds. The 120 frozen frames add nothing, and
    // the last 61 pass the two-second mark, with one frame to spare for rounding in the summed
    // steps.
    frames(60);
    EXPECT_TRUE(ref);
    world.time().setTimeScale(0);
    frames(120);  // a frozen clock holds it
    EXPECT_TRUE(ref);
    world.time().setTimeScale(1);
    frames(61);
    EXPECT_FALSE(ref);
}

TEST_F(ObjectTest, TransformsComposeThroughParents) {
    Object* p = world.createObject("Parent");
    p->setPosition({10, 0, 0});
    p->setEulerAngles({0, 90, 0});
    Object* c = world.createObject("Child", p);
    c->setLocalPosition({0, 0, 1});  // one metre ahead of the parent
    // A yaw of 90 degrees turns the parent's forward from +z to +x, so the local offset (0, 0, 1)
    // lands at (10, 0, 0) + (1, 0, 0) = (11, 0, 0).
    Vec3 w = c->position();
    EXPECT_NEAR(w.x, 11, 1e-4);
    EXPECT_NEAR(w.z, 0, 1e-4);
    EXPECT_NEAR(c->forward().x, 1, 1e-4);
    c->setPosition({10, 0, -2});
    EXPECT_NEAR(c->localPosition().x, 2, 1e-4);  // parent's right is world -z
    // Reparenting keeps the world pose.
    c->setParent(nullptr);
    EXPECT_NEAR(c->position().z, -2, 1e-4);
    Vec3 e = c->eulerAngles();
    EXPECT_NEAR(e.y, 90, 1e-3);
    // The child stands at (10, 0, -2), so the target lies straight along +z and forward must
    // become (0, 0, 1), whatever yaw it had before.
    c->lookAt({10, 0, 5});
    EXPECT_NEAR(c->forward().z, 1, 1e-4);
}

TEST_F(ObjectTest, EulerAnglesRoundTrip) {
    const Vec3 cases[] = {{0, 0, 0}, {30, 45, 10}, {350, 200, 5}, {80, 10, 0}, {0, 270, 90}};
    for (Vec3 e : cases) {
        Quat q = fromEuler(e);
        // Compares rotations and not angles, because different Euler triples can describe the same
        // rotation and toEuler may return another one than it was given.
        Quat back = fromEuler(toEuler(q));
        EXPECT_LT(angleBetween(q, back), 0.01f) << e.x << " " << e.y << " " << e.z;
    }
}

TEST_F(ObjectTest, InstantiateCopiesFieldsAndRemapsInnerReferences) {
    Object* guard = world.createObject("Guard");
    Object* hand = world.createObject("Hand", guard);
    Object* outside = world.createObject("Post");
    auto* r = guard->addComponent<Recorder>();
    r->label = "orig";
    r->speed = 4;
    r->target = hand;       // inside the copied hierarchy: remapped
    r->markers = {outside};  // outside: kept
    // A reference to a component is remapped like one to an object: the copy's buddy must be the
    // copied Recorder, not the original. The holder below checks the same inside a nested struct.
    r->buddy = r;
    r->loadout.holder = hand;
    Object* copy = world.instantiate(*guard, Vec3{5, 0, 0}, identityQuat());
    auto* rc = copy->getComponent<Recorder>();
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->label, "orig");
    EXPECT_EQ(rc->speed, 4);
    Object* copiedHand = copy->findChild("Hand");
    ASSERT_NE(copiedHand, nullptr);
    EXPECT_EQ(rc->target.get(), copiedHand);
    EXPECT_EQ(rc->loadout.holder.get(), copiedHand);
    EXPECT_EQ(rc->buddy.get(), rc);
    EXPECT_EQ(rc->markers[0].get(), outside);
    // The hand has no offset of its own, so it ends up at the x = 5 given to the copied root.
    EXPECT_NEAR(copiedHand->position().x, 5, 1e-5);
}

TEST_F(ObjectTest, MessagesReachRegisteredOperationsOnly) {
    Object* o = world.createObject("Enemy");
    auto* r = o->addComponent<Recorder>();
    // sendMessage returns how many receivers ran the operation, so 0 covers both an unknown name
    // and an argument that does not fit.
    EXPECT_EQ(o->sendMessage("Add", 3), 1);
    EXPECT_EQ(r->counter, 3);
    EXPECT_EQ(o->sendMessage("SetSpeed", 2), 1);  // an int goes to a float parameter
    EXPECT_FLOAT_EQ(r->lastFloat, 2);
    EXPECT_EQ(o->sendMessage("create"), 0);  // hooks are not operations
    EXPECT_EQ(o->sendMessage("NoSuchThing"), 0);  // no receiver is fine
    EXPECT_EQ(o->sendMessage("Add", std::string("x")), 0);  // a string does not fit an int
    EXPECT_EQ(r->counter, 3);
}

TEST_F(ObjectTest, FindsByTagSeeActiveObjectsOnly) {
    Object* a = world.createObject("A");
    a->setTag("destination");
    Object* b = world.createObject("B");
    b->setTag("destination");
    Object* c = world.createObject("C");
    c->setTag("destination");
    c->setActive(false);
    // The tag of C is still set, but C is inactive, so two of the three tagged objects count. The
    // single find returns A, the one created first.
    EXPECT_EQ(world.findAllWithTag("destination").size(), 2u);
    EXPECT_EQ(world.findWithTag("destination"), a);
    EXPECT_EQ(world.findWithTag("Police"), nullptr);
}

}  // namespace

namespace {

TEST_F(ObjectTest, BroadcastReachesEveryActiveObjectAtAnyDepth) {
    Object* root = world.createObject("Gameplay");
    Object* canvas = world.createObject("Canvas", root);
    Object* hidden = world.createObject("Hidden", root);
    auto* a = canvas->addComponent<Recorder>();
    auto* b = hidden->addComponent<Recorder>();
    hidden->setActive(false);
    // The return value counts receivers. The Recorder on the hidden object is itself enabled, but
    // its object is inactive, so only the one on the canvas is reached.
    EXPECT_EQ(world.broadcast("Bump"), 1);
    EXPECT_EQ(a->received, 1);
    EXPECT_EQ(b->received, 0);
}

}  // namespace
