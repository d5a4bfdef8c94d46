/*
 * Checks that analytics events are kept in memory and appended to a file as one JSON object per
 * line. Each test sends events through customEvent, then compares the list in the object with what
 * the file holds when parsed back. The edge cases are a path that cannot be written, a file that
 * reaches its size limit, and an empty path, which turns the file off. Temporary folders keep the
 * runs apart, and LogCapture shows what was logged.
 */
#include "engine/platform/Analytics.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using engine::Analytics;
using nlohmann::json;
using namespace platform_test;

namespace {

// json::parse throws on a line that is not complete JSON, so an event split over two lines fails
// the test here.
std::vector<json> readLines(const fs::path& p) {
    std::vector<json> out;
    std::istringstream in(readFile(p));
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
}

} // namespace

TEST(Analytics, AppendsOneJsonLinePerEventWithTheRunTimeAndTracesIt) {
    TempDir dir;
    const auto file = Analytics::pathBeside(dir / "prefs.json");
    EXPECT_EQ(file, dir / "analytics.jsonl");
    LogCapture log;
    {
        Analytics a(file);
        // The time set here is stamped on the events that follow, until the next setTime.
        a.setTime(1.5);
        a.customEvent("CustomEvent", "GamePlay", "LevelFailed");
        a.setTime(42.25);
        a.customEvent("CustomEvent", "MainMenu", "line\nbreak \"quoted\"");
        ASSERT_EQ(a.events().size(), 2u);
        EXPECT_EQ(a.events()[0].key, "GamePlay");
        EXPECT_EQ(a.events()[0].value, "LevelFailed");
        EXPECT_EQ(a.events()[1].t, 42.25);
    }
    auto lines = readLines(file);
    // The newline inside the second value is escaped in the JSON, so two events remain two lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (json{{"event", "CustomEvent"}, {"key", "GamePlay"}, {"value", "LevelFailed"}, {"t", 1.5}}));
    EXPECT_EQ(lines[1]["value"], "line\nbreak \"quoted\"");
    EXPECT_EQ(lines[1]["t"], 42.25);
    EXPECT_EQ(log.count(spdlog::level::info, {"analytics: CustomEvent GamePlay=LevelFailed"}), 1) << log.dump();

    // A later run adds to the file rather than replacing it, and its events list starts empty.
    Analytics next(file);
    EXPECT_TRUE(next.events().empty());
    next.customEvent("CustomEvent", "MainMenu", "PlayButton");
    lines = readLines(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2]["value"], "PlayButton");
    // The new object was given no time, so its event carries 0.0 and not the 42.25 of the earlier
    // run.
    EXPECT_EQ(lines[2]["t"], 0.0);
}

TEST(Analytics, WriteFailureIsLoggedOnceAndEventsStayInMemory) {
    TempDir dir;
    // A regular file stands where the path needs a folder, so opening or creating anything below
    // it fails.
    writeFile(dir / "blocker", "x");
    LogCapture log;
    Analytics a(dir.path() / "blocker" / "analytics.jsonl");
    EXPECT_NO_THROW(a.customEvent("CustomEvent", "GamePlay", "LevelComplete"));
    EXPECT_NO_THROW(a.customEvent("CustomEvent", "GamePlay", "LevelFailed"));
    EXPECT_EQ(a.events().size(), 2u);
    EXPECT_EQ(log.count(spdlog::level::warn, {"analytics: could not write"}), 1) << log.dump();
    EXPECT_EQ(readFile(dir / "blocker"), "x");
}

// Hundreds of runs must not grow the file without end: at the limit it becomes analytics.jsonl.1,
// replacing the older one, and a fresh file starts; no line is ever split between the two.
TEST(Analytics, AFullFileIsRotatedKeepingOneOlderGeneration) {
    TempDir dir;
    const auto file = dir / "analytics.jsonl";
    // The limit of 200 bytes is reached after a few events.
    Analytics a(file, 200);
    int written = 0;
    auto linesIn = [](const fs::path& p) {
        std::vector<json> out;
        std::istringstream in(readFile(p));
        for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
        return out;
    };
    while (!fs::exists(a.previousFile())) a.customEvent("CustomEvent", "n", std::to_string(written++));
    const auto older = linesIn(a.previousFile());
    const auto newer = linesIn(file);
    ASSERT_FALSE(older.empty());
    // The event that finds the file full goes into the fresh one. The loop ends right then, so
    // that file holds just this line.
    EXPECT_EQ(newer.size(), 1u);
    EXPECT_EQ(older.size() + newer.size(), static_cast<size_t>(written));
    EXPECT_EQ(newer.back()["value"], std::to_string(written - 1));
    // The older file has reached the limit before it is moved, and is not cut down to it.
    EXPECT_GE(fs::file_size(a.previousFile()), 200u);

    for (int i = 0; i < 50; ++i) a.customEvent("CustomEvent", "n", std::to_string(written++));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"analytics.jsonl", "analytics.jsonl.1"}));
    // The sum allows 200 bytes per file plus 200 for lines that run past the limit. Fifty more
    // events exceed that, so older lines must have been dropped.
    EXPECT_LT(fs::file_size(file) + fs::file_size(a.previousFile()), 2 * 200u + 200u);
    EXPECT_EQ(linesIn(file).back()["value"], std::to_string(written - 1));
}

TEST(Analytics, EmptyPathKeepsEventsInMemoryOnly) {
    TempDir dir;
    // Braces are needed: with parentheses this line would declare a function.
    Analytics a{std::filesystem::path()};
    a.customEvent("CustomEvent", "MainMenu", "ShopButton");
    ASSERT_EQ(a.events().size(), 1u);
    EXPECT_EQ(a.events()[0].value, "ShopButton");
    EXPECT_TRUE(dir.names().empty());
}
