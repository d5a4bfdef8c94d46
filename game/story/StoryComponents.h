#pragma once

namespace game {

void registerStoryComponents();

}  // namespace game
