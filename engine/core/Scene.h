#pragma once
// Scenes and prefabs from JSON data, and the scene manager that switches between them.
#include "engine/core/Reflection.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class World;
class Object;

constexpr int kDataFormat = 1;

class SceneLoader {
public:
    // Builds the scene file's objects into the world. On any error nothing of the file stays and
    // every error is in `errors`.
    static bool loadSceneFile(World& world, const std::string& file, ErrorList& errors, Json* settingsOut = nullptr,
                              std::vector<Object*>* rootsOut = nullptr);
    // Builds data/prefabs/NAME.json as a hidden template.
    static Object* loadPrefab(World& world, const std::string& name, ErrorList& errors);
    // Checks a scene file without keeping anything (for tools and tests).
    static bool check(World& world, const std::string& file, ErrorList& errors);
};

// Progress of an asynchronous scene load, polled by loading screens.
struct AsyncLoad {
    float progress = 0;  // 0 to 1
    bool done = false;
    bool failed = false;
    std::string scene;
};

class SceneManager {
public:
    explicit SceneManager(World& world) : world_(world) {}

    // Reads the build list (data/scenes/scenes.json): names in build-index order.
    bool readBuildList(const std::string& dataDir, ErrorList& errors);
    void registerScene(const std::string& name, const std::string& file);
    bool registered(const std::string& name) const;
    int indexOf(const std::string& name) const;
    const std::vector<std::string>& names() const { return names_; }

    // The switch happens at the end of the frame. An unknown scene is a log line and false.
    bool loadScene(const std::string& name);
    bool loadScene(int buildIndex);
    // Loads over several frames with progress from 0 to 1, then switches at the end of a frame.
    std::shared_ptr<AsyncLoad> loadSceneAsync(const std::string& name, int frames = 12);
    bool switchPending() const { return !pending_.empty() || (async_ && !async_->done && !async_->failed); }

    const std::string& currentName() const { return current_; }
    int currentIndex() const { return indexOf(current_); }
    // Errors of the last failed load (a scene with errors does not start).
    const ErrorList& lastErrors() const { return lastErrors_; }
    bool lastLoadFailed() const { return lastFailed_; }
    int loadsCompleted() const { return loads_; }

    // Frame loop: performs a pending switch.
    void applyPending();
    // Loads at once, outside a frame (start-up, tools).
    bool loadNow(const std::string& name);

private:
    bool switchTo(const std::string& name);
    World& world_;
    std::vector<std::string> names_;
    std::vector<std::string> files_;
    std::string current_;
    std::string pending_;
    std::shared_ptr<AsyncLoad> async_;
    int asyncFrames_ = 12, asyncFrame_ = 0;
    ErrorList lastErrors_;
    bool lastFailed_ = false;
    int loads_ = 0;
};

}  // namespace engine
