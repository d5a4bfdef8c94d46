#pragma once
// Keeps the follow camera out of walls: one ray a frame looks into the space behind the hero, and
// while an object tagged "wall" stands there the camera takes the closer set of values the scene
// gives. It also holds the over-the-shoulder set while the hero aims (follow target "Origin").
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/physics/PhysicsModule.h"

#include <optional>

namespace game {

class SmoothFollow;

class CameraCollision : public engine::Behaviour {
private:
    bool hittingWall = false;

public:
    float changedHeight = 0;
    float changedDistance = 0;
    float changedAngle = 0;
    float currentHeight = 0;
    float currentDistance = 0;
    float currentAngle = 0;

private:
    engine::Ref<engine::Object> player;
    std::optional<engine::PhysicsHit> hitInfo;

public:
    static constexpr float kRayLength = 4.5f;

    static void describe(engine::Describe<CameraCollision>& d);

    void create() override;
    void frame() override;

    // Read-only views for tests and debugging overlays.
    bool isHittingWall() const { return hittingWall; }
    engine::Object* playerObject() const { return player.get(); }
    const std::optional<engine::PhysicsHit>& lastHit() const { return hitInfo; }

private:
    SmoothFollow* follow() const;
    void GetCurrentCameraSettings();
    void SetCamera(float height, float dist, float angle);
    void SetCameraValues(float height, float dist, float angle);
    engine::Routine WaitForPlayerActivation();

    engine::RoutineHandle lookup_;
    bool lookedUp_ = false;
    engine::Object* lastLogged_ = nullptr;  // the trace line names a newly hit object once, not every frame
};

}  // namespace game
