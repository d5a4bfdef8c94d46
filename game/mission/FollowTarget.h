#pragma once
// The pointer above the player: it turns toward the level's next destination and hides its arrow
// once no destination is left. Without a GameManager reference it finds the object of that name.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace game {

class FollowTarget : public engine::Behaviour {
public:
    engine::Ref<engine::Object> Target;
    engine::Ref<engine::Object> GameManager;
    engine::Ref<engine::Object> destinationLight;

    void frame() override;

    static void describe(engine::Describe<FollowTarget>& d) {
        d.field("Target", &FollowTarget::Target)
            .field("GameManager", &FollowTarget::GameManager)
            .field("destinationLight", &FollowTarget::destinationLight);
    }
};

}  // namespace game
