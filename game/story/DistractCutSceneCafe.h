#pragma once
// The cafeteria tour: five seconds into play the clock stops and the tour camera explains the
// distraction task for thirty seconds of real time; then play goes on.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "game/mission/ScriptManager.h"

namespace game {

class DistractCutSceneCafe : public engine::Behaviour {
public:
    static constexpr float kTourSeconds = 30.0f;

    engine::Ref<engine::Object> cam;
    engine::Ref<engine::Object> trayPrisoner;
    engine::Ref<ScriptManager> mgr;

    void create() override;
    engine::Routine Wait();

    static void describe(engine::Describe<DistractCutSceneCafe>& d) {
        d.field("cam", &DistractCutSceneCafe::cam)
            .field("trayPrisoner", &DistractCutSceneCafe::trayPrisoner)
            .field("mgr", &DistractCutSceneCafe::mgr);
    }
};

}  // namespace game
