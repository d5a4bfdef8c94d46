// A scene load only reads and checks its clips' descriptions (describeClip); the samples are made
// when a clip is first heard (synthClip), the menu music the longest of them, which must stay far
// under a second. The mixer's per-frame cost matters on phones.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/audio/AudioChannel.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioSynth.h"

namespace {

void synthClip(benchmark::State& state, const char* name) {
    const auto path = std::filesystem::path(IRONYARD_AUDIO_DATA) / (std::string(name) + ".json");
    for (auto _ : state) {
        auto r = engine::synthesizeFile(path, name);
        if (!r.ok()) state.SkipWithError(r.errors.joined("; ").c_str());
        benchmark::DoNotOptimize(r.clip->samples().data());
    }
}
BENCHMARK_CAPTURE(synthClip, MenuMusic, "MenuMusic")->Unit(benchmark::kMillisecond);

void describeClip(benchmark::State& state, const char* name) {
    const auto path = std::filesystem::path(IRONYARD_AUDIO_DATA) / (std::string(name) + ".json");
    for (auto _ : state) {
        auto r = engine::synthesizeFile(path, name);
        if (!r.ok()) state.SkipWithError(r.errors.joined("; ").c_str());
        benchmark::DoNotOptimize(r.clip->frames());
    }
}
BENCHMARK_CAPTURE(describeClip, MenuMusic, "MenuMusic")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(synthClip, Alarm, "Alarm")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(synthClip, Punch, "Punch")->Unit(benchmark::kMicrosecond);

struct NullOutput : engine::AudioOutput {
    void write(const float* s, std::size_t) override { benchmark::DoNotOptimize(s); }
};

// One 60 Hz frame with a busy level: 32 sources, each with its clip and two one-shots.
void mixFrame(benchmark::State& state) {
    engine::AudioMixer mixer;
    NullOutput out;
    mixer.setOutput(&out);
    auto clip = std::make_shared<const engine::AudioClip>("Tone", 1, std::vector<float>(44100 * 4, 0.1f));
    std::vector<engine::AudioChannel> sources;
    for (int i = 0; i < 32; ++i) {
        sources.emplace_back(mixer);
        sources.back().setClip(clip);
        sources.back().setLoop(true);
        sources.back().play();
        sources.back().playOneShot(clip);
        sources.back().playOneShot(clip);
    }
    for (auto _ : state) mixer.advance(1.0 / 60);
}
BENCHMARK(mixFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
