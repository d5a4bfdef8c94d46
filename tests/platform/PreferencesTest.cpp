/*
 * Checks the preferences store: typed reads with defaults, writes held in memory until save,
 * commit or the destructor puts them in a JSON file, and what happens when that file is bad or
 * cannot be written. Most tests use one instance to write and a second on the same path to read
 * back, so the first must save or be destroyed before the second loads. Later tests kill a saving
 * process, limit the file size, and put folders, devices and links at the path. Helper objects
 * restore the environment, and LogCapture shows what was reported.
 */
#include "engine/platform/Preferences.h"

#include "TestSupport.h"

#include "engine/core/Files.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <cstdlib>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

using engine::Preferences;
using nlohmann::json;
using namespace platform_test;

namespace {

// Every key the game keeps, with the default its readers pass.
struct GameKey {
    const char* key;
    // Selects which default applies: stringDefault when true, intDefault when false. Integer
    // entries leave stringDefault null, so it must not be read for them.
    bool isString;
    int intDefault;
    const char* stringDefault;
};
const GameKey kGameKeys[] = {
    {"UnlockedLevels", false, 1, nullptr}, {"level", false, 1, nullptr},          {"CurrentMode", true, 0, "Easy"},
    {"SelectedPlayer", false, 0, nullptr}, {"SelectedWeapon", false, 0, nullptr}, {"SelectedCap", false, 0, nullptr},
    {"SelectedGlasses", false, 0, nullptr}, {"SelectedTop", false, 0, nullptr},   {"SelectedBottom", false, 0, nullptr},
    {"SelectedShoes", false, 0, nullptr},  {"showConsent", false, 0, nullptr},    {"setConsent", false, 0, nullptr},
    {"Screenshot", false, 1, nullptr},
};

std::vector<std::string> temporariesIn(const TempDir& dir) {
    std::vector<std::string> out;
    for (const auto& n : dir.names())
        if (n.find(".tmp-") != std::string::npos) out.push_back(n);
    return out;
}

// Sets an environment variable for the length of a scope and puts the earlier state back
// afterwards, including the state of not being set. A null value unsets the variable. The
// environment belongs to the whole process, so a value left behind would reach later tests.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // Copied into a string before the change, because the pointer from getenv may no longer be
        // valid after setenv or unsetenv.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace

TEST(Preferences, FreshStoreGivesEveryDefaultAndWritesNothing) {
    TempDir dir;
    const auto file = dir / "prefs.json";
    {
        Preferences prefs(file);
        for (const auto& k : kGameKeys) {
            if (k.isString) EXPECT_EQ(prefs.getString(k.key, k.stringDefault), k.stringDefault) << k.key;
            else EXPECT_EQ(prefs.getInt(k.key, k.intDefault), k.intDefault) << k.key;
        }
        // Asking for a missing key must not store its default.
        EXPECT_TRUE(prefs.keys().empty());
        // Saving with nothing to write counts as success.
        EXPECT_TRUE(prefs.save());
    }
    // Reading defaults is not a change: nothing to commit, so no file appears.
    EXPECT_TRUE(dir.names().empty());
}

TEST(Preferences, WritesAreVisibleAtOnceAndLastWriteWins) {
    TempDir dir;
    Preferences prefs(dir / "prefs.json");
    prefs.setInt("UnlockedLevels", 4);
    EXPECT_EQ(prefs.getInt("UnlockedLevels", 1), 4);
    prefs.setInt("UnlockedLevels", 5);
    EXPECT_EQ(prefs.getInt("UnlockedLevels", 1), 5);
    prefs.setString("CurrentMode", "Hard");
    EXPECT_EQ(prefs.getString("CurrentMode", "Easy"), "Hard");
    // Keys are case-sensitive.
    EXPECT_EQ(prefs.getInt("unlockedlevels", 1), 1);
    // The names come back sorted, not in the order they were set, and the failed lookup of the
    // lower-case name has added no key.
    EXPECT_EQ(prefs.keys(), (std::vector<std::string>{"CurrentMode", "UnlockedLevels"}));
}

TEST(Preferences, SaveWritesReadableFileThatAnotherInstanceReadsBack) {
    TempDir dir;
    const auto file = dir / "prefs.json";
    // Covers characters that JSON has to escape, and a two-byte UTF-8 sequence that must come back
    // unchanged.
    const std::string tricky = "quote \" backslash \\ newline \n tab \t unicode \xC3\xA9";
    {
        Preferences prefs(file);
        prefs.setInt("UnlockedLevels", 11);
        prefs.setInt("min", INT_MIN);
        prefs.setInt("max", INT_MAX);
        prefs.setString("CurrentMode", "Medium");
        prefs.setString("tricky", tricky);
        prefs.setString("empty", "");
        ASSERT_TRUE(prefs.save());
        EXPECT_FALSE(prefs.dirty());
    }
    // The file is parsed without the class, so this pins the layout on disk: a format number
    // beside an object of values whose JSON types follow the setter used.
    json doc = json::parse(readFile(file));
    EXPECT_EQ(doc["format"], 1);
    ASSERT_TRUE(doc["values"].is_object());
    EXPECT_TRUE(doc["values"]["UnlockedLevels"].is_number_integer());
    EXPECT_EQ(doc["values"]["UnlockedLevels"], 11);
    EXPECT_TRUE(doc["values"]["CurrentMode"].is_string());
    EXPECT_EQ(doc["values"]["CurrentMode"], "Medium");
    EXPECT_TRUE(temporariesIn(dir).empty());

    Preferences again(file);
    EXPECT_EQ(again.getInt("UnlockedLevels", 1), 11);
    EXPECT_EQ(again.getInt("min", 0), INT_MIN);
    EXPECT_EQ(again.getInt("max", 0), INT_MAX);
    EXPECT_EQ(again.getString("CurrentMode", "Easy"), "Medium");
    EXPECT_EQ(again.getString("tricky", ""), tricky);
    // The default differs from the stored value, which tells a stored empty string from a missing
    // key.
    EXPECT_EQ(again.getString("empty", "x"), "");
    EXPECT_TRUE(again.movedAsideTo().empty());
}

// Files from before the layout number was called "format" say "version": they are the player's
// progress, so they load, and the next commit writes them back under the current name.
TEST(Preferences, FileWithTheOldVersionKeyLoadsAndIsWrittenBackWithFormat) {
    TempDir dir;
    const auto file = dir / "prefs.json";
    // The extra "comment" field is accepted here without a warning, while an unknown name such as
    // "extra" in the next test makes the file bad.
    writeFile(file, "{\"version\": 1, \"comment\": \"mine\", \"values\": {\"UnlockedLevels\": 4, \"CurrentMode\": \"Hard\"}}");
    LogCapture log;
    {
        Preferences prefs(file);
        EXPECT_TRUE(prefs.movedAsideTo().empty());
        EXPECT_EQ(prefs.getInt("UnlockedLevels", 1), 4);
        EXPECT_EQ(prefs.getString("CurrentMode", "Easy"), "Hard");
        // Loading the old key marks the store as changed although no value was set. That is what
        // makes the destructor write the file that is read below.
        EXPECT_TRUE(prefs.dirty());
    }
    EXPECT_EQ(log.count(spdlog::level::warn, {}), 0) << log.dump();
    json doc = json::parse(readFile(file));
    EXPECT_EQ(doc["format"], 1);
    EXPECT_FALSE(doc.contains("version"));
    EXPECT_EQ(doc["values"]["UnlockedLevels"], 4);
    EXPECT_EQ(doc["values"]["CurrentMode"], "Hard");
}

// One look at a bad file names all that is wrong with it, in the one line that says it was kept aside.
TEST(Preferences, EveryMistakeOfABadFileIsInTheReport) {
    TempDir dir;
    const auto file = dir / "prefs.json";
    // Four mistakes at once: an unknown field, a fraction, a boolean, and 4294967296, which is 2
    // to the power of 32 and too big for a 32-bit integer.
    writeFile(file, "{\"format\": 1, \"extra\": 1, \"values\": {\"level\": 1.5, \"sound/on\": true, \"big\": 4294967296}}");
    LogCapture log;
    Preferences prefs(file);
    EXPECT_EQ(prefs.movedAsideTo(), dir / "prefs.json.broken-1");
    const std::string f = file.string() + ": ";
    // The paths are JSON Pointers, where a slash inside a key is written ~1, so "sound/on" appears
    // as sound~1on. A count of 1 for the whole set of texts requires them to share a single log
    // line.
    EXPECT_EQ(log.count(spdlog::level::warn, {f + "/extra: unknown field \"extra\" (expected one of: format, version, values)",
                                              f + "/values/level: \"level\" = 1.5, which is neither",
                                              f + "/values/sound~1on: ", f + "/values/big: ", "32-bit", "kept aside"}),
              1)
        << log.dump();
}

TEST(Preferences, DestructionCommitsPendingWritesIntoNewFolders) {
    TempDir dir;
    // None of the three folders exists yet, so the commit has to create them before it can write.
    const auto file = dir.path() / "not" / "yet" / "there" / "prefs.json";
    {
        // There is no call to save: the destructor at the end of this block does the writing.
        Preferences prefs(file);
        prefs.setInt("Screenshot", 7);
        prefs.setString("CurrentMode", "Hard");
    }
    ASSERT_TRUE(std::filesystem::exists(file));
    Preferences again(file);
    EXPECT_EQ(again.getInt("Screenshot", 1), 7);
    EXPECT_EQ(again.getString("CurrentMode", "Easy"), "Hard");
}

TEST(Preferences, ClearEmptiesTheStoreAndTheFile) {
    TempDir dir;
    const auto file = dir / "prefs.json";
    {
        Preferences prefs(file);
        prefs.setInt("level", 3);
        ASSERT_TRUE(prefs.save());
        // Clearing counts as a change. Without the dirty flag the destructor would skip the write,
        // and the next instance would find level = 3 again.
        prefs.clear();
        EXPECT_EQ(prefs.getInt("level", 1), 1);
        EXPECT_TRUE(prefs.dirty());
    }
    Preferences again(file);
    EXPECT_TRUE(again.keys().empty());
}

TEST(Preferences, TypeMismatchReturnsDefaultAndIsReportedOncePerKey) {
    TempDir dir;
    LogCapture log;
    Preferences prefs(dir / "prefs.json");
    prefs.setString("level", "3");
    prefs.setInt("CurrentMode", 2);
    EXPECT_EQ(prefs.getInt("level", 1), 1);
    // The second read passes another default and must get that one back, so the mismatch is not
    // remembered as a value. The warning still comes just once for the key.
    EXPECT_EQ(prefs.getInt("level", 9), 9);
    EXPECT_EQ(prefs.getString("CurrentMode", "Easy"), "Easy");
    EXPECT_EQ(prefs.getString("CurrentMode", "Easy"), "Easy");
    EXPECT_EQ(log.count(spdlog::level::warn, {"\"level\"", "string"}), 1) << log.dump();
    EXPECT_EQ(log.count(spdlog::level::warn, {"\"CurrentMode\"", "integer"}), 1) << log.dump();
    // Reading with the stored type still works.
    EXPECT_EQ(prefs.getString("level", ""), "3");
    // A read with the wrong type leaves the stored value as it was; nothing is converted or
    // replaced.
    EXPECT_EQ(prefs.getInt("CurrentMode", 0), 2);
}

TEST(Preferences, CommitWritesOnlyWhenSomethingChanged) {
    TempDir dir;
    const auto file = dir / "prefs.json";
    Preferences prefs(file);
    prefs.setInt("level", 2);
    ASSERT_TRUE(prefs.save());
    // Deleting the file behind the store's back makes a write visible: the file reappears only if
    // commit really wrote it.
    std::filesystem::remove(file);
    // Writing the value already held is no change.
    prefs.setInt("level", 2);
    // Having nothing to write is a success, although the file is gone. The store does not check
    // the disk for that.
    EXPECT_TRUE(prefs.commit());
    EXPECT_FALSE(std::filesystem::exists(file));
    prefs.setInt("level", 3);
    EXPECT_TRUE(prefs.commit());
    EXPECT_EQ(json::parse(readFile(file))["values"]["level"], 3);
}

TEST(Preferences, LeftoverTemporaryFromACrashIsIgnoredAndRemoved) {
    TempDir dir;
    const auto file = dir / "prefs.json";
    {
        Preferences prefs(file);
        prefs.setInt("UnlockedLevels", 6);
        ASSERT_TRUE(prefs.save());
    }
    // What a crash in the middle of a commit leaves: a half-written temporary beside the real file.
    writeFile(dir / "prefs.json.tmp-Ab12Cd", "{\"format\": 1, \"values\": {\"UnlockedLevels\": 9");
    // Someone else's file with a similar name is not ours to remove.
    writeFile(dir / "prefs.json.tmp", "keep me");
    // The leftover is removed on construction, before any save. It held UnlockedLevels 9, so
    // reading 6 shows that it was not picked up either.
    Preferences prefs(file);
    EXPECT_EQ(prefs.getInt("UnlockedLevels", 1), 6);
    EXPECT_TRUE(prefs.movedAsideTo().empty());
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"prefs.json", "prefs.json.tmp"}));
    prefs.setInt("UnlockedLevels", 7);
    EXPECT_TRUE(prefs.save());
    EXPECT_EQ(Preferences(file).getInt("UnlockedLevels", 1), 7);
}

