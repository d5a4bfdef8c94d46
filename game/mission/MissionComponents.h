#pragma once

namespace game {
// The level manager and the level objects.
void registerMissionComponents();
}  // namespace game
