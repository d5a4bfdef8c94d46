// The one checked JSON reader every loader goes through: its messages, its pointers, its rule for
// unknown keys and versions, and that no input makes it throw.
#include "engine/core/JsonReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

using namespace engine;

namespace {

// Checks the JSON reader mostly through tables: a case pairs a JSON text with the result or
// message it must give, and a loop runs the cases one by one. A JsonReader is built from a file
// name and an ErrorList, reports its findings into that list and hands success back as a return
// value, so the tests look at both. The looped cases start with an empty list, which makes the
// number of messages part of the check. doc() parses its text with nlohmann directly and throws on
// bad syntax, so texts that cannot be parsed go through parseJson or readJsonFile instead.
Json doc(const char* text) { return Json::parse(text); }

// Each field reader on a value of the wrong type: nothing is written and one message names the file,
// the pointer and both types.
TEST(JsonReader, TypeErrorsNameThePointerAndBothTypes) {
    // The call is stored as a std::function so that one table can hold readers of different value
    // types. The lambdas in it capture the targets below by reference, so they must not outlive
    // this test.
    struct Case {
        const char* text;
        std::function<bool(const JsonReader&, const Json&)> read;
        const char* message;
    };
    // These start values are set once and never reset between cases. A reader that wrote to its
    // target before refusing the value would leave a trace that the comparisons after the loop
    // find.
    float f = 7;
    double d = 7;
    int i = 7;
    bool b = true;
    std::string s = "keep";
    Vec3 v3(7);
    Vec2 v2(7);
    // The numbers sit just outside what the target holds. 4294967296 is 2^32, which would become 0
    // if it were cut to 32 bits, so the range has to be checked before narrowing. 1e300 fits a
    // double but not a float, whose largest value is about 3.4e38. Inside a vector the same 1e300
    // gives the vector's shape message, not the one about size.
    const Case cases[] = {
        {R"({"x": "fast"})", [&](auto& r, auto& j) { return r.number(j, "", "x", f); }, "f.json: /x: expected a number, got a string"},
        {R"({"x": [1]})", [&](auto& r, auto& j) { return r.number(j, "", "x", d); }, "f.json: /x: expected a number, got an array"},
        {R"({"x": 1.5})", [&](auto& r, auto& j) { return r.integer(j, "", "x", i); }, "f.json: /x: expected an integer, got a number"},
        {R"({"x": 4294967296})", [&](auto& r, auto& j) { return r.integer(j, "", "x", i); }, "f.json: /x: integer 4294967296 out of range"},
        {R"({"x": 1})", [&](auto& r, auto& j) { return r.boolean(j, "", "x", b); }, "f.json: /x: expected true or false, got an integer"},
        {R"({"x": null})", [&](auto& r, auto& j) { return r.string(j, "", "x", s); }, "f.json: /x: expected a string, got null"},
        {R"({"x": {}})", [&](auto& r, auto& j) { return r.string(j, "", "x", s); }, "f.json: /x: expected a string, got an object"},
        {R"({"x": [1, 2]})", [&](auto& r, auto& j) { return r.vec3(j, "", "x", v3); }, "f.json: /x: expected an array of 3 numbers [x, y, z]"},
        {R"({"x": [1, "2"]})", [&](auto& r, auto& j) { return r.vec2(j, "", "x", v2); }, "f.json: /x: expected an array of 2 numbers [x, y]"},
        {R"({"x": 1e300})", [&](auto& r, auto& j) { return r.number(j, "", "x", f); }, "f.json: /x: the number 1e+300 is too large"},
        {R"({"x": [0, 1e300, 0]})", [&](auto& r, auto& j) { return r.vec3(j, "", "x", v3); }, "f.json: /x: expected an array of 3 numbers [x, y, z]"},
    };
    for (const Case& c : cases) {
        ErrorList errors;
        const JsonReader r("f.json", errors);
        EXPECT_FALSE(c.read(r, doc(c.text))) << c.text;
        // ASSERT leaves the test here if the count is wrong, so errors[0] is not read from an
        // empty list.
        ASSERT_EQ(errors.size(), 1u) << c.text;
        EXPECT_EQ(errors[0], c.message);
    }
    EXPECT_EQ(f, 7);
    EXPECT_EQ(d, 7);
    EXPECT_EQ(i, 7);
    EXPECT_TRUE(b);
    EXPECT_EQ(s, "keep");
    EXPECT_EQ(v3, Vec3(7));
    EXPECT_EQ(v2, Vec2(7));
}

TEST(JsonReader, GoodValuesAreReadAndOptionalOnesMayBeAbsent) {
    ErrorList errors;
    const JsonReader r("f.json", errors);
    // 2147483647 is 2^31 - 1, the largest 32-bit int, so it marks the last value that integer()
    // must still accept.
    const Json j = doc(R"({"f": 0.5, "i": -3, "b": false, "s": "x", "v": [1, 2, 3], "w": [4, 5], "big": 2147483647})");
    float f = 0;
    int i = 0, big = 0;
    // Starts as true because the file says false; otherwise a reader that wrote nothing would
    // pass.
    bool b = true;
    std::string s;
    Vec3 v;
    Vec2 w;
    // The last argument marks the field as required. It matters only when the key is absent, so
    // fields that are present read the same with or without it.
    EXPECT_TRUE(r.number(j, "", "f", f, true));
    EXPECT_TRUE(r.integer(j, "", "i", i, true));
    EXPECT_TRUE(r.integer(j, "", "big", big));
    EXPECT_TRUE(r.boolean(j, "", "b", b));
    EXPECT_TRUE(r.string(j, "", "s", s));
    EXPECT_TRUE(r.vec3(j, "", "v", v));
    EXPECT_TRUE(r.vec2(j, "", "w", w));
    // An absent optional field returns false without a message, so false alone does not tell a
    // caller that the file is wrong. f must also keep the 0.5 read before, which is checked below.
    EXPECT_FALSE(r.number(j, "", "absent", f));
    EXPECT_TRUE(errors.empty()) << errors.joined();
    EXPECT_FLOAT_EQ(f, 0.5f);
    EXPECT_EQ(i, -3);
    EXPECT_EQ(big, 2147483647);
    EXPECT_FALSE(b);
    EXPECT_EQ(s, "x");
    EXPECT_EQ(v, Vec3(1, 2, 3));
    EXPECT_EQ(w, Vec2(4, 5));
}

TEST(JsonReader, MissingRequiredFieldsAreReportedUnderTheirOwnPointer) {
    ErrorList errors;
    const JsonReader r("f.json", errors);
    const Json j = doc(R"({"inner": {}})");
    std::string s;
    int i = 0;
    // The caller passes the pointer of the object it hands over, and the reader adds only the key:
    // "/inner" and "name" give "/inner/name". Passing "" here would report the field at the wrong
    // place.
    EXPECT_FALSE(r.string(j["inner"], "/inner", "name", s, true));
    EXPECT_FALSE(r.integer(j, "", "count", i, true));
    // field() returns nullptr for an absent key whether or not it is required; only the required
    // one leaves a message. That is why four failed lookups give three messages.
    EXPECT_EQ(r.field(j, "", "gone", true), nullptr);
    EXPECT_EQ(r.field(j, "", "quiet"), nullptr);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "f.json: /inner/name: missing required field");
    EXPECT_EQ(errors[1], "f.json: /count: missing required field");
    EXPECT_EQ(errors[2], "f.json: /gone: missing required field");
}

