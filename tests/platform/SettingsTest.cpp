/*
 * Checks what engine::Settings returns for dotted keys in a JSON file, and what it reports when
 * the file or a key is wrong. The tests build a Settings from a path and a layout of expected
 * keys, read through typed getters that take a default, and then count the captured log lines.
 * Inputs are a fixture, small files written into a TempDir, and the settings file in the game's
 * data folder. The LogCapture is created before the Settings because loading itself can log.
 */
#include "engine/platform/Platform.h"
#include "engine/platform/Settings.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using engine::Settings;
using namespace platform_test;

namespace {
const fs::path kFixture = fs::path(PLATFORM_FIXTURES) / "settings.json";
// The keys the fixture holds, as a game would declare the keys it reads.
const std::vector<std::string> kLayout = {"store.gameUrl",  "store.makerUrl",     "privacyPolicyUrl",
                                          "ads.enabled",    "ads.testMode",       "ads.fillRate",
                                          "ads.retrySeconds", "ads.admob.appId", "ads.admob.units",
                                          "ads.gameId"};
}

TEST(Settings, ReadsDottedKeysOfEachType) {
    LogCapture log;
    Settings s(kFixture, kLayout);
    ASSERT_TRUE(s.loaded());
    EXPECT_EQ(s.getString("store.gameUrl", ""), "https://example.com/store/ironyard");
    EXPECT_EQ(s.getString("privacyPolicyUrl", ""), "https://example.com/privacy");
    EXPECT_EQ(s.getString("ads.admob.appId", ""), "test-app-id");
    // A number in the dotted path indexes an array from zero, so this asks for the second unit.
    EXPECT_EQ(s.getString("ads.admob.units.1", ""), "unit-interstitial");
    EXPECT_DOUBLE_EQ(s.getNumber("ads.fillRate", 0), 0.75);
    EXPECT_DOUBLE_EQ(s.getNumber("ads.retrySeconds", 0), 30);
    // Here and on the next line the default is the opposite of the expected value, so a getter
    // that merely fell back would fail.
    EXPECT_TRUE(s.getBool("ads.enabled", false));
    EXPECT_FALSE(s.getBool("ads.testMode", true));
    // An inner object counts as contained, not only a value at the end of a path.
    EXPECT_TRUE(s.contains("ads.admob"));
    // An empty list of parts matches any text, so this counts all lines at warn or above.
    EXPECT_EQ(log.count(spdlog::level::warn, {}), 0) << log.dump();
}

TEST(Settings, MissingOrMistypedKeyGivesDefaultAndOneReportPerKey) {
    LogCapture log;
    Settings s(kFixture, kLayout);
    struct Case {
        const char* key;
        const char* word;
    };
    // Four ways for a path to lead nowhere (a missing branch, an index not in the array, a word
    // used as an index, a step below a string), then a value that exists with the wrong type.
    for (const Case& c : {Case{"ads.unity.gameId", "no"}, Case{"ads.admob.units.2", "no"},
                          Case{"ads.admob.units.x", "no"}, Case{"store.gameUrl.deeper", "no"},
                          Case{"ads.gameId", "should be a string"}}) {
        // The second read must return the default again without adding a second report.
        for (int i = 0; i < 2; ++i) EXPECT_EQ(s.getString(c.key, "fallback"), "fallback") << c.key;
        // The key is matched with its quotes, so a report about a longer key that starts the same
        // way is not counted.
        EXPECT_EQ(log.count(spdlog::level::warn, {std::string("\"") + c.key + "\"", c.word}), 1)
            << c.key << "\n" << log.dump();
    }
    EXPECT_DOUBLE_EQ(s.getNumber("store.gameUrl", 2.5), 2.5);
    EXPECT_TRUE(s.getBool("ads.fillRate", true)); // a number is not a switch
    EXPECT_EQ(log.count(spdlog::level::warn, {"\"ads.fillRate\"", "true or false"}), 1) << log.dump();
    // This key's child was read above, so the check also shows that a failed read does not create
    // the branch.
    EXPECT_FALSE(s.contains("ads.unity"));
}

