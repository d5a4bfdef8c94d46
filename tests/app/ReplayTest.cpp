// The replay file's round trip and its refusals, the data version, and what the state hash sees.
#include "app/Replay.h"
#include "app/Runtime.h"
#include "app/StateHash.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Platform.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using engine::InputEvent;
using T = InputEvent::Type;

// Wraps an input event as a recorded one. The console line stays empty, and sameEvent compares it
// for inputs as well.
app::ReplayEvent in(InputEvent e) { return {app::ReplayEvent::Kind::Input, std::move(e), {}}; }

// One of every event the file knows, with values that survive only an exact round trip.
app::Replay everyKind() {
    // Three frames: the first sets step, size and pointer or key events, the second repeats step
    // and size with no events, and the third changes both and carries the remaining kinds. A new
    // event kind belongs here too, or the round trip does not cover it.
    app::Replay r;
    r.dataVersion = "0123456789abcdef";
    // The largest 64-bit value. It has no exact double, which would round it up to 2^64, so a
    // reader that takes the seed through floating point fails the comparison.
    r.seed = 18446744073709551615ull;
    r.scene = "Level7";
    // The lowest int is written as a subtraction because 2147483648 does not fit in an int, so a
    // plain -2147483648 would have a wider type.
    r.prefs = {{"level", 7}, {"CurrentMode", "Hard"}, {"Low", -2147483647 - 1}};
    // This text has quotes and a line feed of its own, while the header has to stay on one line. A
    // raw line feed would end the header early and also shift the body offset that the refusal
    // test looks up.
    r.bindings = "{\"format\": 1, \"buttons\": {\"Jump\": [\"key:j\"]}}\n";
    r.frames.push_back({1.0f / 60.0f, 1280, 720,
                        {in({.type = T::Key, .code = 26, .down = true}),
                         in({.type = T::MouseButton, .code = 2, .down = true}),
                         in({.type = T::PointerTo, .x = 640.25f, .y = -0.0f}),
                         in({.type = T::MouseMotion, .x = 1e-7f, .y = -3.5f}),
                         in({.type = T::Scroll, .x = -1.5f})}});
    // Nothing differs from the frame before and there are no events, so the reader has to carry
    // step and size over from the previous frame.
    r.frames.push_back({1.0f / 60.0f, 1280, 720, {}});
    // Step and size both change here, which shows that carried-over values are replaced. The touch
    // id of -9000000000 needs more than 32 bits and a sign, and the pad button's id of -1 checks a
    // small negative one.
    r.frames.push_back({0.005f, 800, 600,
                        {in({.type = T::Touch, .id = -9000000000ll, .x = 12.5f, .y = 700.0f, .phase = engine::TouchPhase::Ended}),
                         in({.type = T::PadAdded, .id = 3}),
                         in({.type = T::PadButton, .code = 14, .id = -1, .down = true}),
                         in({.type = T::PadAxis, .code = 5, .id = 3, .x = -1.0f}),
                         in({.type = T::PadRemoved, .id = 3}),
                         in({.type = T::ReleaseAll}),
                         in({.type = T::VirtualButton, .down = true, .name = "Fire1"}),
                         in({.type = T::VirtualAxis, .x = 0.75f, .name = "Mouse X"}),
                         {app::ReplayEvent::Kind::ConsoleLine, {}, "click Gameplay/Canvas/ObjectivePanel/OkButton"},
                         {app::ReplayEvent::Kind::FocusLost, {}, {}}}});
    return r;
}

// Compares kind and text first, then the input fields only if the event is an input. For a console
// line or a lost focus the input part carries nothing, so a difference there does not count.
bool sameEvent(const app::ReplayEvent& a, const app::ReplayEvent& b) {
    if (a.kind != b.kind || a.line != b.line) return false;
    if (a.kind != app::ReplayEvent::Kind::Input) return true;
    // Bit for bit: -0 and 0 differ, as they may for the game.
    auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
    // A plain == on the floats would take -0 for 0 and miss a lost sign. The pointer event in
    // everyKind has y = -0.0f for this reason.
    return a.input.type == b.input.type && a.input.code == b.input.code && a.input.id == b.input.id &&
           a.input.down == b.input.down && bits(a.input.x) == bits(b.input.x) && bits(a.input.y) == bits(b.input.y) &&
           a.input.phase == b.input.phase && a.input.name == b.input.name;
}

