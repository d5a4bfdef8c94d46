#pragma once

namespace game {
// The typewriter, dialogue and level cutscenes.
void registerCutscenesComponents();
}  // namespace game
