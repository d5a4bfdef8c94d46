#pragma once
// The scene component that plays an animation controller on its object. The animation module
// evaluates it once a frame, then runs root motion, the IK passes and the events.
#include "engine/anim/AnimatorState.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Animator : public Component {
public:
    // Fields (scene data).
    AssetRef<const AnimatorController> controller;  // data/anim/<name>.json
    bool applyRootMotion = true;   // the module moves the object unless a RootMotionReceiver takes it
    float speed = 1;               // playback speed
    bool cullWhenOffscreen = false;  // skip evaluation while the renderer reports the object unseen
    bool updateRealTime = false;   // evaluate on unscaled time (close-ups that run with the clock frozen)

    static void describe(Describe<Animator>& d);

    // Parameters.
    bool hasParameter(std::string_view name) const { return state_.hasParameter(name); }
    void setFloat(std::string_view name, float value);
    void setFloat(std::string_view name, float target, float dampTime, float dt);
    float getFloat(std::string_view name) const { return state_.getFloat(name); }
    void setInt(std::string_view name, int value);
    int getInt(std::string_view name) const { return state_.getInt(name); }
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const { return state_.getBool(name); }
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    bool getTrigger(std::string_view name) const { return state_.getTrigger(name); }

    // States and layers.
    StateInfo currentState(int layer) const { return state_.currentState(layer); }
    StateInfo nextState(int layer) const { return state_.nextState(layer); }
    bool isInTransition(int layer) const { return state_.isInTransition(layer); }
    int layerCount() const { return state_.layerCount(); }
    int layerIndex(std::string_view name) const { return state_.layerIndex(name); }
    float layerWeight(int layer) const { return state_.layerWeight(layer); }
    void setLayerWeight(int layer, float weight);
    bool play(std::string_view stateName, int layer = -1, float normalizedTime = 0);
    bool crossFade(std::string_view stateName, float duration, int layer = -1, float normalizedOffset = 0);

    // Results of the last evaluation.
    const RootDelta& rootDelta() const { return state_.rootDelta(); }
    const BonePose& bonePose() const { return state_.bonePose(); }
    // Whether there has been an evaluation: until then bonePose() is the rest pose of no clip.
    bool evaluated() const { return evaluated_; }
    // A turn of one bone on top of the clips' pose, kept until set again or the controller changes
    // (AnimatorState::setBoneTurn).
    void setBoneTurn(const std::string& bone, const Quat& turn) { state_.setBoneTurn(bone, turn); }
    // Whether the controller has any clip with root motion (the module then runs the root step).
    bool hasRootMotion() const { return hasRootMotion_; }

    // Swaps the controller at run time (parameters and states restart at its defaults). By name:
    // loaded from data/anim; false with the loader's messages logged when it does not load, and
    // the current controller stays.
    void setController(std::shared_ptr<const AnimatorController> c);
    bool setController(const std::string& name);

    // IK goals, set by behaviours in their ikPass(layer) and read by the renderer.
    void setIkPosition(IkGoal g, const Vec3& p) { state_.setIkPosition(g, p); }
    void setIkPositionWeight(IkGoal g, float w) { state_.setIkPositionWeight(g, w); }
    void setIkRotation(IkGoal g, const Quat& q) { state_.setIkRotation(g, q); }
    void setIkRotationWeight(IkGoal g, float w) { state_.setIkRotationWeight(g, w); }
    Vec3 ikPosition(IkGoal g) const { return state_.ikPosition(g); }
    float ikPositionWeight(IkGoal g) const { return state_.ikPositionWeight(g); }
    void setBodyPosition(const Vec3& p) { state_.setBodyPosition(p); }
    Vec3 bodyPosition() const { return state_.bodyPosition(); }
    void setLookAtPosition(const Vec3& p) { state_.setLookAtPosition(p); }
    void setLookAtWeight(float weight, float body = 0, float head = 1, float eyes = 0, float clamp = 0.5f) {
        state_.setLookAtWeight(weight, body, head, eyes, clamp);
    }
    const IkGoals& ikGoals() const { return state_.ikGoals(); }

    // The renderer reports whether the object was seen last frame (for cullWhenOffscreen).
    void setVisible(bool v) { visible_ = v; }
    bool visible() const { return visible_; }

    // Advances by dt × speed; false when nothing was evaluated (no controller, culled).
    // The module calls this; tests and tools may too.
    bool evaluate(float dt);
    const AnimatorState& state() const { return state_; }

protected:
    void onEnable() override;
    void onDisable() override;

private:
    void syncController();
    // Scene-data operations (one string argument each).
    void opSetTrigger(std::string name) { setTrigger(name); }
    void opResetTrigger(std::string name) { resetTrigger(name); }
    void opPlay(std::string name) { play(name); }

    AnimatorState state_;
    bool hasRootMotion_ = false;
    bool visible_ = true;
    bool evaluated_ = false;
};

}  // namespace engine
