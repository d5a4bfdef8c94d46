/*
 * Drives the animation components once per frame and gives the console access to animators.
 * Components are held as Ref handles, which read as null once their component is destroyed;
 * animate walks copies of the two lists, animators first, and then prunes dead handles. For each
 * animator, step evaluates and then lets behaviours and messages react. Those reactions can
 * disable components or change the lists, which is why liveness is tested again between the
 * phases.
 */
#include "engine/anim/AnimModule.h"

#include "engine/core/Console.h"
#include "engine/core/Text.h"

#include "engine/anim/AnimAssets.h"
#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/anim/RootMotionReceiver.h"
#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine {

Value toValue(const EventArg& arg) {
    return std::visit(
        [](const auto& v) -> Value {
            using V = std::decay_t<decltype(v)>;
            // Without the decay, V would be a const reference and never match monostate. An event
            // with no argument becomes a default Value; an int, float or string is passed on as
            // held.
            if constexpr (std::is_same_v<V, std::monostate>)
                return Value{};
            else
                return Value{v};
        },
        arg);
}

namespace {

// Adding a component twice has no effect, so it cannot be stepped twice in a frame.
template <class T>
void addUnique(std::vector<Ref<T>>& list, T* c) {
    for (const auto& r : list)
        if (r.get() == c) return;
    list.push_back(Ref<T>(c));
}

template <class T>
void removeOne(std::vector<Ref<T>>& list, T* c) {
    list.erase(std::remove_if(list.begin(), list.end(), [c](const Ref<T>& r) { return r.get() == c; }), list.end());
}

// Live behaviours of the object, gathered up front: a hook may add components while we walk.
std::vector<Behaviour*> liveBehaviours(Object& o) {
    std::vector<Behaviour*> out;
    for (const auto& c : o.components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->isActiveAndEnabled()) out.push_back(b);
    return out;
}

// Moves the object by the root delta: the displacement is in the character's own frame, the turn
// is about the world's up axis.
void applyRootDelta(Object& o, const RootDelta& d) {
    // The displacement is turned by the rotation from before this step's turn. An object facing 90
    // degrees about y with a displacement of (0, 0, 1) thus moves along the world's x axis.
    // Multiplying the turn from the left makes it act about the world's axis rather than the
    // object's.
    Quat rot = o.rotation();
    o.setPosition(o.position() + rot * d.localDisplacement);
    if (d.turnDegrees != 0) o.setRotation(angleAxis(d.turnDegrees, {0, 1, 0}) * rot);
}

}  // namespace

void AnimModule::add(Animator* a) { addUnique(animators_, a); }
void AnimModule::remove(Animator* a) { removeOne(animators_, a); }
void AnimModule::add(Animation* a) { addUnique(animations_, a); }
void AnimModule::remove(Animation* a) { removeOne(animations_, a); }

void AnimModule::step(Animator& a, float dt) {
    // When evaluate returns false, root motion, IK and events are all skipped for this call.
    if (!a.evaluate(dt)) return;
    Object& o = a.object();

    if (a.hasRootMotion()) {
        // The list is a snapshot, so each behaviour is tested again: an earlier hook may have
        // disabled it.
        for (Behaviour* b : liveBehaviours(o))
            if (b->isActiveAndEnabled()) b->rootMotion();
        // Read after the rootMotion hooks, so a hook can still switch applyRootMotion off or
        // disable the animator for this very step.
        if (a.applyRootMotion && a.isActiveAndEnabled()) {
            bool received = false;
            for (Behaviour* b : liveBehaviours(o))
                if (auto* r = dynamic_cast<RootMotionReceiver*>(b)) {
                    r->onAnimatorMove(a);
                    received = true;
                }
            // The module moves the object itself only if no receiver took the delta; otherwise the
            // movement would be applied twice. With several receivers, each one is called.
            if (!received) applyRootDelta(o, a.rootDelta());
        }
    }

    // Layers run in rising order, and a hook that disables the animator ends the remaining passes.
    // Behaviours are gathered anew for each layer, so one added during layer 0 can take part in
    // layer 1.
    for (int layer = 0; layer < a.layerCount() && a.isActiveAndEnabled(); ++layer) {
        if (!a.state().layerIkPass(layer)) continue;
        for (Behaviour* b : liveBehaviours(o))
            if (b->isActiveAndEnabled()) b->ikPass(layer);
    }

    // Copied: an operation may play a state or swap the controller.
    auto events = a.state().events();
    for (const auto& e : events) {
        // An operation that disables the animator also drops the events still waiting from this
        // evaluation.
        if (!a.isActiveAndEnabled()) break;
        o.sendMessage(e.op, toValue(e.arg));
    }
}

