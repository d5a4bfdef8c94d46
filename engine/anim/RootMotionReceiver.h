#pragma once
// A behaviour that moves its character itself from the animation's root displacement (a hero on a
// character controller, an enemy on a nav agent) implements this next to Behaviour. While one is
// live on the object, the animation module calls it instead of moving the object.
namespace engine {

class Animator;

class RootMotionReceiver {
public:
    virtual ~RootMotionReceiver() = default;
    // Called after the animator's evaluation when applyRootMotion is on; read animator.rootDelta().
    virtual void onAnimatorMove(Animator& animator) = 0;
};

}  // namespace engine
