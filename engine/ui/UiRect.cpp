#include "engine/ui/UiRect.h"

namespace engine {

namespace {
// One axis: the anchors span part of the parent; sizeDelta grows that span; the pivot point sits
// at the anchors' pivot point moved by anchoredPosition.
void axis(float parentStart, float parentSize, float aMin, float aMax, float pivot, float pos, float delta, float scale,
          float& start, float& size) {
    float a0 = parentStart + aMin * parentSize;
    float a1 = parentStart + aMax * parentSize;
    size = (a1 - a0) + delta * scale;
    float pivotAt = a0 + (a1 - a0) * pivot + pos * scale;
    start = pivotAt - pivot * size;
}
}  // namespace

ScreenRect resolveRect(const UiRect& r, const ScreenRect& parent, float scale) {
    ScreenRect out;
    axis(parent.x, parent.width, r.anchorMin.x, r.anchorMax.x, r.pivot.x, r.anchoredPosition.x, r.sizeDelta.x, scale, out.x,
         out.width);
    axis(parent.y, parent.height, r.anchorMin.y, r.anchorMax.y, r.pivot.y, r.anchoredPosition.y, r.sizeDelta.y, scale, out.y,
         out.height);
    return out;
}

void UiRect::describe(Describe<UiRect>& d) {
    d.field("anchorMin", &UiRect::anchorMin)
        .field("anchorMax", &UiRect::anchorMax)
        .field("pivot", &UiRect::pivot)
        .field("anchoredPosition", &UiRect::anchoredPosition)
        .field("sizeDelta", &UiRect::sizeDelta);
}

}  // namespace engine
