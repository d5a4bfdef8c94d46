// An object's own members and the paths that reach them: the scene loader, prefab overrides and the
// console read and write them the same way, and a bad path says what is wrong.
#include "TestComponents.h"

#include "engine/core/Console.h"
#include "engine/core/FieldPath.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

using namespace engine;
using namespace coretest;

namespace {

// ----- the parser ------------------------------------------------------------------------------------

std::string describe(const FieldPath& p) {
    // Writes a parsed path as one line so that a whole parse can be compared with a single string.
    // "Hero:Recorder.numbers[2]" becomes "<Hero> :Recorder .numbers [2]", and the angle brackets
    // keep an empty object name visible as "<>".
    std::string out = "<" + p.object + ">";
    for (const auto& s : p.steps) {
        switch (s.kind) {
            case PathStep::Kind::Name: out += " ." + s.name; break;
            case PathStep::Kind::Index: out += " [" + std::to_string(s.index) + "]"; break;
            case PathStep::Kind::Component: out += " :" + s.name; break;
        }
    }
    return out;
}

TEST(FieldPathParse, SplitsObjectComponentFieldsIndexesAndMembers) {
    // The component types have to be known before parsing, because the parser refuses a component
    // name that is not registered.
    registerTestTypes();
    struct Case {
        const char* text;
        const char* parsed;
    };
    // The parser only splits the text and does not look for the objects. An empty object part is
    // valid, as prefab overrides use it for the instance's own root, and "@Recorder" stays whole
    // as the object part. A component step can also follow an index, where the path goes on
    // through a reference to another object.
    const Case cases[] = {
        {"GameManager:Recorder.spares[0].weaponName", "<GameManager> :Recorder .spares [0] .weaponName"},
        {"Main Camera.position", "<Main Camera> .position"},
        {"Level/End.position.z", "<Level/End> .position .z"},
        {"Hand.localRotation.y", "<Hand> .localRotation .y"},
        {".active", "<> .active"},
        {":Recorder.speed", "<> :Recorder .speed"},
        {"@Recorder.name", "<@Recorder> .name"},
        {"@Recorder:Recorder.counter", "<@Recorder> :Recorder .counter"},
        {"GameManager", "<GameManager>"},
        {"GameManager:Recorder", "<GameManager> :Recorder"},
        // Object names may hold dots: the object part ends at ':' or at a member's name.
        {"Lamp.001:Recorder.tint.a", "<Lamp.001> :Recorder .tint .a"},
        {"Crate.v2.position", "<Crate.v2> .position"},
        {"GameManager:Recorder.markers[1]:Recorder.buddy.name", "<GameManager> :Recorder .markers [1] :Recorder .buddy .name"},
        {"GameManager:Recorder.numbers.Count", "<GameManager> :Recorder .numbers .Count"},
    };
    for (const auto& c : cases) {
        FieldPath p;
        std::string err;
        // Stops at the first path that does not parse, since p could not be described then.
        ASSERT_TRUE(parseFieldPath(c.text, p, err)) << c.text << ": " << err;
        EXPECT_EQ(describe(p), c.parsed) << c.text;
    }
}

TEST(FieldPathParse, MistakesAreClearErrors) {
    registerTestTypes();
    struct Case {
        const char* text;
        const char* message;
    };
    // Member names must match as a whole, so "positions" is not taken for "position" with
    // something after it. A negative index, an empty one and a word all count as bad indexes,
    // while an index without its closing bracket has a message of its own.
    const Case cases[] = {
        {"", "empty path"},
        {"Hero.bogus", "objects have no member \"bogus\" (try :Component.field)"},
        {"Hero.positions", "objects have no member \"positions\""},
        {"Hero:Nothing.speed", "unknown component \"Nothing\""},
        {"Hero:Recorder.numbers[x]", "bad index \"[x]\": expected a whole number from 0"},
        {"Hero:Recorder.numbers[-1]", "bad index \"[-1]\""},
        {"Hero:Recorder.numbers[]", "bad index \"[]\""},
        {"Hero:Recorder.numbers[2", "missing ']'"},
        {"Hero:.speed", "expected a component name after ':'"},
        {"Hero.position..z", "a name is missing after '.'"},
    };
    for (const auto& c : cases) {
        FieldPath p;
        std::string err;
        EXPECT_FALSE(parseFieldPath(c.text, p, err)) << c.text;
        // Only a fragment has to appear, so messages may say more than the table shows.
        EXPECT_NE(err.find(c.message), std::string::npos) << c.text << ": " << err;
    }
}

TEST(FieldPathParse, APathEndsBeforeTheValueThatFollowsIt) {
    struct Case {
        const char* line;
        const char* path;  // null: no path and value here
    };
    // A space inside an object name does not end the path, because the path is not complete before
    // a member has been named: in "Sign 2.tag Exit sign" it ends at offset 10, after "tag". The
    // colon in "Exit:Left" belongs to the value. A path with no value after it and a bare object
    // name with a value both give no end.
    const Case cases[] = {
        {"Main Camera.position [1, 2, 3]", "Main Camera.position"},
        {"Main Camera.position.y 2", "Main Camera.position.y"},
        {"GameManager:Recorder.target Level/End", "GameManager:Recorder.target"},
        {"Main Camera.name Exit:Left", "Main Camera.name"},
        {"Sign 2.tag Exit sign", "Sign 2.tag"},
        {"@Recorder.name Boss", "@Recorder.name"},
        {"Main Camera.position", nullptr},
        {"Hero 5", nullptr},
    };
    for (const auto& c : cases) {
        // The offset just past the path, so substr(0, end) is the path itself; npos means that the
        // line does not hold a path and a value.
        size_t end = fieldPathEnd(c.line);
        if (!c.path) {
            EXPECT_EQ(end, std::string::npos) << c.line;
            continue;
        }
        ASSERT_NE(end, std::string::npos) << c.line;
        EXPECT_EQ(std::string(c.line).substr(0, end), c.path) << c.line;
    }
}

// ----- members, three ways ---------------------------------------------------------------------------

// A moved, turned and scaled parent, so that world and local values differ.
const char* kFrame = R"("name": "Frame", "position": [10, 0, 0], "rotation": [0, 90, 0], "scale": [2, 2, 2])";

// Gives each test a world and a console that works on it, plus helpers that write scene files and
// read values back as JSON. Scenes are loaded through SceneLoader directly, so nothing has to be
// registered by name, and the loader fills an ErrorList that belongs to the test.
class MembersTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerTestTypes();
        world.env().dataDir = CORE_TEST_DATA;
        // Collects what the console prints in the fixture's own list.
        console.output = [this](const std::string& s) { out.push_back(s); };
    }
    std::string writeScene(const std::string& name, const std::string& objects) {
        // Named after the running test too: ctest runs the tests of this file side by side.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::string file = ::testing::TempDir() + "/members_" + test + "_" + name + ".json";
        // The objects are pasted between the brackets of the array, so the caller supplies the
        // commas between them. The temporary stream closes the file at the end of the statement,
        // before the loader opens it.
        std::ofstream(file) << R"({"format": 1, "objects": [)" << objects << "]}";
        return file;
    }
    // The same member given three ways under one parent: a node's key, a prefab override, and the console.
    std::string sceneSetting(const std::string& key, const std::string& value) {
        // With key "layer" and value "9" the node gets "layer": 9 and the instance gets the
        // override "Wick.layer": 9. An empty key leaves both out and gives a plain scene. The
        // setting is placed after the node's own "name", so that for the key "name" the later of
        // the two entries counts.
        std::string node = key.empty() ? "" : ", \"" + key + "\": " + value;
        std::string set = key.empty() ? "" : "\"Wick." + key + "\": " + value;
        // The instance named Typed gets no setting, because the console changes it after the load.
        // The node has a child named Flame so that it has as many children as a wick from the
        // prefab.
        return writeScene("case", std::string("{") + kFrame + R"(, "children": [
            {"name": "Node", "children": [{"name": "Flame"}])" + node + R"(},
            {"prefab": "Lantern", "name": "Inst", "set": {)" + set + R"(}},
            {"prefab": "Lantern", "name": "Typed"}]})");
    }
    Json read(const std::string& expr) {
        Json v;
        std::string err;
        // A failed read is reported together with its expression but does not end the test, as
        // EXPECT only records it.
        EXPECT_TRUE(console.evaluate(expr, v, err)) << expr << ": " << err;
        return v;
    }
    // Declared before the console, which is built from it; members are constructed in the order of
    // their declaration.
    World world;
    Console console{world};
    std::vector<std::string> out;
};

