// The window loop's pacing, driven with made-up clocks: no test here waits on real time.
#include "engine/render/FramePacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

struct PacingCase {
    const char* name;
    double refreshHz;
    bool vsync;
    double workSeconds;   // how long each frame's work and swap take
    double expectedWait;  // the sleep each frame gets once running
};

// Runs frames whose work takes `work`, sleeping what the pacer asks; returns the waits.
std::vector<double> run(FramePacer& pacer, double work, int frames, double start = 100) {
    std::vector<double> waits;
    double now = start;
    pacer.afterSwap(now);
    for (int i = 0; i < frames; ++i) {
        now += work;
        const double wait = pacer.afterSwap(now);
        waits.push_back(wait);
        now += wait;
    }
    return waits;
}

TEST(FramePacer, SleepsOutTheRefreshOnlyWhenTheSwapDoesNot) {
    const PacingCase cases[] = {
        {"no vsync, light frames at 60 Hz", 60, false, 0.001, 1.0 / 60 - 0.001},
        {"no vsync, light frames at 144 Hz", 144, false, 0.001, 1.0 / 144 - 0.001},
        {"no vsync, the display does not say: 60 Hz", 0, false, 0.002, 1.0 / 60 - 0.002},
        {"no vsync, frames slower than the refresh", 60, false, 0.030, 0},
        {"vsync that waits", 60, true, 1.0 / 60, 0},
    };
    for (const PacingCase& c : cases) {
        FramePacer pacer(c.refreshHz, c.vsync);
        const auto waits = run(pacer, c.workSeconds, 10);
        for (double w : waits) EXPECT_NEAR(w, c.expectedWait, 1e-9) << c.name;
    }
}

TEST(FramePacer, SwapThatClaimsVsyncButNeverWaitsIsPacedAfterARunOfQuickFrames) {
    FramePacer pacer(60, true);
    const auto waits = run(pacer, 0.001, FramePacer::kQuickFramesBeforeDistrust + 5);
    for (int i = 0; i + 1 < FramePacer::kQuickFramesBeforeDistrust; ++i) EXPECT_EQ(waits[i], 0) << "frame " << i;
    EXPECT_FALSE(pacer.trustsVsync());
    EXPECT_TRUE(pacer.takeDistrusted());
    EXPECT_FALSE(pacer.takeDistrusted());
    EXPECT_NEAR(waits.back(), 1.0 / 60 - 0.001, 1e-9);
}

TEST(FramePacer, OneQuickFrameAmongWaitingSwapsKeepsTheTrust) {
    FramePacer pacer(60, true);
    double now = 0;
    pacer.afterSwap(now);
    for (int i = 0; i < 200; ++i) {
        now += i % 10 == 0 ? 0.002 : 1.0 / 60;
        EXPECT_EQ(pacer.afterSwap(now), 0);
    }
    EXPECT_TRUE(pacer.trustsVsync());
}

TEST(FramePacer, ALateFrameStartsTheGridOverInsteadOfHurrying) {
    FramePacer pacer(60, false);
    double now = 0;
    pacer.afterSwap(now);
    now += 0.1;  // one long stall
    EXPECT_EQ(pacer.afterSwap(now), 0);
    now += 0.001;
    EXPECT_NEAR(pacer.afterSwap(now), 1.0 / 60 - 0.001, 1e-9);
}

}  // namespace
}  // namespace engine
