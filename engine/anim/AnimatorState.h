#pragma once
// Per-object playback of a shared AnimatorController: parameter values, the playing state of every
// layer, cross-fades, events, root motion, the blended bone pose and the IK goals of this frame.
// A scene-object wrapper owns one of these and calls evaluate(dt) once per frame.
#include "engine/anim/AnimatorController.h"
#include "engine/anim/IkGoals.h"
#include "engine/anim/StateInfo.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace engine {

class AnimatorState {
public:
    explicit AnimatorState(std::shared_ptr<const AnimatorController> controller = nullptr);

    // Swaps the controller at run time: parameters go back to the new controller's defaults, every
    // layer starts in its default state at time 0, layer weights to their defaults.
    void setController(std::shared_ptr<const AnimatorController> controller);
    const std::shared_ptr<const AnimatorController>& controller() const { return controller_; }

    // Parameters. An unknown name, or a name of another kind, is logged once and ignored; reads
    // of it give 0 / false.
    bool hasParameter(std::string_view name) const;
    void setFloat(std::string_view name, float value);
    // Moves the parameter towards `target` with a critically damped spring over this `dt`; from
    // rest it covers about 90 % of the way in `dampTime` seconds. dampTime <= 0 sets it at once.
    void setFloat(std::string_view name, float target, float dampTime, float dt);
    float getFloat(std::string_view name) const;
    void setInt(std::string_view name, int value);
    int getInt(std::string_view name) const;
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;
    // A trigger stays set until a transition that tests it fires (which consumes it) or it is reset.
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    bool getTrigger(std::string_view name) const;

    // Advances every layer by dt × speed(): state times, cross-fades, transitions, events, root
    // motion and bone pose. Clears the IK goals for this frame's IK pass. Does nothing (and reports
    // no root motion) while disabled or without a controller.
    void evaluate(float dt);

    // Layers.
    int layerCount() const;
    int layerIndex(std::string_view name) const;  // -1 when unknown
    std::string layerName(int layer) const;
    bool layerIkPass(int layer) const;
    float layerWeight(int layer) const;
    void setLayerWeight(int layer, float weight);  // clamped to 0..1

    StateInfo currentState(int layer) const;  // the source state while a transition runs
    StateInfo nextState(int layer) const;     // the target of a running transition, else invalid
    bool isInTransition(int layer) const;
    float transitionProgress(int layer) const;  // 0..1, 0 outside a transition

    // Jumps straight to a state (layer -1: the first layer that has it). Unknown names are logged
    // and return false.
    bool play(std::string_view stateName, int layer = -1, float normalizedTime = 0);
    // Cross-fades into a state over `duration` seconds, starting it at `normalizedOffset`.
    bool crossFade(std::string_view stateName, float duration, int layer = -1, float normalizedOffset = 0);

    // Results of the last evaluate().
    const RootDelta& rootDelta() const { return root_; }
    const BonePose& bonePose() const { return pose_; }
    // Turns one bone by `turn` in the bone's own frame on top of what the clips pose: a lean the
    // clips cannot know of. It shows at once and stays on every later evaluation (so whatever
    // follows the bones after it sees it too) until it is set again (identity takes it off) or the
    // controller changes. Unknown bones are ignored.
    void setBoneTurn(const std::string& bone, const Quat& turn);
    const std::vector<AnimEventCall>& events() const { return events_; }
    // Called for every event at the end of evaluate(), in firing order, so the callee may change
    // parameters or play states freely.
    void setEventCallback(EventCallback cb) { callback_ = std::move(cb); }

    float speed() const { return speed_; }
    void setSpeed(float s) { speed_ = s; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }
    // Stored for the wrapper: whether to skip evaluation while the object is not seen.
    bool cullWhenOffscreen() const { return cullWhenOffscreen_; }
    void setCullWhenOffscreen(bool c) { cullWhenOffscreen_ = c; }

    // IK goals, written in the IK pass and read by the renderer.
    void setIkPosition(IkGoal g, const Vec3& p) { ik_[g].position = p; }
    void setIkPositionWeight(IkGoal g, float w) { ik_[g].positionWeight = clamp01(w); }
    void setIkRotation(IkGoal g, const Quat& q) { ik_[g].rotation = q; }
    void setIkRotationWeight(IkGoal g, float w) { ik_[g].rotationWeight = clamp01(w); }
    Vec3 ikPosition(IkGoal g) const { return ik_[g].position; }
    float ikPositionWeight(IkGoal g) const { return ik_[g].positionWeight; }
    void setBodyPosition(const Vec3& p) { ik_.bodyPosition = p, ik_.hasBodyPosition = true; }
    Vec3 bodyPosition() const { return ik_.bodyPosition; }
    void setLookAtPosition(const Vec3& p) { ik_.lookAt.position = p; }
    void setLookAtWeight(float weight, float body = 0, float head = 1, float eyes = 0, float clamp = 0.5f);
    const IkGoals& ikGoals() const { return ik_; }

private:
    struct ParamValue {
        float f = 0;
        int i = 0;
        bool b = false;
        float velocity = 0;  // damped setFloat
    };
    struct Playing {
        int state = -1;
        float time = 0;      // normalized, grows past 1
        float prevTime = 0;  // before the last advance
        float length = 1;
        float speed = 1;
        bool fresh = true;   // entered since the last advance: events at the start time still fire
    };
    struct Layer {
        Playing cur, next;
        bool inTransition = false;
        float elapsed = 0, duration = 0;
        float weight = 1;
    };
    struct Sample {
        bool hasRoot = false;
        Vec3 disp{0, 0, 0};
        float turn = 0;
        BonePose bones;  // only the bones the motion keys
    };

    int param(std::string_view name, ParamType type, const char* use) const;
    void warnOnce(const std::string& key, const std::string& message) const;
    void resetToDefaults();
    StateInfo info(int layer, const Playing& p) const;
    Sample advance(int layer, Playing& p, float dt);
    void checkTransitions(int layer);
    bool conditionsHold(const Transition& t) const;
    void fire(int layer, const Transition& t);
    void startState(Layer& L, Playing& p, int state, float normalizedTime);
    float motionLength(const Motion& m) const;
    void motionWeights(const Motion& m, std::vector<float>& w) const;
    bool motionLoops(const Motion& m) const;
    void collectEvents(int layer, const StateDef& s, const std::vector<AnimEventDef>& evs, const Playing& p, bool loops);
    bool resolve(std::string_view stateName, int& layer, int& state) const;

    std::shared_ptr<const AnimatorController> controller_;
    std::vector<ParamValue> params_;
    std::vector<Layer> layers_;
    RootDelta root_;
    BonePose pose_;
    BonePose turns_;     // setBoneTurn's turns, put on each evaluation's pose
    BonePose unturned_;  // the clips' rotations of the turned bones in the current pose
    std::vector<AnimEventCall> events_;
    EventCallback callback_;
    IkGoals ik_;
    float speed_ = 1;
    bool enabled_ = true;
    bool cullWhenOffscreen_ = false;
    mutable std::unordered_set<std::string> warned_;
    mutable std::vector<float> scratch_;
};

}  // namespace engine
