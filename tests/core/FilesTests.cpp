/*
 * Checks the file helpers against the real file system: reading under a size cap, creating without
 * overwriting, replacing through a link and appending. Each test works in a folder of its own,
 * which the fixture makes empty beforehand and removes afterwards. The tests put files, links and
 * FIFOs there, call a helper, and then look at the result, the reason text and what is left on
 * disk. They need a POSIX system.
 */
#include "engine/core/Files.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test runs going on at the same time out of each
        // other's folders.
        dir_ = fs::path(::testing::TempDir()) / ("ironyard-files-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path at(const std::string& name) const { return dir_ / name; }
    // The temporary stream closes at the end of the statement, so the text is on hand for the next
    // call.
    static void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    static std::string read(const fs::path& p) {
        std::ostringstream s;
        s << std::ifstream(p, std::ios::binary).rdbuf();
        return s.str();
    }
    fs::path dir_;
};

TEST_F(Files, OnlyARegularFileWithinTheCapIsRead) {
    write(at("ok.json"), "{\"a\": 1}");
    // One byte over the cap of 1024 used below.
    write(at("big.json"), std::string(1025, ' '));
    fs::create_directories(at("folder"));
    // A plain open for reading would wait here until a writer came, so a reader that does not
    // check the kind first, or open without blocking, hangs the test.
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0);
    fs::create_symlink("ok.json", at("link.json"));
    struct Case {
        fs::path path;
        bool ok;
        std::string why;  // part of the reason
    };
    const Case cases[] = {
        {at("ok.json"), true, ""},
        {at("link.json"), true, ""},
        {at("missing.json"), false, "No such file or directory"},
        {at("folder"), false, "cannot open the file (it is a folder)"},
        {at("fifo"), false, "cannot open the file (it is a FIFO, not a regular file)"},  // at once: no writer is waited for
        {"/dev/zero", false, "cannot open the file (it is a device, not a regular file)"},
        {at("big.json"), false, "the file is larger than 0 MiB (1024 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        // Starts with text in it, so that the check for an empty result shows that a failed read
        // clears it.
        std::string out = "stale", why;
        // The small cap explains the message for big.json: 1024 bytes is less than one MiB and
        // shows as 0.
        EXPECT_EQ(engine::readWholeFile(c.path, out, why, 1024), c.ok) << why;
        if (c.ok) {
            EXPECT_EQ(out, "{\"a\": 1}");
        } else {
            EXPECT_TRUE(out.empty());
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
    }
    EXPECT_EQ(engine::fileKind(at("ok.json")), engine::FileKind::Regular);
    EXPECT_EQ(engine::fileKind(at("folder")), engine::FileKind::Folder);
    EXPECT_EQ(engine::fileKind(at("fifo")), engine::FileKind::Other);
    EXPECT_EQ(engine::fileKind(at("missing.json")), engine::FileKind::Missing);
    EXPECT_EQ(engine::fileKindWord("/dev/null"), "a device");
}

TEST_F(Files, ANewFileNeverReplacesOne) {
    // The plain creator and the durable one promise the same; the durable one leaves no temporary
    // file behind either way.
    using Create = engine::CreateResult (*)(const fs::path&, const std::string&, std::string&);
    const std::pair<const char*, Create> creators[] = {{"createNewFile", engine::createNewFile},
                                                       {"createFileDurably", engine::createFileDurably}};
    for (const auto& [name, create] : creators) {
        SCOPED_TRACE(name);
        // The second creator needs an empty folder, as the first one has left shot.png there.
        fs::remove_all(at("t"));
        fs::create_directories(at("t"));
        std::string why;
        EXPECT_EQ(create(at("t/shot.png"), "first", why), engine::CreateResult::Created) << why;
        EXPECT_EQ(create(at("t/shot.png"), "second", why), engine::CreateResult::Exists);
        EXPECT_EQ(read(at("t/shot.png")), "first");
        // The link's target does not exist, so a check that follows links would find the name
        // free.
        fs::create_symlink("elsewhere.png", at("t/dangling.png"));
        EXPECT_EQ(create(at("t/dangling.png"), "x", why), engine::CreateResult::Exists)
            << "a link, even a dangling one, is something standing there";
        // Nothing may have been written through the link to the place it points at.
        EXPECT_FALSE(fs::exists(at("t/elsewhere.png")));
        // Emptied so that the text found after the failure must come from this call.
        why.clear();
        EXPECT_EQ(create(at("t/no/such/folder.png"), "x", why), engine::CreateResult::Failed);
        EXPECT_FALSE(why.empty());
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(at("t"))) left.push_back(e.path().filename().string());
        // A directory is listed in no particular order, so the names are sorted before they are
        // compared.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"dangling.png", "shot.png"}));
    }
}

TEST_F(Files, ReplacingThroughALinkKeepsTheLink) {
    fs::create_directories(at("real"));
    write(at("real/save.json"), "old");
    fs::create_symlink("real/save.json", at("save.json"));
    std::string why;
    ASSERT_TRUE(engine::replaceFileDurably(at("save.json"), "new", why)) << why;
    // Looks at the link itself. Renaming a new file onto save.json would have left a regular file
    // here and the old text in the real one.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(at("save.json"))));
    EXPECT_EQ(read(at("real/save.json")), "new");
    // The link's relative target is taken from the folder the link stands in. A path that is no
    // link comes back unchanged.
    EXPECT_EQ(engine::followLinks(at("save.json")), at("real/save.json"));
    EXPECT_EQ(engine::followLinks(at("real/save.json")), at("real/save.json"));
}

TEST_F(Files, AppendingAddsWholeLinesAndRefusesWhatIsNoFile) {
    std::string why;
    // The folder sub does not exist yet, so the first append has to create it as well as the file.
    ASSERT_TRUE(engine::appendToFile(at("sub/log.jsonl"), "one\n", why)) << why;
    ASSERT_TRUE(engine::appendToFile(at("sub/log.jsonl"), "two\n", why)) << why;
    EXPECT_EQ(read(at("sub/log.jsonl")), "one\ntwo\n");
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0);
    // Opening a FIFO for writing normally waits for a reader, and none ever comes here.
    EXPECT_FALSE(engine::appendToFile(at("fifo"), "x\n", why)) << "no reader: must not block";
}

}  // namespace
