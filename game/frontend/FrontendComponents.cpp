/*
 * Registers the in-game panels and the screenshot key by name, then hands over to
 * registerMenuComponents for the menu behaviours.
 */
#include "game/frontend/FrontendComponents.h"

#include "engine/core/TypeRegistry.h"
#include "game/frontend/ButtonControls.h"
#include "game/frontend/CaptureScreen.h"
#include "game/frontend/MenuComponents.h"

namespace game {

void registerFrontendComponents() {
    engine::TypeRegistry::add<ButtonControls>("ButtonControls");
    engine::TypeRegistry::add<CaptureScreen>("CaptureScreen");
    registerMenuComponents();
}

}  // namespace game