void AnimModule::animate(World& world) {
    const Time& t = world.time();
    // Components that join during this pass start next frame; the ones that leave are skipped.
    auto animators = animators_;
    for (const auto& r : animators) {
        Animator* a = r.get();
        if (!a || !a->isActiveAndEnabled()) continue;
        // Unscaled time keeps an animator running at normal speed while game time is slowed or
        // paused.
        step(*a, a->updateRealTime ? t.unscaledDeltaTime() : t.deltaTime());
    }
    // Copied only now, so an Animation that joined while the animators ran is advanced in this
    // same frame.
    auto animations = animations_;
    for (const auto& r : animations) {
        Animation* a = r.get();
        if (!a || !a->isActiveAndEnabled()) continue;
        a->update(a->updateRealTime ? t.unscaledDeltaTime() : t.deltaTime());
    }
    // Drop handles of destroyed components.
    std::erase_if(animators_, [](const Ref<Animator>& r) { return !r; });
    std::erase_if(animations_, [](const Ref<Animation>& r) { return !r; });
}

void registerAnimComponents() {
    installAnimAssetLoaders();
    TypeRegistry::add<Animator>("Animator");
    TypeRegistry::add<Animation>("Animation");
}

}  // namespace engine

namespace engine {

void AnimModule::addConsoleCommands(Console& console) {
    console.addExpression("anim.", [](Console& c, const std::string& rest, Json& out, std::string& err) {
        // "what PATH [ARG]": the object path may hold spaces, so the argument is the last word when
        // the whole text names no object.
        auto [what, tail] = splitFirstWord(rest);
        std::string path = tail, arg;
        // The whole text is tried first, so an object really named "Guard 1" is found with no
        // argument. If there is none, "state Guard 1" means object "Guard" and layer 1.
        Object* o = c.world().findPath(path);
        if (!o) {
            size_t sp = tail.rfind(' ');
            if (sp != std::string::npos) {
                path = trim(tail.substr(0, sp));
                arg = trim(tail.substr(sp + 1));
                o = c.resolveObject(path, err);
            } else {
                o = c.resolveObject(path, err);
            }
        }
        if (!o) return false;
        auto* a = o->getComponent<Animator>();
        // The comma operator stores the message and then returns the value on its right; the
        // returns below that set `out` work the same way.
        if (!a) return err = "\"" + path + "\" has no Animator", false;
        int layer = 0;
        if ((what == "state" || what == "tag" || what == "time") && !arg.empty()) {
            char* end = nullptr;
            layer = static_cast<int>(std::strtol(arg.c_str(), &end, 10));
            // strtol stops at the first character it cannot read, so "2b" leaves `end` on the 'b'
            // and is refused. An omitted layer skips this block and means layer 0.
            if (*end != '\0' || layer < 0 || layer >= a->layerCount()) return err = "no layer " + arg, false;
        }
        if (what == "state") return out = a->currentState(layer).fullName, true;
        if (what == "tag") return out = a->currentState(layer).tag, true;
        if (what == "time") return out = a->currentState(layer).normalizedTime, true;
        if (what == "bool" || what == "float" || what == "int") {
            if (arg.empty() || !a->hasParameter(arg)) return err = "no animator parameter \"" + arg + "\"", false;
            if (what == "bool") out = a->getBool(arg);
            else if (what == "float") out = a->getFloat(arg);
            else out = a->getInt(arg);
            return true;
        }
        return err = "anim." + what + " is not known (state, tag, time, bool, float, int)", false;
    });
    // "anim.setbool PATH NAME true|false": what a scene's own set-up would leave in an animator (a held
    // player's "grabbed"), for scripts that start from that state.
    console.addCommand("anim.setbool", [](Console& c, const std::string& args, std::string& err) {
        // Parsed from the right, so the path may hold spaces but the parameter name may not. "Old
        // Guard grabbed true" gives value "true", name "grabbed" and path "Old Guard".
        const std::string line = trim(args);
        const size_t valueAt = line.rfind(' ');
        const std::string value = valueAt == std::string::npos ? "" : line.substr(valueAt + 1);
        const std::string head = valueAt == std::string::npos ? "" : trim(line.substr(0, valueAt));
        const size_t nameAt = head.rfind(' ');
        // Also catches missing words: "grabbed true" leaves a head without a space, so there is no
        // path to split off.
        if (nameAt == std::string::npos || (value != "true" && value != "false"))
            return err = "anim.setbool wants PATH NAME true|false", false;
        const std::string path = trim(head.substr(0, nameAt)), name = head.substr(nameAt + 1);
        Object* o = c.resolveObject(path, err);
        if (!o) return false;
        auto* a = o->getComponent<Animator>();
        if (!a) return err = "\"" + path + "\" has no Animator", false;
        if (!a->hasParameter(name)) return err = "no animator parameter \"" + name + "\"", false;
        a->setBool(name, value == "true");
        return true;
    });
}

}  // namespace engine
