#pragma once
// The menu music: one object for the whole run, kept across scene loads. The main menu that brought
// it starts the music a little after the opening; later copies that come with a reloaded main menu
// remove themselves so the music never restarts.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace game {

class SoundManager : public engine::Behaviour {
public:
    // The one kept instance; empty until the first music object is created.
    static engine::Ref<SoundManager> instance;

    void create() override;
    engine::Routine WaitForSound(float seconds);

    static void describe(engine::Describe<SoundManager>&) {}
};

}  // namespace game
