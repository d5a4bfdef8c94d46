#pragma once
// A bar with a value in a range (health bars, the taunt meter). The fill rect, usually a child,
// is stretched from the left to the value; the pointer drags the value when interactable.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/ui/UiRect.h"

#include <functional>
#include <vector>

namespace engine {


class Slider : public Component {
public:
    float minValue = 0;
    float maxValue = 1;
    float value = 0;  // code may write it; the UI pass (and setValue) keeps it in range
    bool wholeNumbers = false;
    bool interactable = true;
    Ref<UiRect> fillRect;
    Ref<UiRect> handleRect;
    std::vector<std::function<void(float)>> onValueChanged;  // code's handlers

    // Clamps to the range (rounds with wholeNumbers); calls onValueChanged when the value moved.
    void setValue(float v);
    // Swaps a reversed range and keeps the value inside it.
    void setRange(float lo, float hi);
    float normalizedValue() const;
    void setNormalizedValue(float t);
    // Brings a value written directly by code back into range and moves the fill and handle rects.
    void refresh();

    static void describe(Describe<Slider>& d);

protected:
    void onEnable() override { refresh(); }

private:
    float constrained(float v) const;
};

}  // namespace engine
