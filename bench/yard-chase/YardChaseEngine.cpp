// The yard chase on our engine: the yard is a scene file, the guards are objects with a capsule
// collider, a kinematic body and a NavMeshAgent, the frame loop runs one physics step per frame,
// and the probes go through the physics module. Set side by side with the bare-library column.
#include "YardChaseWorkload.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/nav/NavComponents.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavModule.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsModule.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace yardchase;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

Json vec(float x, float y, float z) { return Json::array({x, y, z}); }

// The yard as a designer would write it: boxes with BoxColliders, guards from the start table.
Json yardScene(int n) {
    const NavBake& s = kNavBake;
    Json scene = {{"format", 1}, {"name", "YardChase"}};
    // Cell, agent and region numbers come from kNavBake, so a change there reaches this scene by
    // itself. The partition and the three filters are spelled out here because NavBake mentions
    // them only in a comment; changing them means editing this list.
    scene["settings"]["navigation"] = {
        {"cellSize", s.cellSize},         {"cellHeight", s.cellHeight},       {"agentHeight", s.agentHeight},
        {"agentRadius", s.agentRadius},   {"agentMaxClimb", s.agentMaxClimb}, {"agentMaxSlope", s.agentMaxSlope},
        {"regionMinSize", s.regionMinSize}, {"regionMergeSize", s.regionMergeSize}, {"edgeMaxLen", s.edgeMaxLen},
        {"edgeMaxError", s.edgeMaxError}, {"vertsPerPoly", s.vertsPerPoly}, {"detailSampleDist", s.detailSampleDist},
        {"detailSampleMaxError", s.detailSampleMaxError}, {"partition", "Watershed"},
        {"filters", {{"lowHangingObstacles", true}, {"ledgeSpans", true}, {"walkableLowHeightSpans", true}}}};
    Json objects = Json::array();
    int i = 0;
    // The names run from Box0 to Box24: the floor, four walls and 20 crates, in the order of
    // staticBoxes(). Position is the box centre, and size is the full extent, not half of it.
    for (const Box& b : staticBoxes())
        objects.push_back({{"name", "Box" + std::to_string(i++)},
                           {"position", vec(b.centre.x, b.centre.y, b.centre.z)},
                           {"components", Json::array({{{"type", "BoxCollider"}, {"size", vec(b.size.x, b.size.y, b.size.z)}}})}});
    for (int k = 0; k < n; ++k) {
        // Guard 51, for example, gets x = -24.5 + (17 * 51) % 50 = -7.5 and z = -28 + 51 / 50 =
        // -27, so it stands in the second row.
        const Float3 p = startPosition(k);
        // The benchmark finds the guards again by the names Guard0, Guard1 and so on, so the two
        // spellings must stay equal. The body is kinematic and without gravity, which leaves the
        // movement to the agent instead of the simulation.
        objects.push_back(
            {{"name", "Guard" + std::to_string(k)},
             {"position", vec(p.x, p.y, p.z)},
             {"components",
              Json::array({{{"type", "CapsuleCollider"}, {"center", vec(0, kCapsuleCentreY, 0)}, {"radius", kAgentRadius},
                            {"height", kAgentHeight}},
                           {{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}},
                           {{"type", "NavMeshAgent"}, {"speed", kMaxSpeed}, {"acceleration", kMaxAcceleration},
                            {"radius", kAgentRadius}, {"height", kAgentHeight}, {"separationWeight", kSeparationWeight},
                            {"avoidanceQuality", kAvoidancePreset}}})}});
    }
    scene["objects"] = objects;
    return scene;
}

// The modules as the frame loop runs them, with a stopwatch round each one's step. Installed under
// their own types, so the components find them as usual.
struct TimedPhysics : engine::PhysicsModule {
    double seconds = 0;
    // Runs the base step unchanged and adds its wall time to `seconds`, which sums up over the
    // steps until the benchmark reads it.
    void physicsStep(engine::World& w, float dt) override {
        const auto t = Clock::now();
        PhysicsModule::physicsStep(w, dt);
        seconds += secondsSince(t);
    }
};
// Overrides the same hook as TimedPhysics, so the two parts of one frame get separate totals.
struct TimedNav : engine::NavModule {
    double seconds = 0;
    void physicsStep(engine::World& w, float dt) override {
        const auto t = Clock::now();
        NavModule::physicsStep(w, dt);
        seconds += secondsSince(t);
    }
};