TEST(ReplayFile, EveryKindOfEventComesBackExactly) {
    const app::Replay r = everyKind();
    const std::string bytes = app::encodeReplay(r);
    app::Replay back;
    std::string why;
    // Passing the replay's own data version makes the version check succeed, so a failure here
    // comes from the encoding itself.
    ASSERT_TRUE(app::decodeReplay(bytes, r.dataVersion, back, why)) << why;
    EXPECT_EQ(back.format, app::kReplayFormat);
    EXPECT_EQ(back.dataVersion, r.dataVersion);
    EXPECT_EQ(back.seed, r.seed);
    EXPECT_EQ(back.scene, r.scene);
    EXPECT_EQ(back.prefs, r.prefs);
    EXPECT_EQ(back.bindings, r.bindings);
    // The sizes are asserted, not just expected, because the loops below index both lists by the
    // recorded counts.
    ASSERT_EQ(back.frames.size(), r.frames.size());
    for (std::size_t f = 0; f < r.frames.size(); ++f) {
        // The step is compared with == and not within a tolerance: a step that is off by one bit
        // would let a replayed run drift from the recorded one.
        EXPECT_EQ(back.frames[f].dt, r.frames[f].dt) << "frame " << f;
        EXPECT_EQ(back.frames[f].screenWidth, r.frames[f].screenWidth) << "frame " << f;
        EXPECT_EQ(back.frames[f].screenHeight, r.frames[f].screenHeight) << "frame " << f;
        ASSERT_EQ(back.frames[f].events.size(), r.frames[f].events.size()) << "frame " << f;
        for (std::size_t e = 0; e < r.frames[f].events.size(); ++e)
            EXPECT_TRUE(sameEvent(back.frames[f].events[e], r.frames[f].events[e])) << "frame " << f << " event " << e;
    }
}

TEST(ReplayFile, AnIdleFrameTakesOneByte) {
    app::Replay r;
    // Counts of the same number of digits, so the header stays as long.
    r.frames.assign(1001, {1.0f / 60.0f, 1280, 720, {}});
    // The first frame has to spell out step and size, but it does so in both replays and drops out
    // of the difference. What is left is 1000 further idle frames in 1000 bytes.
    const std::size_t before = app::encodeReplay(r).size();
    r.frames.assign(2001, {1.0f / 60.0f, 1280, 720, {}});
    EXPECT_EQ(app::encodeReplay(r).size(), before + 1000);
}

TEST(ReplayFile, ABadFileIsRefusedWithWhatIsWrong) {
    const std::string good = app::encodeReplay(everyKind());
    // The file starts with two lines, the magic and the JSON header, so the frames begin just
    // after the second line feed.
    const std::size_t body = good.find('\n', good.find('\n') + 1) + 1;
    // Each change gets its own copy of the good file, so cases do not build on each other. Cutting
    // at body + 5 leaves the first frame's leading byte and its four step bytes. Flipping the low
    // bit of body + 2 alters the step only slightly, to a value that still makes sense, so just
    // the checksum can notice it. The search for the format entry skips the one in the bindings,
    // which has a blank after its colon.
    struct Case {
        const char* name;
        std::function<std::string(std::string)> change;
        std::string expected;  // the data version the reader is given
        const char* message;
    } cases[] = {
        {"garbage", [](std::string) { return std::string("PK\x03\x04 not a replay at all"); }, "", "this is not an ironyard replay"},
        {"empty", [](std::string) { return std::string(); }, "", "this is not an ironyard replay"},
        {"another format", [](std::string s) { return s.replace(s.find("\"format\":1"), 10, "\"format\":2"); }, "",
         "the replay has format 2; this build plays format 1 only"},
        {"other data", [](std::string s) { return s; }, "fedcba9876543210",
         "recorded with data version 0123456789abcdef but this game's data is version fedcba9876543210"},
        {"header cut", [](std::string s) { return s.substr(0, 40); }, "", "its header line does not end"},
        {"header not JSON", [](std::string s) { return s.replace(16, 1, "["); }, "", "its header is not a JSON object"},
        {"cut in the frames", [body](std::string s) { return s.substr(0, body + 5); }, "", "the replay is truncated: its end marker is missing"},
        {"cut at the end", [](std::string s) { return s.substr(0, s.size() - 1); }, "", "the replay is truncated"},
        {"a byte changed", [body](std::string s) { return s[body + 2] ^= 1, s; }, "", "its checksum does not match"},
        {"a bit of the sum changed", [](std::string s) { return s.back() ^= 0x10, s; }, "", "its checksum does not match"},
    };
    for (const auto& c : cases) {
        app::Replay out;
        std::string why;
        EXPECT_FALSE(app::decodeReplay(c.change(good), c.expected, out, why)) << c.name;
        // Looks for the message as a part of the reason, so the reader may add words around it,
        // but the fault has to be the one named.
        EXPECT_NE(why.find(c.message), std::string::npos) << c.name << ": " << why;
    }
}

