/*
 * Runs one object's playback of a shared controller: parameter values, a current and a next state
 * per layer, and the resulting pose, root motion and events. evaluate walks the layers from the
 * bottom up; for each it samples the playing states with advance, mixes them during a cross-fade,
 * checks for a transition to start, and lays the result over the layers below. Parameter setters
 * write params_, which conditions, blend weights and speed multipliers read on the next evaluate.
 * Indices in layers_ and params_ match those of the controller, so a change of controller has to
 * rebuild both through resetToDefaults.
 */
#include "engine/anim/AnimatorState.h"

#include "engine/anim/BlendTree.h"
#include "engine/anim/Bones.h"
#include "engine/core/Spdlog.h"

#include <cmath>

namespace engine {

namespace {

// A quaternion and its negative are the same rotation; b is flipped when it points away from a, so
// the blend turns the short way round.
Quat alignedSlerp(const Quat& a, const Quat& b, float w) {
    Quat bb = glm::dot(a, b) < 0 ? -b : b;
    return glm::normalize(glm::slerp(a, bb, clamp01(w)));
}

// Whether playback from `prev` to `cur` (either direction) passes over time x; on entry the
// starting point itself counts.
bool crosses(float prev, float cur, float x, bool includeStart) {
    // The start is left out except on entry, so a point on the border of two frames counts once:
    // with steps 0.4 to 0.5 to 0.6, a point at 0.5 belongs to the first step.
    if (cur >= prev) return (includeStart ? x >= prev : x > prev) && x <= cur;
    return (includeStart ? x <= prev : x < prev) && x >= cur;
}

}  // namespace

AnimatorState::AnimatorState(std::shared_ptr<const AnimatorController> controller) { setController(std::move(controller)); }

void AnimatorState::setController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    // Warnings are remembered per controller, so a mistake that persists after a swap is reported
    // again.
    warned_.clear();
    resetToDefaults();
}

void AnimatorState::resetToDefaults() {
    params_.clear();
    layers_.clear();
    events_.clear();
    root_ = {};
    pose_.clear();
    // The standard bones get an entry even without a controller, so setBoneTurn finds them before
    // the first evaluate.
    for (auto b : kStandardBones) pose_[b] = identityQuat();
    turns_.clear();
    unturned_.clear();
    if (!controller_) return;
    for (const auto& p : controller_->parameters()) {
        ParamValue v;
        v.f = p.defaultFloat;
        v.i = p.defaultInt;
        v.b = p.defaultBool;
        params_.push_back(v);
    }
    for (const auto& ld : controller_->layers()) {
        Layer L;
        L.weight = ld.defaultWeight;
        if (ld.defaultState >= 0) startState(L, L.cur, ld.defaultState, 0);
        layers_.push_back(L);
    }
    // startState left the length at 1. The real one can depend on blend parameters, so it is taken
    // here, after params_ has its defaults.
    for (size_t i = 0; i < layers_.size(); ++i) {
        const auto& ld = controller_->layers()[i];
        if (layers_[i].cur.state >= 0) {
            const auto& m = ld.states[layers_[i].cur.state].motion;
            layers_[i].cur.length = motionLength(m);
        }
    }
}

void AnimatorState::warnOnce(const std::string& key, const std::string& message) const {
    // insert reports whether the key is new, which keeps a call repeated each frame from flooding
    // the log.
    if (warned_.insert(key).second) spdlog::warn("animator{}{}: {}", controller_ ? " " : "",
                                                  controller_ ? controller_->name() : std::string(), message);
}

// Turns a name into an index into params_, or -1 after a warning when there is no controller, no
// such parameter or a different type. Callers then ignore the write or return zero or false.
int AnimatorState::param(std::string_view name, ParamType type, const char* use) const {
    if (!controller_) {
        warnOnce("nocontroller", "no controller assigned; parameter \"" + std::string(name) + "\" ignored");
        return -1;
    }
    int idx = controller_->parameterIndex(name);
    if (idx < 0) {
        // The key is the bare name, so an unknown parameter is reported once whichever method asks
        // for it; a wrong type below is reported once per method.
        warnOnce(std::string(name), std::string(use) + ": unknown parameter \"" + std::string(name) + "\"");
        return -1;
    }
    ParamType actual = controller_->parameters()[idx].type;
    if (actual != type) {
        warnOnce(std::string(name) + "#" + use, std::string(use) + ": parameter \"" + std::string(name) + "\" is " +
                                                    paramTypeName(actual) + ", not " + paramTypeName(type));
        return -1;
    }
    return idx;
}

