/*
 * Looks up an easing curve by name and returns it as a function from progress t to eased progress.
 * The curves run from 0 at t = 0 to 1 at t = 1, give or take rounding, and some leave that range
 * in between. Apart from outElastic they do not clamp t, so callers keep it within 0 to 1.
 */
#include "engine/packages/Easing.h"

#include <cmath>
#include <utility>

namespace engine {

namespace {

constexpr float kPiF = 3.14159265358979f;
// Sets how far the back curves overshoot: outBack peaks at about 1.1 near t = 0.58.
constexpr float kBack = 1.70158f;

float linear(float t) { return t; }
float inQuad(float t) { return t * t; }
float outQuad(float t) { return t * (2 - t); }
float inOutQuad(float t) { return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t; }
float inCubic(float t) { return t * t * t; }
float outCubic(float t) { const float u = t - 1; return u * u * u + 1; }
float inOutCubic(float t) { return t < 0.5f ? 4 * t * t * t : (t - 1) * (2 * t - 2) * (2 * t - 2) + 1; }
float inSine(float t) { return 1 - std::cos(t * kPiF / 2); }
float outSine(float t) { return std::sin(t * kPiF / 2); }
float inOutSine(float t) { return -(std::cos(kPiF * t) - 1) / 2; }
float inBack(float t) { return t * t * ((kBack + 1) * t - kBack); }
float outBack(float t) { const float u = t - 1; return u * u * ((kBack + 1) * u + kBack) + 1; }
float inOutBack(float t) {
    const float s = kBack * 1.525f;
    // Both halves give 0.5 at t = 0.5, so the curve has no jump there.
    if (t < 0.5f) return (2 * t) * (2 * t) * ((s + 1) * 2 * t - s) / 2;
    const float u = 2 * t - 2;
    return (u * u * ((s + 1) * u + s) + 2) / 2;
}
// Four arcs of one parabola, each shifted to its own low point (0, 0.75, 0.9375, 0.984375).
// Neighbours meet at 1, and the tests rely on running in rising order.
float outBounce(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) { t -= 1.5f / 2.75f; return 7.5625f * t * t + 0.75f; }
    if (t < 2.5f / 2.75f) { t -= 2.25f / 2.75f; return 7.5625f * t * t + 0.9375f; }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}
float outElastic(float t) {
    // The formula misses the end slightly, giving about 1.0005 at t = 1, so the ends are returned
    // exactly.
    if (t <= 0 || t >= 1) return t <= 0 ? 0.0f : 1.0f;
    return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * kPiF / 3)) + 1;
}
float spring(float t) {
    // Above t = 1 the power has a negative base and yields NaN.
    return (std::sin(t * kPiF * (0.2f + 2.5f * t * t * t)) * std::pow(1 - t, 2.2f) + t) * (1 + 1.2f * (1 - t));
}

}  // namespace

EasingFn easingByName(std::string_view name) {
    static constexpr std::pair<std::string_view, EasingFn> kTable[] = {
        {"linear", linear},           {"easeInQuad", inQuad},         {"easeOutQuad", outQuad},
        {"easeInOutQuad", inOutQuad}, {"easeInCubic", inCubic},       {"easeOutCubic", outCubic},
        {"easeInOutCubic", inOutCubic}, {"easeInSine", inSine},       {"easeOutSine", outSine},
        {"easeInOutSine", inOutSine}, {"easeInBack", inBack},         {"easeOutBack", outBack},
        {"easeInOutBack", inOutBack}, {"easeOutBounce", outBounce},   {"easeOutElastic", outElastic},
        {"spring", spring},
    };
    // The match is exact, case included; an unknown name gives nullptr, which callers must check
    // before calling.
    for (const auto& [n, f] : kTable)
        if (n == name) return f;
    return nullptr;
}

}  // namespace engine
