/*
 * Chooses where a figure's pose comes from, borrowing an enabled Animator's data by pointer.
 */
#include "engine/present/FigurePose.h"

#include "engine/anim/Animator.h"
#include "engine/core/Object.h"

namespace engine {

FigurePoseInput figurePoseOf(const Figure& figure) {
    FigurePoseInput pose;
    if (auto* animator = figure.object().getComponent<Animator>(); animator && animator->isActiveAndEnabled()) {
        pose.shared = &animator->bonePose();
        pose.ik = &animator->ikGoals();
        return pose;
    }
    // Only bones is set; shared and ik keep their defaults.
    pose.bones = figureStillPose(figure);
    return pose;
}

}  // namespace engine
