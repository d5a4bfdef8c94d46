#pragma once
// A switch on the level's wiring: one message (`Switch`, e.g. a lock container's activate function)
// turns objects on and off and takes finished task markers away, so a solved puzzle can change the
// room and open the next step of the level without code of its own.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <vector>

namespace game {

class SwitchObjects : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Object>> turnOn;
    std::vector<engine::Ref<engine::Object>> turnOff;
    // Destroyed rather than switched off: the destination pointer only leaves a marker that is gone.
    std::vector<engine::Ref<engine::Object>> remove;

    void Switch();

    bool switched() const { return switched_; }

    static void describe(engine::Describe<SwitchObjects>& d) {
        d.field("turnOn", &SwitchObjects::turnOn)
            .field("turnOff", &SwitchObjects::turnOff)
            .field("remove", &SwitchObjects::remove)
            .field("switched", &SwitchObjects::switched_);
        d.op("Switch", &SwitchObjects::Switch);
    }

private:
    bool switched_ = false;
};

}  // namespace game
