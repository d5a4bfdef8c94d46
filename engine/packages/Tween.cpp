/*
 * Play() looks up the curve, rewinds the clock and puts the object on `from`; frame() then adds
 * time and hands the blended value to the subclass's apply(). Since Play() alone sets curve_ and
 * starts playback, frame() does nothing before it.
 */
#include "engine/packages/Tween.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"

namespace engine {

void Tween::onEnable() {
    if (playOnEnable) Play();
}

void Tween::onDisable() { playing_ = false; }

void Tween::Play() {
    curve_ = easingByName(easing);
    if (!curve_) {
        log::warn("{}: unknown easing \"{}\"; linear is used", object().path(), easing);
        curve_ = easingByName("linear");
    }
    elapsed_ = 0;
    playing_ = true;
    apply(from);
}

void Tween::Stop() { playing_ = false; }

void Tween::frame() {
    if (!playing_) return;
    elapsed_ += realTime ? time().unscaledDeltaTime() : time().deltaTime();
    // With delay 1 and duration 2, an elapsed time of 2 gives t = 0.5; below 1 it is negative and
    // the object waits. A duration of 0 or less jumps to `to` once the delay is over, without
    // dividing.
    const float t = duration > 0 ? (elapsed_ - delay) / duration : (elapsed_ >= delay ? 1.0f : 0.0f);
    if (t < 0) return;
    if (t >= 1) {
        // The last frame lands exactly, whatever the curve and the frame times.
        apply(to);
        playing_ = false;
        ++completions_;
        return;
    }
    const float e = curve_(t);
    apply(from + (to - from) * e);
}

void PositionTween::apply(const Vec3& value) { object().setLocalPosition(value); }

void RotationTween::apply(const Vec3& value) { object().setLocalEulerAngles(value); }

void PositionTween::describe(Describe<PositionTween>& d) {
    describeCommon(d);
}

void RotationTween::describe(Describe<RotationTween>& d) {
    describeCommon(d);
}

}  // namespace engine
