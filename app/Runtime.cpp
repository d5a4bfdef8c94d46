/*
 * Builds the world, its modules and the console in init, then plays frames with or without a
 * window until the script, a limit, a quit, a failed load or a spent replay ends the run. Both
 * loops share one frame shape: beforeFrame settles the time step and screen size, the world steps,
 * afterFrame counts and hashes. A recording gathers events through the callbacks set in
 * startRecording, and a replay feeds them back from replay_ in beforeFrame. finishRun then prints
 * the last hash and writes the recording. init must have returned true before run is called.
 */
#include "app/Runtime.h"
#include "app/PlayerWalker.h"

#include "app/StateHash.h"

#include "engine/anim/AnimModule.h"
#include "engine/core/CoreComponents.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/audio/AudioModule.h"
#include "engine/input/InputModule.h"
#include "engine/nav/NavComponents.h"
#include "engine/nav/NavModule.h"
#include "engine/packages/PackagesComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/platform/Platform.h"
#include "engine/present/ConsoleOverlay.h"
#include "engine/present/RenderComponents.h"
#include "engine/present/RenderModule.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiModule.h"
#include "game/GameComponents.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <tuple>
#include <unistd.h>

namespace fs = std::filesystem;

namespace app {

// Where a replay keeps what it plays with: a fresh private temporary folder holding the recorded
// bindings as a file for the input module to read like the player's own, and standing in for the
// preferences folder, so that nothing of the player's is read, moved or written. Gone at the end.
class ReplayFolder {
public:
    explicit ReplayFolder(const engine::Json& bindings) {
        std::string tmpl = (fs::temp_directory_path() / "ironyard-replay-XXXXXX").string();
        // mkdtemp rewrites the X's in place, so tmpl holds the real name afterwards. On failure
        // dir_ stays empty, which is what made() reports and the destructor checks.
        if (!::mkdtemp(tmpl.data())) return;
        dir_ = tmpl;
        std::string why;
        // Bindings are null when the recorded player had no file of their own; then none is
        // written here either. A failed write only warns, and the run goes on.
        if (bindings.is_string() &&
            engine::createNewFile(dir_ / "bindings.json", bindings.get<std::string>(), why) != engine::CreateResult::Created)
            engine::log::warn("replay: cannot hand over the recorded bindings ({}); playing with the shipped ones", why);
    }
    ~ReplayFolder() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    // One owner only: a copy going out of scope would remove the folder under the other.
    ReplayFolder(const ReplayFolder&) = delete;
    ReplayFolder& operator=(const ReplayFolder&) = delete;
    bool made() const { return !dir_.empty(); }
    fs::path prefs() const { return dir_ / "prefs.json"; }

private:
    fs::path dir_;
};

void registerAllComponents() {
    engine::registerCoreComponents();
    engine::registerPhysicsComponents();
    engine::registerNavComponents();
    engine::registerAnimComponents();
    engine::registerAudioComponents();
    engine::registerInputComponents();
    engine::registerUiComponents();
    engine::registerRenderComponents();
    engine::registerPackagesComponents();
    game::registerGameComponents();
}

Runtime::Runtime(Options options) : options_(std::move(options)) {}
// The order matters. The console was built on the world, so it goes first, and both hold callbacks
// with a raw pointer to recorder_, which as a member outlives this body. Left to member order, the
// recorder would go before them. The replay's folder goes after the world that plays out of it.
Runtime::~Runtime() {
    console_.reset();
    world_.reset();
    replayFolder_.reset();
}

std::string Runtime::findDataDir(const std::string& given) {
    if (!given.empty()) return given;
    std::vector<fs::path> candidates;
    // Next to the binary first (an installed game), then the source tree it was built from.
    std::error_code ec;
    // Where this link does not exist, ec is set and only the source folder is tried.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path dir = exe.parent_path();
        candidates.push_back(dir / "data");
        candidates.push_back(dir / ".." / "share" / "ironyard" / "data");
    }
    candidates.push_back(IRONYARD_SOURCE_DATA_DIR);
    for (const auto& c : candidates)
        if (fs::exists(c / "scenes" / "scenes.json", ec)) return fs::weakly_canonical(c, ec).string();
    return IRONYARD_SOURCE_DATA_DIR;
}