// Compares rotations and not angles, since different Euler triples can describe the same turn. A
// quaternion and its negative are also the same rotation, hence the absolute value of the dot
// product. The dot product is the cosine of half the angle between the two, so the limit of 1e-5
// lets through about half a degree. Both values must be arrays of three numbers.
bool sameRotation(const Json& a, const Json& b) {
    Quat qa = fromEuler({a[0].get<float>(), a[1].get<float>(), a[2].get<float>()});
    Quat qb = fromEuler({b[0].get<float>(), b[1].get<float>(), b[2].get<float>()});
    return std::abs(std::abs(glm::dot(qa, qb)) - 1) < 1e-5f;
}

// Rotations are compared as turns, arrays number by number within 1e-4 because world and local
// values pass through float arithmetic, and everything else exactly.
void expectValue(const Json& got, const Json& want, const std::string& what, bool rotation) {
    if (rotation) {
        EXPECT_TRUE(sameRotation(got, want)) << what << " is " << got.dump() << ", expected " << want.dump();
    } else if (want.is_array()) {
        // The size is checked before the loop indexes both arrays. ASSERT returns from this helper
        // only, so the calling test goes on.
        ASSERT_TRUE(got.is_array() && got.size() == want.size()) << what << " is " << got.dump();
        for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i].get<double>(), want[i].get<double>(), 1e-4) << what << " is " << got.dump();
    } else {
        EXPECT_EQ(got, want) << what;
    }
}

