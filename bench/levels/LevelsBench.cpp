// Per level: BM_LevelLoad/N is the time to load LevelN from its file (prefabs, the prison map, the
// level's content, physics and the navigation bake); BM_LevelFrame/N the time of one headless frame
// of play after the briefing's OK, with the player standing at the start while guards go their
// rounds and scenes play.
#include "app/Runtime.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Spdlog.h"
#include "engine/core/World.h"
#include "game/mission/ScriptManager.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
constexpr float kFrame = 1.0f / 60.0f;

struct Game {
    fs::path dir;
    std::unique_ptr<app::Runtime> rt;

    explicit Game(int level) {
        dir = fs::temp_directory_path() / ("ironyard-bench-levels-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::ofstream(dir / "prefs.json") << Json{{"format", 1}, {"values", {{"level", level}}}}.dump();
        app::Options opts;
        opts.headless = true;
        opts.prefs = (dir / "prefs.json").string();
        rt = std::make_unique<app::Runtime>(opts);
        std::string err;
        if (!rt->init(err)) throw std::runtime_error(err);
    }
    engine::World& world() { return rt->world(); }
    void load(int level) {
        if (!world().scenes().loadNow("Level" + std::to_string(level)))
            throw std::runtime_error("cannot load Level" + std::to_string(level));
    }
    ~Game() {
        rt.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void quiet() {
    engine::log::init();
    spdlog::set_level(spdlog::level::err);
}

void BM_LevelLoad(benchmark::State& state) {
    quiet();
    const int level = static_cast<int>(state.range(0));
    Game game(level);
    for (auto _ : state) game.load(level);
}
BENCHMARK(BM_LevelLoad)->DenseRange(1, 10)->Unit(benchmark::kMillisecond);

void BM_LevelFrame(benchmark::State& state) {
    quiet();
    const int level = static_cast<int>(state.range(0));
    Game game(level);
    game.load(level);
    engine::World& w = game.world();
    w.frame(kFrame);
    // What the briefing's OK does: the clock runs and the level's tasks are armed.
    w.time().setTimeScale(1);
    if (auto* sm = w.findComponent<game::ScriptManager>()) sm->StartGame();
    for (int i = 0; i < 300; ++i) w.frame(kFrame);
    for (auto _ : state) w.frame(kFrame);
}
BENCHMARK(BM_LevelFrame)->DenseRange(1, 10)->Unit(benchmark::kMillisecond);

}  // namespace