// Each step leans on earlier ones: the data folder before prepareReplay, which digests it; the
// replay before the seed and the preferences path; the modules before startReplay and
// startRecording, which reach into them. Any false leaves the runtime half built, with the reason
// in error.
bool Runtime::init(std::string& error) {
    registerAllComponents();
    world_ = std::make_unique<engine::World>();
    auto& env = world_->env();
    env.headless = options_.headless;
    env.dataDir = findDataDir(options_.data);
    if (options_.windowSize) std::tie(env.screenWidth, env.screenHeight) = *options_.windowSize;
    if (!prepareReplay(error)) return false;
    // A replay has put its recorded seed into options_ by now. Without any seed the fixed default
    // applies, so two plain runs start from the same random state.
    world_->random().reseed(options_.seed.value_or(20261222));

    fs::path prefsPath = options_.prefs.empty() ? engine::Preferences::defaultPath() : fs::path(options_.prefs);
    if (replaying_) {
        replayFolder_ = std::make_unique<ReplayFolder>(replay_.bindings);
        if (!replayFolder_->made()) {
            error = "--replay: cannot make a temporary folder to play in (" + fs::temp_directory_path().string() + ")\n";
            return false;
        }
        prefsPath = replayFolder_->prefs();
    }
    auto* platform = world_->addModule(std::make_unique<engine::Platform>(prefsPath, fs::path(env.dataDir) / "settings.json", options_.headless));
    if (!platform->prefs().refusal().empty()) {
        // The flag is named only when the player gave a path; otherwise the refusal is about the
        // default place.
        error = (options_.prefs.empty() ? "" : "--prefs: ") + platform->prefs().refusal() + "\n";
        return false;
    }

    if (replaying_) platform->keepInMemory();

    console_ = std::make_unique<engine::Console>(*world_);
    platform->addConsoleCommands(*console_);
    // Modules in frame order: input samples first, the renderer draws last.
    {
        // The player's own bindings live beside the stored preferences; a replay plays with the
        // ones it was recorded with, read the same way from a folder of its own.
        const fs::path userBindings = platform->prefs().path().parent_path() / "bindings.json";
        auto* input = world_->addModule(std::make_unique<engine::InputModule>(
            fs::path(env.dataDir) / "input" / "bindings.json", userBindings, !options_.headless));
        input->addConsoleCommands(*console_);
        addPlayerWalker(*console_);
    }
    world_->addModule(std::make_unique<engine::PhysicsModule>());
    world_->addModule(std::make_unique<engine::NavModule>());
    world_->addModule(std::make_unique<engine::AnimModule>())->addConsoleCommands(*console_);
    world_->addModule(std::make_unique<engine::AudioModule>(fs::path(env.dataDir) / "audio", !options_.headless))->addConsoleCommands(*console_);
    {
        // After input, so a click lands in the frame whose input carried it.
        auto* inputModule = world_->module<engine::InputModule>();
        auto* ui = world_->addModule(std::make_unique<engine::UiModule>(inputModule ? &inputModule->state() : nullptr));
        ui->addConsoleCommands(*console_);
    }
    world_->addModule(std::make_unique<engine::RenderModule>())->addConsoleCommands(*console_);

    engine::ErrorList errors;
    if (!world_->scenes().readBuildList(env.dataDir, errors)) {
        error = errors.joined();
        return false;
    }
    // Test scenes come after the game's own list, so the listed names have their build indices
    // before any file here is registered.
    if (!options_.testData.empty() && !addTestScenes(options_.testData, error)) return false;
    if (replaying_) startReplay();
    // Last, so the snapshot of seed and preferences is taken from the finished setup, before a
    // scene loads or a frame runs.
    if (!options_.record.empty() && !startRecording(error)) return false;
    return true;
}

