/*
 * Checks ClipPlayer, which plays named clips by seconds, and the loader that fills it from JSON.
 * Each fixture test gets a player loaded with legacy_clips.json and a callback that lists event
 * names in order. Tests start a clip with play(), advance it with update() and read its time, pose
 * and events. Speed and play() work together: the sign of the speed sets the direction, and
 * whether the clip is already playing decides if play() continues or restarts it. The last test
 * feeds the loader faulty documents.
 */
#include "AnimTestData.h"
#include "engine/anim/ClipPlayer.h"

#include <nlohmann/json.hpp>

using namespace engine;
using animtest::dataPath;

namespace {

// Heading in degrees from the forward vector's ground projection: 0 along +Z and 90 along +X.
// Equal x and z give the 45 expected of the camera.
float yawOf(const Quat& q) {
    Vec3 f = forwardOf(q);
    return std::atan2(f.x, f.z) * kRad2Deg;
}
// Tilt of the right vector in the XY plane, in degrees. It is negative when the right side points
// down, and meaningful here as long as the pose has no yaw.
float rollOf(const Quat& q) {
    Vec3 r = rightOf(q);
    return std::atan2(r.y, r.x) * kRad2Deg;
}

class Legacy : public ::testing::Test {
protected:
    void SetUp() override {
        auto errors = player.loadFile(dataPath("legacy_clips.json"));
        // Loader messages become failures without stopping the test, so each of them is shown.
        for (const auto& e : errors) ADD_FAILURE() << e;
        player.setEventCallback([this](const std::string& op, const EventArg&) { calls.push_back(op); });
    }
    ClipPlayer player;
    std::vector<std::string> calls;
};

TEST_F(Legacy, CameraMovePlaysItsKeysAndCuePointsOnce) {
    EXPECT_EQ(player.defaultClip(), "CameraMove");
    EXPECT_TRUE(player.playAutomatically());
    // Loading a clip file starts nothing, even with playAutomatically set; play() without a name
    // then starts the default clip.
    EXPECT_FALSE(player.isPlaying());
    ASSERT_TRUE(player.play());
    EXPECT_TRUE(player.isPlaying("CameraMove"));
    player.update(1.0f);
    ClipSample s = player.sample();
    ASSERT_TRUE(s.hasPosition && s.hasRotation);
    EXPECT_NEAR(s.position.z, 5, 1e-4f);
    EXPECT_NEAR(s.position.y, 2, 1e-4f);
    EXPECT_NEAR(yawOf(s.rotation), 45, 0.01f);
    EXPECT_EQ(calls, (std::vector<std::string>{"Sound1"}));
    player.update(0.5f);
    player.update(0.6f);  // runs past the end
    EXPECT_EQ(calls, (std::vector<std::string>{"Sound1", "Sound2", "EndAnimation"}));
    EXPECT_FALSE(player.isPlaying());
    EXPECT_NEAR(player.sample("CameraMove").position.z, 10, 1e-4f) << "a finished clip keeps its end pose";
    player.update(1.0f);
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(Legacy, SpeedZeroHoldsThePose) {
    // The cutter rests open: started, then frozen at the start of its closing motion.
    ASSERT_TRUE(player.play("SnipSnip"));
    player.setSpeed("SnipSnip", 0);
    // Three seconds at speed 0 leave the time at 0, yet the clip still counts as playing. A clip
    // at rest must not be mistaken for one that has finished.
    for (int i = 0; i < 30; ++i) player.update(0.1f);
    EXPECT_TRUE(player.isPlaying("SnipSnip"));
    EXPECT_FLOAT_EQ(player.time("SnipSnip"), 0);
    EXPECT_NEAR(rollOf(player.sample("SnipSnip").rotation), 0, 1e-3f);
    EXPECT_FALSE(player.isPlaying("CameraMove"));

    player.setSpeed("SnipSnip", 1);
    player.play("SnipSnip");  // already playing: carries on from where it is
    player.update(0.5f);
    EXPECT_NEAR(player.time("SnipSnip"), 0.5f, 1e-5f);
    EXPECT_NEAR(rollOf(player.sample("SnipSnip").rotation), -20, 0.01f);
}

TEST_F(Legacy, SpeedMinusOnePlaysBackwards) {
    player.play("SnipSnip");
    player.update(2.0f);  // closes fully and stops
    ASSERT_FALSE(player.isPlaying("SnipSnip"));
    EXPECT_FLOAT_EQ(player.time("SnipSnip"), 1);

    player.setSpeed("SnipSnip", -1);
    // A stopped clip with negative speed has to start at its end, because starting at 0 would
    // finish it at once. From 1 it runs back 0.25 s to 0.75, then stops at 0.
    player.play("SnipSnip");  // not playing: starts from its end
    EXPECT_FLOAT_EQ(player.time("SnipSnip"), 1);
    player.update(0.25f);
    EXPECT_NEAR(player.time("SnipSnip"), 0.75f, 1e-5f);
    EXPECT_NEAR(rollOf(player.sample("SnipSnip").rotation), -30, 0.01f);
    player.update(1.0f);
    EXPECT_FALSE(player.isPlaying("SnipSnip"));
    EXPECT_FLOAT_EQ(player.time("SnipSnip"), 0);

    // Turned round half way: it goes back from there.
    player.setSpeed("SnipSnip", 1);
    player.play("SnipSnip");
    player.update(0.4f);
    player.setSpeed("SnipSnip", -1);
    // The clip is still playing, so play() keeps its time instead of jumping to the end: 0.4 - 0.1
    // = 0.3.
    player.play("SnipSnip");
    player.update(0.1f);
    EXPECT_NEAR(player.time("SnipSnip"), 0.3f, 1e-5f);
}

TEST_F(Legacy, LoopingClipWrapsAndCallsItsEventEachLoop) {
    ASSERT_TRUE(player.play("Spin"));
    for (int i = 0; i < 20; ++i) player.update(0.1f);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Tick"), 2);
    EXPECT_TRUE(player.isPlaying("Spin"));
    EXPECT_NEAR(player.time("Spin"), 0, 1e-4f);
    // One update spanning three loops must report three ticks, bringing the count from 2 to 5.
    player.update(3.0f);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Tick"), 5);
    ASSERT_FALSE(player.events().empty());
    EXPECT_FLOAT_EQ(std::get<float>(player.events().front().arg), 0.5f);
    player.setSpeed("Spin", -1);
    player.update(0.6f);  // 0 -> wraps to 1 -> 0.4, passing 0.25? no: passes 1.0 .. 0.4 only
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Tick"), 5);
    player.update(0.2f);  // 0.4 -> 0.2 passes 0.25 backwards
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Tick"), 6);
}

TEST_F(Legacy, UnknownClipsAreRefusedQuietly) {
    EXPECT_FALSE(player.play("Take 001"));
    EXPECT_FALSE(player.isPlaying("Take 001"));
    // Setting the speed of an unknown clip neither creates nor starts one.
    player.setSpeed("Take 001", 2);
    EXPECT_FALSE(player.isPlaying());
}

TEST(LegacyLoader, BadClipFilesAreReportedWithPaths) {
    using nlohmann::json;
    // The expected text is the start of a message: file label, JSON path and opening words.
    // Wording after that may change freely.
    struct Case {
        json doc;
        const char* expect;
    };
    const Case cases[] = {
        {json::parse(R"({"format":1,"clips":{"A":{"length":1,"wrap":"bounce"}}})"), "x.json: /clips/A/wrap: unknown wrap"},
        {json::parse(R"({"format":1,"defaultClip":"B","clips":{"A":{"length":1}}})"), "x.json: /defaultClip: unknown clip"},
        {json::parse(R"({"format":1,"clips":{"A":{"length":1,"position":[{"time":2,"value":[0,0,0]}]}}})"),
         "x.json: /clips/A/position/0/time: key time must be between 0 and the clip's length"},
        {json::parse(R"({"format":1,"clips":{"A":{"length":1,"events":[{"time":0.5}]}}})"), "x.json: /clips/A/events/0/op: missing"},
        {json::parse(R"({"format":3,"clips":{"A":{"length":1}}})"), "x.json: /format: format 3 is newer"},
        {json::parse(R"({"format":1,"clips":{"A":{"length":1,"rotation":[{"time":0,"euler":[0,0]}]}}})"),
         "x.json: /clips/A/rotation/0/euler: expected an array of 3 numbers"},
    };
    for (const auto& c : cases) {
        LegacyClipFile f = loadLegacyClipsJson(c.doc, "x.json");
        EXPECT_FALSE(f.ok());
        // One mistake rejects the whole file, so no partly loaded clips are handed out.
        EXPECT_TRUE(f.clips.empty());
        bool found = false;
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        for (const auto& e : f.errors) found |= e.rfind(c.expect, 0) == 0;
        EXPECT_TRUE(found) << c.expect << "\ngot: " << (f.errors.empty() ? std::string("nothing") : f.errors[0]);
    }
    ClipPlayer p;
    EXPECT_FALSE(p.loadFile(dataPath("bad/syntax_error.json")).empty());
    EXPECT_TRUE(p.clipNames().empty());
}

}  // namespace
