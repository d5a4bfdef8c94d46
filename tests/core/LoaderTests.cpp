// Scenes and prefabs from data: values, references, prefab overrides, and every kind of mistake.
#include "TestComponents.h"

#include "engine/core/Scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace engine;
using namespace coretest;

namespace {

// Loads scene and prefab files into a World and checks either the objects that come out or the
// messages that explain the refusal. GoogleTest builds a new fixture for each test, so no test
// sees another's world. SetUp registers the component types, the data folder and the scene names
// first, because loadNow finds a scene by its registered name and the files name components by
// type. Tests of good files then walk the world with findPath, while tests of bad ones search the
// joined text of lastErrors(). Tests that need special files write them to the temporary folder
// and register them under a name of their own.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerTestTypes();
        world.env().dataDir = CORE_TEST_DATA;
        // These scenes include files that must fail. Their mistakes are expected from loadNow and
        // not from registering them.
        for (const char* s : {"Yard", "Broken", "Malformed", "Future"})
            world.scenes().registerScene(s, std::string(CORE_TEST_DATA) + "/scenes/" + s + ".json");
    }
    World world;
};

TEST_F(LoaderTest, ReadsValuesReferencesAndPrefabOverrides) {
    ASSERT_TRUE(world.scenes().loadNow("Yard")) << world.scenes().lastErrors().joined();
    EXPECT_EQ(world.scenes().currentName(), "Yard");
    EXPECT_FLOAT_EQ(world.env().ambientLight.r, 0.2f);
    auto* gm = world.findPath("GameManager")->getComponent<Recorder>();
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->label, "gm");
    EXPECT_EQ(gm->counter, 2);
    EXPECT_FLOAT_EQ(gm->speed, 0.5f);
    EXPECT_TRUE(gm->flag);
    EXPECT_EQ(gm->offset, Vec3(1, 2, 3));
    // The extra parentheses keep the commas of the braced value from being read as separate macro
    // arguments.
    EXPECT_EQ(gm->tint, (Color{0, 1, 0, 1}));
    EXPECT_EQ(gm->mood, Mood::Alert);
    EXPECT_EQ(gm->target.get(), world.findPath("Level/Start"));  // an inactive object can be referenced
    EXPECT_EQ(gm->markers.size(), 2u);
    EXPECT_EQ(gm->markers[1].get(), world.findPath("Level/End"));
    EXPECT_EQ(gm->numbers, (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(gm->loadout.ammo, 9);
    EXPECT_EQ(gm->loadout.weaponName, "baton");  // untouched members keep their defaults
    // A reference in the scene can reach an object inside a prefab instance by its path.
    EXPECT_EQ(gm->loadout.holder.get(), world.findPath("Guard1/Hand"));
    ASSERT_EQ(gm->spares.size(), 1u);
    EXPECT_EQ(gm->spares[0].weaponName, "rifle");

    Object* guard = world.findPath("Guard1");
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(guard->tag(), "Enemy");
    EXPECT_EQ(guard->layer(), 8);
    // A field that refers to a component holds the component itself and not the object that
    // carries it.
    EXPECT_EQ(gm->buddy.get(), guard->getComponent<Recorder>());
    auto* gr = guard->getComponent<Recorder>();
    EXPECT_FLOAT_EQ(gr->speed, 7);
    EXPECT_EQ(gr->target.get(), guard->findChild("Hand"));  // the prefab's own reference, remapped
    Object* hand = guard->findChild("Hand");
    EXPECT_FALSE(hand->activeSelf());
    EXPECT_EQ(hand->getComponent<Recorder>()->label, "left");
    // The link back from the hand must lead to the Recorder of this instance. If references were
    // copied without remapping, it would still point into the prefab's template.
    EXPECT_EQ(hand->getComponent<Recorder>()->buddy.get(), gr);
    EXPECT_NEAR(hand->position().x, 3.3f, 1e-5);
    EXPECT_NEAR(world.findPath("Level/End")->eulerAngles().y, 90, 1e-3);
}

TEST_F(LoaderTest, EveryMistakeOfAFileIsReportedWithItsPathAndTheSceneDoesNotStart) {
    EXPECT_FALSE(world.scenes().loadNow("Broken"));
    EXPECT_TRUE(world.scenes().lastLoadFailed());
    EXPECT_EQ(world.objectCount(), 0u);  // nothing of a broken file stays
    const auto& e = world.scenes().lastErrors().items();
    std::string all = world.scenes().lastErrors().joined();
    // Fragments are searched in the joined text, so neither their order nor the messages around
    // them matter. They come from different objects and depths, which shows that the loader goes
    // on after a mistake, even after an unknown component or prefab. The fragment for "nope" stops
    // after "label, " so that the rest of the field list is left open.
    const char* expected[] = {
        "/objects/0/components/0/type: unknown component \"NoSuchComponent\"",
        "/objects/0/components/1/speed: expected a number, got a string",
        "/objects/0/components/1/counter: expected an integer, got a number",
        "/objects/0/components/1/nope: unknown field \"nope\" of Recorder (expected one of: type, enabled, label, ",
        "/objects/0/components/1/mood: unknown value \"Sleepy\"",
        "/objects/0/components/1/offset: expected [x, y, z]",
        "/objects/0/components/1/numbers/1: expected an integer, got a string",
        "/objects/0/components/1/loadout/ammo: expected an integer, got a boolean",
        "/objects/0/components/1/loadout/amo: unknown field \"amo\" (expected one of: ammo, weaponName, holder)",
        "/objects/0/components/1/a~1b: unknown field \"a/b\" of Recorder",
        "/objects/0/components/1/target: no object at \"Missing/Object\"",
        "/objects/1/prefab: no prefab named \"NoSuchPrefab\"",
        "/objects/2/layer: expected a layer number from 0 to 31",
        "/objects/2/colour: unknown field \"colour\" (expected one of: name, tag, layer, active, activeSelf, localPosition, position, localRotation, rotation, scale, components, children, prefab, set)",
    };
    for (const char* x : expected) EXPECT_NE(all.find(x), std::string::npos) << "missing: " << x << "\nall:\n" << all;
    for (const auto& line : e) EXPECT_EQ(line.find(std::string(CORE_TEST_DATA)), 0u) << line;  // each names its file
}

// A scene's own sky and fog: read into the environment when the scene starts, and every bad value
// refused with its place, as any mistake of a scene file.
TEST_F(LoaderTest, SceneSkyAndFogSettingsAreReadAndTheirMistakesStopTheScene) {
    const std::string dir = testing::TempDir() + "atmosphere/";
    std::filesystem::create_directories(dir);
    // The settings are pasted in as raw JSON, so they must be valid JSON even when their meaning
    // is wrong. The stream is a temporary and closes the file at the end of its statement, before
    // any load opens it.
    auto scene = [&](const std::string& name, const std::string& settings) {
        std::ofstream(dir + name + ".json") << R"({"format": 1, "settings": )" << settings << R"(, "objects": []})";
        world.scenes().registerScene(name, dir + name + ".json");
    };
    scene("Dusk", R"({"sky": {"zenith": [0.1, 0.1, 0.3], "horizon": "#e08040"}, "fog": {"density": 0.04}})");
    ASSERT_TRUE(world.scenes().loadNow("Dusk")) << world.scenes().lastErrors().joined();
    // A reference into the environment, so its content changes with the next scene that is loaded.
    const SceneAtmosphere& a = world.env().atmosphere;
    // The optionals are checked before they are dereferenced below.
    ASSERT_TRUE(a.zenith && a.horizon);
    EXPECT_EQ(*a.zenith, (Color{0.1f, 0.1f, 0.3f, 1}));
    // "#e08040" has the red byte e0, which is 224, and 224 / 255 is about 0.878.
    EXPECT_NEAR(a.horizon->r, 224 / 255.0f, 1e-5f);
    EXPECT_FALSE(a.ground) << "left to the renderer's own choice";
    EXPECT_FALSE(a.fogColor);
    ASSERT_TRUE(a.fogDensity);
    EXPECT_FLOAT_EQ(*a.fogDensity, 0.04f);

    // The next scene without settings has none of Dusk's.
    scene("Plain", "{}");
    ASSERT_TRUE(world.scenes().loadNow("Plain"));
    EXPECT_FALSE(world.env().atmosphere.zenith || world.env().atmosphere.fogDensity);

    struct Case {
        const char* settings;
        const char* message;
    };
    // The density is tried on both sides of its range and with a wrong type, which gives a
    // different message. For a colour with two channels only the place is checked and the wording
    // is left open.
    const Case cases[] = {
        {R"({"sky": [0, 0, 1]})", "/settings/sky: expected an object"},
        {R"({"sky": {"zenit": [0, 0, 1]}})", "/settings/sky/zenit: unknown field \"zenit\" (expected one of: zenith, horizon, ground)"},
        {R"({"sky": {"ground": "blue"}})", "/settings/sky/ground: expected a colour \"#rrggbb\" or \"#rrggbbaa\""},
        {R"({"sky": {"horizon": [0.5, 2, 0.5]}})", "/settings/sky/horizon: colour channels run from 0 to 1"},
        {R"({"sky": {"zenith": [0.5, 0.5]}})", "/settings/sky/zenith: "},
        {R"({"fog": {"color": [-0.1, 0, 0]}})", "/settings/fog/color: colour channels run from 0 to 1"},
        {R"({"fog": {"density": -0.01}})", "/settings/fog/density: the fog density runs from 0 (no fog) to 1"},
        {R"({"fog": {"density": 3}})", "/settings/fog/density: the fog density runs from 0 (no fog) to 1"},
        {R"({"fog": {"density": "thick"}})", "/settings/fog/density: expected a number, got a string"},
        {R"({"fog": {"colour": [1, 1, 1]}})", "/settings/fog/colour: unknown field \"colour\" (expected one of: color, density)"},
    };
    // Numbers the scenes Bad0, Bad1 and so on. The name is also the file name, so the search below
    // ties the message to the file of this very case.
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.settings);
        const std::string name = "Bad" + std::to_string(n++);
        scene(name, k.settings);
        EXPECT_FALSE(world.scenes().loadNow(name));
        const std::string all = world.scenes().lastErrors().joined();
        EXPECT_NE(all.find(name + ".json: " + k.message), std::string::npos) << all;
    }
}

