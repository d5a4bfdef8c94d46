// Milliseconds per headless frame while enemies chase and fight the player: every frame runs the
// whole loop (physics with the fighters' ragdoll bones and fists, navigation, animators, behaviours).
// The player cannot die here, so the fight goes on for the whole measurement. The time column is the
// time per frame; BM_FightersSideBySide holds the three crowds' per-fighter costs against each other.
#include "BenchRuntime.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Spdlog.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;
constexpr float kFrame = 1.0f / 60.0f;

// A walled yard, the player in the middle and `n` provoked fighters on rings around it.
Json stressScene(int n) {
    Json objects = Json::array();
    objects.push_back({{"prefab", "GameplaySkeleton"},
                       {"set", {{"GameManager:ScriptManager.levels", Json::array({"Levels/Level1"})},
                                {"Players/Inmate:PlayerHealth.playerHealth", 1e9}}}});
    // 80 m square, or wider where the outer ring would stand off it.
    const float rings = static_cast<float>((n + 19) / 20);
    const float side = std::max(80.0f, 2.0f * (4.0f + 2.5f * rings + 10.0f));
    objects.push_back({{"name", "Floor"}, {"position", {0, -0.5, 0}},
                       {"components", Json::array({{{"type", "BoxCollider"}, {"size", {side, 1, side}}}})}});
    objects.push_back({{"name", "Levels"}, {"children", Json::array({{{"name", "Level1"}, {"active", false}}})}});
    for (int i = 0; i < n; ++i) {
        const int ring = i / 20, slot = i % 20;
        const float r = 4.0f + 2.5f * static_cast<float>(ring);
        const float a = 6.2831853f * static_cast<float>(slot) / 20.0f + 0.15f * static_cast<float>(ring);
        objects.push_back({{"prefab", i % 3 == 0 ? "Guard" : "Inmate"},
                           {"name", "Fighter" + std::to_string(i)},
                           {"position", {r * std::cos(a), 0, r * std::sin(a)}},
                           {"set", {{":FightingScript.startAttack", true}, {":FightingScript.maxRange", 60},
                                    {":FightingScript.gameManager", "Gameplay/GameManager"}}}});
    }
    return {{"format", 1}, {"name", "BenchFighters"}, {"objects", objects}};
}

// Each game's runtime keeps its preferences and scenes in a folder of its own.
int games = 0;

struct Game {
    bench::BenchRuntime rt;

    // `generated`: the scene to write under `scene`'s name, or none for the game's own.
    Game(const std::string& scene, const Json* generated, int level)
        : rt("fighters" + std::to_string(++games), level, generated ? std::map<std::string, Json>{{scene, *generated}} : std::map<std::string, Json>{}) {
        rt.load(scene);
        engine::World& w = rt.world();
        w.frame(kFrame);
        // Past the briefing: the clock runs as after OK.
        w.time().setTimeScale(1);
        settle(w);
    }
    // Into the fight: frames run until the crowd has closed in, so that every count is measured in
    // the same state, the front fighting and the rest queued behind it, and not while the outer rings
    // are still walking in. Closed in: for two seconds running no agent covered kWalking metres in a
    // second (a walker covers three; the queue's shuffling, which goes on for as long as the fight,
    // well under one). A crowd that never closes in is measured after kMaxSettle frames.
    void settle(engine::World& w) {
        constexpr int kWindow = 60;
        constexpr float kWalking = 1.0f;
        constexpr int kMinSettle = 180, kMaxSettle = 60 * 30, kStillWindows = 2;
        std::vector<engine::Vec3> before = agentPositions(w);
        int still = 0;
        while (settleFrames < kMaxSettle) {
            w.frame(kFrame);
            ++settleFrames;
            if (settleFrames % kWindow != 0) continue;
            std::vector<engine::Vec3> now = agentPositions(w);
            float moved = 0;
            for (size_t i = 0; i < now.size() && i < before.size(); ++i)
                moved = std::max(moved, std::hypot(now[i].x - before[i].x, now[i].z - before[i].z));
            before = std::move(now);
            still = moved < kWalking ? still + 1 : 0;
            if (settleFrames >= kMinSettle && still >= kStillWindows) {
                settled = true;
                break;
            }
        }
    }
    static std::vector<engine::Vec3> agentPositions(engine::World& w) {
        std::vector<engine::Vec3> at;
        for (const auto* a : w.findComponents<engine::NavMeshAgent>()) at.push_back(a->object().position());
        return at;
    }
    int settleFrames = 0;
    bool settled = false;
};