TEST_F(MembersTest, LoaderPrefabOverrideAndConsoleAgreeOnEveryMember) {
    struct Read {
        const char* member;
        const char* value;
    };
    // A case sets one key and lists the members to read afterwards, often the world and the local
    // form of the same thing. For "position" [1, 2, 3], taking away the frame's place leaves (-9,
    // 2, 3), turning back gives (-3, 2, -9) and halving gives the local [-1.5, 1, -4.5]. The other
    // way, local [1, 2, 3] doubles to (2, 4, 6), turns to (6, 4, -2) and ends at [16, 4, -2].
    struct Case {
        const char* key;
        const char* value;
        std::vector<Read> reads;
    };
    // Frame: at (10, 0, 0), turned 90 degrees about y, scaled 2. Its children's world and local values:
    // world p = (10, 0, 0) + R(2 l), local l = R^-1 (p - (10, 0, 0)) / 2, with R(x, y, z) = (z, y, -x).
    const Case cases[] = {
        {"name", "\"Torch\"", {{"name", "\"Torch\""}}},
        {"tag", "\"Lamp\"", {{"tag", "\"Lamp\""}}},
        {"layer", "9", {{"layer", "9"}}},
        {"active", "false", {{"active", "false"}, {"activeSelf", "false"}}},
        {"activeSelf", "false", {{"active", "false"}, {"activeSelf", "false"}}},
        {"position", "[1, 2, 3]", {{"position", "[1, 2, 3]"}, {"localPosition", "[-1.5, 1, -4.5]"}}},
        {"localPosition", "[1, 2, 3]", {{"localPosition", "[1, 2, 3]"}, {"position", "[16, 4, -2]"}}},
        {"rotation", "[10, 30, 0]", {{"rotation", "[10, 30, 0]"}, {"localRotation", "[10, -60, 0]"}}},
        {"localRotation", "[10, 30, 0]", {{"localRotation", "[10, 30, 0]"}, {"rotation", "[10, 120, 0]"}}},
        {"scale", "[1, 2, 3]", {{"scale", "[1, 2, 3]"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Each case uses the same object names, so the objects of the case before must go or the
        // paths could find those.
        world.clearScene();
        ErrorList errors;
        ASSERT_TRUE(SceneLoader::loadSceneFile(world, sceneSetting(c.key, c.value), errors)) << errors.joined();
        std::string err;
        // The third way: the console gets the value as the same JSON text that the scene file
        // holds, with its quotes for strings.
        ASSERT_TRUE(console.assign(std::string("Frame/Typed/Wick.") + c.key, c.value, err)) << err;
        // The node and the wicks have the same parent transform, so all three must read alike.
        for (std::string at : {"Frame/Node", "Frame/Inst/Wick", "Frame/Typed/Wick"}) {
            // Once the name is set the objects answer only to the new one, so the last part of the
            // path is replaced: "Frame/Inst/Wick" becomes "Frame/Inst/Torch". The loop variable is
            // a copy and can be changed.
            if (std::string(c.key) == "name") at = at.substr(0, at.rfind('/') + 1) + "Torch";
            for (const auto& r : c.reads) {
                std::string expr = at + "." + r.member;
                // Leaves out the first letter so that both "rotation" and "localRotation" match.
                bool rotation = std::string(r.member).find("otation") != std::string::npos;
                expectValue(read(expr), Json::parse(r.value), expr, rotation);
            }
            // The single child named Flame must still be there, whichever way the value was set.
            EXPECT_EQ(read(at + ".childCount"), 1);
        }
    }
}

TEST_F(MembersTest, RefusedValuesAreRefusedAllThreeWays) {
    struct Case {
        const char* key;
        const char* value;
        const char* message;
    };
    // A number is not taken for a boolean, even 1. childCount can be read but not set, and
    // "position.w" starts with a real member but names a part that a vector of three does not
    // have.
    const Case cases[] = {
        {"childCount", "3", "childCount is read-only"},
        {"layer", "40", "expected a layer number from 0 to 31"},
        {"position", "[1, 2]", "expected [x, y, z]"},
        {"active", "1", "expected true or false"},
        {"position.w", "1", "no component \"w\" here"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        world.clearScene();
        ErrorList errors;
        // One load covers both ways through the file, because the loader goes on after the node's
        // mistake and also reports the override.
        EXPECT_FALSE(SceneLoader::loadSceneFile(world, sceneSetting(c.key, c.value), errors));
        std::string all = errors.joined();
        // A member's part (position.w) is no scene key: the node refuses the key itself.
        std::string nodeMessage = std::string(c.key).find('.') == std::string::npos ? c.message : "unknown field";
        EXPECT_NE(all.find(std::string("/objects/0/children/0/") + c.key + ": " + nodeMessage), std::string::npos) << all;
        EXPECT_NE(all.find(std::string("/objects/0/children/1/set/Wick.") + c.key + ": " + c.message), std::string::npos) << all;

        // The scene above was refused, so a plain one is loaded to give the console a wick to work
        // on.
        ASSERT_TRUE(SceneLoader::loadSceneFile(world, sceneSetting("", ""), errors));
        std::string err;
        EXPECT_FALSE(console.assign(std::string("Frame/Typed/Wick.") + c.key, c.value, err));
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

TEST_F(MembersTest, WorldValuesAreAppliedOnceTheParentsArePlaced) {
    // Outer is moved by its own override, which the loader reads after its children's keys and after
    // the inner instance's overrides; the world values below must still come out as written.
    std::string file = writeScene("order", R"(
        {"prefab": "Lantern", "name": "Outer", "set": {".position": [10, 0, 0], ".rotation": [0, 90, 0]}, "children": [
          {"name": "Child", "position": [1, 2, 3], "rotation": [0, 30, 0]},
          {"prefab": "Lantern", "name": "Inner", "localPosition": [0, 0, 4],
           "set": {"Wick.position": [4, 5, 6], "Wick.position.y": 9, "Wick/Flame.localPosition": [0, 1, 0]}}]})");
    ErrorList errors;
    ASSERT_TRUE(SceneLoader::loadSceneFile(world, file, errors)) << errors.joined();
    expectValue(read("Outer/Child.position"), Json::parse("[1, 2, 3]"), "Outer/Child.position", false);
    expectValue(read("Outer/Child.rotation"), Json::parse("[0, 30, 0]"), "Outer/Child.rotation", true);
    // Inner lies 4 along z in Outer's own space. Outer's turn of 90 degrees about y takes (0, 0,
    // 4) to (4, 0, 0), and its place adds (10, 0, 0). Lantern instances are not scaled here, so
    // nothing is doubled.
    expectValue(read("Outer/Inner.position"), Json::parse("[14, 0, 0]"), "Outer/Inner.position", false);
    // The override of the whole position and the one of its y part work together: [4, 5, 6] with y
    // set to 9. The part must be applied after the whole, or the 9 would be lost.
    expectValue(read("Outer/Inner/Wick.position"), Json::parse("[4, 9, 6]"), "Outer/Inner/Wick.position", false);
    // A local value below a world one follows its parent.
    expectValue(read("Outer/Inner/Wick/Flame.position"), Json::parse("[4, 10, 6]"), "Outer/Inner/Wick/Flame.position", false);
    // The console writes one part the same way.
    std::string err;
    ASSERT_TRUE(console.assign("Outer/Inner/Wick.position.z", "1", err)) << err;
    expectValue(read("Outer/Inner/Wick.position"), Json::parse("[4, 9, 1]"), "Outer/Inner/Wick.position", false);
    // The wick is at (4, 9, 1) and Inner at (14, 0, 0), which leaves (-10, 9, 1). Turning that
    // back by 90 degrees about y gives the local value [-1, 9, -10].
    expectValue(read("Outer/Inner/Wick.localPosition"), Json::parse("[-1, 9, -10]"), "Outer/Inner/Wick.localPosition", false);
}

TEST_F(MembersTest, BadOverridesNameTheirKey) {
    std::string file = writeScene("overrides", R"(
        {"prefab": "Guard", "name": "G", "set": {"Hand.bogus": 1, "Hand:Nothing.x": 1, ":Recorder.numbers[x]": 1,
         ":Recorder.numbers[5]": 1, "Nowhere.active": false, ":Recorder": 1, "Hand:Recorder.nope": 1}})");
    ErrorList errors;
    EXPECT_FALSE(SceneLoader::loadSceneFile(world, file, errors));
    std::string all = errors.joined();
    // Each bad key gets its own message, so one mistake does not hide the next. "[x]" already
    // fails when the path is parsed, while "[5]" is a well-formed index that fails on the list
    // itself: an override reaches existing entries and does not make the list longer.
    const char* expected[] = {
        "/objects/0/set/Hand.bogus: objects have no member \"bogus\"",
        "/objects/0/set/Hand:Nothing.x: unknown component \"Nothing\"",
        "/objects/0/set/:Recorder.numbers[x]: bad index \"[x]\"",
        "/objects/0/set/:Recorder.numbers[5]: index 5 is past the end (0 entries)",
        "/objects/0/set/Nowhere.active: no object \"Nowhere\" in this instance",
        "/objects/0/set/:Recorder: names a component, not one of its fields",
        "/objects/0/set/Hand:Recorder.nope: Recorder has no field \"nope\"",
    };
    for (const char* x : expected) EXPECT_NE(all.find(x), std::string::npos) << "missing: " << x << "\nall:\n" << all;
}

TEST_F(MembersTest, TwoKeysForTheSameThingAreAMistake) {
    std::string file = writeScene("twice", R"(
        {"name": "Box", "position": [1, 0, 0], "localPosition": [2, 0, 0], "active": true, "activeSelf": false},
        {"prefab": "Lantern", "name": "Inst", "set": {"Wick.rotation": [0, 1, 0], "Wick.localRotation": [0, 2, 0]}})");
    ErrorList errors;
    EXPECT_FALSE(SceneLoader::loadSceneFile(world, file, errors));
    std::string all = errors.joined();
    // World and local forms set the same value, so giving both is refused instead of letting one
    // win. The message stands at the key that sorts later and names the earlier one: "position" is
    // written first in the file, but "localPosition" sorts before it.
    EXPECT_NE(all.find("/objects/0/position: sets the same as \"localPosition\""), std::string::npos) << all;
    EXPECT_NE(all.find("/objects/0/activeSelf: sets the same as \"active\""), std::string::npos) << all;
    EXPECT_NE(all.find("/objects/1/set/Wick.rotation: sets the same as \"Wick.localRotation\""), std::string::npos) << all;
}

}  // namespace
