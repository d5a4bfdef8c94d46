#pragma once
// Throwing a can to draw a guard off: the throw button swings the arm, and 0.6 s later the can
// leaves the hand and the named guard walks to it, waits and returns. The button serves once.
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <string>

namespace game {

class PlayerActions : public engine::Behaviour {
public:
    static constexpr float kSwing = 0.6f;

    engine::Ref<engine::Object> actionObject;
    engine::Ref<engine::Object> affectiveObject;
    engine::Ref<engine::Object> btnAction;
    float force = 20;
    std::string animName;

private:
    engine::Ref<engine::Animator> anim;
    bool thrown_ = false;

public:
    static void describe(engine::Describe<PlayerActions>& d);

    void create() override;
    void ThrowCan();

private:
    engine::Routine WaitBeforeTrigger();
    void Throw();
};

}  // namespace game
