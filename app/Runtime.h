#pragma once
// Everything a running game needs, wired together: the world with its engine modules, the game's
// component types, the stored preferences, the console. main() and the tests both use it.
#include "app/CommandLine.h"
#include "app/Replay.h"
#include "engine/core/Console.h"
#include "engine/core/World.h"

#include <memory>
#include <string>

namespace app {

class ReplayFolder;

class Runtime {
public:
    explicit Runtime(Options options);
    ~Runtime();

    // Registers types, reads the scene list, installs modules. False (with `error`) on bad data.
    bool init(std::string& error);
    // Runs to the end (script finished, frame limit, quit); returns the exit status.
    int run();

    engine::World& world() { return *world_; }
    engine::Console& console() { return *console_; }
    const Options& options() const { return options_; }

    // Where the game's data is: --data, else next to the sources or the binary.
    static std::string findDataDir(const std::string& given);

private:
    // Registers every DIR/scenes/NAME.json after the game's own scenes (--test-data).
    bool addTestScenes(const std::string& dir, std::string& error);
    int runHeadless();
    int runWindowed();
    bool frameLimitReached(long frames) const;
    // --record and --replay: read and check the replay, or make sure the recording has a place.
    bool prepareReplay(std::string& error);
    bool startRecording(std::string& error);
    void startReplay();
    // Around each frame: a replay hands the frame's input over and says how long it lasts (false
    // when it has run out), a recording closes the frame's input; the hash is printed when due.
    bool beforeFrame(float& dt);
    void afterFrame();
    // Prints the end's hash, compares it, writes the recording; returns the run's exit status.
    int finishRun(int status);
    bool loadsAtStart() const;

    Options options_;
    std::unique_ptr<engine::World> world_;
    std::unique_ptr<engine::Console> console_;
    std::unique_ptr<ReplayRecorder> recorder_;
    std::unique_ptr<ReplayFolder> replayFolder_;
    Replay replay_;
    bool replaying_ = false;
    std::size_t replayFrame_ = 0;
    long framesRun_ = 0;
};

// Registers every component type the engine and the game offer (idempotent).
void registerAllComponents();

}  // namespace app