bool AnimatorState::hasParameter(std::string_view name) const {
    return controller_ && controller_->parameterIndex(name) >= 0;
}

void AnimatorState::setFloat(std::string_view name, float value) {
    int i = param(name, ParamType::Float, "setFloat");
    // A NaN or infinite value is dropped, since it would spread into blend weights and state
    // times.
    if (i < 0 || !std::isfinite(value)) return;
    params_[i].f = value;
    // A direct set also stops any damped motion, so a later damped call starts from rest.
    params_[i].velocity = 0;
}

void AnimatorState::setFloat(std::string_view name, float target, float dampTime, float dt) {
    int i = param(name, ParamType::Float, "setFloat");
    if (i < 0 || !std::isfinite(target)) return;
    ParamValue& p = params_[i];
    // Written as a negated comparison so that a NaN dampTime also jumps straight to the target.
    if (!(dampTime > 0)) {
        p.f = target;
        p.velocity = 0;
        return;
    }
    if (!(dt > 0)) return;
    // Exact step of a critically damped spring, stable at any dt. omega = 4 / dampTime puts the
    // value within about 9 % of the remaining distance after dampTime.
    float omega = 4.0f / dampTime;
    // Worked example: from 0 at rest towards 1 with dampTime 0.2 and dt 0.1, omega is 20, x0 is
    // -1, temp is -2 and e is about 0.135, so the value becomes 1 - 3 * 0.135, about 0.59. The
    // velocity is kept for the next call, which lets the target move without a jerk.
    float x0 = p.f - target;
    float temp = (p.velocity + omega * x0) * dt;
    float e = std::exp(-omega * dt);
    p.f = target + (x0 + temp) * e;
    p.velocity = (p.velocity - omega * temp) * e;
}

float AnimatorState::getFloat(std::string_view name) const {
    int i = param(name, ParamType::Float, "getFloat");
    return i < 0 ? 0.0f : params_[i].f;
}

void AnimatorState::setInt(std::string_view name, int value) {
    int i = param(name, ParamType::Int, "setInt");
    if (i >= 0) params_[i].i = value;
}

int AnimatorState::getInt(std::string_view name) const {
    int i = param(name, ParamType::Int, "getInt");
    return i < 0 ? 0 : params_[i].i;
}

void AnimatorState::setBool(std::string_view name, bool value) {
    int i = param(name, ParamType::Bool, "setBool");
    if (i >= 0) params_[i].b = value;
}

bool AnimatorState::getBool(std::string_view name) const {
    int i = param(name, ParamType::Bool, "getBool");
    return i >= 0 && params_[i].b;
}

void AnimatorState::setTrigger(std::string_view name) {
    int i = param(name, ParamType::Trigger, "setTrigger");
    // A trigger is a stored bool that stays set until a transition using it fires or resetTrigger
    // clears it.
    if (i >= 0) params_[i].b = true;
}

void AnimatorState::resetTrigger(std::string_view name) {
    int i = param(name, ParamType::Trigger, "resetTrigger");
    if (i >= 0) params_[i].b = false;
}

bool AnimatorState::getTrigger(std::string_view name) const {
    int i = param(name, ParamType::Trigger, "getTrigger");
    return i >= 0 && params_[i].b;
}

int AnimatorState::layerCount() const { return static_cast<int>(layers_.size()); }

int AnimatorState::layerIndex(std::string_view name) const {
    if (!controller_) return -1;
    for (int i = 0; i < layerCount(); ++i)
        if (controller_->layers()[i].name == name) return i;
    return -1;
}

std::string AnimatorState::layerName(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    return controller_->layers()[layer].name;
}

bool AnimatorState::layerIkPass(int layer) const {
    // layers_ is empty without a controller, so the range check also keeps controller_ from being
    // read when null.
    return layer >= 0 && layer < layerCount() && controller_->layers()[layer].ikPass;
}

float AnimatorState::layerWeight(int layer) const {
    if (layer < 0 || layer >= layerCount()) return 0;
    return layers_[layer].weight;
}

void AnimatorState::setLayerWeight(int layer, float weight) {
    if (layer < 0 || layer >= layerCount()) {
        warnOnce("layer#" + std::to_string(layer), "setLayerWeight: no layer " + std::to_string(layer));
        return;
    }
    if (std::isfinite(weight)) layers_[layer].weight = clamp01(weight);
}

