#pragma once
// The alarm: rung from the interact button, it calls its guards to the alarm object; the first guard
// to arrive silences it. It can ring again.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <vector>

namespace game {

class AlarmSystem : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Object>> police;

    static void describe(engine::Describe<AlarmSystem>& d);

    void ToggleAlarm(bool currentState);
    void GatherAround(engine::Object& point);
    void triggerEnter(engine::Component& other) override;
};

}  // namespace game
