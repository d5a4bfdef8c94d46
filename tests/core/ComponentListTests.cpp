// The world's per-type component lists: after every kind of change to the tree they hold what a walk
// over the scene would find, in the walk's order (modules draw and hit-test in that order).
#include "TestComponents.h"

#include "engine/core/Random.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace engine;
using namespace coretest;

namespace {

// A plain component and one derived from it: a question for the base type finds both.
class Marker : public Component {
public:
    int id = 0;
    static void describe(Describe<Marker>& d) { d.field("id", &Marker::id); }
};
class LoudMarker : public Marker {
public:
    static void describe(Describe<LoudMarker>& d) { d.field("id", &LoudMarker::id); }
};

// Destroys and reparents while the frame runs, and asks for the list in the middle of it.
class Meddler : public Behaviour {
public:
    // May be left empty, in which case the frame does nothing.
    std::function<void(Meddler&)> onFrame;
    void frame() override {
        if (onFrame) onFrame(*this);
    }
};

// Runs before each test in the same process, so registering a type a second time has to be
// harmless.
void registerListTypes() {
    registerTestTypes();
    TypeRegistry::add<Marker>("Marker");
    TypeRegistry::add<LoudMarker>("LoudMarker");
    TypeRegistry::add<Meddler>("Meddler");
}

// What the lists stand in for: every object from the roots down, its own components before its
// children's, inactive subtrees skipped unless asked for.
template <class T>
void walk(const Object* o, bool includeInactive, std::vector<T*>& out) {
    // Returning here drops the whole subtree, not just this object's own components.
    if (!includeInactive && !o->activeInHierarchy()) return;
    // The cast accepts derived types too, so a walk for Marker also collects each LoudMarker, in
    // the order the object holds them.
    for (const auto& c : o->components())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (const Object* ch : o->children()) walk(ch, includeInactive, out);
}
template <class T>
std::vector<T*> walked(const World& w, bool includeInactive) {
    std::vector<T*> out;
    for (const Object* r : w.roots()) walk(r, includeInactive, out);
    return out;
}

template <class T>
std::string names(const std::vector<T*>& v) {
    // Used for failure messages only. It keeps the list's order, so two swapped entries can be
    // told from a missing one.
    std::string s;
    for (const T* c : v) s += c->object().path() + ":" + c->typeName() + " ";
    return s;
}

template <class T>
::testing::AssertionResult sameAsWalk(const World& w) {
    for (bool inactive : {false, true}) {
        const auto listed = w.findComponents<T>(inactive);
        const auto expected = walked<T>(w, inactive);
        // Compares pointers position by position: a wrong order or a component listed twice fails
        // just as a missing one does.
        if (listed != expected)
            return ::testing::AssertionFailure() << (inactive ? "with" : "without") << " inactive: listed [" << names(listed)
                                                 << "] walked [" << names(expected) << "]";
        // The single-component question has to agree with the front of the list, and give null
        // when the list is empty.
        T* first = expected.empty() ? nullptr : expected.front();
        if (w.findComponent<T>(inactive) != first) return ::testing::AssertionFailure() << "first component differs";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult allSameAsWalk(const World& w) {
    // Stops at the first type that differs, so its message is the one reported. Calling this also
    // asks for all four lists, so a test that wants one of them first asked later must use
    // sameAsWalk until then.
    auto r = sameAsWalk<Marker>(w);
    if (r) r = sameAsWalk<LoudMarker>(w);
    if (r) r = sameAsWalk<Recorder>(w);
    if (r) r = sameAsWalk<Behaviour>(w);
    return r;
}

class ComponentListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Types are registered before a test creates objects. The journal is reached through a
        // function, not held by the fixture, so entries from an earlier test are cleared here.
        registerListTypes();
        journal().clear();
        world.env().dataDir = CORE_TEST_DATA;
    }
    void frame() { world.frame(1.0f / 60.0f); }
    // A null parent makes a root. Unless told otherwise each object gets one Marker, so that its
    // place shows up in the Marker list; with 0 it stays bare.
    Object* make(const std::string& name, Object* parent = nullptr, int markers = 1) {
        Object* o = world.createObject(name, parent);
        for (int i = 0; i < markers; ++i) o->addComponent<Marker>();
        return o;
    }
    World world;
};

// Each case changes a small yard (two roots with children, one list asked before the change, the
// others first asked after it) and the lists must still match the walk.
struct ListCase {
    // Doubles as the test's name, once the characters that are not letters or digits are replaced.
    const char* name;
    // Gets the two roots A and B; a case reaches the children by name through kid.
    std::function<void(World&, Object* a, Object* b)> change;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the struct's bytes.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ComponentListCases : public ComponentListTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ComponentListCases, ListsMatchTheWalkAfterTheChange) {
    // The yard in walk order is A, A1, A2, B, B1, Empty. Marker lists hold 1 + 3 + 1 + 1 + 1 = 7
    // entries, as A1's LoudMarker counts as a Marker too, and the Recorder list holds one.
    Object* a = make("A");
    Object* a1 = make("A1", a, 2);
    a1->addComponent<LoudMarker>();
    make("A2", a);
    Object* b = make("B");
    make("B1", b)->addComponent<Recorder>();
    world.createObject("Empty");
    // Asked before the change, so they are kept up to date; the other two are made afresh after it.
    ASSERT_TRUE(sameAsWalk<Marker>(world));
    ASSERT_TRUE(sameAsWalk<Recorder>(world));
    // Lets the world run once, so the change meets objects that have already been through a frame.
    frame();
    GetParam().change(world, a, b);
    // Checked before the next frame, while objects a case has destroyed may still be waiting for
    // removal; until then the lists have to keep them, as the walk does. The check after the frame
    // covers the state once they are gone.
    EXPECT_TRUE(allSameAsWalk(world)) << GetParam().name;
    frame();
    EXPECT_TRUE(allSameAsWalk(world)) << GetParam().name << ", a frame later";
}

// The cases use the result without a null test, so the name must be that of a child present at
// that moment.
Object* kid(Object* o, const char* name) { return o->findChild(name); }

INSTANTIATE_TEST_SUITE_P(
    Changes, ComponentListCases,
    ::testing::Values(
        ListCase{"deactivate a root", [](World&, Object* a, Object*) { a->setActive(false); }},
        ListCase{"deactivate a child, reactivate it", [](World&, Object* a, Object*) {
                     // Nothing asks for a list between the two calls. A1's three components have
                     // to end up between those of A and A2 again, not at the end.
                     kid(a, "A1")->setActive(false);
                     kid(a, "A1")->setActive(true);
                 }},
        ListCase{"disable a component (it is still found on an active object)",
                 [](World&, Object* a, Object*) { kid(a, "A1")->getComponent<Marker>()->setEnabled(false); }},
        ListCase{"destroy a child", [](World& w, Object* a, Object*) { w.destroy(kid(a, "A1")); }},
        ListCase{"destroy a root now", [](World& w, Object* a, Object*) {
                     // Destroying alone only takes effect at the end of a frame; applyDestruction
                     // brings that forward, so the first check already sees A and its children
                     // gone.
                     w.destroy(a);
                     w.applyDestruction();
                 }},
        ListCase{"destroy one component", [](World& w, Object* a, Object*) {
                     // Index 1 is the second of A1's plain markers, so the object stays and its
                     // first Marker and its LoudMarker remain listed.
                     w.destroy(kid(a, "A1")->getComponents<Marker>()[1]);
                     w.applyDestruction();
                 }},
        ListCase{"move a subtree to an earlier root", [](World&, Object* a, Object* b) { kid(b, "B1")->setParent(a); }},
        ListCase{"move a subtree to a later root", [](World&, Object* a, Object* b) { kid(a, "A1")->setParent(b); }},
        ListCase{"a child becomes the last root", [](World&, Object* a, Object*) { kid(a, "A1")->setParent(nullptr); }},
        ListCase{"a root goes under a later root", [](World&, Object* a, Object* b) { a->setParent(kid(b, "B1")); }},
        ListCase{"a moved child is no longer first among its siblings", [](World&, Object* a, Object*) {
                     // A2 becomes A's first child when A1 leaves, gains a component there, and
                     // then leaves as well. Its entries have to follow it to its place among the
                     // roots, including the one just added.
                     kid(a, "A1")->setParent(nullptr);
                     kid(a, "A2")->addComponent<LoudMarker>();
                     a->findChild("A2")->setParent(nullptr);
                 }},
        ListCase{"kept alive, then the scene is cleared", [](World& w, Object*, Object* b) {
                     // B1 is a child when it is kept alive, whereas the test with loaded scenes
                     // keeps a root.
                     w.keepAlive(kid(b, "B1"));
                     w.clearScene();
                 }},
        ListCase{"component added to an object in the middle", [](World&, Object* a, Object*) {
                     // The additions run against scene order: first to A2, then to A, which the
                     // walk visits earlier. Appending new components to the end of a list would
                     // get both wrong.
                     kid(a, "A2")->addComponent<LoudMarker>();
                     a->addComponent<Marker>();
                 }},
        ListCase{"a copy of a subtree under an earlier object", [](World& w, Object* a, Object* b) {
                     // The copy of B and B1 lands under A2, ahead of the original B, so its
                     // components belong in the middle of the lists.
                     w.instantiate(*b, kid(a, "A2"));
                 }},
        ListCase{"a copy placed as a new root", [](World& w, Object* a, Object*) {
                     w.instantiate(*a, Vec3(1, 2, 3), Quat(1, 0, 0, 0));
                 }},
        ListCase{"a copy of an inactive subtree", [](World& w, Object* a, Object* b) {
                     // A1 is off, so the lists with and without inactive components now differ,
                     // and both are compared.
                     kid(a, "A1")->setActive(false);
                     w.instantiate(*kid(a, "A1"), b);
                 }},
        ListCase{"a prefab instantiated (its template is never listed)", [](World& w, Object* a, Object*) {
                     Object* t = w.prefab("Guard");
                     // In a lambda this assertion leaves only the lambda; the test itself goes on
                     // to its checks.
                     ASSERT_NE(t, nullptr);
                     w.instantiate(*t, a);
                     w.instantiate(*t);
                 }},
        ListCase{"an object moved into the templates and out", [](World& w, Object* a, Object* b) {
                     // A1 leaves the scene without being destroyed and comes back under another
                     // root. No list is asked for in between, so the lists have to cope with both
                     // moves at once.
                     Object* holder = w.makeTemplateRoot();
                     kid(a, "A1")->setParent(holder);
                     kid(holder, "A1")->setParent(b);
                 }}),
    [](const ::testing::TestParamInfo<ListCase>& info) {
        std::string n;
        // GoogleTest allows no spaces or punctuation in these names: "destroy a child" becomes
        // destroy_a_child. Two cases must not turn into the same name. The cast is needed because
        // isalnum is undefined for negative values.
        for (char c : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return n;
    });

TEST_F(ComponentListTest, ScenesLoadedAndUnloadedLeaveOnlyTheirOwnComponents) {
    world.scenes().registerScene("Yard", std::string(CORE_TEST_DATA) + "/scenes/Yard.json");
    Object* kept = make("Kept");
    world.keepAlive(kept);
    // Asked while there is no Recorder yet, so loading the scene has to add to a list that already
    // exists and is empty.
    ASSERT_TRUE(sameAsWalk<Recorder>(world));
    ASSERT_TRUE(world.scenes().loadNow("Yard")) << world.scenes().lastErrors().joined();
    EXPECT_GT(world.findComponents<Recorder>(true).size(), 2u);
    EXPECT_TRUE(allSameAsWalk(world));
    world.clearScene();
    EXPECT_TRUE(world.findComponents<Recorder>(true).empty());
    // One Marker is left, that of the object kept alive; what the scene brought has gone with it.
    ASSERT_EQ(world.findComponents<Marker>().size(), 1u);
    EXPECT_EQ(&world.findComponents<Marker>()[0]->object(), kept);
    EXPECT_TRUE(allSameAsWalk(world));
}

TEST_F(ComponentListTest, ChangesInTheMiddleOfAFrameShowAtOnce) {
    Object* victim = make("Victim");
    Object* mover = make("Mover");
    Object* late = make("Late");
    auto* m = world.createObject("Meddler")->addComponent<Meddler>();
    int frames = 0;
    std::vector<size_t> seen;
    // Captures locals by reference, so no frame may run after this test function returns.
    m->onFrame = [&](Meddler&) {
        ++frames;
        if (frames == 2) {
            world.destroy(victim);
            // Moved before the copy is made, so copying Late takes Mover along. The count goes
            // from three markers to five, and to four once Victim is gone.
            mover->setParent(late);
            world.instantiate(*late);
            seen.push_back(world.findComponents<Marker>().size());
        }
        if (frames == 3) seen.push_back(world.findComponents<Marker>().size());
    };
    for (int i = 0; i < 3; ++i) {
        frame();
        ASSERT_TRUE(allSameAsWalk(world)) << "frame " << i;
    }
    // Mid-frame the victim is still there (destruction waits for the frame's end) and the copy has
    // its own two markers; a frame later the victim is gone.
    EXPECT_EQ(seen, (std::vector<size_t>{5, 4}));
}

// Many random changes in a row, checking after each; the lists are first asked at different times.
TEST_F(ComponentListTest, RandomChangesKeepEveryListInSceneOrder) {
    // A fixed seed repeats the same sequence, so the step number in a failure is enough to find it
    // again.
    Random rng(7);
    std::vector<Object*> objects;
    // The upper bound of range is exclusive, which is why the size can be passed without going
    // past the end.
    auto pick = [&]() -> Object* { return objects.empty() ? nullptr : objects[static_cast<size_t>(rng.range(0, static_cast<int>(objects.size())))]; };
    // Rebuilds the pool from the world's roots. It has to run after each step, since a step may
    // have deleted objects that the pool still points to, and copies bring in new ones.
    auto forget = [&] {
        std::vector<Object*> still;
        for (const Object* r : world.roots()) World::collectTree(const_cast<Object*>(r), still);
        objects.swap(still);
    };
    for (int step = 0; step < 600; ++step) {
        Object* o = pick();
        switch (rng.range(0, 9)) {
            case 0:
            case 1: objects.push_back(make("o" + std::to_string(step), rng.range(0, 3) == 0 ? nullptr : o, rng.range(0, 3))); break;
            case 2:
                // The cast gives both branches of the conditional one common type, as LoudMarker
                // and Recorder pointers do not convert to each other.
                if (o) (rng.range(0, 2) ? static_cast<Component*>(o->addComponent<LoudMarker>()) : o->addComponent<Recorder>());
                break;
            case 3:
                if (o) o->setActive(!o->activeSelf());
                break;
            case 4:
                if (o) {
                    Object* p = rng.range(0, 4) == 0 ? nullptr : pick();
                    // A parent from inside o's own subtree is passed over, because it would close
                    // a loop. A null parent makes o a root.
                    if (!p || !p->isChildOf(o)) o->setParent(p, rng.range(0, 2) == 0);
                }
                break;
            case 5:
                // Carried out in one of three draws only, so that the scene does not empty faster
                // than it grows.
                if (o && rng.range(0, 3) == 0) world.destroy(o);
                break;
            case 6:
                if (o && !o->components().empty()) world.destroy(o->components().front().get());
                break;
            case 7:
                // A copy can double a large subtree, so copying stops once the pool reaches 200
                // objects.
                if (o && objects.size() < 200) world.instantiate(*o, rng.range(0, 2) ? pick() : nullptr);
                break;
            case 8: frame(); break;
        }
        // In about one step of five pending destruction is applied at once; otherwise it waits for
        // a frame, so the checks see worlds with and without doomed objects.
        if (rng.range(0, 5) == 0) world.applyDestruction();
        forget();
        // Up to here only the Marker list has been asked for. LoudMarker is first asked now, and
        // the other two types in the full check just below, so their lists start from a scene
        // already much changed.
        if (step == 300) {
            ASSERT_TRUE(sameAsWalk<LoudMarker>(world)) << "first asked at step " << step;
        }
        if (step < 300) {
            ASSERT_TRUE(sameAsWalk<Marker>(world)) << "step " << step;
        } else {
            ASSERT_TRUE(allSameAsWalk(world)) << "step " << step;
        }
    }
    // Guards against a run that ended nearly empty, where the comparisons would have proved
    // little.
    EXPECT_GT(world.findComponents<Marker>(true).size(), 20u);
}

}  // namespace
