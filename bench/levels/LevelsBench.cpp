// Per level: BM_LevelLoad/N is the time to load LevelN from its file (prefabs, the prison map, the
// level's content, physics and the navigation bake); BM_LevelFrame/N the time of one headless frame
// of play after the briefing's OK, with the player standing at the start while guards go their
// rounds and scenes play.
#include "BenchRuntime.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Spdlog.h"
#include "engine/core/World.h"
#include "game/mission/ScriptManager.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The level chosen as the level select stores it, so the level manager opens that level's content.
struct Game : bench::BenchRuntime {
    explicit Game(int level) : BenchRuntime("levels", level) {}
    void load(int level) { BenchRuntime::load("Level" + std::to_string(level)); }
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
