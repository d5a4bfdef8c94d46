// Frame cost of many idle behaviours with running routines, and loading a big scene from JSON.
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <fstream>

using namespace engine;

namespace {

// frame() does nothing, so the frame benchmark times the engine's handling of behaviours rather
// than work done by them. The two described names match the keys that bigScene writes into each
// item's component.
class Idle : public Behaviour {
public:
    float speed = 1;
    int counter = 0;
    static void describe(Describe<Idle>& d) { d.field("speed", &Idle::speed).field("counter", &Idle::counter); }
    void frame() override {}
};

// This never returns, so a started routine stays alive for the whole run. At 60 frames a second
// the 0.25 s wait spans about 15 frames, then one more frame passes before the next wait, so in
// most frames a routine is only waiting.
Routine patrolLoop() {
    for (;;) {
        co_await wait(0.25f);
        co_await nextFrame();
    }
}

void BM_FrameIdleBehavioursAndRoutines(benchmark::State& state) {
    TypeRegistry::add<Idle>("Idle");
    World world;
    std::vector<Idle*> all;
    for (int i = 0; i < 10000; ++i) {
        Object* o = world.createObject("Guard" + std::to_string(i));
        all.push_back(o->addComponent<Idle>());
    }
    // Every tenth behaviour gets a routine: indices 0, 10 and so on up to 9990, which stays inside
    // the 10000 created above.
    for (int i = 0; i < 1000; ++i) all[i * 10]->start(patrolLoop());
    world.frame(1.0f / 60.0f);  // creation steps
    for (auto _ : state) world.frame(1.0f / 60.0f);
    state.counters["routines"] = static_cast<double>(world.routines().count());
}
BENCHMARK(BM_FrameIdleBehavioursAndRoutines)->Unit(benchmark::kMillisecond);

std::string bigScene() {
    namespace fs = std::filesystem;
    // The path is fixed, so a later call overwrites the file instead of adding another.
    fs::path dir = fs::temp_directory_path() / "ironyard-bench-scene";
    fs::create_directories(dir);
    fs::path file = dir / "Big.json";
    Json objs = Json::array();
    // 500 rooms of ten objects: a room root with nine furnished children.
    for (int r = 0; r < 500; ++r) {
        Json room = {{"name", "Room" + std::to_string(r)}, {"position", {r * 3.0, 0, 0}}, {"children", Json::array()}};
        // The first child of each room is tagged, which gives 500 tagged objects among the 5000
        // (500 roots plus 4500 children).
        for (int c = 0; c < 9; ++c)
            room["children"].push_back({{"name", "Item" + std::to_string(c)},
                                        {"tag", c == 0 ? "destination" : "Untagged"},
                                        {"localPosition", {0, 0, c * 1.0}},
                                        {"localRotation", {0, c * 10.0, 0}},
                                        {"components", {{{"type", "Idle"}, {"speed", 2.5}, {"counter", c}}}}});
        objs.push_back(room);
    }
    Json doc = {{"format", 1}, {"name", "Big"}, {"objects", objs}};
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the caller gets the path to read.
    std::ofstream(file) << doc.dump();
    return file.string();
}

void BM_LoadSceneOf5000Objects(benchmark::State& state) {
    // The scene file names its components by the string "Idle", so the type is registered under
    // that name before any load.
    TypeRegistry::add<Idle>("Idle");
    std::string file = bigScene();
    World world;
    world.scenes().registerScene("Big", file);
    for (auto _ : state) {
        if (!world.scenes().loadNow("Big")) state.SkipWithError("load failed");
    }
    state.counters["objects"] = static_cast<double>(world.objectCount());
}
BENCHMARK(BM_LoadSceneOf5000Objects)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A hand-written main lets the log level be set before the benchmarks run, so messages below
    // warning do not add to the timings.
    log::init(spdlog::level::warn);
    spdlog::set_level(spdlog::level::warn);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