TEST(JsonReader, UnknownKeysNameTheKeyAndTheKeysAllowedAndCommentIsAlwaysAllowed) {
    ErrorList errors;
    const JsonReader r("f.json", errors);
    // Unknown keys are reported, yet object() still returns true because the value is an object,
    // so a caller can go on and collect further mistakes. The messages follow the sorted keys and
    // not the text: "colour" is reported before "sped" although it is written after it.
    EXPECT_TRUE(r.object(doc(R"({"speed": 1, "comment": "why", "sped": 2, "colour": 3})"), "/objects/0", {"speed", "name"}));
    EXPECT_TRUE(r.object(doc(R"({"comment": "alone", "x": 1})"), "/empty", {}));
    // The optional last argument names the owner of the fields and appears in the message as "of
    // Recorder".
    EXPECT_TRUE(r.object(doc(R"({"nope": 1})"), "/c", {"label"}, "Recorder"));
    // A value of the wrong type returns false and gives one message about the type; the allowed
    // keys play no part.
    EXPECT_FALSE(r.object(doc("[1]"), "/list", {"a"}));
    EXPECT_FALSE(r.array(doc("{}"), "/arr"));
    EXPECT_TRUE(r.array(doc("[]"), "/arr"));
    const char* expected[] = {
        "f.json: /objects/0/colour: unknown field \"colour\" (expected one of: speed, name)",
        "f.json: /objects/0/sped: unknown field \"sped\" (expected one of: speed, name)",
        "f.json: /empty/x: unknown field \"x\" (it takes none but \"comment\")",
        "f.json: /c/nope: unknown field \"nope\" of Recorder (expected one of: label)",
        "f.json: /list: expected an object, got an array",
        "f.json: /arr: expected an array, got an object",
    };
    // Stops before the loop if the counts differ, as the loop indexes expected[] by the size of
    // errors.
    ASSERT_EQ(errors.size(), std::size(expected)) << errors.joined();
    for (size_t i = 0; i < errors.size(); ++i) EXPECT_EQ(errors[i], expected[i]);
}