void AnimatorState::setLookAtWeight(float weight, float body, float head, float eyes, float clamp) {
    // evaluate sets the overall weight back to 0, while the body, head, eyes and clamp shares stay
    // until set again.
    ik_.lookAt.weight = clamp01(weight);
    ik_.lookAt.bodyWeight = clamp01(body);
    ik_.lookAt.headWeight = clamp01(head);
    ik_.lookAt.eyesWeight = clamp01(eyes);
    ik_.lookAt.clampWeight = clamp01(clamp);
}

StateInfo AnimatorState::info(int layer, const Playing& p) const {
    StateInfo s;
    if (p.state < 0) return s;
    const StateDef& d = controller_->layers()[layer].states[p.state];
    s.valid = true;
    s.fullName = d.fullName;
    s.shortName = d.shortName;
    s.tag = d.tag;
    // This time is not folded: 2.25 means a quarter of the way through the third pass of a looping
    // state.
    s.normalizedTime = p.time;
    s.length = p.length;
    s.speed = p.speed;
    s.names = d.nameSuffixes;
    return s;
}

StateInfo AnimatorState::currentState(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    return info(layer, layers_[layer].cur);
}

StateInfo AnimatorState::nextState(int layer) const {
    // Outside a transition the result is the default StateInfo, whose valid flag is not set by
    // info.
    if (layer < 0 || layer >= layerCount() || !layers_[layer].inTransition) return {};
    return info(layer, layers_[layer].next);
}

bool AnimatorState::isInTransition(int layer) const {
    return layer >= 0 && layer < layerCount() && layers_[layer].inTransition;
}

float AnimatorState::transitionProgress(int layer) const {
    if (!isInTransition(layer)) return 0;
    const Layer& L = layers_[layer];
    // A transition without a duration counts as complete, which also avoids dividing by zero.
    return L.duration > 0 ? clamp01(L.elapsed / L.duration) : 1;
}

// Seconds that one pass of the motion takes. A blend uses the weighted mean of its clips: 1.0 s
// and 0.6 s at half weight each give 0.8 s. An empty motion, or a blend whose sum is not positive,
// gives 1, so advance can divide by the result.
float AnimatorState::motionLength(const Motion& m) const {
    const auto& clips = controller_->clips();
    switch (m.kind) {
        case MotionKind::None: return 1;
        case MotionKind::Clip: return clips[m.clip].length;
        default: {
            // For a blend this fills scratch_ with the weights, and advance relies on that; a
            // single clip leaves scratch_ untouched.
            motionWeights(m, scratch_);
            float len = 0;
            for (size_t i = 0; i < m.children.size(); ++i) len += scratch_[i] * clips[m.children[i].clip].length;
            return len > 0 ? len : 1;
        }
    }
}

void AnimatorState::motionWeights(const Motion& m, std::vector<float>& w) const {
    // A blend axis without a parameter reads as 0.
    float x = m.paramX >= 0 ? params_[m.paramX].f : 0;
    float y = m.paramY >= 0 ? params_[m.paramY].f : 0;
    switch (m.kind) {
        case MotionKind::Blend1D: blendWeights1D(m.children, x, w); break;
        case MotionKind::Blend2DFreeform: blendWeights2DFreeform(m.children, {x, y}, w); break;
        case MotionKind::Blend2DSimpleDirectional: blendWeights2DSimpleDirectional(m.children, {x, y}, w); break;
        default: w.clear(); break;
    }
}

bool AnimatorState::motionLoops(const Motion& m) const {
    const auto& clips = controller_->clips();
    if (m.kind == MotionKind::None) return false;
    if (m.kind == MotionKind::Clip) return clips[m.clip].loop;
    // One looping child makes the whole blend loop. A one-shot child then holds its end pose,
    // because clipPosition folds time by each clip's own flag.
    for (const auto& c : m.children)
        if (clips[c.clip].loop) return true;
    return false;
}

void AnimatorState::startState(Layer&, Playing& p, int state, float normalizedTime) {
    p.state = state;
    // The start time may lie outside 0 to 1, but a non-finite one falls back to 0.
    p.time = std::isfinite(normalizedTime) ? normalizedTime : 0;
    p.prevTime = p.time;
    // fresh lets the first advance fire an event that sits exactly on the starting time.
    p.fresh = true;
    p.length = 1;  // the caller puts the motion's length in
}

