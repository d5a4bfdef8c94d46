/*
 * Checks that AnimatorController loads good files and turns faulty ones into messages that name
 * the file, the JSON path and the problem. Most faults are made by taking the valid
 * transitions.json, changing one spot with a JSON patch and passing the result to loadJson(), so
 * the fault under test is the only one in the document. A table of such patches feeds one
 * parameterized test. Further tests cover several mistakes in one document and faults in files
 * themselves, including a clip file that a controller refers to.
 */
#include "AnimTestData.h"
#include "engine/anim/AnimatorController.h"

#include <fstream>
#include <nlohmann/json.hpp>

using namespace engine;
using animtest::dataPath;
using nlohmann::json;

namespace {

// Parses the fixture without the controller loader, so tests can alter it before loading. A
// missing or malformed fixture makes parse() throw, which fails the test instead of passing an
// empty document on.
json readFixture(const std::string& name) {
    std::ifstream in(dataPath(name));
    return json::parse(in);
}

// Puts each message on its own indented line for failure output; an empty list gives an empty
// string.
std::string joined(const ErrorList& errors) {
    std::string s;
    for (const auto& e : errors) s += "  " + e + "\n";
    return s;
}

TEST(ControllerLoader, FixturesLoadWithTheirNames) {
    auto res = AnimatorController::loadFile(dataPath("locomotion.json"));
    ASSERT_TRUE(res.ok()) << joined(res.errors);
    const auto& c = *res.controller;
    EXPECT_EQ(c.name(), "locomotion");
    EXPECT_GE(c.clipIndex("Walk"), 0) << "clips from the clip file are merged in";
    EXPECT_GE(c.clipIndex("Idle"), 0);
    // Looks the parameter up by name first, since parameters() is indexed by position.
    EXPECT_EQ(c.parameters()[c.parameterIndex("Grounded")].type, ParamType::Bool);
    // MoveTree is the first state of the layer, so the index returned is 0. That is a valid
    // result, which is why the clip lookups above accept 0 as found.
    EXPECT_EQ(c.layers()[0].findState("MoveTree"), 0);
}

// One row of the table. The path and the message fragment must occur in the same error; the
// description serves only to identify the row when it fails.
struct BadCase {
    const char* what;
    json patch;             // JSON patch applied to transitions.json
    const char* path;       // JSON path the message must name
    const char* message;    // part of the message
};

// Holds no data of its own. It exists so that the table can hand its rows to the test through
// GetParam().
class BadControllers : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadControllers, ReportFileJsonPathAndProblem) {
    const BadCase& c = GetParam();
    // patch() returns a changed copy and throws if a path it needs is absent. Renaming or
    // reordering entries in transitions.json can therefore break rows, because they address
    // states, transitions and parameters by index.
    json doc = readFixture("transitions.json").patch(c.patch);
    const std::string label = dataPath("transitions.json");
    // The label appears in messages, while the last argument is the folder from which clip files
    // are found.
    auto res = AnimatorController::loadJson(doc, label, ANIM_TEST_DATA);
    EXPECT_FALSE(res.ok()) << c.what;
    EXPECT_EQ(res.controller, nullptr);
    bool found = false;
    for (const auto& e : res.errors) {
        // Applies to each message, not just the expected one: it must start with the controller's
        // label or mention another .json file, as faults inside a clip file do.
        if (e.rfind(label + ": ", 0) != 0 && e.find(".json: ") == std::string::npos)
            ADD_FAILURE() << "message without a file: " << e;
        // The separators on both sides make the path match whole. "/layers" is not satisfied by an
        // error at "/layers/0/defaultState", so a fault reported too deep or too high in the
        // document fails the row.
        if (e.find(std::string(": ") + c.path + ": ") != std::string::npos && e.find(c.message) != std::string::npos)
            found = true;
    }
    // Other errors may accompany the expected one; the row needs just one that matches.
    EXPECT_TRUE(found) << c.what << "\nexpected \"" << c.path << ": ..." << c.message << "\" in:\n" << joined(res.errors);
}

const json kRep = "replace", kAdd = "add", kRem = "remove";
// Builds a patch with a single operation. A JSON patch is an array of operations, hence the
// wrapping even for one. "remove" takes no value, so the argument is left out there; for the other
// operations an omitted value would be written as null.
json op(const json& o, const char* path, json value = nullptr) {
    json p = {{"op", o}, {"path", path}};
    if (o != "remove") p["value"] = std::move(value);
    return json::array({p});
}