TEST(JsonReader, PointersEscapeSlashAndTilde) {
    struct Case {
        std::string path;
        std::string key;
        std::string pointer;
    };
    // "~" becomes "~0" and "/" becomes "~1", and the tilde has to be replaced first. "~/" then
    // gives "~0/" and "~0~1"; the other way round it would give "~~1" and then "~0~01", a
    // different key. An empty key still adds its slash, so "/a" becomes "/a/".
    const Case cases[] = {
        {"", "plain", "/plain"},
        {"/axes", "Mouse X", "/axes/Mouse X"},
        {"/set", "Hand/Grip:Tool.size", "/set/Hand~1Grip:Tool.size"},
        {"", "a~b", "/a~0b"},
        {"", "~/", "/~0~1"},
        {"/a", "", "/a/"},
    };
    for (const Case& c : cases) EXPECT_EQ(JsonReader::child(c.path, c.key), c.pointer) << c.key;
    EXPECT_EQ(JsonReader::child("/list", size_t{12}), "/list/12");

    // The escaped pointer is what the messages carry.
    ErrorList errors;
    // The path "/x~y" comes back unchanged while the key "a/b" is escaped. child() takes its path
    // as already escaped; escaping it again at each level would spoil the pointer.
    JsonReader("f.json", errors).object(doc(R"({"a/b": 1})"), "/x~y", {});
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
    // rest of the message open.
    EXPECT_EQ(errors[0].rfind("f.json: /x~y/a~1b: unknown field \"a/b\"", 0), 0u) << errors[0];
}

TEST(JsonReader, FormatKeyRulesAndFilesNewerThanTheReader) {
    struct Case {
        const char* text;
        FormatRule rule;
        // The accepted format, or 0 for a refusal. 0 is free for this because a format must be at
        // least 1.
        int result;
        const char* message;  // empty: none
    };
    // The values are the newest format the reader knows, whether the key is required, and whether
    // the old key "version" is accepted too.
    const FormatRule required{2}, optional{2, false}, players{2, true, true};
    // An absent optional key means format 1, not the newest one. 18446744073709551615 is 2^64 - 1
    // and would turn into -1 as an int, so it has to be compared before narrowing to be called
    // newer. 1.0 is refused although it is whole, because JSON numbers with a fraction part are
    // stored as floating point. Giving both keys is a mistake even when they agree.
    const Case cases[] = {
        {R"({"format": 1})", required, 1, ""},
        {R"({"format": 2})", required, 2, ""},
        {R"({})", optional, 1, ""},
        {R"({})", required, 0, "f.json: /format: missing required field (this build reads format 2)"},
        {R"({"format": 3})", required, 0, "f.json: /format: format 3 is newer than this build understands (2)"},
        {R"({"format": 18446744073709551615})", optional, 0,
         "f.json: /format: format 18446744073709551615 is newer than this build understands (2)"},
        {R"({"format": 0})", required, 0, "f.json: /format: format must be at least 1"},
        {R"({"format": -4})", optional, 0, "f.json: /format: format must be at least 1"},
        {R"({"format": "1"})", required, 0, "f.json: /format: expected a whole number, got a string"},
        {R"({"format": 1.0})", required, 0, "f.json: /format: expected a whole number, got a number"},
        {R"([1])", optional, 0, "f.json: /: expected an object, got an array"},
        // The old spelling counts only where players keep files of their own.
        {R"({"version": 1})", required, 0, "f.json: /format: missing required field (this build reads format 2)"},
        {R"({"version": 2})", players, 2, ""},
        {R"({"version": 5})", players, 0, "f.json: /version: format 5 is newer than this build understands (2)"},
        {R"({"format": 1, "version": 1})", players, 0, "f.json: /version: \"version\" is the old name of \"format\"; give only \"format\""},
    };
    for (const Case& c : cases) {
        ErrorList errors;
        EXPECT_EQ(JsonReader("f.json", errors).format(doc(c.text), c.rule), c.result) << c.text;
        // An empty message has the terminating zero as its first character, so this branch is for
        // cases that expect an error.
        if (*c.message) {
            ASSERT_EQ(errors.size(), 1u) << c.text;
            EXPECT_EQ(errors[0], c.message);
        } else {
            EXPECT_TRUE(errors.empty()) << c.text << ": " << errors.joined();
        }
    }
}