void AnimatorState::collectEvents(int layer, const StateDef& s, const std::vector<AnimEventDef>& evs, const Playing& p,
                                  bool loops) {
    // Without movement no event can be passed, except on entry, where the starting point itself
    // counts.
    if (evs.empty() || (p.time == p.prevTime && !p.fresh)) return;
    float lo = std::min(p.prevTime, p.time), hi = std::max(p.prevTime, p.time);
    for (const auto& e : evs) {
        if (!loops) {
            if (crosses(p.prevTime, p.time, e.time, p.fresh)) events_.push_back({e.op, e.arg, layer, s.fullName});
            continue;
        }
        // One firing per pass: every loop k whose copy of the event lies in the advanced span.
        long first = static_cast<long>(std::floor(lo)) - 1, last = static_cast<long>(std::floor(hi)) + 1;
        // Example with an event at 0.25 and time going from 0.9 to 1.3: k runs from -1 to 2, and
        // of the copies at -0.75, 0.25, 1.25 and 2.25 just the one at 1.25 fires. The cap keeps
        // the latest passes and drops the older ones.
        if (last - first > 10000) first = last - 10000;  // a huge dt must not stall the frame
        if (p.time >= p.prevTime) {
            for (long k = first; k <= last; ++k)
                if (crosses(p.prevTime, p.time, e.time + static_cast<float>(k), p.fresh))
                    events_.push_back({e.op, e.arg, layer, s.fullName});
        } else {
            // Played backwards, the later copies are passed first, so k counts down.
            for (long k = last; k >= first; --k)
                if (crosses(p.prevTime, p.time, e.time + static_cast<float>(k), p.fresh))
                    events_.push_back({e.op, e.arg, layer, s.fullName});
        }
    }
}