// The expected path is where the loader notices the fault, which is not always where the patch was
// made. Appending a second "Idle" in another machine is reported at the transition of state 1 that
// uses the short name, as that reference has become ambiguous. In a patch, "/-" appends: the added
// "Go" becomes the sixth parameter and is reported at /parameters/5/name. "add" on a field that
// already exists replaces it. New rows should break one thing only, so that the message found
// belongs to it.
INSTANTIATE_TEST_SUITE_P(
    Table, BadControllers,
    ::testing::Values(
        BadCase{"unknown target state", op(kRep, "/layers/0/states/0/transitions/0/to", "Nowhere"),
                "/layers/0/states/0/transitions/0/to", "unknown state \"Nowhere\""},
        BadCase{"unknown parameter in a condition", op(kRep, "/layers/0/states/0/transitions/0/conditions/0/parameter", "Gone"),
                "/layers/0/states/0/transitions/0/conditions/0/parameter", "unknown parameter \"Gone\""},
        BadCase{"unknown parameter type", op(kRep, "/parameters/2/type", "integer"), "/parameters/2/type",
                "unknown parameter type"},
        BadCase{"default of the wrong type", op(kAdd, "/parameters/0/default", "yes"), "/parameters/0/default",
                "expected true or false"},
        BadCase{"mode that does not fit the parameter", op(kRep, "/layers/0/states/0/transitions/1/conditions/0/mode", "equals"),
                "/layers/0/states/0/transitions/1/conditions/0/mode", "does not apply to float"},
        BadCase{"int threshold that is not an integer",
                op(kRep, "/layers/0/states/3/transitions/0/conditions/0/threshold", 2.5),
                "/layers/0/states/3/transitions/0/conditions/0/threshold", "expected an integer"},
        BadCase{"negative clip length", op(kRep, "/clips/OneSecondLoop/length", -1), "/clips/OneSecondLoop/length",
                "above 0"},
        BadCase{"newer format", op(kRep, "/format", 2), "/format", "newer than this build understands"},
        BadCase{"no format", op(kRem, "/format"), "/format", "missing required field"},
        BadCase{"unknown field", op(kAdd, "/layers/0/states/0/colour", "red"), "/layers/0/states/0/colour",
                "unknown field \"colour\" (expected one of: name, "},
        BadCase{"old name of the format key", op(kAdd, "/version", 1), "/version", "unknown field \"version\""},
        BadCase{"unknown clip", op(kRep, "/layers/0/states/1/motion", "NoSuchClip"), "/layers/0/states/1/motion",
                "unknown clip \"NoSuchClip\""},
        BadCase{"unknown default state", op(kRep, "/layers/0/defaultState", "Sleep"), "/layers/0/defaultState",
                "unknown state \"Sleep\""},
        BadCase{"transition that would fire every frame", op(kRep, "/layers/0/states/0/transitions/1/conditions", json::array()),
                "/layers/0/states/0/transitions/1", "needs at least one condition or an exit time"},
        BadCase{"speed parameter of the wrong type", op(kRep, "/layers/0/states/0/speedParameter", "Go"),
                "/layers/0/states/0/speedParameter", "is bool, a float is needed"},
        BadCase{"layers not an array", op(kRep, "/layers", json::object()), "/layers", "expected an array"},
        BadCase{"duplicate parameter", op(kAdd, "/parameters/-", {{"name", "Go"}, {"type", "bool"}}), "/parameters/5/name",
                "duplicate parameter \"Go\""},
        BadCase{"canTransitionToSelf outside any-state", op(kAdd, "/layers/0/states/0/transitions/0/canTransitionToSelf", true),
                "/layers/0/states/0/transitions/0/canTransitionToSelf", "unknown field"},
        BadCase{"ambiguous short name", op(kAdd, "/layers/0/states/-", {{"name", "Idle"}, {"machine", "Other"}}),
                "/layers/0/states/1/transitions/0/to", "ambiguous"},
        BadCase{"state name of the wrong type", op(kRep, "/layers/0/states/2/name", 5), "/layers/0/states/2/name",
                "expected a string"},
        BadCase{"unknown bone", op(kAdd, "/clips/OneSecondLoop/bones", {{"Tail", {{{"t", 0}, {"rotation", {0, 0, 0}}}}}}),
                "/clips/OneSecondLoop/bones/Tail", "unknown bone \"Tail\""},
        BadCase{"event time outside the clip", op(kAdd, "/clips/OneSecondLoop/events", {{{"t", 1.5}, {"op", "X"}}}),
                "/clips/OneSecondLoop/events/0/t", "between 0 and 1"},
        BadCase{"event argument of the wrong type", op(kAdd, "/clips/OneSecondLoop/events", {{{"t", 0.5}, {"op", "X"}, {"arg", {1, 2}}}}),
                "/clips/OneSecondLoop/events/0/arg", "expected an integer, a number or a string"},
        BadCase{"clip file outside the folder", op(kAdd, "/clipFiles", {"../secret.json"}), "/clipFiles/0",
                "must be a relative path"},
        BadCase{"missing clip file", op(kAdd, "/clipFiles", {"nofile.json"}), "/clipFiles/0", "cannot read clip file"},
        BadCase{"blend tree over a bool", op(kRep, "/layers/0/states/0/motion",
                                             {{"blend", "1d"}, {"parameter", "Go"}, {"children", {{{"clip", "OneSecondLoop"}, {"threshold", 0}}}}}),
                "/layers/0/states/0/motion/parameter", "is bool, a float is needed"},
        BadCase{"2d blend tree with one parameter", op(kRep, "/layers/0/states/0/motion",
                                                       {{"blend", "2dFreeform"}, {"parameters", {"Speed"}}, {"children", {{{"clip", "OneSecondLoop"}, {"position", {0, 0}}}}}}),
                "/layers/0/states/0/motion/parameters", "expected two parameter names"},
        BadCase{"trigger with a default", op(kAdd, "/parameters/1/default", true), "/parameters/1/default",
                "a trigger has no default"}));

