/*
 * Bundles preferences, analytics, settings and the quit and link services into one world module,
 * and gives the console commands to change and read preferences. platform() is the way in from a
 * world, and it throws when the module is not installed.
 */
#include "engine/platform/Platform.h"

#include "engine/core/Console.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>

namespace engine {

// The analytics path is derived from prefs_, so prefs_ must be constructed first. Members are
// built in the order the class declares them, not the order listed here, so keep prefs_ declared
// ahead of analytics_.
Platform::Platform(std::filesystem::path prefsFile, std::filesystem::path settingsFile, bool headless)
    : prefs_(std::make_unique<Preferences>(std::move(prefsFile))),
      analytics_(std::make_unique<Analytics>(Analytics::pathBeside(prefs_->path()))),
      settings_(std::make_unique<Settings>(std::move(settingsFile), settingsLayout())),
      headless_(headless) {}

const std::vector<std::string>& Platform::settingsLayout() {
    static const std::vector<std::string> keys = {
        "pauseOnFocusLoss",
        "ads.loadSeconds",
        "ads.showSeconds",
        "ads.networkA.appId",
        "ads.networkA.interstitialId",
        "ads.networkA.bannerId",
        "ads.networkA.bigBannerId",
        "ads.networkA.rewardedVideoId",
        "ads.networkA.fillRate",
        "ads.networkC.gameId",
        "ads.networkC.fillRate",
        "ads.networkD.sdkKey",
        "ads.networkD.fillRate",
        "addresses.gameStorePage",
        "addresses.makerStoreListing",
        "addresses.privacyPolicy",
        "dev.levelKeys",
    };
    return keys;
}

Platform& platform(World& w) {
    auto* p = w.module<Platform>();
    if (!p) throw std::logic_error("the platform module is not installed");
    return *p;
}

// The handlers capture this, so the Platform must outlive any use of them by the console.
void Platform::addConsoleCommands(Console& console) {
    console.addCommand("prefs.set", [this](Console&, const std::string& args, std::string& err) {
        size_t sp = args.find(' ');
        // The comma expression sets err and then returns false, which is how the handler reports
        // bad input.
        if (args.empty() || sp == std::string::npos) return err = "prefs.set needs KEY VALUE", false;
        std::string key = args.substr(0, sp);
        std::string value = args.substr(sp + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        // An integer when it reads as one, else a "quoted string".
        errno = 0;
        char* end = nullptr;
        long n = std::strtol(value.c_str(), &end, 10);
        // end must have reached the terminator and the value must fit an int: "12" is stored as a
        // number, while "12abc" and "3000000000" fall through and, being unquoted, are refused.
        if (!value.empty() && *end == '\0' && errno == 0 && n >= INT_MIN && n <= INT_MAX) {
            prefs_->setInt(key, static_cast<int>(n));
            return true;
        }
        // The length check keeps a lone quote, which is both first and last character, from
        // counting as a quoted string. The text between the quotes is stored as typed, with no
        // escapes decoded.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            prefs_->setString(key, value.substr(1, value.size() - 2));
            return true;
        }
        return err = "prefs.set takes an integer or a \"quoted string\", not " + value, false;
    });
    console.addCommand("prefs.clear", [this](Console&, const std::string&, std::string&) {
        prefs_->clear();
        return true;
    });
    console.addExpression("prefs.", [this](Console&, const std::string& key, Json& out, std::string& err) {
        std::string shown = prefs_->describe(key);
        // Empty means the key is absent; a stored empty string is described as two quote
        // characters.
        if (shown.empty()) {
            out = nullptr;  // absent: the reader's default applies
            return true;
        }
        // describe() puts strings in quotes and writes integers bare, so the first character tells
        // the stored type and the matching getter is called without a mismatch warning.
        if (shown.front() == '"') {
            out = prefs_->getString(key, "");
        } else {
            out = prefs_->getInt(key, 0);
        }
        (void)err;
        return true;
    });
}

}  // namespace engine
