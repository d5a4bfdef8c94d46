/*
 * Copies the object's local x and y into its UiRect's anchored position, doing nothing without a
 * UiRect.
 */
#include "game/frontend/TweenedRect.h"

#include "engine/core/Object.h"
#include "engine/ui/UiRect.h"

namespace game {

void TweenedRect::lateFrame() {
    auto* rect = object().getComponent<engine::UiRect>();
    if (!rect) return;
    const engine::Vec3 p = object().localPosition();
    rect->anchoredPosition = {p.x, p.y};
}

}  // namespace game
