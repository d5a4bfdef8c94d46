/*
 * Checks how arguments become options and how a runtime starts with and without an extra folder of
 * test scenes. The command line cases feed argument lists to the parser and compare both the
 * result and the exact error text. The runtime cases start it headless and look at which scenes it
 * registers, in which order, and which of two scenes with the same name gets loaded. A bad folder
 * has to make init fail with a message that names it.
 */
#include "app/CommandLine.h"
#include "app/Runtime.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(CommandLine, TestDataTakesAFolder) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string testData, error;
    };
    const Case cases[] = {
        {{"--headless"}, true, "", ""},
        {{"--test-data", "tests/data", "--scene", "TestCore"}, true, "tests/data", ""},
        {{"--scene", "TestCore", "--test-data"}, false, "", "--test-data needs a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::string error;
        auto o = app::parseCommandLine(c.args, error);
        ASSERT_EQ(o.has_value(), c.ok) << error;
        if (o) {
            EXPECT_EQ(o->testData, c.testData);
        }
        // Compared for accepted arguments too, so a successful parse must leave the error empty.
        EXPECT_EQ(error, c.error);
    }
    EXPECT_NE(std::string(app::usage()).find("--test-data DIR"), std::string::npos);
}

// A number on the command line is taken whole or not at all: empty, out of range or not finite is
// bad arguments naming the option, never zero frames or a clamped count.
TEST(CommandLine, NumbersAreWholeFiniteAndInRange) {
    struct Case {
        std::vector<std::string> args;
        std::string error;  // empty: accepted
    };
    // The cases separate text that is no number from a number out of range. 1e400 is too large for
    // a double but counts as out of range, not as infinite. -1 is out of range for --frames, while
    // --seed takes no sign at all. 18446744073709551616 is one more than 64 bits hold. The limit
    // for --seconds is 2147483647 / 60, rounded to two places.
    const Case cases[] = {
        {{"--frames", "3"}, ""},
        {{"--frames", "2147483647"}, ""},
        {{"--seconds", "0.5"}, ""},
        {{"--seed", "18446744073709551615"}, ""},
        {{"--frames", ""}, "--frames: \"\" is not a whole number"},
        {{"--frames", "many"}, "--frames: \"many\" is not a whole number"},
        {{"--frames", " 3"}, "--frames: \" 3\" is not a whole number"},
        {{"--frames", "-1"}, "--frames: \"-1\" is outside 0 to 2147483647"},
        {{"--frames", "99999999999999999999999"}, "--frames: \"99999999999999999999999\" is outside 0 to 2147483647"},
        {{"--seconds", ""}, "--seconds: \"\" is not a number"},
        {{"--seconds", "nan"}, "--seconds: \"nan\" is not a finite number"},
        {{"--seconds", "inf"}, "--seconds: \"inf\" is not a finite number"},
        {{"--seconds", "1e400"}, "--seconds: \"1e400\" is outside 0 to 35791394.12"},
        {{"--seconds", "-0.5"}, "--seconds: \"-0.5\" is outside 0 to 35791394.12"},
        {{"--seed", "-1"}, "--seed: \"-1\" is not a whole number"},
        {{"--seed", "18446744073709551616"}, "--seed: \"18446744073709551616\" is outside 0 to 18446744073709551615"},
        {{"--seed", ""}, "--seed: \"\" is not a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::string error;
        auto o = app::parseCommandLine(c.args, error);
        EXPECT_EQ(o.has_value(), c.error.empty());
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    // Three options in one call, to show that each value lands in its own field and none disturbs
    // another.
    auto o = app::parseCommandLine({"--frames", "2147483647", "--seconds", "0.5", "--seed", "7"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(*o->frames, 2147483647L);
    EXPECT_DOUBLE_EQ(*o->seconds, 0.5);
    EXPECT_EQ(*o->seed, 7u);
}

class RuntimeScenes : public ::testing::Test {
protected:
    // Starts a headless runtime with its preferences in the temporary folder, so a test run does
    // not touch a player's own. An empty testData starts it with the game's scenes alone.
    std::unique_ptr<app::Runtime> start(const std::string& testData) {
        app::Options opts;
        opts.headless = true;
        opts.prefs = ::testing::TempDir() + "ironyard_app_tests.prefs.json";
        opts.testData = testData;
        auto rt = std::make_unique<app::Runtime>(opts);
        std::string err;
        EXPECT_TRUE(rt->init(err)) << err;
        return rt;
    }
};

TEST_F(RuntimeScenes, TheShippedListHoldsNoTestScene) {
    auto rt = start("");
    ASSERT_FALSE(rt->world().scenes().names().empty());
    size_t testScenes = 0;
    for (const auto& e : fs::directory_iterator(fs::path(IRONYARD_TEST_DATA_DIR) / "scenes")) {
        ++testScenes;
        EXPECT_FALSE(rt->world().scenes().registered(e.path().stem().string())) << e.path();
    }
    // With an empty folder the loop above would check nothing and still pass, so at least one
    // scene file must have been seen.
    EXPECT_GT(testScenes, 0u) << "no test scenes found in " << IRONYARD_TEST_DATA_DIR;
}

TEST_F(RuntimeScenes, TestScenesFollowTheGamesOwnAndOneOfTheSameNameIsLoadedInItsPlace) {
    auto shipped = start("");
    // A copy, because the runtime it comes from is gone before the names are compared.
    const std::vector<std::string> game = shipped->world().scenes().names();
    const int menuIndex = shipped->world().scenes().indexOf("MainMenu");
    ASSERT_GE(menuIndex, 0);
    ASSERT_TRUE(shipped->world().scenes().loadNow("MainMenu"));
    // The game's own MainMenu has no such object, so finding one later proves that the test
    // folder's scene was loaded.
    EXPECT_EQ(shipped->world().find("TrialMarker"), nullptr);
    shipped.reset();

    auto rt = start(APP_TEST_DATA);
    auto& scenes = rt->world().scenes();
    // Only the two new names are added. The folder's MainMenu replaces a scene already in the list
    // and so must not appear a second time or move its index.
    std::vector<std::string> expected = game;
    expected.push_back("Alpha");
    expected.push_back("Zeta");
    EXPECT_EQ(scenes.names(), expected) << "the game's build indices stay; extra scenes follow in name order";
    EXPECT_EQ(scenes.indexOf("MainMenu"), menuIndex);
    EXPECT_FALSE(scenes.registered("notes"));

    ASSERT_TRUE(scenes.loadNow("MainMenu")) << scenes.lastErrors().joined();
    EXPECT_NE(rt->world().find("TrialMarker"), nullptr) << "the test folder's MainMenu wins";
    ASSERT_TRUE(scenes.loadNow("Alpha")) << scenes.lastErrors().joined();
    EXPECT_NE(rt->world().find("AlphaMarker"), nullptr);
}

TEST_F(RuntimeScenes, AFolderWithoutScenesIsRefusedWithItsName) {
    // Built by hand because start() expects init to succeed, and here it has to fail.
    app::Options opts;
    opts.headless = true;
    opts.prefs = ::testing::TempDir() + "ironyard_app_tests.prefs.json";
    opts.testData = (fs::path(APP_TEST_DATA) / "scenes").string();  // one level too deep
    app::Runtime rt(opts);
    std::string err;
    EXPECT_FALSE(rt.init(err));
    EXPECT_NE(err.find("--test-data " + opts.testData + ": there is no scenes folder in it"), std::string::npos) << err;
}

}  // namespace
