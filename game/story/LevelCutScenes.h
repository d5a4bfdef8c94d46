#pragma once
// The scenes four levels open with. Each takes the player, the gameplay camera and (most) the HUD
// away through the level manager, runs its fixed timeline, and hands everything back.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "game/mission/ScriptManager.h"

namespace game {

// A prison door turns; the clock runs for the scene's 3 s and is stopped again at its end, so the
// level waits behind its objective panel as every level does.
class Level1CutScene : public engine::Behaviour {
public:
    engine::Ref<engine::Object> objContainer;
    engine::Ref<engine::Object> newCamera;
    engine::Ref<engine::Object> prisonDoor;
    engine::Ref<ScriptManager> mgr;

    void create() override;
    engine::Routine CutSceneStarts();

    static void describe(engine::Describe<Level1CutScene>& d) {
        d.field("objContainer", &Level1CutScene::objContainer)
            .field("newCamera", &Level1CutScene::newCamera)
            .field("prisonDoor", &Level1CutScene::prisonDoor)
            .field("mgr", &Level1CutScene::mgr);
    }
};

// 20 s of game time, then the hero stands in solitary confinement, facing as before.
class Level4CutScene : public engine::Behaviour {
public:
    engine::Ref<engine::Object> GM;
    engine::Ref<engine::Object> prisonDoor;
    engine::Ref<engine::Object> solitaryConfinementPos;

    void create() override;
    engine::Routine WaitForSceneComplete(ScriptManager* mgr);

    static void describe(engine::Describe<Level4CutScene>& d) {
        d.field("GM", &Level4CutScene::GM)
            .field("prisonDoor", &Level4CutScene::prisonDoor)
            .field("solitaryConfinementPos", &Level4CutScene::solitaryConfinementPos);
    }
};

// Two shots behind fades, the second with the camera's own move; the first second is still play.
class Level8CutScene : public engine::Behaviour {
public:
    engine::Ref<engine::Object> GM;
    engine::Ref<engine::Object> cutSceneObj;
    engine::Ref<engine::Object> cameraPos;
    engine::Ref<engine::Object> cam;

    void create() override;
    engine::Routine WaitForSceneComplete();

    static void describe(engine::Describe<Level8CutScene>& d) {
        d.field("GM", &Level8CutScene::GM)
            .field("cutSceneObj", &Level8CutScene::cutSceneObj)
            .field("cameraPos", &Level8CutScene::cameraPos)
            .field("cam", &Level8CutScene::cam);
    }
};

// The camera turns while a body glows; the level's countdown starts only when the scene ends.
class Level10CutScene : public engine::Behaviour {
public:
    engine::Ref<engine::Object> GM;
    engine::Ref<engine::Object> cutSceneObj;
    engine::Ref<engine::Object> body;
    engine::Ref<engine::Object> cam;

    void create() override;
    engine::Routine WaitForSceneComplete(ScriptManager* mgr);

    static void describe(engine::Describe<Level10CutScene>& d) {
        d.field("GM", &Level10CutScene::GM)
            .field("cutSceneObj", &Level10CutScene::cutSceneObj)
            .field("body", &Level10CutScene::body)
            .field("cam", &Level10CutScene::cam);
    }
};

}  // namespace game