TEST(ReplayFile, FramesThatMakeNoSenseAreRefusedEvenWithAGoodSum) {
    // Hand-made bodies under a correct checksum: the reader checks each value, not only the sum.
    const std::string header = std::string(app::kReplayMagic) +
                               "\n{\"format\":1,\"dataVersion\":\"x\",\"seed\":1,\"scene\":\"\",\"prefs\":{},\"bindings\":null,\"frames\":1}\n";
    // Builds a whole file from hand-written frame bytes: the sum covers header and frames, then
    // come the marker "end" and the eight sum bytes, lowest first. The marker itself is not
    // summed.
    auto withSum = [&](const std::string& frames) {
        std::string s = header + frames;
        // Start value and factor have to match the reader's, or the cases below would all stop at
        // the checksum and never reach their own check.
        std::uint64_t h = 1469598103934665603ull;
        // The loop variable is unsigned so that bytes above 0x7f, such as those of the screen
        // size, are not sign-extended before the xor.
        for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
        s += "end";
        for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>(h >> (8 * i)));
        return s;
    };
    // Writes the four bytes of a float lowest first by shifting, so the result does not depend on
    // the machine's byte order.
    auto f32 = [](float f) {
        std::string s(4, '\0');
        const auto b = std::bit_cast<std::uint32_t>(f);
        for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(b >> (8 * i));
        return s;
    };
    // Numbers take seven bits a byte, lowest first, with the top bit set while more follow. 1280
    // is 10 * 128 + 0, giving 80 0a, and 720 is 5 * 128 + 80, giving d0 05.
    const std::string size = std::string("\x80\x0a\xd0\x05", 4);  // 1280, 720
    // A frame opens with a number whose bit 0 says that a step follows, bit 1 that a size follows,
    // and whose remaining bits count the events. So 0x03 has no events, 0x07 has one, and ff 7f is
    // 16383, which promises 4095. The same ff 7f as a text length asks for 16383 bytes. Strings
    // that contain a zero byte are given their length, since a plain literal would end there.
    struct Case {
        const char* name;
        std::string frames;
        const char* message;
    } cases[] = {
        {"no screen size", "\x01" + f32(0.016f), "the first frame gives no screen size"},
        {"a frame of 2 s", "\x03" + f32(2.0f) + size, "a frame lasts 2"},
        {"a step that is not a number", "\x03" + f32(std::nanf("")) + size, "not finite"},
        {"an unknown event", "\x07" + f32(0.016f) + size + "\x63", "unknown event (99)"},
        {"key 0", "\x07" + f32(0.016f) + size + std::string("\x01\x00\x01", 3), "key code (0) out of range"},
        {"a flag of 2", "\x07" + f32(0.016f) + size + "\x01\x1a\x02", "flag holds 2"},
        {"mouse button 5", "\x07" + f32(0.016f) + size + std::string("\x02\x05\x00", 3), "input code (5) out of range"},
        {"a long text", "\x07" + f32(0.016f) + size + "\x21\xff\x7f", "text longer than what is left"},
        {"more events than bytes", "\xff\x7f" + f32(0.016f) + size, "promises more events"},
        {"bytes after the frames", "\x03" + f32(0.016f) + size + std::string(1, '\0'), "bytes follow its last frame"},
    };
    for (const auto& c : cases) {
        app::Replay out;
        std::string why;
        EXPECT_FALSE(app::decodeReplay(withSum(c.frames), "", out, why)) << c.name;
        EXPECT_NE(why.find(c.message), std::string::npos) << c.name << ": " << why;
    }
    app::Replay out;
    std::string why;
    // The counter-check: a sensible frame from the same helpers is accepted, so the refusals above
    // come from the frame bytes and not from the header or the sum.
    EXPECT_TRUE(app::decodeReplay(withSum("\x03" + f32(0.016f) + size), "x", out, why)) << why;
}

