/*
 * Plays an animation controller on a scene object by handing parameter, state and timing calls to
 * an AnimatorState. The public controller field is the source of truth: the calls here that write
 * or advance playback first run syncController, which restarts the AnimatorState when the field
 * points elsewhere. While enabled, the component is registered with the world's AnimModule, and
 * evaluate advances it by one frame.
 */
#include "engine/anim/Animator.h"

#include "engine/anim/AnimAssets.h"
#include "engine/anim/AnimModule.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace engine {

void Animator::describe(Describe<Animator>& d) {
    d.field("controller", &Animator::controller)
        .field("applyRootMotion", &Animator::applyRootMotion)
        .field("speed", &Animator::speed)
        .field("cullWhenOffscreen", &Animator::cullWhenOffscreen)
        .field("updateRealTime", &Animator::updateRealTime);
    d.op("SetTrigger", &Animator::opSetTrigger);
    d.op("ResetTrigger", &Animator::opResetTrigger);
    // A name alone reaches play through opPlay, so the search covers all layers and the state
    // starts at time 0.
    d.op("PlayState", &Animator::opPlay);
}

// The field may be changed behind our back (scene loader, prefab copy, console); follow it.
void Animator::syncController() {
    // Compared by pointer, so calling this before each write costs little and restarts nothing
    // while the controller stays the same.
    if (state_.controller() == controller.ptr) return;
    state_.setController(controller.ptr);
    hasRootMotion_ = false;
    if (controller.ptr)
        for (const auto& clip : controller.ptr->clips())
            if (clip.hasRootMotion) hasRootMotion_ = true;
}

// Syncing comes before the write because a new controller resets the parameters, and a value
// written first would be lost.
void Animator::setFloat(std::string_view name, float value) { syncController(), state_.setFloat(name, value); }
void Animator::setFloat(std::string_view name, float target, float dampTime, float dt) {
    syncController();
    state_.setFloat(name, target, dampTime, dt);
}
void Animator::setInt(std::string_view name, int value) { syncController(), state_.setInt(name, value); }
void Animator::setBool(std::string_view name, bool value) { syncController(), state_.setBool(name, value); }
void Animator::setTrigger(std::string_view name) { syncController(), state_.setTrigger(name); }
void Animator::resetTrigger(std::string_view name) { syncController(), state_.resetTrigger(name); }
void Animator::setLayerWeight(int layer, float weight) { syncController(), state_.setLayerWeight(layer, weight); }

bool Animator::play(std::string_view stateName, int layer, float normalizedTime) {
    syncController();
    return state_.play(stateName, layer, normalizedTime);
}

bool Animator::crossFade(std::string_view stateName, float duration, int layer, float normalizedOffset) {
    syncController();
    return state_.crossFade(stateName, duration, layer, normalizedOffset);
}

void Animator::setController(std::shared_ptr<const AnimatorController> c) {
    // The name is read before c is moved from; a null c clears both name and pointer.
    controller.name = c ? c->name() : std::string();
    controller.ptr = std::move(c);
    syncController();
}

bool Animator::setController(const std::string& name) {
    std::string err;
    auto c = loadController(name, err);
    if (!c) {
        log::error("animator on {}: controller \"{}\" not loaded: {}", object().name(), name, err);
        return false;
    }
    controller.name = name;
    controller.ptr = std::move(c);
    syncController();
    return true;
}

bool Animator::evaluate(float dt) {
    syncController();
    if (!controller.ptr) return false;
    // A culled animator keeps its last pose, and its state time stands still.
    if (cullWhenOffscreen && !visible_) return false;
    // Both are public fields that can change at any time, so they are copied over before each
    // evaluation.
    state_.setCullWhenOffscreen(cullWhenOffscreen);
    state_.setSpeed(speed);
    state_.evaluate(dt);
    evaluated_ = true;
    return true;
}

void Animator::onEnable() {
    syncController();
    if (auto* m = world().module<AnimModule>()) m->add(this);
}

void Animator::onDisable() {
    if (auto* m = world().module<AnimModule>()) m->remove(this);
}

}  // namespace engine
