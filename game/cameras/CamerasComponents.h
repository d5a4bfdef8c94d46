#pragma once

namespace game {
// Registers the follow camera's behaviours (idempotent).
void registerCamerasComponents();
}  // namespace game