TEST(DataVersion, FollowsEveryFileAndOnlyThem) {
    const fs::path dir = fs::path(::testing::TempDir()) / "ironyard_data_version";
    // A prefabs.json left by an earlier run would already count in the first version, and adding
    // it again at the end would then change nothing.
    fs::remove_all(dir);
    fs::create_directories(dir / "scenes");
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before dataVersion reads the folder.
    auto put = [&](const fs::path& rel, const std::string& text) { std::ofstream(dir / rel, std::ios::binary) << text; };
    put("scenes/Level1.json", "{\"objects\": []}\n");
    put("settings.json", "{}\n");
    const std::string v = app::dataVersion(dir);
    EXPECT_EQ(v.size(), 16u);
    EXPECT_EQ(app::dataVersion(dir), v) << "the same files give the same version";
    // One added blank leaves the JSON's meaning as it was, so the version has to follow the bytes
    // and not the parsed content.
    put("scenes/Level1.json", "{\"objects\": [] }\n");
    const std::string edited = app::dataVersion(dir);
    EXPECT_NE(edited, v) << "an edited level";
    put("scenes/Level1.json", "{\"objects\": []}\n");
    EXPECT_EQ(app::dataVersion(dir), v) << "edited back";
    // The bytes stay the same and only the folder changes, so the relative path must count as
    // well.
    fs::rename(dir / "settings.json", dir / "scenes" / "settings.json");
    EXPECT_NE(app::dataVersion(dir), v) << "a file moved to another folder";
    fs::rename(dir / "scenes" / "settings.json", dir / "settings.json");
    put("settings.json.tmp-abc123", "half a save");
    EXPECT_EQ(app::dataVersion(dir), v) << "an interrupted save's temporary file is no data";
    // An empty file adds no content, which leaves its name alone to change the version.
    put("prefabs.json", "");
    EXPECT_NE(app::dataVersion(dir), v) << "a new, empty file";
    EXPECT_NE(app::dataVersion(dir, dir / "scenes"), app::dataVersion(dir)) << "the test data joins in";
}

// Builds worlds that have run the same frames from the same stored keys, so that their hashes can
// be compared.
class StateHash : public ::testing::Test {
protected:
    std::unique_ptr<app::Runtime> level1() {
        app::Options opts;
        opts.headless = true;
        opts.prefs = ::testing::TempDir() + "ironyard_replay_tests.prefs.json";
        auto rt = std::make_unique<app::Runtime>(opts);
        std::string err;
        // Expected and not asserted: the fatal form returns from the function without a value,
        // which does not compile in one that returns a pointer.
        EXPECT_TRUE(rt->init(err)) << err;
        engine::platform(rt->world()).keepInMemory();
        // Keys left over from elsewhere would enter the hash. After this the store holds level = 1
        // and nothing else before the scene loads, and the undo steps below restore just that.
        engine::prefs(rt->world()).clear();
        engine::prefs(rt->world()).setInt("level", 1);
        EXPECT_TRUE(rt->world().scenes().loadNow("Level1"));
        // Thirty frames of 1/60 s let half a second of play run, so the hash covers a world in
        // motion and not only a freshly loaded one.
        for (int i = 0; i < 30; ++i) rt->world().frame(1.0f / 60.0f);
        return rt;
    }
};

