#pragma once

namespace game {

void registerOpponentsComponents();

}  // namespace game
