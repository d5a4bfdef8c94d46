#pragma once
// Easing curves by name, as tween data names them. t in 0..1; the result is 0 at 0 and 1 at 1 and
// may leave 0..1 in between (the "back" and "elastic" curves overshoot).
#include <string_view>

namespace engine {

using EasingFn = float (*)(float);

// The curve for a name (linear, easeInQuad, easeOutQuad, easeInOutQuad, easeInCubic, easeOutCubic,
// easeInOutCubic, easeInSine, easeOutSine, easeInOutSine, easeInBack, easeOutBack, easeInOutBack,
// easeOutBounce, easeOutElastic, spring), or nullptr for an unknown name.
EasingFn easingByName(std::string_view name);

}  // namespace engine
