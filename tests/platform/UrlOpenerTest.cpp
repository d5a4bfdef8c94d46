#include "engine/platform/UrlOpener.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

using engine::UrlOpener;
using namespace platform_test;

namespace {

// Covers a scheme and host in capitals, a port, and non-ASCII text in its percent-encoded form.
const char* kAccepted[] = {
    "http://example.com",
    "https://example.com/path?q=1&r=two#frag",
    "HTTPS://Example.COM/Upper",
    "https://play.google.com/store/apps/details?id=com.maker.game",
    "https://example.com/%E4%BE%8B",
    "http://127.0.0.1:8080/policy.html",
};

// Covers other schemes, missing schemes or hosts, blanks, control characters, raw non-ASCII bytes
// and a leading dash. When adding entries, note that a \x escape swallows every hex digit after
// it, so a letter from a to f cannot follow directly.
const char* kRefused[] = {
    "",
    "file:///etc/passwd",
    "javascript:alert(1)",
    "JavaScript://example.com/%0Aalert(1)",
    "data:text/html,<script>alert(1)</script>",
    "mailto:someone@example.com",
    "ftp://example.com/file",
    "/relative/path.html",
    "relative.html",
    "example.com",
    "http:example.com",
    "http://",
    "https:///no-host",
    "https://?q",
    " https://example.com",
    "https://exa mple.com",
    "https://example.com/\n--help",
    "https://example.com/\r",
    "https://example.com/\ttab",
    "https://example.com/\x7f",
    "https://ex\xC3\xA4mple.com",
    "-https://example.com",
};

} // namespace

TEST(UrlOpener, HeadlessAcceptsHttpAndHttpsAndOnlyLogsThem) {
    LogCapture log;
    UrlOpener opener;
    std::vector<std::string> expected;
    for (const char* url : kAccepted) {
        EXPECT_EQ(UrlOpener::checkUrl(url), "") << url;
        EXPECT_TRUE(opener.openUrl(url, true)) << url;
        // This is a substring search over all lines so far, so an entry that is a prefix of an
        // earlier one would be counted twice.
        EXPECT_EQ(log.count(spdlog::level::info, {std::string("open url: ") + url}), 1) << url;
        expected.push_back(url);
    }
    EXPECT_EQ(opener.opened(), expected);
}

TEST(UrlOpener, RefusesEverythingElseWithALogLine) {
    UrlOpener opener;
    for (const char* url : kRefused) {
        LogCapture log;
        // Each mode must refuse and log once, which makes the two lines counted below.
        for (bool headless : {true, false}) EXPECT_FALSE(opener.openUrl(url, headless)) << '"' << url << '"';
        EXPECT_EQ(log.count(spdlog::level::warn, {"refusing to open address"}), 2) << url << "\n" << log.dump();
        // The refusal line itself must not carry raw control characters into the log.
        for (const auto& line : log.lines())
            for (unsigned char c : line.text) EXPECT_GE(c, 0x20) << "in: " << line.text;
    }
    EXPECT_TRUE(opener.opened().empty());
    // Well formed but 5,020 characters long, so only its length can be the reason for refusal.
    EXPECT_FALSE(opener.openUrl(std::string("https://example.com/") + std::string(5000, 'a'), true));
}

// Stands a fake xdg-open first on PATH so the windowed path can be watched.
class UrlOpenerWindowed : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a string because the setenv below may invalidate the pointer; the test for
        // null covers an unset PATH.
        if (const char* p = std::getenv("PATH")) oldPath_ = p;
        out_ = dir_ / "argv.txt";
        const auto script = dir_ / "xdg-open";
        // Writes the number of arguments on the first line, then the first argument with no
        // newline after it. One argument "u" therefore gives "1\nu".
        writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" > \"$IRONYARD_TEST_XDG_OUT\"\n"
                          "printf '%s' \"$1\" >> \"$IRONYARD_TEST_XDG_OUT\"\n");
        ::chmod(script.c_str(), 0755);
        ::setenv("PATH", (dir_.path().string() + ":" + oldPath_).c_str(), 1);
        ::setenv("IRONYARD_TEST_XDG_OUT", out_.c_str(), 1);
    }
    // The environment belongs to the whole process, so later tests would otherwise search a folder
    // that is gone.
    void TearDown() override {
        ::setenv("PATH", oldPath_.c_str(), 1);
        ::unsetenv("IRONYARD_TEST_XDG_OUT");
    }
    TempDir dir_;
    std::string oldPath_;
    fs::path out_;
};