// Kills a process that is saving in a loop at many different moments; whatever moment the kill
// lands on, the file on disk must be one complete save, never a torn one.
TEST(Preferences, KillDuringSaveNeverLeavesATornFile) {
    TempDir dir;
    const auto file = dir / "prefs.json";
    // A value of 256 KiB makes each save take long enough for a kill to land inside it.
    const size_t blobSize = 256 * 1024;
    {
        Preferences seed(file);
        seed.setInt("n", 0);
        seed.setString("blob", std::string(blobSize, 'a'));
        ASSERT_TRUE(seed.save());
    }
    // The fixed seed gives the same series of delays on each run, though where a kill lands still
    // depends on the machine.
    std::mt19937 rng(12345);
    int lastSeen = 0;
    for (int round = 0; round < 12; ++round) {
        // The child tells us when its first save is done, so that on a busy machine every round
        // still kills it in the middle of a later save rather than before it wrote anything.
        int ready[2];
        // The child writes one byte after its first save and the parent waits for it. The parent
        // closes its own write end first, so if the child dies early the read returns at end of
        // file and does not block for ever.
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            // The child shares the test's output, so its logging is turned off.
            spdlog::set_level(spdlog::level::off);
            Preferences prefs(file);
            // Continues from the number on disk, so n keeps rising from round to round.
            int n = prefs.getInt("n", 0);
            for (int i = 0; i < 100000; ++i) {
                ++n;
                prefs.setInt("n", n);
                // The letter follows from n, for example n = 27 gives 27 % 26 = 1 and so 'b'. A
                // file mixing two saves would show a letter that does not fit its number.
                prefs.setString("blob", std::string(blobSize, static_cast<char>('a' + n % 26)));
                prefs.save();
                if (i == 0) {
                    char c = 1;
                    (void)!::write(ready[1], &c, 1);
                    ::close(ready[1]);
                }
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        char c = 0;
        (void)!::read(ready[0], &c, 1);
        ::close(ready[0]);
        // Waits from 0 to 19999 microseconds, so the kill falls at a different point of the save
        // loop from round to round.
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
        ::kill(pid, SIGKILL);
        // Waiting for the child makes sure that it has ended before the file is examined, and
        // leaves no zombie process behind.
        int status = 0;
        ::waitpid(pid, &status, 0);

        LogCapture log;
        // Loading doubles as the check: a torn file would be moved aside, and any temporary left
        // by the kill is cleared away here, as tested at the end of the round.
        Preferences prefs(file);
        ASSERT_TRUE(prefs.movedAsideTo().empty()) << "round " << round << ":\n" << log.dump();
        // The default of -1 lies below any saved number, so a missing "n" fails the comparison
        // with lastSeen.
        int n = prefs.getInt("n", -1);
        std::string blob = prefs.getString("blob", "");
        ASSERT_EQ(blob.size(), blobSize) << "round " << round;
        EXPECT_EQ(blob, std::string(blobSize, static_cast<char>('a' + n % 26))) << "round " << round;
        // An older number than in the round before would mean that a finished save had been lost.
        EXPECT_GE(n, lastSeen);
        lastSeen = n;
        EXPECT_TRUE(temporariesIn(dir).empty());
    }
    // The rounds must have made saves for this to have tested anything.
    EXPECT_GT(lastSeen, 0);
}

// A file-size limit makes every write past it fail with EFBIG, as a full disk would with ENOSPC, and
// works even for root, for whom a read-only folder is no obstacle.
TEST(Preferences, FailedWriteIsReportedKeepsOldFileAndValuesAndRetries) {
    TempDir dir;
    const auto file = dir / "prefs.json";
    LogCapture log;
    Preferences prefs(file);
    prefs.setInt("UnlockedLevels", 3);
    ASSERT_TRUE(prefs.save());
    const std::string before = readFile(file);

    prefs.setInt("UnlockedLevels", 4);
    // 64 KiB is far above the limit of 4096 bytes set below, so the write fails partway through.
    prefs.setString("big", std::string(64 * 1024, 'x'));
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process when the limit is passed. Ignoring it lets the write
    // return an error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, because the limit applies to the whole process and
    // would also hit files written by the test run itself.
    const bool committed = prefs.save();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(committed);
    // The old file is byte for byte the same, so the failed save cannot have written into it
    // directly.
    EXPECT_EQ(readFile(file), before);
    EXPECT_TRUE(temporariesIn(dir).empty()) << "the half-written temporary must be removed";
    EXPECT_EQ(log.count(spdlog::level::err, {"could not save", file.string()}), 1) << log.dump();
    EXPECT_EQ(prefs.getInt("UnlockedLevels", 1), 4);
    // Staying dirty is what lets the next save try again without another set call; with the limit
    // lifted it writes both values.
    EXPECT_TRUE(prefs.dirty());

    EXPECT_TRUE(prefs.save());
    Preferences again(file);
    EXPECT_EQ(again.getInt("UnlockedLevels", 1), 4);
    EXPECT_EQ(again.getString("big", "").size(), 64u * 1024u);
}

TEST(Preferences, UnwritableLocationIsReportedNotThrown) {
    TempDir dir;
    writeFile(dir / "blocker", "a file where a folder should be");
    const auto file = dir.path() / "blocker" / "prefs.json";
    LogCapture log;
    {
        Preferences prefs(file);
        prefs.setInt("level", 2);
        // The failure is given as a return value, and the value set in memory can still be read
        // afterwards.
        EXPECT_FALSE(prefs.save());
        EXPECT_EQ(prefs.getInt("level", 1), 2);
    } // the destructor's commit fails the same way, quietly for the caller
    // At least one, since the destructor's commit may report the same failure again.
    EXPECT_GE(log.count(spdlog::level::err, {"could not save", file.string()}), 1) << log.dump();
    EXPECT_EQ(readFile(dir / "blocker"), "a file where a folder should be");
}

struct BadFile {
    const char* name;
    const char* content;
    const char* reasonWord; // a word the log line must carry
    // Lets GoogleTest print the case's name when a test fails, in place of the raw bytes of the
    // struct.
    friend std::ostream& operator<<(std::ostream& os, const BadFile& b) { return os << b.name; }
};

class PreferencesBadFile : public ::testing::TestWithParam<BadFile> {};

// Runs once per entry in the table below. The bad file is renamed to the next free number, the
// store starts empty, and a save then creates a new file at the old path.
TEST_P(PreferencesBadFile, IsKeptAsideUnderANewNameOnceAndPlayStartsFromDefaults) {
    const BadFile& bad = GetParam();
    TempDir dir;
    const auto file = dir / "prefs.json";
    // An earlier broken file must survive a later one.
    writeFile(dir / "prefs.json.broken-1", "older broken file");
    writeFile(file, bad.content);
    LogCapture log;
    {
        Preferences prefs(file);
        // Number 1 is taken by the file written above, so the next free number is 2.
        EXPECT_EQ(prefs.movedAsideTo(), dir / "prefs.json.broken-2");
        EXPECT_TRUE(prefs.keys().empty());
        EXPECT_EQ(prefs.getInt("UnlockedLevels", 1), 1);
        // The bad file is moved and not copied, so the path stays empty until the save below.
        EXPECT_FALSE(std::filesystem::exists(file));
        prefs.setInt("UnlockedLevels", 2);
        EXPECT_TRUE(prefs.save());
    }
    EXPECT_EQ(readFile(dir / "prefs.json.broken-1"), "older broken file");
    EXPECT_EQ(readFile(dir / "prefs.json.broken-2"), bad.content);
    EXPECT_EQ(log.count(spdlog::level::warn, {file.string(), "prefs.json.broken-2", bad.reasonWord}), 1)
        << log.dump();
    // The earlier count looks for the details in a line; this one makes sure that no second
    // warning mentions the broken file.
    EXPECT_EQ(log.count(spdlog::level::warn, {"broken"}), 1) << "reported once:\n" << log.dump();

    // The fresh file reads back and moves nothing further aside.
    log.reset();
    // A second load proves that the new file is valid, and that the two broken files beside it are
    // left alone without a warning.
    Preferences again(file);
    EXPECT_EQ(again.getInt("UnlockedLevels", 1), 2);
    EXPECT_TRUE(again.movedAsideTo().empty());
    EXPECT_EQ(log.count(spdlog::level::warn, {}), 0) << log.dump();
}

// Several entries sit just past a limit. 2147483648 is one above the largest 32-bit integer and
// -2147483649 one below the smallest. 18446744073709551615 is the largest unsigned 64-bit number
// and must count as newer, not wrap to a negative format. 1e999 is beyond the range of a double.
// The names become part of the test names, so they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreferencesBadFile,
    ::testing::Values(BadFile{"Truncated", "{\"format\": 1, \"values\": {\"level\": 3", "JSON"},
                      BadFile{"Empty", "", "JSON"},
                      BadFile{"Garbage", "\x01\xff not json", "JSON"},
                      BadFile{"Array", "[1, 2, 3]", "object"},
                      BadFile{"NoFormat", "{\"values\": {}}", "format"},
                      BadFile{"FormatAsText", "{\"format\": \"1\", \"values\": {}}", "format"},
                      BadFile{"FormatZero", "{\"format\": 0, \"values\": {}}", "format"},
                      BadFile{"NoValues", "{\"format\": 1}", "values"},
                      BadFile{"ValuesArray", "{\"format\": 1, \"values\": [1]}", "values"},
                      BadFile{"Float", "{\"format\": 1, \"values\": {\"level\": 1.5}}", "level"},
                      BadFile{"Bool", "{\"format\": 1, \"values\": {\"showConsent\": true}}", "showConsent"},
                      BadFile{"Null", "{\"format\": 1, \"values\": {\"level\": null}}", "level"},
                      BadFile{"Nested", "{\"format\": 1, \"values\": {\"level\": {\"a\": 1}}}", "level"},
                      BadFile{"TooBig", "{\"format\": 1, \"values\": {\"level\": 2147483648}}", "32-bit"},
                      BadFile{"TooSmall", "{\"format\": 1, \"values\": {\"level\": -2147483649}}", "32-bit"},
                      BadFile{"UnknownEntry", "{\"format\": 1, \"values\": {}, \"extra\": 1}", "extra"},
                      BadFile{"NewerFormat", "{\"format\": 2, \"values\": {\"level\": 3}}", "newer"},
                      BadFile{"NewerOldSpelling", "{\"version\": 2, \"values\": {\"level\": 3}}", "/version: format 2 is newer"},
                      BadFile{"BothSpellings", "{\"format\": 1, \"version\": 1, \"values\": {}}", "old name of \"format\""},
                      BadFile{"FarNewerFormat", "{\"format\": 18446744073709551615, \"values\": {}}", "newer"},
                      BadFile{"NumberBeyondDouble", "{\"format\": 1, \"values\": {\"level\": 1e999}}", "/values/level: the number 1e999 is too large"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST(Preferences, SecondBadFileGetsAnotherNameAndTheFirstIsKept) {
    TempDir dir;
    const auto file = dir / "prefs.json";
    writeFile(file, "first {");
    // The temporary object is destroyed at the end of this statement. It has no changes to commit,
    // so it leaves no new file before the second bad one is written.
    EXPECT_EQ(Preferences(file).movedAsideTo(), dir / "prefs.json.broken-1");
    writeFile(file, "second {");
    EXPECT_EQ(Preferences(file).movedAsideTo(), dir / "prefs.json.broken-2");
    EXPECT_EQ(readFile(dir / "prefs.json.broken-1"), "first {");
    EXPECT_EQ(readFile(dir / "prefs.json.broken-2"), "second {");
}

// Only a regular file can be ours: a folder, a device or a FIFO at the path is neither read (a FIFO
// would block, a device never ends), nor moved, nor saved over.
TEST(Preferences, AnythingButARegularFileIsRefusedAndLeftAsItWas) {
    struct Case {
        const char* name;
        // Creates the object at the given path. The path must not exist yet, since mkfifo and
        // create_symlink fail on an existing one.
        std::function<void(const fs::path&)> make;
        const char* kind;
    };
    const Case cases[] = {
        {"folder",
         [](const fs::path& p) {
             fs::create_directories(p / "inside");
             writeFile(p / "inside" / "note.txt", "mine");
         },
         "a folder"},
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "a FIFO"},
        {"link to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, "a device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto file = dir / "prefs.json";
        c.make(file);
        // Taken before the store is opened, so a temporary or a .broken file left beside the
        // object would show up as a difference.
        const auto before = dir.names();
        LogCapture log;
        {
            Preferences prefs(file);
            EXPECT_NE(prefs.refusal().find(std::string("is ") + c.kind + ", not a preferences file"), std::string::npos)
                << prefs.refusal();
            EXPECT_TRUE(prefs.movedAsideTo().empty());
            // A pending change makes both save and the destructor attempt a commit, so the refusal
            // has to hold for writing as well as loading.
            prefs.setInt("level", 2);
            EXPECT_FALSE(prefs.save());
        }
        EXPECT_EQ(dir.names(), before) << "nothing moved, nothing written beside it";
        // The names alone would not show an object replaced by a file of the same name. For the
        // link this test looks at its target, the device.
        EXPECT_FALSE(fs::is_regular_file(file));
        EXPECT_GE(log.count(spdlog::level::err, {file.string(), c.kind}), 1) << log.dump();
    }
    // The loop compares names and kinds; this part checks that the contents of a folder survive a
    // store being opened on it and destroyed.
    TempDir dir;
    fs::create_directories(dir / "prefs.json" / "inside");
    writeFile(dir / "prefs.json" / "inside" / "note.txt", "mine");
    { Preferences prefs(dir / "prefs.json"); }
    EXPECT_EQ(readFile(dir / "prefs.json" / "inside" / "note.txt"), "mine");
}

// A player who keeps the save elsewhere through a link keeps the link: saves land in the file it
// points to, and a broken one is kept aside there too.
TEST(Preferences, ASymlinkedFileIsWrittenThroughTheLink) {
    TempDir dir;
    fs::create_directories(dir / "real");
    const auto real = dir / "real" / "mine.json";
    const auto link = dir / "prefs.json";
    // A relative target is resolved from the folder that holds the link, so this names
    // real/mine.json inside the temporary folder.
    fs::create_symlink("real/mine.json", link);
    {
        Preferences prefs(link);  // dangling: the first save creates the file it names
        prefs.setInt("level", 3);
        ASSERT_TRUE(prefs.save());
    }
    // symlink_status looks at the link itself and does not follow it. A save that renamed its
    // temporary over the link would leave a regular file here.
    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(Preferences(link).getInt("level", 0), 3);
    EXPECT_NE(readFile(real).find("\"level\": 3"), std::string::npos);
    {
        Preferences prefs(link);
        prefs.setInt("level", 4);
        ASSERT_TRUE(prefs.save());
    }
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    // Read through the real path this time, which shows that the second save also reached the
    // target.
    EXPECT_EQ(Preferences(real).getInt("level", 0), 4);

    writeFile(real, "broken {");
    Preferences broken(link);
    // Both the folder and the name come from the target, so the file kept aside is
    // mine.json.broken-1 in real and not prefs.json.broken-1 beside the link.
    EXPECT_EQ(broken.movedAsideTo(), dir / "real" / "mine.json.broken-1");
    EXPECT_EQ(readFile(dir / "real" / "mine.json.broken-1"), "broken {");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
}

TEST(Preferences, AFileLargerThanAnySaveIsKeptAsideUnread) {
    TempDir dir;
    const auto file = dir / "prefs.json";
    // The filler alone is as long as the limit, and the JSON around it takes the file past it. The
    // text is well formed, so its size is the reason for refusing it.
    writeFile(file, "{\"format\": 1, \"values\": {\"a\": \"" + std::string(engine::kMaxTextFileBytes, 'x') + "\"}}");
    LogCapture log;
    Preferences prefs(file);
    EXPECT_EQ(prefs.movedAsideTo(), dir / "prefs.json.broken-1");
    EXPECT_TRUE(prefs.keys().empty());
    EXPECT_EQ(log.count(spdlog::level::warn, {"larger than 16 MiB"}), 1) << log.dump();
}

TEST(Preferences, DefaultPathFollowsXdgDataHome) {
    {
        // Both variables are set, which shows that an absolute XDG_DATA_HOME wins over HOME.
        EnvVar xdg("XDG_DATA_HOME", "/srv/data");
        EnvVar home("HOME", "/home/player");
        EXPECT_EQ(Preferences::defaultPath(), std::filesystem::path("/srv/data/ironyard/prefs.json"));
    }
    {
        // Null unsets the variable, and the path then falls back to .local/share under HOME.
        EnvVar xdg("XDG_DATA_HOME", nullptr);
        EnvVar home("HOME", "/home/player");
        EXPECT_EQ(Preferences::defaultPath(), std::filesystem::path("/home/player/.local/share/ironyard/prefs.json"));
    }
    {
        // A relative or empty XDG_DATA_HOME is to be ignored.
        EnvVar home("HOME", "/home/player");
        for (const char* value : {"relative/dir", ""}) {
            // Lives for one pass of the loop, so the earlier state is back before the next value
            // is tried.
            EnvVar xdg("XDG_DATA_HOME", value);
            EXPECT_EQ(Preferences::defaultPath(),
                      std::filesystem::path("/home/player/.local/share/ironyard/prefs.json"))
                << "XDG_DATA_HOME=" << value;
        }
    }
}
