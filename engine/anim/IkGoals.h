#pragma once
// Inverse-kinematics requests made during an animator's IK pass, kept for the renderer to apply.
#include "engine/core/Math.h"

#include <array>

namespace engine {

enum class IkGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };

struct IkGoalState {
    Vec3 position{0, 0, 0};            // world space
    Quat rotation = identityQuat();    // world space
    float positionWeight = 0;          // 0 = animated pose, 1 = at the goal
    float rotationWeight = 0;
};

struct LookAtState {
    Vec3 position{0, 0, 0};  // world space
    float weight = 0;        // overall
    float bodyWeight = 0;
    float headWeight = 1;
    float eyesWeight = 0;
    float clampWeight = 0.5f;  // 0 = free, 1 = fully clamped to the body's forward cone
};

struct IkGoals {
    std::array<IkGoalState, 4> goals{};
    bool hasBodyPosition = false;  // body (hips) position set for this frame
    Vec3 bodyPosition{0, 0, 0};    // world space
    LookAtState lookAt;

    IkGoalState& operator[](IkGoal g) { return goals[static_cast<size_t>(g)]; }
    const IkGoalState& operator[](IkGoal g) const { return goals[static_cast<size_t>(g)]; }
};

}  // namespace engine
