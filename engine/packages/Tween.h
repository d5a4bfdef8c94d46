#pragma once
// Shared clock of the position and rotation tweens: from, to, duration, delay, easing by name. With
// playOnEnable it plays once each time the component is enabled, and ends exactly on `to`.
// realTime tweens run on the unscaled clock, so they move while the game is frozen (menus).
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/packages/Easing.h"

#include <string>

namespace engine {

class Tween : public Behaviour {
public:
    Vec3 from{0.0f};
    Vec3 to{0.0f};
    float duration = 1.0f;  // seconds
    float delay = 0.0f;     // seconds before it starts moving (it stands on `from` meanwhile)
    std::string easing = "linear";
    bool playOnEnable = true;
    bool realTime = false;

    void Play();  // from the start
    void Stop();  // where it stands
    bool playing() const { return playing_; }
    int completions() const { return completions_; }  // how many plays ended on `to`

    void frame() override;

protected:
    template <class T>
    static void describeCommon(Describe<T>& d) {
        d.field("from", &T::from)
            .field("to", &T::to)
            .field("duration", &T::duration)
            .field("delay", &T::delay)
            .field("easing", &T::easing)
            .field("playOnEnable", &T::playOnEnable)
            .field("realTime", &T::realTime);
        d.op("Play", &T::Play).op("Stop", &T::Stop);
    }
    void onEnable() override;
    void onDisable() override;
    virtual void apply(const Vec3& value) = 0;

private:
    float elapsed_ = 0;
    bool playing_ = false;
    int completions_ = 0;
    EasingFn curve_ = nullptr;
};

// Moves the object's local position.
class PositionTween : public Tween {
public:
    static void describe(Describe<PositionTween>& d);

protected:
    void apply(const Vec3& value) override;
};

// Turns the object's local rotation through local euler angles (degrees); 0 to 360 is a full turn.
class RotationTween : public Tween {
public:
    static void describe(Describe<RotationTween>& d);

protected:
    void apply(const Vec3& value) override;
};

}  // namespace engine