// Puts five unrelated mistakes in one document, because loading must carry on after the first
// error and collect the rest. An author can then correct a file in one pass.
TEST(ControllerLoader, ReportsEveryMistakeOfAFileAtOnce) {
    json doc = readFixture("transitions.json");
    doc["layers"][0]["states"][0]["transitions"][0]["to"] = "Nowhere";
    doc["clips"]["HalfSecondOnce"]["length"] = 0;
    doc["layers"][1]["weight"] = 3;
    doc["parameters"][0]["default"] = "yes";
    // The slash in this key would look like a path separator, so the reported path writes it as
    // "~1", the JSON Pointer escape. The message text keeps the plain name.
    doc["layers"][0]["states"][0]["spin/rate"] = 2;
    auto res = AnimatorController::loadJson(doc, "t.json", ANIM_TEST_DATA);
    EXPECT_FALSE(res.ok());
    const char* expected[] = {
        "t.json: /layers/0/states/0/transitions/0/to: unknown state \"Nowhere\"",
        "t.json: /clips/HalfSecondOnce/length: length must be above 0 seconds",
        "t.json: /layers/1/weight: weight must be between 0 and 1",
        "t.json: /parameters/0/default: expected true or false, got a string",
        "t.json: /layers/0/states/0/spin~1rate: unknown field \"spin/rate\"",
    };
    for (const char* e : expected) {
        bool found = false;
        // Accepts the expected text only at the start of a line, in any order among the errors.
        for (const auto& line : res.errors) found |= line.rfind(e, 0) == 0;
        EXPECT_TRUE(found) << "missing: " << e << "\nin:\n" << joined(res.errors);
    }
    // The count must match exactly, so one mistake may not set off follow-up errors. The zero clip
    // length, for example, must not also make states using that clip report it as unknown.
    EXPECT_EQ(res.errors.size(), std::size(expected)) << joined(res.errors);
}

TEST(ControllerLoader, FileProblemsNameTheFileAtFault) {
    auto missing = AnimatorController::loadFile(dataPath("does_not_exist.json"));
    ASSERT_FALSE(missing.ok());
    // A fault of the file as a whole has no position inside it, so its path is the root, "/".
    EXPECT_NE(missing.errors[0].find("does_not_exist.json: /: cannot open"), std::string::npos) << missing.errors[0];

    auto syntax = AnimatorController::loadFile(dataPath("bad/syntax_error.json"));
    ASSERT_FALSE(syntax.ok());
    EXPECT_NE(syntax.errors[0].find("syntax_error.json: /: not valid JSON"), std::string::npos) << syntax.errors[0];

    // A mistake inside a clip file is reported against that file and its own JSON path.
    json doc = readFixture("transitions.json");
    doc["clipFiles"] = {"bad/broken_clips.json"};
    // The document is labelled t.json, but the message must name broken_clips.json, where the bad
    // length stands. Blaming the controller would send the reader to the wrong file.
    auto res = AnimatorController::loadJson(doc, "t.json", ANIM_TEST_DATA);
    ASSERT_FALSE(res.ok());
    bool found = false;
    for (const auto& e : res.errors)
        found |= e.find("broken_clips.json: /clips/Broken/length: expected a number") != std::string::npos;
    EXPECT_TRUE(found) << joined(res.errors);

    // Not even an object.
    auto notObject = AnimatorController::loadJson(json::array({1, 2}), "x.json", ".");
    // The array is rejected at the root, before any field is looked up, and the first message is
    // compared in full here, not by prefix.
    ASSERT_FALSE(notObject.ok());
    EXPECT_EQ(notObject.errors[0], "x.json: /: expected an object, got an array");
}

}  // namespace
