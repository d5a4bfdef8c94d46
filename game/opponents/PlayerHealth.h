#pragma once
// The player's health: takes the hits of provoked enemies' hands and batons, shows the health bar,
// plays the hit reaction, cry and blood, and on death turns the player into a ragdoll and fails
// the level.
#include "engine/audio/AudioModule.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"

#include <vector>

namespace game {

class PlayerHealth : public engine::Behaviour {
public:
    float playerHealth = 100;
    float initialHealth = 100;
    bool die = false;
    bool canHit = true;
    std::vector<engine::AudioClipRef> hitSounds;
    engine::Ref<engine::Slider> playerHealthslider;
    engine::Ref<engine::Object> bloodTexture;
    engine::Ref<engine::Object> bloodObj;
    engine::Ref<engine::Object> gameManager;
    bool Attacked = false;

    static void describe(engine::Describe<PlayerHealth>& d) {
        d.field("playerHealth", &PlayerHealth::playerHealth)
            .field("initialHealth", &PlayerHealth::initialHealth)
            .field("die", &PlayerHealth::die)
            .field("canHit", &PlayerHealth::canHit)
            .field("hitSounds", &PlayerHealth::hitSounds)
            .field("playerHealthslider", &PlayerHealth::playerHealthslider)
            .field("bloodTexture", &PlayerHealth::bloodTexture)
            .field("bloodObj", &PlayerHealth::bloodObj)
            .field("gameManager", &PlayerHealth::gameManager)
            .field("Attacked", &PlayerHealth::Attacked);
    }

    void create() override;
    void triggerEnter(engine::Component& other) override;

    void ApplyDamage(float damageOnPlayer);
    void Die();

private:
    void SwitchRagdoll(bool onOff);
    void SetDieScene();
    engine::Routine WaitForAttackedAgain(float seconds);
    engine::Routine WaitForBloodyScreen(float time);
    void FlashBloodyScreen();
    engine::Image* overlayImage() const;
    engine::RoutineHandle bloodyScreen_;
    bool levelFailedSent_ = false;
};

}  // namespace game
