// The bindings file: the shipped defaults, the player's copy on top, and every way a hand-edited file
// can be wrong falling back to the defaults with a message that names the file and the spot.
#include "engine/core/JsonReader.h"
#include "engine/input/InputBindings.h"
#include "engine/input/InputState.h"
#include "engine/input/VirtualInput.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {
namespace {

namespace fs = std::filesystem;
// The real data file, not a test copy, so a mistake made in it shows up in these tests.
const fs::path kShipped = fs::path(IRONYARD_DATA_DIR) / "input" / "bindings.json";

// Gives each test an empty folder for the bindings files it writes, with helpers to write them and
// read them back.
class BindingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Named after the running test, so tests of this fixture do not share files even when run
        // side by side.
        dir_ = fs::temp_directory_path() /
               ("ironyard-bindings-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left, as TearDown would not have run
        // then.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path write(const std::string& name, const std::string& text) {
        fs::path p = dir_ / name;
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the path is returned. An existing file of that name is overwritten.
        std::ofstream(p) << text;
        return p;
    }
    // Returns the whole file as one string; a file that cannot be opened reads as empty.
    static std::string read(const fs::path& p) {
        std::stringstream s;
        s << std::ifstream(p).rdbuf();
        return s.str();
    }
    fs::path dir_;
};

TEST(Bindings, ShippedFileMatchesTheBuiltInDefaults) {
    ErrorList errors;
    nlohmann::json doc;
    ASSERT_TRUE(readJsonFile(kShipped.string(), doc, errors)) << errors.joined();
    auto shipped = InputBindings::fromJson(doc, JsonReader(kShipped.string(), errors), {});
    ASSERT_TRUE(shipped) << errors.joined();
    // Equality would still hold if a name were dropped from both sides, so the names the game
    // depends on are checked one by one below.
    EXPECT_EQ(*shipped, InputBindings::builtIn());
    // The names the close-ups, the hero's touch controls and the menus read.
    for (const char* b : {"Fire1", "Fire2", "Fire3", "Jump", "Change", "Submit", "Cancel"})
        EXPECT_TRUE(shipped->buttons.count(b)) << b;
    for (const char* a : {"Horizontal", "Vertical", "Mouse X", "Mouse Y"}) EXPECT_TRUE(shipped->axes.count(a)) << a;
}

// One broken file: a label for failure output, the whole text of the file, and a piece of the
// message it must cause.
struct BadFile {
    const char* what;
    const char* text;
    const char* mustSay;
};

