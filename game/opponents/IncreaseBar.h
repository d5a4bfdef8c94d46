#pragma once
// The taunt bar. While a villain holds the player, presses fill the bar and it drains by itself;
// the press after the bar reached 22 breaks the player free with a taunt.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Slider.h"

namespace game {

class IncreaseBar : public engine::Behaviour {
public:
    static constexpr float kDrainPerFrame = 0.3f;
    static constexpr float kBreakFree = 22.0f;
    static constexpr float kTauntTime = 1.0f;

    engine::Ref<engine::Slider> sliderBar;
    engine::Ref<engine::Object> player;
    engine::Ref<engine::Object> villain;
    engine::Ref<engine::Object> gameUI;
    bool stop = false;

    static void describe(engine::Describe<IncreaseBar>& d);

    void create() override;
    void frame() override;
    void Increase(float val);

private:
    void Released();
    engine::Routine WaitForTauntAction(float time);
};

}  // namespace game
