#pragma once
// Opens web addresses (store pages, the privacy policy) in the player's browser. Only plain http and
// https addresses are ever handed on, and they go to xdg-open as one argument, never through a shell,
// so an address from a data file cannot run anything.

#include <string>
#include <sys/types.h>
#include <vector>

namespace engine {

class UrlOpener {
public:
    UrlOpener() = default;
    ~UrlOpener();
    UrlOpener(const UrlOpener&) = delete;
    UrlOpener& operator=(const UrlOpener&) = delete;

    // Empty when `url` may be opened; otherwise why not.
    static std::string checkUrl(const std::string& url);

    // Headless: only logs the address. Windowed: starts xdg-open on it without waiting, its own
    // output kept out of ours. False when the address is refused or xdg-open could not be started.
    // When no browser can be opened (no xdg-open, or it gives up) the log says so once a run.
    bool openUrl(const std::string& url, bool headless);

    // Every address accepted this run, in order.
    const std::vector<std::string>& opened() const { return opened_; }

    // Blocks until every launcher started so far has exited. For tests and shutdown scripts; the
    // game never waits on the browser.
    void waitForLaunchers();

private:
    void reapFinished();
    void checkExit(int status);
    // Said once a run: a desktop without a browser fails the same way every time.
    void reportNoBrowser(const std::string& why);

    std::vector<std::string> opened_;
    std::vector<pid_t> children_;
    bool reportedNoBrowser_ = false;
};

} // namespace engine