void BM_YardChase_Engine(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::log::init(spdlog::level::warn);
    engine::registerPhysicsComponents();
    engine::registerNavComponents();
    // The process id in the name keeps benchmark processes running side by side from overwriting
    // each other's scene.
    const std::string file =
        (std::filesystem::temp_directory_path() / ("ironyard-yard-chase-" + std::to_string(::getpid()) + ".json")).string();
    {
        // The stream lives in its own block so that it is flushed and closed before the scene is
        // loaded from the file.
        std::ofstream out(file);
        out << yardScene(n).dump();
    }
    for (auto _ : state) {
        // Scene load (which bakes the mesh), timed apart from the steps.
        const auto setupStart = Clock::now();
        auto world = std::make_unique<engine::World>();
        // The module is registered under its base type but was created as TimedPhysics, so the
        // downcast holds. The world takes ownership; `phys` and `nav` are borrowed and end with
        // it.
        auto* phys = static_cast<TimedPhysics*>(world->addModule<engine::PhysicsModule>(std::make_unique<TimedPhysics>()));
        auto* nav = static_cast<TimedNav*>(world->addModule<engine::NavModule>(std::make_unique<TimedNav>()));
        world->scenes().registerScene("YardChase", file);
        if (!world->scenes().loadNow("YardChase")) throw std::runtime_error("yard scene did not load");
        // Without a crowd the guards would stand still and the run would still give figures, so a
        // failed bake stops the benchmark with its message.
        if (!nav->crowd()) throw std::runtime_error("yard scene has no navigation mesh: " + nav->bakeError());
        nav->crowd()->setSearchExtents({kTargetSearchHalfExtents.x, kTargetSearchHalfExtents.y, kTargetSearchHalfExtents.z});
        // Both lists are indexed by guard number and hold borrowed pointers into the world. They
        // are filled before the clock starts, so name lookup counts as setup and not as step time.
        std::vector<engine::NavMeshAgent*> agents;
        std::vector<engine::Object*> guards;
        for (int k = 0; k < n; ++k) {
            engine::Object* g = world->findPath("Guard" + std::to_string(k));
            guards.push_back(g);
            agents.push_back(g->getComponent<engine::NavMeshAgent>());
        }
        const double setupSeconds = secondsSince(setupStart);
        const float dt = world->time().fixedDeltaTime();
        // The comparison is exact on purpose: with another step length, 3000 steps would no longer
        // be 60 s of game time and the columns would not compare.
        if (dt != kDt) throw std::runtime_error("the frame loop's fixed step is not the workload's");

        long long rayHits = 0;
        double raySeconds = 0, askSeconds = 0;
        const auto stepsStart = Clock::now();
        for (int step = 0; step < kSteps; ++step) {
            // Step 250 is 5 s, a quarter of the circle, so the target is then at about (0, 0, 20).
            const Float3 target = targetAt(step);
            const auto askStart = Clock::now();
            // Requests go in before the frame, so navigation works on them in the same step. At
            // step 13 guards 3, 13, 23 and so on ask; at step 0 all of them do.
            for (int i = 0; i < n; ++i)
                if (asksForPath(step, i)) agents[static_cast<size_t>(i)]->setDestination({target.x, target.y, target.z});
            askSeconds += secondsSince(askStart);

            world->frame(dt);  // exactly one fixed step: physics module, then navigation

            // The probes run after the frame, so they start from where the guards have just moved
            // to, while the target is still the one of this step.
            const auto rayStart = Clock::now();
            for (int i = 0; i < n; ++i) {
                const engine::Vec3 p = guards[static_cast<size_t>(i)]->position();
                Float3 dir;
                if (!probeDirection({p.x, p.y, p.z}, target, dir)) continue;
                engine::QueryOptions self;
                // The ray starts on the guard's own axis at height 1.0, inside its capsule, which
                // reaches from 0.05 to 1.85 above its feet. Ignoring the guard keeps it from
                // counting as its own hit.
                self.ignore = guards[static_cast<size_t>(i)];
                if (phys->raycast({p.x, kProbeHeight, p.z}, {dir.x, 0, dir.z}, kProbeLength, self)) ++rayHits;
            }
            raySeconds += secondsSince(rayStart);
        }
        const double stepsSeconds = secondsSince(stepsStart);
        // Manual time covers requests, frames and probes only; setup and the tear-down below stay
        // out of it.
        state.SetIterationTime(stepsSeconds);

        double endDistance = 0;
        const Float3 end = endTarget();
        for (auto* g : guards) {
            const engine::Vec3 p = g->position();
            endDistance += horizontalDistance({p.x, p.y, p.z}, end);
        }
        state.counters["steps_per_s"] = kSteps / stepsSeconds;
        state.counters["mean_end_distance"] = endDistance / n;
        state.counters["ray_hits"] = static_cast<double>(rayHits);
        // Same split as the bare column: physics = body sync + simulation + probes; nav = requests + crowd.
        state.counters["physics_ms_per_step"] = (phys->seconds + raySeconds) * 1000.0 / kSteps;
        state.counters["nav_ms_per_step"] = (nav->seconds + askSeconds) * 1000.0 / kSteps;
        // What is left of the step time once the four stopwatches are taken off: the rest of the
        // frame and the loop itself. With 3 s in all and 2.5 s on the stopwatches, 0.5 * 1000 /
        // 3000 gives about 0.17 ms. The three per-step figures therefore add up to the whole step.
        state.counters["frame_other_ms_per_step"] =
            (stepsSeconds - phys->seconds - raySeconds - nav->seconds - askSeconds) * 1000.0 / kSteps;
        state.counters["setup_ms"] = setupSeconds * 1000.0;
        phys->seconds = 0;
        nav->seconds = 0;
        // Ends the modules, agents and guards, so every figure must have been read from them by
        // now.
        world.reset();
    }
    std::filesystem::remove(file);
}

}  // namespace

// Registers runs with 10, 100 and 500 guards; the number arrives as range(0).
BENCHMARK(BM_YardChase_Engine)->Apply(yardchase::runsOfTheWorkload<benchmark::internal::Benchmark>);