TEST(Settings, MissingOrBrokenFileIsOneClearErrorAndDefaults) {
    TempDir dir;
    writeFile(dir / "broken.json", "{\"store\": ");
    writeFile(dir / "array.json", "[1]");
    // 100,000 nested arrays could exhaust the stack of a parser that recurses per level, so the
    // depth limit has to stop it first.
    writeFile(dir / "deep.json", "{\"store\": " + std::string(100000, '[') + std::string(100000, ']') + "}");
    // The syntax is valid JSON, but a double ends near 1.8e308, so the value cannot be
    // represented.
    writeFile(dir / "huge.json", "{\"ads\": {\"fillRate\": 1e999}}");
    // Each expected text starts with the place in the document: "/" is the whole file,
    // "/ads/fillRate" a single value. The last entry passes the folder itself as the file.
    for (const auto& [file, word] : {std::pair{dir / "absent.json", ": /: cannot open the file"},
                                     std::pair{dir / "broken.json", ": /: not valid JSON"},
                                     std::pair{dir / "array.json", ": /: expected an object, got an array"},
                                     std::pair{dir / "deep.json", ": /: nested more than 128 arrays and objects deep"},
                                     std::pair{dir / "huge.json", ": /ads/fillRate: the number 1e999 is too large"},
                                     std::pair{dir.path(), ": /: cannot open the file (it is a folder)"}}) {
        // A new capture per file keeps the counts below from including the previous file's error.
        LogCapture log;
        Settings s(file, kLayout);
        EXPECT_FALSE(s.loaded());
        EXPECT_EQ(s.getString("store.gameUrl", "def"), "def");
        EXPECT_DOUBLE_EQ(s.getNumber("ads.fillRate", 0.5), 0.5);
        EXPECT_TRUE(s.getBool("ads.enabled", true));
        EXPECT_EQ(log.count(spdlog::level::err, {file.string(), word}), 1) << log.dump();
        // Counts lines of every level: after the one load error, the three reads above must add
        // nothing.
        EXPECT_EQ(log.lines().size(), 1u) << log.dump();
    }
    // The broken file is read-only data: it is left exactly as it was.
    EXPECT_EQ(readFile(dir / "broken.json"), "{\"store\": ");
}

TEST(Settings, NewerFormatIsReportedButKnownKeysStillRead) {
    TempDir dir;
    writeFile(dir / "settings.json", R"({"format": 3, "privacyPolicyUrl": "https://example.com/p"})");
    LogCapture log;
    Settings s(dir / "settings.json", kLayout);
    EXPECT_EQ(s.getString("privacyPolicyUrl", ""), "https://example.com/p");
    EXPECT_EQ(log.count(spdlog::level::warn, {"/format: format 3", "newer"}), 1) << log.dump();
}

// A key outside the layout is a typo until proven otherwise: each one is named with the keys that
// were possible there, and everything else in the file still reads.
TEST(Settings, KeysOutsideTheLayoutAreReportedAndTheRestStillReads) {
    TempDir dir;
    // "format" and "comment" are outside kLayout yet must not be reported. The three strays are a
    // wrong capital, "unit" beside "units", and a name containing a slash.
    writeFile(dir / "settings.json", R"({"format": 1, "comment": "free text", "privacyPolicyURL": "x",
        "store": {"gameUrl": "https://example.com/g", "makerUrl": "https://example.com/m", "game/url": 1},
        "ads": {"admob": {"appId": "id", "units": ["a"], "unit": "b"}, "fillRate": 0.5}})");
    LogCapture log;
    Settings s(dir / "settings.json", kLayout);
    ASSERT_TRUE(s.loaded());
    const std::string file = (dir / "settings.json").string() + ": ";
    // The order matters: strays of the top object come first, then ads before store, although the
    // file writes store first. The suggested names follow their first appearance in kLayout, with
    // format in front at the top level. In the path a slash inside a name is written ~1, as JSON
    // Pointer requires, while the quoted name keeps it.
    const std::string expected[] = {
        file + "/privacyPolicyURL: unknown field \"privacyPolicyURL\" (expected one of: format, store, privacyPolicyUrl, ads)",
        file + "/ads/admob/unit: unknown field \"unit\" (expected one of: appId, units)",
        file + "/store/game~1url: unknown field \"game/url\" (expected one of: gameUrl, makerUrl)",
    };
    // Stops the test on a mismatch, because the loop below indexes problems() by the expected
    // count.
    ASSERT_EQ(s.problems().size(), std::size(expected)) << s.problems().joined();
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(s.problems()[i], expected[i]);
    for (const auto& e : expected) EXPECT_EQ(log.count(spdlog::level::warn, {e}), 1) << log.dump();
    EXPECT_EQ(s.getString("store.gameUrl", ""), "https://example.com/g");
    EXPECT_EQ(s.getString("ads.admob.units.0", ""), "a");
}

// The file the game ships holds exactly the keys the engine and the game read.
TEST(Settings, ShippedFileFitsTheGamesLayout) {
    LogCapture log;
    // Uses the layout from Platform instead of kLayout, so a key added to the shipped file without
    // being declared there fails this test.
    Settings s(fs::path(IRONYARD_DATA_DIR) / "settings.json", engine::Platform::settingsLayout());
    EXPECT_TRUE(s.loaded());
    EXPECT_TRUE(s.problems().empty()) << s.problems().joined();
    EXPECT_EQ(log.count(spdlog::level::warn, {}), 0) << log.dump();
}
