#pragma once
// What every scripted scene does with the level manager's HUD.
#include "engine/core/Object.h"
#include "game/mission/ScriptManager.h"

namespace game {

inline void showHud(ScriptManager* mgr, bool on) {
    if (engine::Object* hud = mgr ? mgr->gameUIContainer.get() : nullptr) hud->setActive(on);
}

}  // namespace game
