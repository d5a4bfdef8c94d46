#pragma once
// The interact button. The zone the player stands in fills its fields; a press acts on the object
// by its tag: takes a key, opens a door, rings an alarm or switches the lights off.
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <vector>

namespace game {

class PickUpItems : public engine::Behaviour {
public:
    static constexpr float kHideAfter = 1.0f;

    engine::Ref<engine::Object> objectToPick;
    engine::Ref<engine::Object> door;
    engine::Ref<engine::Object> objectToGetOut;
    engine::Ref<engine::Object> objectToActive;
    std::vector<engine::AudioClipRef> soundClips;

    void create() override;
    void Pick();
    engine::Routine Wait();

    static void describe(engine::Describe<PickUpItems>& d) {
        d.field("objectToPick", &PickUpItems::objectToPick)
            .field("door", &PickUpItems::door)
            .field("objectToGetOut", &PickUpItems::objectToGetOut)
            .field("objectToActive", &PickUpItems::objectToActive)
            .field("soundClips", &PickUpItems::soundClips);
        d.op("Pick", &PickUpItems::Pick);
    }

private:
    engine::Ref<engine::AudioSource> myAudio;
};

}  // namespace game