// With neither flag given there is nothing to do. For a recording this only checks the target
// path; for a replay it reads the whole file and lets its seed and scene take the place of the
// ones in options_.
bool Runtime::prepareReplay(std::string& error) {
    const std::string& file = !options_.replay.empty() ? options_.replay : options_.record;
    if (file.empty()) return true;
    if (!options_.record.empty()) {
        // Refused before the run rather than after an hour of play.
        const engine::FileKind kind = engine::fileKind(file);
        // A missing target passes, and so does a regular file with --overwrite. A folder or other
        // special file is refused even with --overwrite.
        if (kind != engine::FileKind::Missing && (kind != engine::FileKind::Regular || !options_.overwrite)) {
            error = "--record " + file + ": " + engine::fileKindWord(file) + " is there already; it is left alone" +
                    (kind == engine::FileKind::Regular ? " (give --overwrite to replace it)\n" : "\n");
            return false;
        }
        return true;
    }
    std::string bytes, why;
    if (!engine::readWholeFile(file, bytes, why, kMaxReplayBytes)) {
        error = "--replay " + file + ": " + why + "\n";
        return false;
    }
    // The digest is taken over the data this run will use, test data included, so a replay made
    // from other levels or settings is refused here instead of drifting apart later.
    if (!decodeReplay(bytes, dataVersion(world_->env().dataDir, options_.testData), replay_, why)) {
        error = "--replay " + file + ": " + why + "\n";
        return false;
    }
    replaying_ = true;
    options_.seed = replay_.seed;
    options_.scene = replay_.scene;
    return true;
}

// Clears first, so a key that was not stored when the recording began is not there now either.
// Strings and whole numbers are the two kinds startRecording puts in.
void Runtime::startReplay() {
    auto& prefs = engine::prefs(*world_);
    prefs.clear();
    for (auto it = replay_.prefs.begin(); it != replay_.prefs.end(); ++it) {
        if (it->is_string()) prefs.setString(it.key(), it->get<std::string>());
        else prefs.setInt(it.key(), it->get<int>());
    }
}

bool Runtime::startRecording(std::string&) {
    Replay start;
    start.dataVersion = dataVersion(world_->env().dataDir, options_.testData);
    start.seed = world_->random().seed();
    // An empty scene tells the replay to load nothing up front; the script's recorded console
    // lines do the loading then.
    start.scene = loadsAtStart() ? options_.scene : std::string();
    auto& prefs = engine::prefs(*world_);
    for (const auto& key : prefs.keys()) {
        // With exceptions off, text that does not parse gives a discarded value, which is neither
        // a number nor a string, so the test below drops that key.
        engine::Json v = engine::Json::parse(prefs.describe(key), nullptr, false);
        if (v.is_number_integer() || v.is_string()) start.prefs[key] = v;
    }
    // What the player's bindings file says is part of what the keys meant.
    std::string bindings, why;
    const fs::path userBindings = prefs.path().parent_path() / "bindings.json";
    // When there is no such file or it cannot be read, bindings stays null, and ReplayFolder then
    // writes no file.
    if (engine::fileKind(userBindings) == engine::FileKind::Regular && engine::readWholeFile(userBindings, bindings, why))
        start.bindings = bindings;
    recorder_ = std::make_unique<ReplayRecorder>(std::move(start));
    // Both callbacks keep a raw pointer to the recorder. It stays valid because recorder_ is set
    // once here and outlives the world and the console.
    if (auto* input = world_->module<engine::InputModule>())
        input->setListener([r = recorder_.get()](const engine::InputEvent& e) { r->input(e); });
    console_->onCommand = [r = recorder_.get()](const std::string& command, const std::string& line) {
        // The command's name decides whether it is kept, but the whole line with its arguments is
        // stored, since runNow takes a full line on replay.
        if (consoleCommandIsRecorded(command)) r->consoleLine(line);
    };
    return true;
}

// A replay goes by what was recorded, whatever the options say now. Otherwise the scene is loaded
// unless a script runs without a scene having been given, in which case the script does its own
// loading.
bool Runtime::loadsAtStart() const {
    if (replaying_) return !replay_.scene.empty();
    return options_.script.empty() || options_.sceneGiven;
}