// Moves one playing state on by dt seconds of animator time and returns its bone rotations and
// root movement for that step. Events passed on the way are appended to events_. It is called for
// both the current and the next state during a cross-fade, so both keep running.
AnimatorState::Sample AnimatorState::advance(int layer, Playing& p, float dt) {
    Sample out;
    const StateDef& s = controller_->layers()[layer].states[p.state];
    const auto& clips = controller_->clips();
    const Motion& m = s.motion;

    // The state's own speed is multiplied by its speed parameter, if it has one; a negative
    // product plays backwards.
    float mul = s.speed * (s.speedParameter >= 0 ? params_[s.speedParameter].f : 1.0f);
    p.speed = mul;
    float clipDt = dt * mul;
    p.length = motionLength(m);  // also leaves the blend weights in scratch_
    std::vector<float> weights;
    if (m.kind == MotionKind::Clip) weights = {1.0f};
    else if (m.kind != MotionKind::None) weights = scratch_;
    bool loops = motionLoops(m);

    p.prevTime = p.time;
    // Time is kept as a fraction of the motion's length, so the clips of a blend stay in step even
    // when their lengths differ.
    p.time += clipDt / p.length;
    // A one-shot played backwards stops at its start. Forwards the time grows past 1 without
    // limit, which exit times above 1 depend on.
    if (!loops && p.time < 0) p.time = 0;

    // Span of clip position actually played this pass: a finished one-shot clip moves nothing.
    float dn = loops ? p.time - p.prevTime : clamp01(p.time) - clamp01(p.prevTime);
    // Root motion uses the rate at the middle of the step for the whole step.
    float mid = (p.prevTime + p.time) * 0.5f;

    const bool blend = m.kind != MotionKind::Clip;
    // Adds one clip's share to the sample. Root rates are per second of clip time, and dn * length
    // is the clip time played: 2 units per second over a tenth of a 1.5 s clip at full weight
    // moves 0.3 units.
    auto addClip = [&](const AnimationClip& c, float w) {
        if (w <= 0) return;
        if (c.hasRootMotion) {
            Vec3 v;
            float t;
            c.rootRateAt(c.clipPosition(mid), v, t);
            out.hasRoot = true;
            out.disp += v * (dn * c.length * w);
            out.turn += t * (dn * c.length * w);
        }
        float pos = c.clipPosition(p.time);
        for (const auto& [bone, keys] : c.bones) {
            Quat q;
            if (!c.boneRotationAt(bone, pos, q)) continue;
            auto it = out.bones.find(bone);
            if (it == out.bones.end()) out.bones[bone] = blend ? Quat(q.w * w, q.x * w, q.y * w, q.z * w) : q;
            else {
                // Weighted sum of aligned quaternions, normalized below; children that do not
                // key the bone pull it towards the rest pose with their share.
                Quat acc = it->second;
                // Signs are matched before adding, since a rotation and its negated twin would
                // otherwise cancel out.
                Quat qq = glm::dot(acc, q) < 0 ? -q : q;
                it->second = Quat(acc.w + qq.w * w, acc.x + qq.x * w, acc.y + qq.y * w, acc.z + qq.z * w);
            }
        }
    };

    if (m.kind == MotionKind::Clip) {
        addClip(clips[m.clip], 1);
        collectEvents(layer, s, clips[m.clip].events, p, loops);
    } else if (m.kind != MotionKind::None) {
        // Rotations are accumulated as weighted quaternion sums; start every keyed bone at the
        // rest pose weighted by the children that do not key it.
        for (size_t i = 0; i < m.children.size(); ++i) addClip(clips[m.children[i].clip], weights[i]);
        for (auto& [bone, q] : out.bones) {
            float keyedWeight = 0;
            for (size_t i = 0; i < m.children.size(); ++i)
                if (clips[m.children[i].clip].bones.count(bone)) keyedWeight += weights[i];
            Quat rest = identityQuat();
            // Children without keys for this bone count as rest pose: if a child with weight 0.3
            // is the one that keys it, identity fills the other 0.7 before normalizing.
            float rw = 1 - keyedWeight;
            Quat rr = glm::dot(q, rest) < 0 ? -rest : rest;
            q = Quat(q.w + rr.w * rw, q.x + rr.x * rw, q.y + rr.y * rw, q.z + rr.z * rw);
            float len = glm::length(q);
            // Opposed rotations can sum to almost nothing, which cannot be normalized; the bone
            // then takes the rest pose.
            q = len > 1e-9f ? q / len : identityQuat();
        }
        // Only the dominant child's clip events fire, so a walk/run blend does not step twice.
        size_t best = 0;
        for (size_t i = 1; i < weights.size(); ++i)
            if (weights[i] > weights[best]) best = i;
        if (!weights.empty()) collectEvents(layer, s, clips[m.children[best].clip].events, p, loops);
    }
    // The state's own events come after the clip's, and fresh is cleared once both lists have seen
    // it.
    collectEvents(layer, s, s.events, p, loops);
    p.fresh = false;
    return out;
}

// All conditions must hold, so an empty list passes and leaves the decision to the exit time.
// Nothing is changed here; triggers are used up in fire.
bool AnimatorState::conditionsHold(const Transition& t) const {
    for (const auto& c : t.conditions) {
        const ParamValue& v = params_[c.parameter];
        switch (controller_->parameters()[c.parameter].type) {
            case ParamType::Float:
                if (c.mode == ConditionMode::Greater ? !(v.f > c.threshold) : !(v.f < c.threshold)) return false;
                break;
            case ParamType::Int: {
                // The threshold is stored as a float and rounded, so 1.9999 compares as 2.
                int th = static_cast<int>(std::lround(c.threshold));
                bool ok = c.mode == ConditionMode::Equals      ? v.i == th
                          : c.mode == ConditionMode::NotEquals ? v.i != th
                          : c.mode == ConditionMode::Greater   ? v.i > th
                                                               : v.i < th;
                if (!ok) return false;
                break;
            }
            case ParamType::Bool:
                // If needs the bool to be true; another mode needs it to be false.
                if ((c.mode == ConditionMode::If) != v.b) return false;
                break;
            case ParamType::Trigger:
                if (!v.b) return false;
                break;
        }
    }
    return true;
}

void AnimatorState::fire(int layer, const Transition& t) {
    // Triggers are used up when the transition starts. They are shared by the layers, so a layer
    // evaluated later in the same frame no longer sees them.
    for (const auto& c : t.conditions)
        if (controller_->parameters()[c.parameter].type == ParamType::Trigger) params_[c.parameter].b = false;
    Layer& L = layers_[layer];
    // With no duration the layer cuts straight to the target, and a cross-fade in progress is
    // dropped.
    if (t.duration <= 0) {
        startState(L, L.cur, t.target, t.offset);
        L.cur.length = motionLength(controller_->layers()[layer].states[t.target].motion);
        L.inTransition = false;
        return;
    }
    // The current state stays in place and keeps playing; evaluate moves next into cur when the
    // fade is over.
    startState(L, L.next, t.target, t.offset);
    L.next.length = motionLength(controller_->layers()[layer].states[t.target].motion);
    L.inTransition = true;
    L.elapsed = 0;
    L.duration = t.duration;
}