// nlohmann throws out_of_range for a number no double holds; the parse reports it at the value's own
// pointer instead of aborting.
TEST(JsonParse, NumbersTooLargeToHoldAreClearErrorsNotAborts) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The message repeats the number as the text spells it, since no double holds it that could be
    // printed back. The pointer is escaped here as well: key "a~b/c" appears as "a~0b~1c".
    const Case cases[] = {
        {R"({"a": [1, {"b": 1e999}]})", "huge.json: /a/1/b: the number 1e999 is too large"},
        {R"({"speed": -1e999})", "huge.json: /speed: the number -1e999 is too large"},
        {R"([0, 1, 2e400])", "huge.json: /2: the number 2e400 is too large"},
        {R"(1e999)", "huge.json: /: the number 1e999 is too large"},
        {R"({"a~b/c": {"d": 5e5000}})", "huge.json: /a~0b~1c/d: the number 5e5000 is too large"},
    };
    for (const Case& c : cases) {
        ErrorList errors;
        // Starts as an object so that the null check below proves that a failed parse resets it.
        Json out = Json::object();
        // Starts as true so that an exception, which would skip the assignment, also fails the
        // check after it.
        bool ok = true;
        EXPECT_NO_THROW(ok = parseJson(c.text, "huge.json", out, errors)) << c.text;
        EXPECT_FALSE(ok) << c.text;
        EXPECT_TRUE(out.is_null()) << c.text;
        ASSERT_EQ(errors.size(), 1u) << c.text;
        EXPECT_EQ(errors[0], c.message);
    }
    // The largest doubles are still numbers: the limit is the reader's field, not the parse.
    ErrorList errors;
    Json out;
    EXPECT_TRUE(parseJson(R"({"x": 1.7e308, "y": 18446744073709551615})", "ok.json", out, errors)) << errors.joined();
}

TEST(JsonParse, SyntaxErrorsAndUnreadableFilesNameTheFile) {
    const auto dir = std::filesystem::temp_directory_path() / "ironyard_json_reader_test";
    // Does nothing if the folder is left from an earlier run, and the streams below truncate what
    // they open, so old files do not disturb the test.
    std::filesystem::create_directories(dir);
    const auto good = dir / "good.json", broken = dir / "broken.json", huge = dir / "huge.json";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read back.
    std::ofstream(good) << R"({"a": 1})";
    std::ofstream(broken) << "{\"a\": 1,\n \"b\": }";
    std::ofstream(huge) << "{\"x\": 1e999}";
    struct Case {
        std::filesystem::path file;
        std::string start;
    };
    // In broken.json the second line is a space, "b" in quotes, a colon, a space and then the
    // brace, which puts the brace at column 7. Only the start of each message is compared because
    // the rest of it is the library's own wording.
    const Case cases[] = {
        {broken, broken.string() + ": /: not valid JSON ([json.exception.parse_error.101] parse error at line 2, column 7"},
        {dir / "absent.json", (dir / "absent.json").string() + ": /: cannot open the file (No such file or directory)"},
        {dir, dir.string() + ": /: cannot open the file (it is a folder)"},
        {huge, huge.string() + ": /x: the number 1e999 is too large"},
    };
    for (const Case& c : cases) {
        ErrorList errors;
        Json out;
        EXPECT_FALSE(readJsonFile(c.file.string(), out, errors)) << c.file;
        ASSERT_EQ(errors.size(), 1u) << c.file;
        EXPECT_EQ(errors[0].rfind(c.start, 0), 0u) << errors[0];
    }
    ErrorList errors;
    Json out;
    EXPECT_TRUE(readJsonFile(good.string(), out, errors));
    EXPECT_EQ(out["a"], 1);
    EXPECT_TRUE(errors.empty());
    std::filesystem::remove_all(dir);
}

