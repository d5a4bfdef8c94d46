#pragma once

namespace game {
// Registers the main menu, mode and level select behaviours (idempotent).
void registerMenuComponents();
}  // namespace game
