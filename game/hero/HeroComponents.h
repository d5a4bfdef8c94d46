#pragma once

namespace game {

// Registers HeroCtrl and the player's controller stand-in (idempotent).
void registerHeroComponents();

}  // namespace game
