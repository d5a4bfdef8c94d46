#pragma once
// The zone behind an enemy from which it can be taken down. While the player stands in it the
// takedown button is shown and told which enemy, where to stand and what to open. An empty btnTackle
// means the scene's takedown button (the HUD's), an empty player the model the level manager chose.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace game {

class TakeDownAttack;

class TakeDownTrigger : public engine::Behaviour {
public:
    engine::Ref<engine::Object> btnTackle;
    engine::Ref<engine::Object> currentObject;
    engine::Ref<engine::Object> player;
    engine::Ref<engine::Object> police;
    engine::Ref<engine::Object> nearPos;
    bool isTriggered = false;
    bool canDieObject = true;

private:
    engine::Ref<TakeDownAttack> takeDown;

public:
    static void describe(engine::Describe<TakeDownTrigger>& d);

    void create() override;
    void triggerEnter(engine::Component& other) override;
    void triggerExit(engine::Component& other) override;

private:
    bool isPlayer(const engine::Object& o);
};

}  // namespace game