TEST_F(BindingsFiles, MalformedPlayerCopyFallsBackToTheDefaultsWithAMessage) {
    // Each text holds a single mistake, because the loop expects exactly one message. Where
    // mustSay begins with a slash it is the JSON pointer to the spot, with list entries counted
    // from 0: /buttons/Jump/0 is Jump's first source.
    const BadFile cases[] = {
        {"not JSON", "{ \"format\": 1, \"buttons\": { ", ": /: not valid JSON"},
        {"unknown key", R"({"format": 1, "buttons": {"Jump": ["key:spacee"]}})", "/buttons/Jump/0: unknown key 'spacee'"},
        {"source without device", R"({"format": 1, "buttons": {"Jump": ["space"]}})", "/buttons/Jump/0: button source 'space' needs a device"},
        {"unknown device", R"({"format": 1, "buttons": {"Fire1": ["joy:a"]}})", "unknown device 'joy'"},
        {"unknown pad button", R"({"format": 1, "buttons": {"Fire1": ["pad:zz"]}})", "unknown pad button 'zz'"},
        {"list expected", R"({"format": 1, "buttons": {"Fire1": "mouse:left"}})", "/buttons/Fire1: must be a list"},
        {"axis with both forms", R"({"format": 1, "axes": {"Horizontal": [{"axis": "pad:leftx", "negative": "key:a", "positive": "key:d"}]}})",
         "/axes/Horizontal/0: give either"},
        {"pair missing a side", R"({"format": 1, "axes": {"Vertical": [{"negative": "key:s"}]}})", "/axes/Vertical/0/positive"},
        {"unknown pad axis", R"({"format": 1, "axes": {"Mouse X": [{"axis": "pad:wheel"}]}})", "unknown pad axis 'wheel'"},
        {"wrong type", R"({"format": 1, "axes": {"Mouse X": [{"axis": "mouse:x", "scale": "fast"}]}})", "/axes/Mouse X/0/scale: must be a number"},
        {"typo in a name", R"({"format": 1, "buttons": {"Fier1": ["key:f"]}})", "/buttons/Fier1: no button of that name"},
        {"unknown top field", R"({"format": 1, "button": {}})", "/button: unknown field \"button\" (expected one of: format, deadZone, buttons, axes"},
        {"no format", R"({"buttons": {}})", "/format: missing"},
        {"newer format", R"({"format": 9, "buttons": {}})", "/format: format 9 is newer than this build understands (1)"},
        {"newer, old spelling", R"({"version": 9, "buttons": {}})", "/version: format 9 is newer than this build understands (1)"},
        {"both spellings", R"({"format": 1, "version": 1, "buttons": {}})", "/version: \"version\" is the old name of \"format\""},
        {"dead zone out of range", R"({"format": 1, "deadZone": 2})", "/deadZone"},
        {"not an object", R"([1, 2, 3])", ": /: expected an object, got an array"},
    };
    for (const BadFile& c : cases) {
        const fs::path user = write("bindings.json", c.text);
        VirtualInput v;
        auto messages = v.loadBindings(kShipped, user);
        // Fatal, since messages[0] is read next; a wrong count therefore ends the whole table at
        // that case.
        ASSERT_EQ(messages.size(), 1u) << c.what;
        EXPECT_NE(messages[0].find(c.mustSay), std::string::npos) << c.what << ": " << messages[0];
        EXPECT_NE(messages[0].find(user.string()), std::string::npos) << c.what << ": message names the file";
        // The fallback can be compared with the built-in set because the shipped file is held
        // equal to it by the first test.
        EXPECT_EQ(v.bindings(), InputBindings::builtIn()) << c.what;
        EXPECT_EQ(read(user), c.text) << c.what << ": the player's file is left as it was";
    }
}

TEST_F(BindingsFiles, BrokenShippedFileFallsBackToTheBuiltInDefaults) {
    // The 42 is a number where the text of a button source belongs.
    const fs::path broken = write("shipped.json", R"({"format": 1, "buttons": {"Jump": [42]}, "axes": {}})");
    VirtualInput v;
    auto messages = v.loadBindings(broken);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("/buttons/Jump/0"), std::string::npos) << messages[0];
    EXPECT_EQ(v.bindings(), InputBindings::builtIn());

    // A missing shipped file is reported, unlike a missing player copy. The same object is loaded
    // again, so a failed load must not spoil the next one.
    messages = v.loadBindings(dir_ / "missing.json");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("missing.json: /: cannot open the file"), std::string::npos) << messages[0];
    EXPECT_EQ(v.bindings(), InputBindings::builtIn());
}