void quiet() {
    engine::log::init();
    spdlog::set_level(spdlog::level::warn);
}

// How the crowd stands at the end: the closest two fighters and the mean distance from each to its
// nearest neighbour, in metres (a crowd piled onto one spot shows here before it shows in the time).
void spacing(engine::World& w, benchmark::State& state) {
    std::vector<engine::Vec3> at;
    for (const auto* a : w.findComponents<engine::NavMeshAgent>()) at.push_back(a->object().position());
    float closest = 1e9f, sum = 0;
    for (size_t i = 0; i < at.size(); ++i) {
        float nearest = 1e9f;
        for (size_t j = 0; j < at.size(); ++j)
            if (j != i) nearest = std::min(nearest, std::hypot(at[i].x - at[j].x, at[i].z - at[j].z));
        closest = std::min(closest, nearest);
        sum += nearest;
    }
    if (at.size() < 2) return;
    state.counters["closest_m"] = closest;
    state.counters["nearest_m"] = sum / static_cast<float>(at.size());
}

// Seconds of play before the measurement, and whether the crowd stood by then (0: it was still
// moving when the measurement began).
void settling(const Game& game, benchmark::State& state) {
    state.counters["settle_s"] = static_cast<double>(game.settleFrames) * kFrame;
    state.counters["settled"] = game.settled ? 1 : 0;
}

void BM_FightersChaseAndFight(benchmark::State& state) {
    quiet();
    const int n = static_cast<int>(state.range(0));
    const Json scene = stressScene(n);
    Game game("BenchFighters", &scene, 1);
    engine::World& w = game.rt.world();
    for (auto _ : state) w.frame(kFrame);
    state.counters["fighters"] = n;
    settling(game, state);
    spacing(w, state);
}
// The crowds side by side in one process, settled as above, then played a second at a time in turn
// (kRounds times), so that all of them meet the same load on a shared machine: their per-fighter
// times can then be held against each other, which separate runs minutes apart cannot show. 400
// fighters join the three counts to show how the cost grows past 200. The counters: ms per frame at
// each count, and each count's per-fighter cost over the one before (1 is linear growth). The time
// column is the whole comparison.
void BM_FightersSideBySide(benchmark::State& state) {
    quiet();
    constexpr int kCounts[] = {10, 50, 200, 400};
    constexpr int kRounds = 30, kWindow = 60;
    std::vector<std::unique_ptr<Game>> games;
    for (int n : kCounts) {
        const Json scene = stressScene(n);
        games.push_back(std::make_unique<Game>("BenchFighters", &scene, 1));
    }
    double ms[std::size(kCounts)] = {};
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r)
            for (size_t g = 0; g < games.size(); ++g) {
                const auto t0 = std::chrono::steady_clock::now();
                for (int f = 0; f < kWindow; ++f) games[g]->rt.world().frame(kFrame);
                ms[g] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            }
    }
    const double frames = static_cast<double>(state.iterations()) * kRounds * kWindow;
    double perFighter[std::size(kCounts)];
    for (size_t g = 0; g < games.size(); ++g) {
        perFighter[g] = ms[g] / frames / kCounts[g];
        state.counters["ms_" + std::to_string(kCounts[g])] = ms[g] / frames;
        if (g > 0)
            state.counters["growth_" + std::to_string(kCounts[g]) + "_over_" + std::to_string(kCounts[g - 1])] =
                perFighter[g] / perFighter[g - 1];
    }
}
BENCHMARK(BM_FightersChaseAndFight)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FightersSideBySide)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Level7GangFight(benchmark::State& state) {
    quiet();
    Game game("Level7", nullptr, 7);
    engine::World& w = game.rt.world();
    for (auto _ : state) w.frame(kFrame);
    settling(game, state);
    spacing(w, state);
}
BENCHMARK(BM_Level7GangFight)->Unit(benchmark::kMillisecond);

}  // namespace