TEST_F(StateHash, TwoRunsOfTheSameFramesAgreeWhereverTheirObjectsLive) {
    auto a = level1();
    // The number is kept because the first world is destroyed before the second is built.
    const std::uint64_t first = app::stateHash(a->world());
    a.reset();
    // Another world in other memory: addresses differ, the hash must not.
    auto keep = std::make_unique<char[]>(1 << 20);
    auto b = level1();
    EXPECT_EQ(app::stateHash(b->world()), first);
}

TEST_F(StateHash, ChangesWithPositionsHealthCountersAndStoredKeys) {
    auto rt = level1();
    auto& w = rt->world();
    engine::Object* inmate = w.findPath("Gameplay/Players/Inmate");
    engine::Object* manager = w.findPath("Gameplay/GameManager");
    ASSERT_NE(inmate, nullptr);
    ASSERT_NE(manager, nullptr);
    // The briefing's OK brings the player in.
    inmate->setActive(true);
    w.frame(1.0f / 60.0f);
    ASSERT_TRUE(inmate->activeInHierarchy());
    // Finds a field by component and field name and gives its address, or null if either is
    // absent, which the assertions below turn into a failure. The address has no type, so each
    // cast has to name the type the component declares.
    auto field = [&](engine::Object* o, const char* component, const char* name) -> void* {
        engine::Component* c = o->getComponent(component);
        if (!c) return nullptr;
        const engine::FieldInfo* f = c->typeInfo().field(name);
        return f ? c->typeInfo().fieldAddr(c, *f) : nullptr;
    };
    auto* health = static_cast<float*>(field(inmate, "PlayerHealth", "playerHealth"));
    auto* kills = static_cast<int*>(field(manager, "ScriptManager", "killCount"));
    ASSERT_NE(health, nullptr);
    ASSERT_NE(kills, nullptr);
    auto& prefs = engine::prefs(w);
    // Each undo has to restore the exact state, as the next case starts from it. Undoing the added
    // key clears the whole store and sets level again, which works only while level is the one
    // other key.
    struct Case {
        const char* name;
        std::function<void()> change, undo;
    } cases[] = {
        {"the hero moves a millimetre", [&] { inmate->translate({0.001f, 0, 0}, true); }, [&] { inmate->translate({-0.001f, 0, 0}, true); }},
        {"the hero loses one point of health", [&] { *health -= 1; }, [&] { *health += 1; }},
        {"one more kill", [&] { ++*kills; }, [&] { --*kills; }},
        {"a stored key changes", [&] { prefs.setInt("level", 2); }, [&] { prefs.setInt("level", 1); }},
        {"a stored key is added", [&] { prefs.setString("CurrentMode", "Hard"); }, [&] { prefs.clear(), prefs.setInt("level", 1); }},
        {"an object is switched off", [&] { inmate->setActive(false); }, [&] { inmate->setActive(true); }},
    };
    // Taken after the frame that brought the player in. No frame runs from here on, so a
    // difference comes from the change alone and an undo can lead back to the same hash.
    const std::uint64_t base = app::stateHash(w);
    for (const auto& c : cases) {
        c.change();
        EXPECT_NE(app::stateHash(w), base) << c.name;
        c.undo();
        EXPECT_EQ(app::stateHash(w), base) << c.name << ", undone";
    }
    // These searches pin down how a stored key, an object path and a component appear in the text.
    // A failure of the first prints only the opening 2000 characters.
    const std::string text = app::stateText(w);
    EXPECT_NE(text.find("pref level=1"), std::string::npos) << text.substr(0, 2000);
    EXPECT_NE(text.find("Gameplay/Players/Inmate @"), std::string::npos);
    EXPECT_NE(text.find("PlayerHealth{"), std::string::npos);
}

}  // namespace
