#pragma once
// The platform services as one engine module, so behaviours reach them through their world.
#include "engine/core/World.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/AppControl.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/Settings.h"
#include "engine/platform/UrlOpener.h"

#include <memory>

namespace engine {

class Console;

class Platform : public Module {
public:
    Platform(std::filesystem::path prefsFile, std::filesystem::path settingsFile, bool headless);

    // Every key of data/settings.json that the engine and the game read; a key read anywhere new
    // is added here, or the shipped file's check reports it as unknown.
    static const std::vector<std::string>& settingsLayout();

    Preferences& prefs() { return *prefs_; }
    Analytics& analytics() { return *analytics_; }
    Settings& settings() { return *settings_; }
    UrlOpener& urls() { return urls_; }
    AppControl& app() { return app_; }
    bool headless() const { return headless_; }

    bool openUrl(const std::string& url) { return urls_.openUrl(url, headless_); }
    void quit() { app_.requestQuit(); }
    // Nothing of this run reaches the player's files: the stored preferences and analytics stay
    // in memory (a replay).
    void keepInMemory() {
        prefs_->keepInMemory();
        analytics_->keepInMemory();
    }

    void beginFrame(World& w) override { analytics_->setTime(w.time().realtimeSinceStartup()); }

    // prefs.set, prefs.clear and the prefs.KEY expression.
    void addConsoleCommands(Console& console);

private:
    std::unique_ptr<Preferences> prefs_;
    std::unique_ptr<Analytics> analytics_;
    std::unique_ptr<Settings> settings_;
    UrlOpener urls_;
    AppControl app_;
    bool headless_;
};

// Shortcuts for behaviours. A world without the platform module is a programming error.
Platform& platform(World& w);
inline Preferences& prefs(World& w) { return platform(w).prefs(); }

}  // namespace engine
