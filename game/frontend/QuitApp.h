#pragma once
// The platform back key: two releases within 0.3 s of game time open the quit panel, which stops
// game time until the player answers.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace game {

class QuitApp : public engine::Behaviour {
public:
    // The first instance, kept across scene loads. Later instances stay in their scenes and watch
    // the back key as well.
    static engine::Ref<QuitApp> instance;

    int exitCount = 0;                    // back releases in the current double-press window
    engine::Ref<engine::Object> ExitPopup;  // the quit panel with its yes and no buttons

    void create() override;
    void frame() override;

    void disableDoubleClick();
    void ShowQuitPanel();
    void ExitYes();
    void ExitNo();
    void ChangeToGamePlay();

    static void describe(engine::Describe<QuitApp>& d) {
        d.field("exitCount", &QuitApp::exitCount).field("ExitPopup", &QuitApp::ExitPopup);
        d.op("disableDoubleClick", &QuitApp::disableDoubleClick)
            .op("ShowQuitPanel", &QuitApp::ShowQuitPanel)
            .op("ExitYes", &QuitApp::ExitYes)
            .op("ExitNo", &QuitApp::ExitNo)
            .op("ChangeToGamePlay", &QuitApp::ChangeToGamePlay);
    }

private:
    engine::RoutineHandle reset_;
};

}  // namespace game