// A player's copy with several mistakes: each is reported on its own, with its pointer, and nothing
// of the file is used.
TEST_F(BindingsFiles, EveryMistakeOfAPlayerCopyIsReportedWithItsPointer) {
    // Nine mistakes are spread over the top level, the buttons and the axes, next to valid parts
    // such as pad:a. The first is only a matter of case: the field is deadZone, not deadzone.
    const fs::path user = write("bindings.json", R"({"format": 1, "deadzone": 0.3,
        "buttons": {"Jump": ["key:spacee", 7, "pad:a"], "Fier1": ["key:f"], "Fire2": "mouse:right"},
        "axes": {"Mouse X": [{"axis": "mouse:x", "scale": "fast", "speed": 2}, {"negative": "key:a"}],
                 "Horizontal": [{"axis": "pad:wheel"}]}})");
    VirtualInput v;
    auto messages = v.loadBindings(kShipped, user);
    const std::string file = user.string() + ": ";
    // Jump gives two entries and the first Mouse X source gives two more, so reading has to go on
    // after a mistake even within one list or object.
    const std::string expected[] = {
        file + "/deadzone: unknown field \"deadzone\"",
        file + "/buttons/Jump/0: unknown key 'spacee'",
        file + "/buttons/Jump/1: must be a text",
        file + "/buttons/Fier1: no button of that name",
        file + "/buttons/Fire2: must be a list",
        file + "/axes/Mouse X/0/scale: must be a number",
        file + "/axes/Mouse X/0/speed: unknown field \"speed\"",
        file + "/axes/Mouse X/1/positive: must be a button source",
        file + "/axes/Horizontal/0/axis: unknown pad axis 'wheel'",
    };
    // The messages may come in any order. Finding all nine and then counting nine in total shows
    // that nothing else was reported, for instance about the valid pad:a.
    for (const std::string& e : expected) {
        bool found = false;
        for (const auto& m : messages) found |= m.find(e) != std::string::npos;
        EXPECT_TRUE(found) << "missing: " << e;
    }
    EXPECT_EQ(messages.size(), std::size(expected));
    for (const auto& m : messages) EXPECT_NE(m.find("the default bindings are used"), std::string::npos) << m;
    EXPECT_EQ(v.bindings(), InputBindings::builtIn());
}

// Copies written before the layout number was called "format" still say "version"; they load.
TEST_F(BindingsFiles, PlayerCopyWithTheOldVersionKeyStillLoads) {
    // The same layout number under its old key; only the key differs from a current copy.
    const fs::path user = write("bindings.json", R"({"version": 1, "buttons": {"Jump": ["key:j"]}})");
    VirtualInput v;
    EXPECT_TRUE(v.loadBindings(kShipped, user).empty());
    EXPECT_EQ(v.bindings().buttons.at("Jump").front().text, "key:j");

    // The shipped file is ours and has moved on: there the old key is a mistake.
    const fs::path shipped = write("shipped.json", R"({"version": 1, "buttons": {}, "axes": {}})");
    auto messages = v.loadBindings(shipped);
    // Only the first message is looked at, so further ones, such as one about the old key, are
    // allowed.
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages[0].find("/format: missing required field"), std::string::npos) << messages[0];
}

TEST_F(BindingsFiles, PlayerCopyReplacesOnlyTheEntriesItNames) {
    // An entry that is named is replaced whole, not added to: Jump is left with the j key alone
    // and loses its default space key.
    const fs::path user = write("bindings.json", R"({"format": 1, "deadZone": 0.5, "buttons": {"Jump": ["key:j"]}})");
    VirtualInput v;
    EXPECT_TRUE(v.loadBindings(kShipped, user).empty());
    EXPECT_FLOAT_EQ(v.bindings().deadZone, 0.5f);
    EXPECT_EQ(v.bindings().buttons.at("Fire1"), InputBindings::builtIn().buttons.at("Fire1"));

    InputState in;
    in.injectKey("space", true);
    // The order matters: an injected key counts from the next beginFrame, and update then works
    // out the virtual buttons from that frame.
    in.beginFrame();
    v.update(in);
    EXPECT_FALSE(v.getButton("Jump"));
    // Space is still held down here. Were it still bound to Jump, j would be a second source of a
    // held button and give no new press, so the check below also shows that space is gone.
    in.injectKey("j", true);
    in.beginFrame();
    v.update(in);
    EXPECT_TRUE(v.getButtonDown("Jump"));

    // A missing player copy is the normal case: no message.
    VirtualInput fresh;
    EXPECT_TRUE(fresh.loadBindings(kShipped, dir_ / "none.json").empty());
    EXPECT_EQ(fresh.bindings(), InputBindings::builtIn());
}

}  // namespace
}  // namespace engine
