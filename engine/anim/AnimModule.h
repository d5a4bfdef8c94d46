#pragma once
// The animation step of the frame loop: every live Animator evaluates, then root motion, the IK
// passes and the animation events run on its object; every live Animation (legacy clips) advances.
#include "engine/anim/AnimTypes.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"

#include <vector>

namespace engine {

class Animator;
class Animation;
class Console;

// An animation event's argument as a message argument.
Value toValue(const EventArg& arg);

class AnimModule : public Module {
public:
    void animate(World& world) override;

    // Components join while they are enabled on an active object.
    void add(Animator* a);
    void remove(Animator* a);
    void add(Animation* a);
    void remove(Animation* a);

    // Console expressions: `anim.state PATH [LAYER]` (the state's full name), `anim.tag PATH [LAYER]`,
    // `anim.time PATH [LAYER]` (normalized time), `anim.bool PATH NAME`, `anim.float PATH NAME`.
    void addConsoleCommands(Console& console);

    // One animator's full step (evaluate, root motion, IK passes, events) with the given delta.
    static void step(Animator& a, float dt);

private:
    std::vector<Ref<Animator>> animators_;
    std::vector<Ref<Animation>> animations_;
};

// Registers Animator and Animation and installs the loaders for data/anim assets (idempotent).
void registerAnimComponents();

}  // namespace engine
