/*
 * Keeps a slider's value inside its range and mirrors it into the anchors of the fill and handle
 * rects. setRange and setNormalizedValue both end in setValue, the one path that calls the
 * handlers; refresh corrects the value and moves the rects silently.
 */
#include "engine/ui/Slider.h"

#include "engine/core/Object.h"
#include "engine/ui/UiRect.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Slider::constrained(float v) const {
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // std::clamp would pass NaN through, because comparisons with it are false.
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    // Rounding can leave the range, hence the second clamp: in 0 to 3.7, 3.7 rounds to 4 and comes
    // back to 3. When the range holds no whole number, both bounds become ceil(lo), as std::clamp
    // needs ordered bounds.
    if (wholeNumbers) v = std::clamp(std::round(v), std::ceil(lo), std::floor(hi) < std::ceil(lo) ? std::ceil(lo) : std::floor(hi));
    return v;
}

void Slider::setValue(float v) {
    float before = value;
    value = constrained(v);
    refresh();
    if (value != before) {
        // Iterates a copy, so a handler may add or remove handlers during the loop.
        auto handlers = onValueChanged;
        for (auto& h : handlers)
            if (h) h(value);
    }
}

void Slider::setRange(float lo, float hi) {
    minValue = std::min(lo, hi);
    maxValue = std::max(lo, hi);
    setValue(value);
}

float Slider::normalizedValue() const {
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    if (hi - lo <= 0) return 0;
    return (constrained(value) - lo) / (hi - lo);
}

void Slider::setNormalizedValue(float t) {
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    setValue(lo + (hi - lo) * std::clamp(t, 0.0f, 1.0f));
}

void Slider::refresh() {
    value = constrained(value);
    float t = normalizedValue();
    if (UiRect* f = fillRect.get()) {
        f->anchorMin.x = 0;
        f->anchorMax.x = t;
    }
    if (UiRect* h = handleRect.get()) {
        h->anchorMin.x = t;
        h->anchorMax.x = t;
    }
}

void Slider::describe(Describe<Slider>& d) {
    d.field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("value", &Slider::value)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("interactable", &Slider::interactable)
        .field("fillRect", &Slider::fillRect)
        .field("handleRect", &Slider::handleRect);
    d.op("SetValue", &Slider::setValue);
}

}  // namespace engine
