/*
 * Checks the clip library in two settings: the game's own data folder, where the files must load
 * as audible sound and the names the game uses must exist, and small temporary folders that pin
 * down caching, error reports, name checks, the choice between .wav and .json, and preloading.
 * Each test builds its own AudioLibrary, so cache and error list start empty. A failed load still
 * yields a silent clip rather than null, which is why peak() and errors() are checked besides the
 * pointer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/audio/AudioLibrary.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Every clip name that scenes and prefabs refer to; docs/audio-format.md lists the same set.
const char* const kGameClips[] = {
    "Typing", "ButtonTap", "Punch", "BatonHit", "Whoosh", "CryMale1", "CryMale2", "CryMale3", "CryFemale1", "CryFemale2",
    "Alarm", "Beep", "WireCut", "Unlock", "Fail", "Locked", "DoorOpen", "PlugOut", "PlugIn", "Shot", "LevelResult",
    "MenuMusic", "IntroWhoosh", "IntroSting", "Footstep", "PoliceSiren", "KeyPickup", "PrisonAmbience",
};

TEST(AudioData, EveryFileInTheDataFolderLoadsAsARealSound) {
    AudioLibrary lib(IRONYARD_AUDIO_DATA);
    const auto names = lib.available();
    // An empty folder would otherwise pass, since the loop would not run and 0 files would equal 0
    // names.
    ASSERT_FALSE(names.empty()) << "no clips in " << IRONYARD_AUDIO_DATA;
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(IRONYARD_AUDIO_DATA)) {
        const auto ext = entry.path().extension();
        if (ext != ".json" && ext != ".wav") continue;
        ++files;
        SCOPED_TRACE(entry.path().string());
        const ClipPtr clip = lib.get(entry.path().stem().string());
        ASSERT_NE(clip, nullptr);
        EXPECT_GT(clip->length(), 0.02);
        EXPECT_GT(clip->peak(), 0.05f) << "too quiet to be heard";
        for (float s : clip->samples()) ASSERT_LE(std::fabs(s), 1.0f);
    }
    // Two files sharing a stem, such as X.json and X.wav, count as two files but one name, so this
    // also fails on duplicates.
    EXPECT_EQ(files, names.size()) << "every file stem is a valid clip name";
    for (const auto& e : lib.errors()) ADD_FAILURE() << e;
}

TEST(AudioData, EveryClipTheGameNamesExists) {
    AudioLibrary lib(IRONYARD_AUDIO_DATA);
    const auto names = lib.available();
    // binary_search needs a sorted range, so this relies on available() returning its names in
    // order.
    for (const char* n : kGameClips) EXPECT_TRUE(std::binary_search(names.begin(), names.end(), n)) << n << " is missing";
}

TEST(AudioData, MenuMusicIsALoopOfHalfAMinute) {
    AudioLibrary lib(IRONYARD_AUDIO_DATA);
    const ClipPtr music = lib.get("MenuMusic");
    // front() is evaluated only when the assertion fails, so it is never called on an empty list.
    ASSERT_TRUE(lib.errors().empty()) << lib.errors().front();
    EXPECT_GE(music->length(), 20.0);
    EXPECT_LE(music->length(), 40.0);
    // The last and first samples meet quietly so that the loop point does not click.
    const float jump = std::fabs(music->sample(music->frames() - 1, 0) - music->sample(0, 0));
    EXPECT_LT(jump, 0.1f);
}

// A scratch folder that lives as long as one test. The test name in the path keeps tests apart,
// and current_test_info() is null outside a running test, so create it only inside a test body.
struct TempFolder {
    fs::path dir = fs::temp_directory_path() / ("ironyard_audio_lib_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempFolder() { fs::create_directories(dir); }
    ~TempFolder() { fs::remove_all(dir); }
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // library reads it. Binary mode keeps the bytes of a .wav unchanged.
    void write(const std::string& file, const std::string& text) const { std::ofstream(dir / file, std::ios::binary) << text; }
};

TEST(AudioLibrary, CachesClipsAndReportsAProblemOnce) {
    TempFolder t;
    t.write("Blip.json", R"({"elements":[{"type":"tone","freq":880,"duration":0.05}]})");
    t.write("Bad.json", R"({"elements":[{"type":"tone","duration":0.05}]})");
    AudioLibrary lib(t.dir);
    const ClipPtr a = lib.get("Blip");
    EXPECT_EQ(lib.get("Blip"), a);
    EXPECT_NEAR(a->length(), 0.05, 1e-4);

    const ClipPtr bad = lib.get("Bad");
    EXPECT_EQ(lib.get("Bad"), bad);
    ASSERT_EQ(lib.errors().size(), 1u);
    EXPECT_EQ(lib.errors()[0], (t.dir / "Bad.json").string() + ": /elements/0/freq: missing (a number is required)");
    EXPECT_EQ(bad->peak(), 0.0f);
    EXPECT_GT(bad->length(), 0.0);
}

TEST(AudioLibrary, MissingAndUnsafeNamesGiveSilence) {
    TempFolder t;
    // The file lies one level above the library's root, so "../Secret" would find a real, audible
    // clip if the name were simply joined to the folder.
    t.write("Secret.json", R"({"elements":[{"type":"tone","freq":880,"duration":0.05}]})");
    fs::create_directories(t.dir / "sub");
    AudioLibrary lib(t.dir / "sub");
    for (const char* name : {"Nothing", "../Secret", "", "a/b", "C:\\x"}) {
        SCOPED_TRACE(name);
        const ClipPtr c = lib.get(name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->peak(), 0.0f);
    }
    // One error per name, in the order asked: index 0 belongs to "Nothing" and index 1 to
    // "../Secret".
    ASSERT_EQ(lib.errors().size(), 5u);
    EXPECT_NE(lib.errors()[0].find("no such clip"), std::string::npos) << lib.errors()[0];
    EXPECT_NE(lib.errors()[1].find("is not a clip name"), std::string::npos) << lib.errors()[1];
}

TEST(AudioLibrary, ARecordedWavWinsOverADescription) {
    TempFolder t;
    // The description lasts one second, or 44100 frames, and the recording 10, so the frame count
    // alone tells which one was loaded.
    t.write("Both.json", R"({"elements":[{"type":"tone","freq":880,"duration":1}]})");
    // 10 frames of 16-bit mono silence-but-one
    std::string wav = std::string("RIFF") + std::string("\x2c\x00\x00\x00", 4) + "WAVEfmt " + std::string("\x10\x00\x00\x00\x01\x00\x01\x00", 8) +
                      std::string("\x44\xac\x00\x00\x88\x58\x01\x00\x02\x00\x10\x00", 12) + "data" + std::string("\x14\x00\x00\x00", 4) +
                      std::string(18, '\0') + std::string("\x00\x40", 2);
    // The data chunk holds 0x14 = 20 bytes, or 10 frames of 2 bytes. Nine are zero and the last is
    // 0x4000 = 16384, which over 32768 gives 0.5.
    t.write("Both.wav", wav);
    AudioLibrary lib(t.dir);
    const ClipPtr c = lib.get("Both");
    ASSERT_TRUE(lib.errors().empty()) << lib.errors().front();
    EXPECT_EQ(c->frames(), 10u);
    EXPECT_FLOAT_EQ(c->sample(9, 0), 0.5f);
    EXPECT_EQ(lib.available(), std::vector<std::string>{"Both"});
}

TEST(AudioLibrary, PreloadCountsFailures) {
    TempFolder t;
    t.write("Good.json", R"({"elements":[{"type":"noise","duration":0.05}]})");
    t.write("Broken.json", "{ not json");
    t.write("Junk.wav", "RIFF");
    AudioLibrary lib(t.dir);
    // Broken.json and Junk.wav fail while Good.json loads, hence 2.
    EXPECT_EQ(lib.preloadAll(), 2);
    EXPECT_EQ(lib.preloadAll(), 0) << "cached; not reported again";
}

}  // namespace
}  // namespace engine
