// The bindings file: the shipped defaults, the player's copy on top, and every way a hand-edited file
// can be wrong falling back to the defaults with a message that names the file and the spot.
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
const fs::path kShipped = fs::path(IRONYARD_DATA_DIR) / "input" / "bindings.json";

class BindingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("ironyard-bindings-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path write(const std::string& name, const std::string& text) {
        fs::path p = dir_ / name;
        std::ofstream(p) << text;
        return p;
    }
    static std::string read(const fs::path& p) {
        std::stringstream s;
        s << std::ifstream(p).rdbuf();
        return s.str();
    }
    fs::path dir_;
};

TEST(Bindings, ShippedFileMatchesTheBuiltInDefaults) {
    std::ifstream in(kShipped);
    ASSERT_TRUE(in) << kShipped;
    std::string error;
    auto shipped = InputBindings::fromJson(nlohmann::json::parse(in), false, error);
    ASSERT_TRUE(shipped) << error;
    EXPECT_EQ(*shipped, InputBindings::builtIn());
    // The names the close-ups, the hero's touch controls and the menus read.
    for (const char* b : {"Fire1", "Fire2", "Fire3", "Jump", "Change", "Submit", "Cancel"})
        EXPECT_TRUE(shipped->buttons.count(b)) << b;
    for (const char* a : {"Horizontal", "Vertical", "Mouse X", "Mouse Y"}) EXPECT_TRUE(shipped->axes.count(a)) << a;
}

struct BadFile {
    const char* what;
    const char* text;
    const char* mustSay;
};

TEST_F(BindingsFiles, MalformedPlayerCopyFallsBackToTheDefaultsWithAMessage) {
    const BadFile cases[] = {
        {"not JSON", "{ \"version\": 1, \"buttons\": { ", "is not valid JSON"},
        {"unknown key", R"({"version": 1, "buttons": {"Jump": ["key:spacee"]}})", "/buttons/Jump/0: unknown key 'spacee'"},
        {"source without device", R"({"version": 1, "buttons": {"Jump": ["space"]}})", "/buttons/Jump/0: button source 'space' needs a device"},
        {"unknown device", R"({"version": 1, "buttons": {"Fire1": ["joy:a"]}})", "unknown device 'joy'"},
        {"unknown pad button", R"({"version": 1, "buttons": {"Fire1": ["pad:zz"]}})", "unknown pad button 'zz'"},
        {"list expected", R"({"version": 1, "buttons": {"Fire1": "mouse:left"}})", "/buttons/Fire1: must be a list"},
        {"axis with both forms", R"({"version": 1, "axes": {"Horizontal": [{"axis": "pad:leftx", "negative": "key:a", "positive": "key:d"}]}})",
         "/axes/Horizontal/0: give either"},
        {"pair missing a side", R"({"version": 1, "axes": {"Vertical": [{"negative": "key:s"}]}})", "/axes/Vertical/0/positive"},
        {"unknown pad axis", R"({"version": 1, "axes": {"Mouse X": [{"axis": "pad:wheel"}]}})", "unknown pad axis 'wheel'"},
        {"wrong type", R"({"version": 1, "axes": {"Mouse X": [{"axis": "mouse:x", "scale": "fast"}]}})", "/axes/Mouse X/0/scale: must be a number"},
        {"typo in a name", R"({"version": 1, "buttons": {"Fier1": ["key:f"]}})", "/buttons/Fier1: no button of that name"},
        {"unknown top field", R"({"version": 1, "button": {}})", "/button: unknown field"},
        {"no version", R"({"buttons": {}})", "/version: missing"},
        {"newer version", R"({"version": 9, "buttons": {}})", "newer than this game understands"},
        {"dead zone out of range", R"({"version": 1, "deadZone": 2})", "/deadZone"},
        {"not an object", R"([1, 2, 3])", "must hold one JSON object"},
    };
    for (const BadFile& c : cases) {
        const fs::path user = write("bindings.json", c.text);
        VirtualInput v;
        auto messages = v.loadBindings(kShipped, user);
        ASSERT_EQ(messages.size(), 1u) << c.what;
        EXPECT_NE(messages[0].find(c.mustSay), std::string::npos) << c.what << ": " << messages[0];
        EXPECT_NE(messages[0].find(user.string()), std::string::npos) << c.what << ": message names the file";
        EXPECT_EQ(v.bindings(), InputBindings::builtIn()) << c.what;
        EXPECT_EQ(read(user), c.text) << c.what << ": the player's file is left as it was";
    }
}

TEST_F(BindingsFiles, BrokenShippedFileFallsBackToTheBuiltInDefaults) {
    const fs::path broken = write("shipped.json", R"({"version": 1, "buttons": {"Jump": [42]}, "axes": {}})");
    VirtualInput v;
    auto messages = v.loadBindings(broken);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("/buttons/Jump/0"), std::string::npos) << messages[0];
    EXPECT_EQ(v.bindings(), InputBindings::builtIn());

    messages = v.loadBindings(dir_ / "missing.json");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("cannot be read"), std::string::npos);
    EXPECT_EQ(v.bindings(), InputBindings::builtIn());
}

TEST_F(BindingsFiles, PlayerCopyReplacesOnlyTheEntriesItNames) {
    const fs::path user = write("bindings.json", R"({"version": 1, "deadZone": 0.5, "buttons": {"Jump": ["key:j"]}})");
    VirtualInput v;
    EXPECT_TRUE(v.loadBindings(kShipped, user).empty());
    EXPECT_FLOAT_EQ(v.bindings().deadZone, 0.5f);
    EXPECT_EQ(v.bindings().buttons.at("Fire1"), InputBindings::builtIn().buttons.at("Fire1"));

    InputState in;
    in.injectKey("space", true);
    in.beginFrame();
    v.update(in);
    EXPECT_FALSE(v.getButton("Jump"));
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
