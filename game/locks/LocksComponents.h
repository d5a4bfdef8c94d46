#pragma once

namespace game {
// Lock containers, the player's tools and the close-up lock puzzles.
void registerLocksComponents();
}  // namespace game