TEST_F(LoaderTest, MalformedJsonAndNewerFormatsAreRefused) {
    EXPECT_FALSE(world.scenes().loadNow("Malformed"));
    EXPECT_NE(world.scenes().lastErrors().joined().find("Malformed.json: /: not valid JSON"), std::string::npos);
    EXPECT_FALSE(world.scenes().loadNow("Future"));
    EXPECT_NE(world.scenes().lastErrors().joined().find("Future.json: /format: format 99 is newer than this build understands (1)"), std::string::npos);
    // loadScene refuses a name that was not registered right away, through its return value.
    EXPECT_FALSE(world.scenes().loadScene("NotRegistered"));
}

TEST_F(LoaderTest, SceneSwitchKeepsKeptAliveObjectsAndAsyncReportsProgress) {
    ASSERT_TRUE(world.scenes().loadNow("Yard"));
    Object* music = world.createObject("SoundManager");
    // This object comes from code and not from the scene file; keepAlive is what lets it outlast
    // the switch.
    world.keepAlive(music);
    // Held as a Ref because the switch destroys the object. A Ref then tests as false, where a raw
    // pointer would dangle.
    Ref<Object> gm(world.findPath("GameManager"));
    // Spreads the load over at least 5 frames, which the number of progress samples confirms
    // below.
    auto op = world.scenes().loadSceneAsync("Yard", 5);
    std::vector<float> progress;
    // One sample is taken per frame, and the cap of 20 turns a load that never finishes into a
    // failed check instead of an endless loop.
    while (!op->done && progress.size() < 20) {
        world.frame(1.0f / 60.0f);
        progress.push_back(op->progress);
    }
    ASSERT_TRUE(op->done);
    EXPECT_GE(progress.size(), 5u);
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    EXPECT_FALSE(gm);  // the old scene's objects are gone
    EXPECT_NE(world.findPath("GameManager"), nullptr);
    // The same pointer as before the switch, so the object was carried over and not created anew.
    EXPECT_EQ(world.findPath("SoundManager"), music);
    // One for loadNow and one for the asynchronous load.
    EXPECT_EQ(world.scenes().loadsCompleted(), 2);
}

