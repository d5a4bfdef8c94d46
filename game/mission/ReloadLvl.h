#pragma once
// A development aid: number keys 0 and 9 to 5 load the scenes with build index 0 to 5. Only runs
// when the settings file turns "dev.levelKeys" on; shipped play leaves it off.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace game {

class ReloadLvl : public engine::Behaviour {
public:
    static constexpr const char* kSettingKey = "dev.levelKeys";

    void create() override;
    void frame() override;

    static void describe(engine::Describe<ReloadLvl>&) {}

private:
    bool allowed_ = false;
};

}  // namespace game
