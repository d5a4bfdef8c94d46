#pragma once
// A zone beside something the player can use (a key, a door, an alarm, a light switch): stepping in
// offers the interact button for that object, stepping out takes it away. On level 1 a locked door
// says where the key is wanted instead, until its key has been taken.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace game {

class PickUpItems;

class InteractScript : public engine::Behaviour {
public:
    static constexpr float kMessageSeconds = 3.0f;
    static constexpr const char* kLockedDoorMessage = "Find a key to unlock this door.";

    engine::Ref<engine::Object> btnInteract;
    engine::Ref<engine::Object> objectToInteract;
    engine::Ref<engine::Object> Gm;
    engine::Ref<engine::Object> lockedDoor;
    engine::Ref<engine::Object> desc;
    engine::Ref<engine::Object> objectToTakeOut;
    engine::Ref<engine::Object> objectToActive;
    bool isDoor = false;
    bool isKey = false;
    bool isDoorLocked = true;
    bool isDoorOpened = false;

    void triggerEnter(engine::Component& other) override;
    void triggerExit(engine::Component& other) override;
    engine::Routine SetDescription();

    static void describe(engine::Describe<InteractScript>& d) {
        d.field("btnInteract", &InteractScript::btnInteract)
            .field("objectToInteract", &InteractScript::objectToInteract)
            .field("Gm", &InteractScript::Gm)
            .field("lockedDoor", &InteractScript::lockedDoor)
            .field("desc", &InteractScript::desc)
            .field("objectToTakeOut", &InteractScript::objectToTakeOut)
            .field("objectToActive", &InteractScript::objectToActive)
            .field("isDoor", &InteractScript::isDoor)
            .field("isKey", &InteractScript::isKey)
            .field("isDoorLocked", &InteractScript::isDoorLocked)
            .field("isDoorOpened", &InteractScript::isDoorOpened);
    }

private:
    PickUpItems* offer();
    int level() const;
};

}  // namespace game
