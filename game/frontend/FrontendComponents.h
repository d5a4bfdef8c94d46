#pragma once

namespace game {
// The menus, the in-game panels and the screenshot key.
void registerFrontendComponents();
}  // namespace game