// Call it once per frame, right before the world steps. Returning false means the replay has no
// frames left and the caller must not step. In a replay the caller's dt and the screen size are
// both overwritten with the recorded ones.
bool Runtime::beforeFrame(float& dt) {
    auto& env = world_->env();
    if (replaying_) {
        if (replayFrame_ >= replay_.frames.size()) return false;
        const ReplayFrame& f = replay_.frames[replayFrame_++];
        auto* input = world_->module<engine::InputModule>();
        // Events go in exactly as they arrived, input mixed with console lines and focus losses,
        // because a command may depend on the input before it.
        for (const ReplayEvent& e : f.events) {
            switch (e.kind) {
                case ReplayEvent::Kind::Input:
                    if (input) input->apply(e.input);
                    break;
                case ReplayEvent::Kind::FocusLost: world_->broadcast("OnApplicationFocusLost"); break;
                case ReplayEvent::Kind::ConsoleLine: {
                    std::string why;
                    // It failed the same way when it was recorded; the run went on from there.
                    if (!console_->runNow(e.line, why)) engine::log::warn("replay: \"{}\": {}", e.line, why);
                    break;
                }
            }
        }
        dt = f.dt;
        env.screenWidth = f.screenWidth;
        env.screenHeight = f.screenHeight;
    }
    // Takes the final dt and size, and moves the events gathered since the last frame into this
    // one. Called after the world had stepped, it would file that step's console commands under
    // the wrong frame.
    if (recorder_) recorder_->frame(dt, env.screenWidth, env.screenHeight);
    return true;
}

// Counts first, so frames are numbered from 1: with hashEvery at 60 the hash is printed after
// frames 60, 120 and so on. Zero turns it off.
void Runtime::afterFrame() {
    ++framesRun_;
    if (options_.hashEvery > 0 && framesRun_ % options_.hashEvery == 0)
        std::printf("state hash at frame %ld: %s\n", framesRun_, hashHex(stateHash(*world_)).c_str());
}

// Needs the world still alive, since the end hash is taken from it. A recording is written even
// when the run failed, so a bad run can be played again.
int Runtime::finishRun(int status) {
    if (options_.hashing()) {
        const std::string hash = hashHex(stateHash(*world_));
        std::printf("state hash at the end (frame %ld): %s\n", framesRun_, hash.c_str());
        if (!options_.expectHash.empty() && hash != options_.expectHash) {
            std::printf("state hash mismatch: expected %s but the run ended with %s\n", options_.expectHash.c_str(), hash.c_str());
            // A mismatch turns only a clean exit into 1; a failure the run already reported keeps
            // its own status.
            if (status == 0) status = 1;
        }
    }
    // Pushes the hash lines out before any message below goes to stderr.
    std::fflush(stdout);
    if (recorder_) {
        const std::string bytes = encodeReplay(recorder_->replay());
        std::string why;
        // Replaces only when --overwrite was given and a regular file is there now. In every other
        // case it creates, and so reports Exists for something that turned up since prepareReplay
        // looked.
        const engine::CreateResult made = options_.overwrite && engine::fileKind(options_.record) == engine::FileKind::Regular
                                              ? (engine::replaceFileDurably(options_.record, bytes, why, false)
                                                     ? engine::CreateResult::Created
                                                     : engine::CreateResult::Failed)
                                              : engine::createFileDurably(options_.record, bytes, why);
        if (made == engine::CreateResult::Exists) {
            std::fprintf(stderr, "--record %s: something was put there during the run; it is left alone and nothing was recorded\n",
                         options_.record.c_str());
            return 2;
        }
        if (made == engine::CreateResult::Failed) {
            std::fprintf(stderr, "--record %s: %s\n", options_.record.c_str(), why.c_str());
            return 2;
        }
    }
    return status;
}

