#pragma once
// Fills a room with copies of an inmate at its spawn points, optionally posed and parked under
// parents with their navigation off until something stirs them.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <string>
#include <vector>

namespace game {

class GenerateObjects : public engine::Behaviour {
public:
    static constexpr float kParkedBaseOffset = 0.62f;

    std::vector<engine::Ref<engine::Object>> spawnPoints;
    std::vector<engine::Ref<engine::Object>> parentObject;
    std::vector<engine::Ref<engine::Object>> changePoints;
    engine::Ref<engine::Object> ObjectToGenerate;
    engine::Ref<engine::Object> finalPoint;
    std::vector<std::string> triggers;
    bool canTrigger = true;
    bool canChangeParent = false;

    void create() override;

    static void describe(engine::Describe<GenerateObjects>& d) {
        d.field("spawnPoints", &GenerateObjects::spawnPoints)
            .field("parentObject", &GenerateObjects::parentObject)
            .field("changePoints", &GenerateObjects::changePoints)
            .field("ObjectToGenerate", &GenerateObjects::ObjectToGenerate)
            .field("finalPoint", &GenerateObjects::finalPoint)
            .field("triggers", &GenerateObjects::triggers)
            .field("canTrigger", &GenerateObjects::canTrigger)
            .field("canChangeParent", &GenerateObjects::canChangeParent);
    }
};

}  // namespace game
