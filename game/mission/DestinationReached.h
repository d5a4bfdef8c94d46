#pragma once
// A destination marker with a trigger volume. Reaching a final one wins the level; reaching any other
// opens the next task and removes the marker, so the pointer moves on to the next destination.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace game {

class ScriptManager;

class DestinationReached : public engine::Behaviour {
public:
    engine::Ref<engine::Object> nextTask;
    engine::Ref<engine::Object> Gm;
    bool isFinalTask = false;

    void triggerEnter(engine::Component& other) override;

    static void describe(engine::Describe<DestinationReached>& d) {
        d.field("nextTask", &DestinationReached::nextTask)
            .field("Gm", &DestinationReached::Gm)
            .field("isFinalTask", &DestinationReached::isFinalTask);
    }

private:
    ScriptManager* manager() const;
};

}  // namespace game