bool Runtime::addTestScenes(const std::string& dir, std::string& error) {
    // No list to keep up: every file in the folder is a scene, so a test or a trial scene is one file.
    // Sorted, so the extra build indices are the same on every machine.
    const fs::path folder = fs::path(dir) / "scenes";
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = "--test-data " + dir + ": there is no scenes folder in it\n";
        return false;
    }
    std::vector<fs::path> files;
    // scenes.json is skipped because it is a build list, not a scene. A file named yard.json is
    // registered below as yard.
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && entry.path().extension() == ".json" && entry.path().filename() != "scenes.json")
            files.push_back(entry.path());
    // A folder that cannot be opened gives an empty loop with ec set, so the error is caught here.
    if (ec) {
        error = "--test-data " + dir + ": cannot read " + folder.string() + ": " + ec.message() + "\n";
        return false;
    }
    std::sort(files.begin(), files.end());
    // A name the game already lists keeps its build index and is loaded from here instead.
    for (const auto& f : files) world_->scenes().registerScene(f.stem().string(), f.string());
    return true;
}

bool Runtime::frameLimitReached(long frames) const {
    if (options_.frames && frames >= *options_.frames) return true;
    if (options_.seconds && frames >= static_cast<long>(std::lround(*options_.seconds * 60.0))) return true;
    return false;
}

int Runtime::run() { return finishRun(options_.headless ? runHeadless() : runWindowed()); }

// Steps as fast as it can with a fixed sixtieth of a second, the script's own frame time, or the
// replay's recorded step. No clock is read, so timing does not vary with the machine.
int Runtime::runHeadless() {
    auto& platform = engine::platform(*world_);
    const float dt = 1.0f / 60.0f;
    bool scripted = !options_.script.empty();
    if (loadsAtStart()) {
        if (!world_->scenes().loadNow(options_.scene)) return 2;
    }
    if (scripted && !console_->loadScript(options_.script)) return 2;
    long frames = 0;
    while (!platform.app().quitRequested()) {
        if (scripted) {
            // Commands run before the frame they are meant for. The script ends the run when a
            // command has failed or nothing is left, and neither case steps another frame.
            console_->pump();
            if (console_->status() != 0 || console_->idle()) break;
        }
        if (frameLimitReached(frames)) break;
        float frameDt = scripted ? console_->frameTime() : dt;
        if (!beforeFrame(frameDt)) break;
        world_->frame(frameDt);
        ++frames;
        afterFrame();
        console_->frameRan();
        if (world_->scenes().lastLoadFailed()) return 2;
    }
    platform.prefs().commit();
    // A failed script command reaches the exit status through here.
    return console_->status();
}

