#pragma once
// Keeps the window loop at the display's refresh when the swap does not wait for it: without vsync
// (Xvfb, drivers that refuse it) an empty scene would otherwise run hundreds of frames a second and
// hold a core. Some drivers accept vsync and still return from the swap at once; after a run of
// frames far shorter than the refresh the pacer stops trusting the swap and paces itself.
//
// Times are seconds on any steady clock; the window hands in its own and sleeps what it is told.
namespace engine {

class FramePacer {
public:
    static constexpr double kUnknownRefreshHz = 60;
    static constexpr int kQuickFramesBeforeDistrust = 30;

    // refreshHz <= 0 (the display does not say) paces at 60 Hz.
    FramePacer(double refreshHz, bool vsync)
        : period_(1.0 / (refreshHz > 0 ? refreshHz : kUnknownRefreshHz)), vsync_(vsync) {}

    // Right after each swap: how long to sleep before the next frame starts.
    double afterSwap(double now) {
        if (!started_) {
            started_ = true;
            last_ = now;
            return 0;
        }
        const double frame = now - last_;
        if (vsync_) {
            quickFrames_ = frame < 0.75 * period_ ? quickFrames_ + 1 : 0;
            if (quickFrames_ >= kQuickFramesBeforeDistrust) {
                vsync_ = false;
                distrusted_ = true;
            }
        }
        if (vsync_) {
            last_ = now;
            return 0;
        }
        // Frames start on a steady grid; a frame that ran late starts the grid over instead of
        // hurrying the next ones to catch up.
        const double next = last_ + period_;
        last_ = next > now ? next : now;
        return last_ - now;
    }

    double period() const { return period_; }
    bool trustsVsync() const { return vsync_; }
    // True once, after the pacer stopped trusting the swap (for one log line).
    bool takeDistrusted() {
        const bool d = distrusted_;
        distrusted_ = false;
        return d;
    }

private:
    double period_;
    bool vsync_;
    bool started_ = false;
    bool distrusted_ = false;
    double last_ = 0;
    int quickFrames_ = 0;
};

}  // namespace engine
