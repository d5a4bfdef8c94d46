#include "engine/platform/UrlOpener.h"

#include "engine/core/Spdlog.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace engine {

namespace {

// Longer than any address the game's settings hold; a longer one is a broken data file.
constexpr size_t kMaxUrlLength = 2048;

bool startsWithNoCase(const std::string& s, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// The address as it may appear in a log line: control characters shown as \xNN, cut when long.
std::string printable(const std::string& url) {
    std::string out;
    for (unsigned char c : url.substr(0, 200)) {
        if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (url.size() > 200) out += "...";
    return out;
}

} // namespace

UrlOpener::~UrlOpener() { reapFinished(); }

std::string UrlOpener::checkUrl(const std::string& url) {
    if (url.empty()) return "it is empty";
    if (url.size() > kMaxUrlLength) return "it is longer than " + std::to_string(kMaxUrlLength) + " characters";
    for (unsigned char c : url) {
        if (c == ' ') return "it contains a space";
        if (c < 0x20 || c == 0x7f) return "it contains a control character";
        // Non-ASCII letters can pass for others in a browser's address bar; real addresses are
        // percent-encoded.
        if (c >= 0x80) return "it contains a character outside ASCII";
    }
    size_t rest;
    if (startsWithNoCase(url, "https://")) rest = 8;
    else if (startsWithNoCase(url, "http://")) rest = 7;
    else return "only http:// and https:// addresses are opened";
    if (rest >= url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#' || url[rest] == '@' ||
        url[rest] == ':')
        return "it names no host";
    return {};
}

bool UrlOpener::openUrl(const std::string& url, bool headless) {
    reapFinished();
    if (std::string why = checkUrl(url); !why.empty()) {
        spdlog::warn("refusing to open address \"{}\": {}", printable(url), why);
        return false;
    }
    if (headless) {
        spdlog::info("open url: {}", url);
        opened_.push_back(url);
        return true;
    }
    // argv is built by hand: the address is one argument and no shell ever sees it.
    std::string prog = "xdg-open";
    std::vector<char> arg(url.begin(), url.end());
    arg.push_back('\0');
    char* argv[] = {prog.data(), arg.data(), nullptr};
    // xdg-open tries browser after browser and says so for each one it misses; the player gets one
    // line from us instead.
    posix_spawn_file_actions_t quiet;
    ::posix_spawn_file_actions_init(&quiet);
    ::posix_spawn_file_actions_addopen(&quiet, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, "xdg-open", &quiet, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&quiet);
    if (rc != 0) {
        reportNoBrowser(std::string("could not start xdg-open: ") + std::strerror(rc));
        return false;
    }
    spdlog::info("open url: {}", url);
    children_.push_back(pid);
    opened_.push_back(url);
    return true;
}

void UrlOpener::reportNoBrowser(const std::string& why) {
    if (reportedNoBrowser_) return;
    reportedNoBrowser_ = true;
    spdlog::error("open url: no browser could be opened ({}); addresses are not shown this run", why);
}

void UrlOpener::checkExit(int status) {
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        reportNoBrowser("xdg-open found none and exited with status " + std::to_string(WEXITSTATUS(status)));
}

void UrlOpener::reapFinished() {
    children_.erase(std::remove_if(children_.begin(), children_.end(),
                                   [this](pid_t pid) {
                                       int status = 0;
                                       pid_t r = ::waitpid(pid, &status, WNOHANG);
                                       if (r == pid) checkExit(status);
                                       return r == pid || (r < 0 && errno == ECHILD);
                                   }),
                    children_.end());
}

void UrlOpener::waitForLaunchers() {
    for (pid_t pid : children_) {
        int status = 0;
        pid_t r;
        while ((r = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (r == pid) checkExit(status);
    }
    children_.clear();
}

} // namespace engine