// The same loop as runHeadless with a window, a renderer and the console overlay around it. Those
// three are locals, while the world and console that point at them live on, so every way out after
// the hooks are set must go through detach.
int Runtime::runWindowed() {
    std::string error;
    engine::WindowConfig config;
    if (options_.windowSize) std::tie(config.width, config.height) = *options_.windowSize;
    // A replay draws at the size it was recorded at, so what it draws is what the player saw.
    if (replaying_ && !replay_.frames.empty() && replay_.frames.front().screenWidth > 0) {
        config.width = replay_.frames.front().screenWidth;
        config.height = replay_.frames.front().screenHeight;
    }
    auto window = engine::Window::create(config, error);
    if (!window) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    auto renderer = engine::Renderer::create(error);
    if (!renderer) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    auto& platform = engine::platform(*world_);
    auto* render = world_->module<engine::RenderModule>();
    auto* input = world_->module<engine::InputModule>();
    engine::ConsoleOverlay overlay(*console_);
    render->attach(renderer.get());
    // UI images name their texture files; the renderer turns them into texture ids.
    if (auto* ui = world_->module<engine::UiModule>())
        ui->setTextureLookup([r = renderer.get()](const std::string& file) { return r->loadTexture(file); });
    render->setOverlaySource([&overlay](std::vector<engine::OverlayItem>& out, engine::Vec2 screen) {
        overlay.appendOverlay(out, screen);
    });
    // The earlier output is kept and still called, so lines go both there and to the overlay;
    // detach puts it back.
    auto printLine = console_->output;
    console_->output = [&overlay, printLine](const std::string& line) {
        if (printLine) printLine(line);
        overlay.addOutput(line);
    };
    // Lines typed into the overlay must not end the game when one of them fails.
    auto detach = [&] {
        console_->output = printLine;
        render->setOverlaySource({});
        render->attach(nullptr);
        if (auto* ui = world_->module<engine::UiModule>()) ui->setTextureLookup({});
    };

    bool scripted = !options_.script.empty();
    if (loadsAtStart()) {
        if (!world_->scenes().loadNow(options_.scene)) {
            detach();
            return 2;
        }
    }
    if (scripted && !console_->loadScript(options_.script)) {
        detach();
        return 2;
    }
    // A script keeps the stop, since a failed command there is meant to end the run.
    if (!scripted) console_->stopOnFailure = false;
    window->setPacing(!scripted);
    const bool pauseOnFocusLoss = platform.settings().getBool("pauseOnFocusLoss", true);

    // The app is the one place that reads the wall clock; the game is handed each frame's delta.
    const double ticksPerSecond = static_cast<double>(SDL_GetPerformanceFrequency());
    // Read after the scene has loaded, so the load time is not counted into the first frame.
    Uint64 last = SDL_GetPerformanceCounter();
    std::vector<SDL_Event> events;
    long frames = 0;
    int status = 0;
    while (!platform.app().quitRequested()) {
        events.clear();
        engine::WindowEvents happened = window->pollEvents(events);
        for (const SDL_Event& e : events) {
            // Handled ahead of the replay check, so fullscreen still works while a replay plays.
            // Ignoring repeats makes a held key toggle once.
            if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && e.key.repeat == 0) {
                window->toggleFullscreen();
                continue;
            }
            // A replay plays its own input: what the window brings now would make it another run.
            if (replaying_) continue;
            // The overlay is asked first; what it takes, such as typing into the console, must not
            // also move the player.
            if (overlay.handleEvent(e)) continue;
            if (input) input->feed(e);
        }
        if (happened.closeRequested) break;
        // A replay skips this because its focus losses come from the recorded events; the window's
        // own would pause a run that was not paused.
        if (happened.focusLost && pauseOnFocusLoss && !replaying_) {
            // Noted before the broadcast, so it joins the events that beforeFrame closes into the
            // coming frame.
            if (recorder_) recorder_->focusLost();
            // The level's in-game menu listens for this and opens its pause panel.
            world_->broadcast("OnApplicationFocusLost");
        }
        if (scripted) {
            console_->pump();
            if (console_->status() != 0 || console_->idle()) break;
        } else {
            console_->pump();
        }
        if (frameLimitReached(frames)) break;

        Uint64 now = SDL_GetPerformanceCounter();
        float dt = static_cast<float>(static_cast<double>(now - last) / ticksPerSecond);
        last = now;
        // A long stall (a dragged window, a debugger) must not arrive as one giant step.
        dt = std::clamp(dt, 0.0f, 0.25f);
        if (scripted) dt = console_->frameTime();  // scripts count frames; the same script runs the same way in a window

        engine::WindowSize drawable = window->drawableSize();
        // At least 1 each way, so a window with no drawable area does not hand the game a zero
        // size to divide by.
        world_->env().screenWidth = std::max(1, drawable.width);
        world_->env().screenHeight = std::max(1, drawable.height);
        if (!beforeFrame(dt)) break;
        world_->frame(dt);
        ++frames;
        afterFrame();
        console_->frameRan();
        window->swapBuffers();
        // Breaks instead of returning, so the preferences are committed and the hooks removed on
        // this path too.
        if (world_->scenes().lastLoadFailed()) {
            status = 2;
            break;
        }
    }
    platform.prefs().commit();
    // Must come before the renderer is destroyed, because the render module and the texture lookup
    // still hold its raw pointer.
    detach();
    renderer.reset();  // before the window that owns its GL context
    return status != 0 ? status : console_->status();
}

}  // namespace app
