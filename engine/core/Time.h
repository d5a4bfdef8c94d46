#pragma once
#include <cstdint>

namespace engine {

// The frame loop's clock. Game code never reads the wall clock; it reads this.
class Time {
public:
    // Seconds of scaled game time this frame; inside a physics step, the fixed step.
    float deltaTime() const { return inPhysicsStep_ ? fixedDelta_ : delta_; }
    float unscaledDeltaTime() const { return unscaledDelta_; }
    float timeScale() const { return scale_; }
    void setTimeScale(float s) { scale_ = s < 0 ? 0 : s; }
    double time() const { return time_; }                       // scaled seconds since start
    double realtimeSinceStartup() const { return unscaledTime_; }  // real seconds since start
    float fixedDeltaTime() const { return fixedDelta_; }
    uint64_t frameCount() const { return frame_; }
    bool inPhysicsStep() const { return inPhysicsStep_; }
    int physicsStepsThisFrame() const { return stepsThisFrame_; }
    // How far scaled time has gone past the last physics step, as a fraction of a step (0..1):
    // drawing bodies this far between their last two poses keeps motion smooth at any frame rate.
    float physicsAlpha() const {
        double a = fixedDelta_ > 0 ? accumulator_ / fixedDelta_ : 0;
        return static_cast<float>(a < 0 ? 0 : a > 1 ? 1 : a);
    }

private:
    friend class World;
    float delta_ = 0, unscaledDelta_ = 0, scale_ = 1, fixedDelta_ = 0.02f;
    double time_ = 0, unscaledTime_ = 0, fixedTime_ = 0, accumulator_ = 0;
    uint64_t frame_ = 0;
    int stepsThisFrame_ = 0;
    bool inPhysicsStep_ = false;
};

}  // namespace engine