// Starts at most one transition per call: any-state transitions are tried first, then those of the
// current state, each in list order. A running cross-fade blocks them all.
void AnimatorState::checkTransitions(int layer) {
    Layer& L = layers_[layer];
    const LayerDef& ld = controller_->layers()[layer];
    if (L.inTransition || L.cur.state < 0) return;
    auto exitReached = [&](const Transition& t) {
        if (!t.hasExitTime) return true;
        const Playing& p = L.cur;
        // From 1 upwards the exit point is passed a single time as playback moves forward, so the
        // conditions must hold in that very step.
        if (t.exitTime >= 1) return crosses(p.prevTime, p.time, t.exitTime, false) && p.time >= p.prevTime;
        // Below 1 the exit point comes round again on every pass of the state.
        if (p.time < p.prevTime) return false;
        // With exitTime 0.8 and time going from 2.7 to 2.9, k takes 1 and 2, and the copy at 2.8
        // is passed. Starting at k = 0 keeps copies before the state's start out.
        for (long k = static_cast<long>(std::floor(p.prevTime)) - 1; k <= static_cast<long>(std::floor(p.time)); ++k)
            if (k >= 0 && crosses(p.prevTime, p.time, t.exitTime + static_cast<float>(k), false)) return true;
        return false;
    };
    for (const auto& t : ld.anyStateTransitions) {
        if (!t.canTransitionToSelf && t.target == L.cur.state) continue;
        if (exitReached(t) && conditionsHold(t)) {
            fire(layer, t);
            return;
        }
    }
    for (const auto& t : ld.states[L.cur.state].transitions) {
        if (exitReached(t) && conditionsHold(t)) {
            fire(layer, t);
            return;
        }
    }
}

// Applies the turn at once and stores it for later evaluations. Bones without an entry in pose_
// are ignored.
void AnimatorState::setBoneTurn(const std::string& bone, const Quat& turn) {
    auto it = pose_.find(bone);
    if (it == pose_.end()) return;
    // try_emplace keeps the first unturned rotation, so setting a turn again before the next
    // evaluate replaces the earlier one instead of adding to it.
    auto base = unturned_.try_emplace(bone, it->second).first;
    it->second = glm::normalize(base->second * turn);
    turns_[bone] = turn;
}