TEST_F(LoaderTest, PrefabTemplatesAreHiddenAndNeverRun) {
    // prefab() returns the template that copies are made from. It lives in the world but must stay
    // inactive and out of reach of the searches by name and by path.
    Object* tmpl = world.prefab("Guard");
    ASSERT_NE(tmpl, nullptr);
    EXPECT_FALSE(tmpl->activeInHierarchy());
    EXPECT_EQ(world.find("Guard"), nullptr);
    EXPECT_EQ(world.findPath("Guard"), nullptr);
    world.frame(1.0f / 60.0f);
    // A frame has passed and the template's component was still not created, while the
    // instantiated copy below is created by the next frame.
    EXPECT_FALSE(tmpl->getComponent<Recorder>()->created());
    Object* copy = world.instantiate(*tmpl);
    world.frame(1.0f / 60.0f);
    EXPECT_TRUE(copy->getComponent<Recorder>()->created());
    EXPECT_EQ(world.prefab("Guard"), tmpl);  // loaded once
    ErrorList errs;
    EXPECT_EQ(world.prefab("../scenes/Yard", &errs), nullptr);  // a name, never a path
}

}  // namespace

// Files a loader must refuse with a message instead of recursing without end or reading through null.
class LoaderLimits : public LoaderTest {
protected:
    // Only for texts that must fail, since it expects loadNow to return false. It hands back the
    // joined messages so that the caller can search them; the file can be removed first because
    // the messages are kept by the scenes object.
    std::string errorsOf(const std::string& name, const std::string& text) {
        const auto file = std::filesystem::path(::testing::TempDir()) / ("ironyard-limits-" + name + ".json");
        std::ofstream(file) << text;
        world.scenes().registerScene(name, file.string());
        EXPECT_FALSE(world.scenes().loadNow(name)) << name;
        std::filesystem::remove(file);
        return world.scenes().lastErrors().joined();
    }
    // nested(2) gives an N that holds an N that holds the Leaf. In brackets the file is 2 * depth
    // + 3 levels deep: two around the objects, two for each N and one for the Leaf.
    static std::string nested(int depth) {
        std::string text = "{\"format\": 1, \"objects\": [";
        for (int i = 0; i < depth; ++i) text += "{\"name\": \"N\", \"children\": [";
        text += "{\"name\": \"Leaf\"}";
        for (int i = 0; i < depth; ++i) text += "]}";
        return text + "]}";
    }
};