// Depth is checked before the library parses, so a hundred thousand brackets (in a string they are
// only text) are a message, and every reader behind the parser may recurse freely.
TEST(JsonParse, NestingPastTheLimitIsRefusedAndUpToItIsRead) {
    // nest(2, "1") gives "[[1]]".
    auto nest = [](int depth, const std::string& inner) { return std::string(depth, '[') + inner + std::string(depth, ']'); };
    struct Case {
        std::string text;
        std::string error;  // empty: parses
    };
    const Case cases[] = {
        {nest(kMaxJsonDepth, "1"), ""},
        {nest(kMaxJsonDepth + 1, "1"), "f.json: /: nested more than 128 arrays and objects deep (line 1, column 129)"},
        {nest(100000, ""), "f.json: /: nested more than 128 arrays and objects deep (line 1, column 129)"},
        {"{\"a\":\n" + std::string(200, '{'), "f.json: /: nested more than 128 arrays and objects deep (line 2, column 128)"},
        {"{\"a\": \"" + std::string(1000, '[') + "\\\"[\"}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        ErrorList errors;
        Json out;
        EXPECT_EQ(parseJson(c.text, "f.json", out, errors), c.error.empty());
        // joined() ends each message with a line break, so comparing the whole text also proves
        // that there is exactly one message.
        EXPECT_EQ(errors.joined(), c.error.empty() ? "" : c.error + "\n");
    }
}

// A loader's access that slips past the checks (nlohmann's type_error, out_of_range) becomes one
// more message naming the file; what was reported before it stays.
TEST(JsonReader, GuardTurnsExceptionsIntoMessages) {
    ErrorList errors;
    const JsonReader r("f.json", errors);
    const Json j = doc(R"({"name": "x"})");
    r.error("/first", "kept");
    // guard() runs the callable and returns false if it threw. Reading the string "x" as an int
    // raises type_error 302, and at() on an absent key of a const value raises out_of_range 403.
    EXPECT_FALSE(r.guard([&] { (void)j.at("name").get<int>(); }));
    EXPECT_FALSE(r.guard([&] { (void)j.at("missing"); }));
    EXPECT_TRUE(r.guard([&] { (void)j.at("name").get<std::string>(); }));
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "f.json: /first: kept");
    // The exception does not carry the reader's pointer, so the message is placed at the root,
    // "/".
    EXPECT_EQ(errors[1].rfind("f.json: /: could not be read ([json.exception.type_error.302]", 0), 0u) << errors[1];
    EXPECT_EQ(errors[2].rfind("f.json: /: could not be read ([json.exception.out_of_range.403]", 0), 0u) << errors[2];
}

TEST(ErrorList, CollectsLinesAndJoinsThem) {
    ErrorList a, b;
    // An empty pointer stands for the whole file and is printed as "/".
    a.add("f.json", "", "whole file");
    a.add("f.json", "/x", "a field");
    b.addRaw("sound.wav: not a WAV file");
    a.append(b);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a.front(), "f.json: /: whole file");
    EXPECT_EQ(a.back(), "sound.wav: not a WAV file");
    EXPECT_EQ(a.joined(), "f.json: /: whole file\nf.json: /x: a field\nsound.wav: not a WAV file\n");
    // A separator passed by the caller stands only between messages, whereas the default form
    // above also ends the last line with a break.
    EXPECT_EQ(a.joined("; "), "f.json: /: whole file; f.json: /x: a field; sound.wav: not a WAV file");
    EXPECT_EQ(ErrorList().joined("; "), "");
    a.clear();
    EXPECT_TRUE(a.empty());
}

TEST(JsonPaths, DataFilesNameOnlyFilesBesideOrBelowThem) {
    // Two dots inside a file name are allowed; only a path part that is exactly ".." is refused.
    for (const char* ok : {"clips.json", "clips/walk.json", "a/b/c..json"}) EXPECT_TRUE(isSafeRelativePath(ok)) << ok;
    // "a/b/../c.json" is refused although it would still end up below the folder: a ".." part is
    // enough, wherever the path leads.
    for (const char* bad : {"", "/etc/passwd", "../secret.json", "clips/../../x.json", "a/b/../c.json"})
        EXPECT_FALSE(isSafeRelativePath(bad)) << bad;
}

}  // namespace