void AnimatorState::evaluate(float dt) {
    events_.clear();
    root_ = {};
    // IK weights last for one evaluation: goals have to be set again after each one, even when the
    // state is disabled or has no controller.
    for (auto& g : ik_.goals) g.positionWeight = g.rotationWeight = 0;
    ik_.lookAt.weight = 0;
    ik_.hasBodyPosition = false;
    if (!enabled_ || !controller_) return;
    // A negative or non-finite step becomes 0, which still builds the pose and checks transitions.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    float adt = dt * speed_;

    for (auto b : kStandardBones) pose_[b] = identityQuat();
    Vec3 disp(0);
    float turn = 0;
    for (int li = 0; li < layerCount(); ++li) {
        Layer& L = layers_[li];
        if (L.cur.state < 0) continue;
        Sample s = advance(li, L.cur, adt);
        if (L.inTransition) {
            Sample n = advance(li, L.next, adt);
            L.elapsed += adt;
            // The weight uses the time after this step, so the target state already shows in the
            // first frame of the fade.
            float w = L.duration > 0 ? clamp01(L.elapsed / L.duration) : 1;
            s.disp = s.disp * (1 - w) + n.disp * w;
            s.turn = s.turn * (1 - w) + n.turn * w;
            s.hasRoot = s.hasRoot || n.hasRoot;
            for (auto& [bone, q] : n.bones) {
                auto it = s.bones.find(bone);
                // A bone that just one of the two states keys fades from or to the rest pose; the
                // second loop handles those missing in the target.
                Quat from = it == s.bones.end() ? identityQuat() : it->second;
                s.bones[bone] = alignedSlerp(from, q, w);
            }
            for (auto& [bone, q] : s.bones)
                if (!n.bones.count(bone)) q = alignedSlerp(q, identityQuat(), w);
            // The small tolerance keeps rounding in the summed steps from stretching the fade by a
            // frame.
            if (L.elapsed >= L.duration - 1e-6f) {
                L.cur = L.next;
                L.inTransition = false;
                L.next = {};
            }
        }
        // Checked after sampling: s still holds the old state's pose, and a state started here
        // first shows in the next evaluate. A fade that has just ended lets its target be checked
        // in this same step.
        checkTransitions(li);

        float w = L.weight;
        const LayerDef& ld = controller_->layers()[li];
        if (ld.blending == LayerBlending::Override) {
            // A layer that plays no root motion leaves the root to the layers below it.
            if (s.hasRoot) {
                // At weight 0.25 a displacement of 4 over one of 2 from below gives 2.5; at weight
                // 1 it replaces what is below.
                disp = disp * (1 - w) + s.disp * w;
                turn = turn * (1 - w) + s.turn * w;
            }
            for (auto& [bone, q] : s.bones) pose_[bone] = alignedSlerp(pose_[bone], q, w);
        } else {
            disp += s.disp * w;
            turn += s.turn * w;
            // An additive rotation is scaled by fading it in from identity, then applied on top of
            // the pose of the layers below.
            for (auto& [bone, q] : s.bones) pose_[bone] = glm::normalize(alignedSlerp(identityQuat(), q, w) * pose_[bone]);
        }
    }
    root_.localDisplacement = disp;
    root_.turnDegrees = turn;
    unturned_.clear();
    for (const auto& [bone, q] : turns_) {
        // The pose before the turn is kept as the base from which setBoneTurn starts when it is
        // called between evaluations.
        unturned_[bone] = pose_[bone];
        pose_[bone] = glm::normalize(pose_[bone] * q);
    }

    // Callbacks run last, when the pose, root motion and states of this step are complete.
    if (callback_)
        for (const auto& e : events_) callback_(e.op, e.arg);
}

// Finds the state by name. A negative layer searches from the bottom layer up, and the first match
// wins. layer and state are written on success alone, so the callers' warnings still see the layer
// that was asked for.
bool AnimatorState::resolve(std::string_view stateName, int& layer, int& state) const {
    if (!controller_) return false;
    if (layer >= layerCount()) return false;
    int from = layer < 0 ? 0 : layer, to = layer < 0 ? layerCount() - 1 : layer;
    for (int li = from; li <= to; ++li) {
        int s = controller_->layers()[li].findState(stateName);
        if (s >= 0) {
            layer = li;
            state = s;
            return true;
        }
    }
    return false;
}

bool AnimatorState::play(std::string_view stateName, int layer, float normalizedTime) {
    int state = -1;
    if (!resolve(stateName, layer, state)) {
        warnOnce("play#" + std::string(stateName), "play: no state \"" + std::string(stateName) + "\"" +
                                                       (layer >= 0 ? " in layer " + std::to_string(layer) : ""));
        return false;
    }
    Layer& L = layers_[layer];
    // play cuts in at once and drops a running cross-fade; the pose itself changes with the next
    // evaluate.
    L.inTransition = false;
    L.next = {};
    startState(L, L.cur, state, normalizedTime);
    L.cur.length = motionLength(controller_->layers()[layer].states[state].motion);
    return true;
}

bool AnimatorState::crossFade(std::string_view stateName, float duration, int layer, float normalizedOffset) {
    int state = -1;
    if (!resolve(stateName, layer, state)) {
        warnOnce("crossFade#" + std::string(stateName), "crossFade: no state \"" + std::string(stateName) + "\"" +
                                                            (layer >= 0 ? " in layer " + std::to_string(layer) : ""));
        return false;
    }
    Layer& L = layers_[layer];
    // With nothing to fade from, or a duration that is zero, negative or NaN, this becomes a plain
    // play in the layer already found.
    if (L.cur.state < 0 || !(duration > 0)) return play(stateName, layer, normalizedOffset);
    if (L.inTransition) {
        // A new cross-fade cuts the running one short at its target.
        L.cur = L.next;
        L.inTransition = false;
    }
    // The temporary transition has no conditions, so fire uses up no triggers here.
    Transition t;
    t.target = state;
    t.duration = duration;
    t.offset = normalizedOffset;
    fire(layer, t);
    return true;
}

}  // namespace engine
