#pragma once

namespace game {
// Registers every behaviour the game offers, subsystem by subsystem (idempotent).
void registerGameComponents();
}  // namespace game