TEST_F(LoaderLimits, APrefabThatContainsItselfIsAnError) {
    struct Case {
        const char* prefab;
        const char* message;
    };
    // The chain in parentheses runs from the first prefab to the one that closes the circle. With
    // PingA the message belongs to PingB.json, the file whose key leads back. Mirror contains no
    // copy of itself; a component field that refers to its own prefab is refused as well.
    const Case cases[] = {
        {"Loop", "/root/children/0/children/0/prefab: prefab \"Loop\" contains itself (Loop -> Loop)"},
        {"PingA", "PingB.json: /root/children/0/prefab: prefab \"PingA\" contains itself (PingA -> PingB -> PingA)"},
        {"Mirror", "Mirror.json: /root/components/0/target: prefab \"Mirror\" refers to itself (Mirror -> Mirror)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefab);
        const std::string e = errorsOf(std::string("Uses") + c.prefab,
                                       std::string("{\"objects\": [{\"prefab\": \"") + c.prefab + "\"}]}");
        EXPECT_NE(e.find(c.message), std::string::npos) << e;
        // A name left behind in the chain of prefabs being read would make a later use of that
        // prefab look like a cycle.
        EXPECT_EQ(world.prefabCycle(c.prefab), "") << "nothing is left being read";
    }
}

TEST_F(LoaderLimits, ChildrenNestedTooDeepAreRefusedAndAnyDeepFileIsNoCrash) {
    ASSERT_TRUE(world.scenes().registered("Yard"));
    // 60 levels make 123 brackets, which is below the limit of 128 for any JSON text, so the file
    // gets as far as the separate limit of 48 for nested objects.
    const std::string deep = errorsOf("Deep", nested(60));
    EXPECT_NE(deep.find(": objects nested more than 48 deep"), std::string::npos) << deep;
    // The loader stops at the limit and does not read what lies below it, so the innermost object
    // is never mentioned.
    EXPECT_EQ(deep.find("Leaf"), std::string::npos);
    // Here the text fails the bracket limit before the loader looks at any object.
    const std::string deeper = errorsOf("Deeper", nested(100000));
    EXPECT_NE(deeper.find(": /: nested more than 128 arrays and objects deep (line 1, column "), std::string::npos)
        << deeper.substr(0, 300);

    // Written by hand because errorsOf expects a failure. 40 levels stay under both limits: 41
    // objects and 83 brackets.
    const auto file = std::filesystem::path(::testing::TempDir()) / "ironyard-limits-Fine.json";
    std::ofstream(file) << nested(40);
    world.scenes().registerScene("Fine", file.string());
    EXPECT_TRUE(world.scenes().loadNow("Fine")) << world.scenes().lastErrors().joined();
    std::filesystem::remove(file);
}

TEST_F(LoaderLimits, ASetKeyWithAnEmptyNameIsAMistakeNotACrash) {
    // Each key ends in a dot with no field name after it, behind a known component, behind no
    // component at all, or inside a nested struct. Each must get a message of its own under the
    // key as written.
    const std::string objects =
        "{\"objects\": [{\"prefab\": \"Guard\", \"set\": {\":Recorder.\": 1, \":Camera.\": 1, \":.\": 1, \".\": 1, "
        "\"Hand:Recorder.loadout.\": 1}}]}";
    const std::string e = errorsOf("EmptyNames", objects);
    for (const char* key : {"/set/:Recorder.: ", "/set/:Camera.: ", "/set/:.: ", "/set/.: ", "/set/Hand:Recorder.loadout.: "})
        EXPECT_NE(e.find(key), std::string::npos) << key << "\n" << e;
}

TEST_F(LoaderLimits, AFormatBeyondAnyIntIsNewerNotFormatOne) {
    // 4294967297 is 2^32 + 1 and would become 1 if it were cut to 32 bits, so the file would pass
    // as format 1.
    const std::string e = errorsOf("FarFuture", "{\"format\": 4294967297, \"objects\": []}");
    EXPECT_NE(e.find("/format: format 4294967297 is newer than this build understands (1)"), std::string::npos) << e;
    // -4294967295 is 1 - 2^32, which would also be cut to 1; the sign has to be checked on the
    // full value.
    const std::string n = errorsOf("Negative", "{\"format\": -4294967295, \"objects\": []}");
    EXPECT_NE(n.find("/format: format must be at least 1"), std::string::npos) << n;
}
