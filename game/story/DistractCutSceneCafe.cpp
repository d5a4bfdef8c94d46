/*
 * Plays a timed tour in one routine started on creation: player controls and HUD go off at once
 * and come back after the tour, and the object then destroys itself.
 */
#include "game/story/DistractCutSceneCafe.h"

#include "engine/anim/Animator.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "game/mission/ScriptManager.h"
#include "game/story/CutSceneSupport.h"
#include "game/story/LerpCamera.h"

namespace game {

void DistractCutSceneCafe::create() {
    if (ScriptManager* m = mgr.get()) m->TogglePlayerThings(false);
    showHud(mgr.get(), false);
    start(Wait());
}

engine::Routine DistractCutSceneCafe::Wait() {
    co_await engine::wait(5);
    world().time().setTimeScale(0);
    if (engine::Object* inmate = trayPrisoner.get()) {
        inmate->rotate({0, 180, 0}, true);
        if (auto* anim = inmate->getComponent<engine::Animator>()) anim->setBool("walk", true);
    }
    if (engine::Object* c = cam.get())
        if (auto* tour = c->getComponent<LerpCamera>()) tour->setEnabled(true);
    // Waits on real time because the scale is 0 here: a wait on game time would not end, and the
    // clock would stay stopped.
    co_await engine::waitReal(kTourSeconds);
    world().time().setTimeScale(1);
    showHud(mgr.get(), true);
    if (ScriptManager* m = mgr.get()) m->TogglePlayerThings(true);
    world().destroy(&object());
}

}  // namespace game
