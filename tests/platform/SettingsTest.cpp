#include "engine/platform/Settings.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using engine::Settings;
using namespace platform_test;

namespace {
const fs::path kFixture = fs::path(PLATFORM_FIXTURES) / "settings.json";
}

TEST(Settings, ReadsDottedKeysOfEachType) {
    LogCapture log;
    Settings s(kFixture);
    ASSERT_TRUE(s.loaded());
    EXPECT_EQ(s.getString("store.gameUrl", ""), "https://example.com/store/ironyard");
    EXPECT_EQ(s.getString("privacyPolicyUrl", ""), "https://example.com/privacy");
    EXPECT_EQ(s.getString("ads.admob.appId", ""), "test-app-id");
    EXPECT_EQ(s.getString("ads.admob.units.1", ""), "unit-interstitial");
    EXPECT_DOUBLE_EQ(s.getNumber("ads.fillRate", 0), 0.75);
    EXPECT_DOUBLE_EQ(s.getNumber("ads.retrySeconds", 0), 30);
    EXPECT_TRUE(s.getBool("ads.enabled", false));
    EXPECT_FALSE(s.getBool("ads.testMode", true));
    EXPECT_TRUE(s.contains("ads.admob"));
    EXPECT_EQ(log.count(spdlog::level::warn, {}), 0) << log.dump();
}

TEST(Settings, MissingOrMistypedKeyGivesDefaultAndOneReportPerKey) {
    LogCapture log;
    Settings s(kFixture);
    struct Case {
        const char* key;
        const char* word;
    };
    for (const Case& c : {Case{"ads.unity.gameId", "no"}, Case{"ads.admob.units.2", "no"},
                          Case{"ads.admob.units.x", "no"}, Case{"store.gameUrl.deeper", "no"},
                          Case{"ads.gameId", "should be a string"}}) {
        for (int i = 0; i < 2; ++i) EXPECT_EQ(s.getString(c.key, "fallback"), "fallback") << c.key;
        EXPECT_EQ(log.count(spdlog::level::warn, {std::string("\"") + c.key + "\"", c.word}), 1)
            << c.key << "\n" << log.dump();
    }
    EXPECT_DOUBLE_EQ(s.getNumber("store.gameUrl", 2.5), 2.5);
    EXPECT_TRUE(s.getBool("ads.fillRate", true)); // a number is not a switch
    EXPECT_EQ(log.count(spdlog::level::warn, {"\"ads.fillRate\"", "true or false"}), 1) << log.dump();
    EXPECT_FALSE(s.contains("ads.unity"));
}

TEST(Settings, MissingOrBrokenFileIsOneClearErrorAndDefaults) {
    TempDir dir;
    writeFile(dir / "broken.json", "{\"store\": ");
    writeFile(dir / "array.json", "[1]");
    for (const auto& [file, word] : {std::pair{dir / "absent.json", "cannot read"},
                                     std::pair{dir / "broken.json", "not valid JSON"},
                                     std::pair{dir / "array.json", "not a JSON object"}}) {
        LogCapture log;
        Settings s(file);
        EXPECT_FALSE(s.loaded());
        EXPECT_EQ(s.getString("store.gameUrl", "def"), "def");
        EXPECT_DOUBLE_EQ(s.getNumber("ads.fillRate", 0.5), 0.5);
        EXPECT_TRUE(s.getBool("ads.enabled", true));
        EXPECT_EQ(log.count(spdlog::level::err, {file.string(), word}), 1) << log.dump();
        EXPECT_EQ(log.lines().size(), 1u) << log.dump();
    }
    // The broken file is read-only data: it is left exactly as it was.
    EXPECT_EQ(readFile(dir / "broken.json"), "{\"store\": ");
}

TEST(Settings, NewerFormatIsReportedButKnownKeysStillRead) {
    TempDir dir;
    writeFile(dir / "settings.json", R"({"format": 3, "privacyPolicyUrl": "https://example.com/p"})");
    LogCapture log;
    Settings s(dir / "settings.json");
    EXPECT_EQ(s.getString("privacyPolicyUrl", ""), "https://example.com/p");
    EXPECT_EQ(log.count(spdlog::level::warn, {"format 3", "newer"}), 1) << log.dump();
}