TEST_F(UrlOpenerWindowed, PassesTheAddressAsOneArgumentThatNoShellInterprets) {
    const std::string pwned = (dir_ / "pwned").string();
    // Both command substitutions would create the file "pwned" if a shell ever evaluated the
    // address. ${IFS} stands in for the space, which an address may not contain.
    const std::string url = "https://example.com/a;b&c|d$(touch${IFS}" + pwned + ")`touch${IFS}" + pwned +
                            "`'\"<>*?x=1";
    UrlOpener opener;
    ASSERT_TRUE(opener.openUrl(url, false));
    opener.waitForLaunchers();
    EXPECT_EQ(readFile(out_), "1\n" + url);
    EXPECT_FALSE(fs::exists(pwned));
    EXPECT_EQ(opener.opened(), std::vector<std::string>{url});
}

TEST_F(UrlOpenerWindowed, RefusedAddressNeverReachesTheLauncher) {
    UrlOpener opener;
    EXPECT_FALSE(opener.openUrl("file:///etc/passwd", false));
    // Without the wait, a script that had been started could still write its file after the check
    // below.
    opener.waitForLaunchers();
    EXPECT_FALSE(fs::exists(out_));
}

TEST_F(UrlOpenerWindowed, MissingLauncherIsReportedAsFailureOnce) {
    // With only an empty folder on PATH, the fixture's script is out of reach too; TearDown
    // restores the old value.
    TempDir empty;
    ::setenv("PATH", empty.path().c_str(), 1);
    LogCapture log;
    UrlOpener opener;
    EXPECT_FALSE(opener.openUrl("https://example.com", false));
    EXPECT_FALSE(opener.openUrl("https://example.com/more", false));
    EXPECT_TRUE(opener.opened().empty());
    EXPECT_EQ(log.count(spdlog::level::err, {"no browser", "xdg-open"}), 1) << log.dump();
}

// A desktop without a browser: xdg-open starts, complains on its own output and gives up. The game
// says so once, however often the player presses Rate or More Games.
TEST_F(UrlOpenerWindowed, LauncherThatFindsNoBrowserIsReportedOnce) {
    const auto script = dir_ / "xdg-open";
    // "ran" is appended only after all sixteen complaints, so each line in the file stands for a
    // run that got through its output.
    writeFile(script, "#!/bin/sh\ni=0\nwhile [ $i -lt 16 ]; do echo \"xdg-open: www-browser: not found\" >&2; i=$((i+1)); done\n"
                      "echo ran >> \"$IRONYARD_TEST_XDG_OUT\"\nexit 3\n");
    ::chmod(script.c_str(), 0755);
    LogCapture log;
    UrlOpener opener;
    for (int i = 0; i < 3; ++i) {
        // Starting the launcher succeeds, so openUrl returns true; the exit status 3 is known only
        // once the process has ended.
        EXPECT_TRUE(opener.openUrl("https://example.com", false));
        opener.waitForLaunchers();
    }
    EXPECT_EQ(readFile(out_), "ran\nran\nran\n");
    EXPECT_EQ(log.count(spdlog::level::err, {"no browser", "status 3"}), 1) << log.dump();
    // With no text to match, this shows that the complaints themselves add no further error lines.
    EXPECT_EQ(log.count(spdlog::level::err, {}), 1) << log.dump();
}
