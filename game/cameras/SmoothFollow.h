#pragma once
// The gameplay camera's follow behaviour: trails the target from behind and above, swinging its yaw
// and rising to its height with damping, then pitches down by a fixed view angle. The hero and the
// obstruction watcher (CameraCollision) rewrite distance, height and view angle while playing.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace game {

class SmoothFollow : public engine::Behaviour {
public:
    engine::Ref<engine::Object> target;
    float distance = 10;
    float height = 5;
    float heightDamping = 2;
    float rotationDamping = 3;
    float angle = 0;
    float viewAngle = 24;

private:
    float shakeAmount = 0.0015f;
    float shakeTime = 0.5f;

public:
    bool shakeNow = false;
    bool canShake = false;

    static void describe(engine::Describe<SmoothFollow>& d);

    void lateFrame() override;

    // Read-only views of the shake clock, for tests and debugging overlays.
    float shakeClock() const { return shakeTime; }
    float shakeLift() const { return shakeAmount; }

private:
    void CameraShake(float dt);
    // The player model in play (the active object tagged "Player"), or nothing.
    engine::Object* levelPlayer() const;
};

}  // namespace game
