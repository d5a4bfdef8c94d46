#pragma once
// Components live on objects. Behaviours are the components with game hooks and routines.
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"

#include <functional>
#include <string>

namespace engine {

class Object;
class World;
class Gui;
class Time;
struct TypeInfo;

class Component : public Referable {
public:
    ~Component() override = default;

    Object& object() const { return *object_; }
    World& world() const;
    const TypeInfo& typeInfo() const { return *type_; }
    const std::string& typeName() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    // Enabled, on an object that is active in the hierarchy, and not being destroyed.
    bool isActiveAndEnabled() const { return live_; }

protected:
    // Engine components use these to join and leave their subsystem.
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

private:
    friend class Object;
    friend class World;
    Object* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool live_ = false;
};

class Behaviour : public Component {
public:
    // Hooks, named for what they do. All optional.
    virtual void create() {}       // once, before the first frame step, after whoever made it set its fields
    virtual void frame() {}        // every frame
    virtual void lateFrame() {}    // every frame after routines and animation
    virtual void physicsStep() {}  // every fixed step, before the simulation
    virtual void rootMotion() {}   // after the animator evaluated, when it has root motion to apply
    virtual void ikPass(int /*layer*/) {}
    virtual void triggerEnter(Component& /*other*/) {}
    virtual void triggerExit(Component& /*other*/) {}
    virtual void gui(Gui& /*g*/) {}

    // Timed routines owned by this behaviour.
    RoutineHandle start(Routine r);
    void stop(RoutineHandle h);
    void stopAllRoutines();
    bool running(RoutineHandle h) const;
    // Calls fn after `seconds` of scaled time, unless cancelled first.
    RoutineHandle invoke(float seconds, std::function<void()> fn);

    bool created() const { return created_; }
    int routineCount() const { return routineCount_; }
    const Time& time() const;

private:
    friend class World;
    friend class RoutineScheduler;
    bool created_ = false;
    bool createQueued_ = false;
    int routineCount_ = 0;
};

}  // namespace engine
