#pragma once
// The screens laid over play: the objective panel's OK, the pause panel, the result panels' buttons
// and the loading overlay shown while the next scene loads.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Image.h"

#include <string>

namespace game {

class ButtonControls : public engine::Behaviour {
public:
    static constexpr int kPlacementPause = 3;
    static constexpr float kRestartDelay = 1.0f;
    static constexpr float kNextLevelDelay = 4.0f;

    engine::Ref<engine::Object> pauseContainer;
    engine::Ref<engine::Object> gameUIContainer;
    engine::Ref<engine::Object> loadingImage;
    engine::Ref<engine::Object> objectiveContainer;
    engine::Ref<engine::Object> GM;

    void create() override;

    void TogglePauseScreen(bool isPaused);
    void Restart();
    void LoadMenu();
    void NextLevel();
    void OkPressed();
    // The window lost focus: a level in play pauses as if the pause button had been pressed.
    void OnApplicationFocusLost();
    engine::Routine AsynchornousLoading(float waitTime, std::string scene);

    engine::Image* bar() const { return loadingBar.get(); }

    static void describe(engine::Describe<ButtonControls>& d) {
        d.field("pauseContainer", &ButtonControls::pauseContainer)
            .field("gameUIContainer", &ButtonControls::gameUIContainer)
            .field("loadingImage", &ButtonControls::loadingImage)
            .field("objectiveContainer", &ButtonControls::objectiveContainer)
            .field("GM", &ButtonControls::GM);
        d.op("TogglePauseScreen", &ButtonControls::TogglePauseScreen)
            .op("Restart", &ButtonControls::Restart)
            .op("LoadMenu", &ButtonControls::LoadMenu)
            .op("NextLevel", &ButtonControls::NextLevel)
            .op("OkPressed", &ButtonControls::OkPressed)
            .op("OnApplicationFocusLost", &ButtonControls::OnApplicationFocusLost);
    }

private:
    void send(const char* key, const char* value);
    void findLoadingBar();
    bool levelInPlay() const;

    engine::Ref<engine::Image> loadingBar;
};

}  // namespace game
