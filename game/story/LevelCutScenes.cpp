/*
 * Runs four opening scenes as routines started from create(), each a fixed series of waits on game
 * time. They share the ScriptManager, through which player controls and the HUD are switched off
 * and on, and the world's time scale, which holds back the waits while it is 0. References are
 * tested for null where they are used, so a scene with one unset still reaches its end.
 */
#include "game/story/LevelCutScenes.h"

#include "engine/anim/Animation.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/packages/Tween.h"
#include "game/mission/MaterialFading.h"
#include "game/mission/RotateObject.h"
#include "game/mission/ScriptManager.h"
#include "game/story/CutSceneSupport.h"

namespace game {

namespace {

// A null result is logged but does not stop the scene: callers test the manager and showHud
// accepts null, so the timeline still runs, without player or HUD changes.
ScriptManager* managerOf(const engine::Ref<engine::Object>& gm, const engine::Object& scene) {
    engine::Object* o = gm.get();
    auto* mgr = o ? o->getComponent<ScriptManager>() : nullptr;
    if (!mgr) engine::log::error("{}: the cutscene has no level manager", scene.path());
    return mgr;
}

void enableRotationTween(engine::Object* o) {
    if (!o) return;
    if (auto* tween = o->getComponent<engine::RotationTween>()) tween->setEnabled(true);
}

void setGlow(engine::Object* o, bool on) {
    if (!o) return;
    if (auto* glow = o->getComponent<MaterialFading>()) glow->startGlow = on;
}

// A scene that starts behind the objective panel is still playing when OK brings the HUD back;
// it takes the HUD away again in that same frame, before anything is drawn.
engine::Routine hideHudOnceInPlay(engine::World& w, engine::Ref<ScriptManager> mgr) {
    co_await engine::waitUntil([&w] { return w.time().timeScale() > 0; });
    showHud(mgr.get(), false);
}

}  // namespace

// ----- level 1 -----------------------------------------------------------------------------------

void Level1CutScene::create() {
    // The routine's waits count game time, so a scale left at 0 would keep it from passing its
    // first second.
    world().time().setTimeScale(1);
    if (engine::Object* o = objContainer.get()) o->setActive(false);
    if (ScriptManager* m = mgr.get()) m->TogglePlayerThings(false);
    start(CutSceneStarts());
}

engine::Routine Level1CutScene::CutSceneStarts() {
    co_await engine::wait(1);
    enableRotationTween(prisonDoor.get());
    co_await engine::wait(2);
    // The clock stops at 1 + 2 = 3 s, in the same step as the controls return and the panel
    // appears, so no play slips in between.
    world().time().setTimeScale(0);
    if (ScriptManager* m = mgr.get()) m->TogglePlayerThings(true);
    if (engine::Object* c = newCamera.get()) world().destroy(c);
    if (engine::Object* o = objContainer.get()) o->setActive(true);
    if (engine::Object* door = prisonDoor.get()) {
        if (auto* swing = door->getComponent<RotateObject>()) swing->canRotate = false;
        // A tween still playing would turn the door on past the rest angle it is given here.
        if (auto* tween = door->getComponent<engine::RotationTween>()) tween->setEnabled(false);
        door->setLocalEulerAngles({0, 0, 0});
    }
}

// ----- level 4 -----------------------------------------------------------------------------------

void Level4CutScene::create() {
    ScriptManager* mgr = managerOf(GM, object());
    showHud(mgr, false);
    if (mgr) mgr->TogglePlayerThings(false);
    start(WaitForSceneComplete(mgr));
}

engine::Routine Level4CutScene::WaitForSceneComplete(ScriptManager* mgr) {
    // The Ref lives in the routine's own frame across the waits; the raw pointer is read from it
    // again afterwards, as the manager may be gone by then.
    engine::Ref<ScriptManager> keep = mgr;
    // create() has hidden the HUD already; this second time catches it coming back, and makes the
    // 20 s count from the moment play begins.
    co_await hideHudOnceInPlay(world(), keep);
    co_await engine::wait(20);
    mgr = keep.get();
    if (mgr) {
        mgr->DoFade();
        if (engine::Object* p = mgr->player.get(); p && solitaryConfinementPos)
            p->setPosition(solitaryConfinementPos->position());
        mgr->TogglePlayerThings(true);
    }
    if (engine::Object* door = prisonDoor.get()) door->setLocalEulerAngles({-90, 0, 0});
    showHud(mgr, true);
    world().destroy(&object());
}

// ----- level 8 -----------------------------------------------------------------------------------

void Level8CutScene::create() { start(WaitForSceneComplete()); }

// Timeline in game seconds: controls off at 1, fade at 6, camera jump at 7.2, hand-back at 14.2.
engine::Routine Level8CutScene::WaitForSceneComplete() {
    co_await engine::wait(1);
    engine::Ref<ScriptManager> mgr = managerOf(GM, object());
    showHud(mgr.get(), false);
    if (mgr) mgr->TogglePlayerThings(false);
    if (engine::Object* o = cutSceneObj.get()) o->setActive(true);
    co_await engine::wait(5);
    if (mgr) mgr->DoFade();
    // Lets the fade run for 1.2 s before the camera jumps to its new place.
    co_await engine::wait(1.2f);
    if (engine::Object* c = cam.get()) {
        if (engine::Object* at = cameraPos.get()) c->setPosition(at->position());
        if (auto* move = c->getComponent<engine::Animation>()) move->setEnabled(true);
    }
    co_await engine::wait(7);
    if (mgr) {
        mgr->DoFade();
        mgr->TogglePlayerThings(true);
    }
    showHud(mgr.get(), true);
    if (engine::Object* o = cutSceneObj.get()) world().destroy(o);
}

// ----- level 10 ----------------------------------------------------------------------------------

void Level10CutScene::create() {
    ScriptManager* mgr = managerOf(GM, object());
    showHud(mgr, false);
    if (mgr) mgr->TogglePlayerThings(false);
    if (engine::Object* o = cutSceneObj.get()) o->setActive(true);
    start(WaitForSceneComplete(mgr));
}

// The glow lasts from 2 to 6 s after the clock starts running, and the hand-back comes at 12 s.
engine::Routine Level10CutScene::WaitForSceneComplete(ScriptManager* mgr) {
    engine::Ref<ScriptManager> keep = mgr;
    co_await hideHudOnceInPlay(world(), keep);
    co_await engine::wait(2);
    enableRotationTween(cam.get());
    setGlow(body.get(), true);
    co_await engine::wait(4);
    setGlow(body.get(), false);
    co_await engine::wait(6);
    mgr = keep.get();
    if (mgr) {
        mgr->DoFade();
        mgr->TogglePlayerThings(true);
    }
    showHud(mgr, true);
    if (mgr) mgr->startTimer = true;
    if (engine::Object* o = cutSceneObj.get()) world().destroy(o);
}

}  // namespace game
