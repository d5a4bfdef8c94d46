#pragma once
// The running game: every object, the clock, the random generator, the engine modules, the scenes,
// and the frame loop that calls them in order.
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class SceneManager;
class ErrorList;
class Random;

// An engine subsystem plugged into the frame loop (physics, animation, input, ...).
class Module {
public:
    virtual ~Module() = default;
    virtual void beginFrame(World&) {}               // input
    virtual void physicsStep(World&, float /*dt*/) {}  // after the behaviours' physics steps
    virtual void animate(World&) {}                  // after routines: animators, root motion, IK
    virtual void gui(World&) {}                      // the GUI pass
    virtual void render(World&) {}
    virtual void endFrame(World&) {}
    // A scene's objects exist and are active; `settings` is the scene file's "settings" object.
    virtual void sceneStarted(World&, const Json& /*settings*/) {}
};

// A scene's own sky and fog (its file's settings "sky" and "fog"); what it leaves out the
// renderer derives from the clear colour.
struct SceneAtmosphere {
    std::optional<Color> zenith, horizon, ground;
    std::optional<Color> fogColor;
    std::optional<float> fogDensity;

    // Reads settings["sky"] and settings["fog"]; every mistake goes to `errors` under
    // /settings/... and leaves that value unset.
    static SceneAtmosphere read(const Json& settings, const std::string& file, ErrorList& errors);
};

// What the platform tells the game about where it runs.
struct Environment {
    Color ambientLight{0.45f, 0.45f, 0.5f, 1};
    SceneAtmosphere atmosphere;
    Color clearColor{0.35f, 0.45f, 0.6f, 1};
    int screenWidth = 1280;
    int screenHeight = 720;
    bool headless = true;
    bool touchScreen = false;
    std::string dataDir;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world whose frame is running (or the last one made); for engine conveniences.
    static World* current();

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Random& random() { return *random_; }
    Environment& env() { return env_; }
    RoutineScheduler& routines() { return routines_; }
    SceneManager& scenes() { return *scenes_; }

    // ----- objects -----
    Object* createObject(std::string name, Object* parent = nullptr);
    // A copy of `original` (a prefab template or a scene object) with its children and components;
    // references inside the copied hierarchy point at the copies.
    Object* instantiate(const Object& original, Object* parent = nullptr);
    Object* instantiate(const Object& original, const Vec3& position, const Quat& rotation, Object* parent = nullptr);
    // Destroyed at the end of this frame, or after `delay` seconds of scaled time.
    void destroy(Object* o, float delay = 0);
    void destroy(Component* c);
    // The object (a root) survives scene loads.
    void keepAlive(Object* o);

    // Active object by name (a '/' path walks down from a root).
    Object* find(std::string_view name) const;
    Object* findWithTag(std::string_view tag) const;
    std::vector<Object*> findAllWithTag(std::string_view tag) const;
    // Object by path of names from a root, active or not.
    Object* findPath(std::string_view path) const;
    // The first component of type T (or of a type derived from it) in scene order, on an active
    // object unless includeInactive; from the world's list of that type, not a walk.
    template <class T>
    T* findComponent(bool includeInactive = false) const {
        for (Component* c : componentList<T>().items)
            if (includeInactive || c->object_->activeInHierarchy_) return static_cast<T*>(c);
        return nullptr;
    }
    // Every such component in scene order: roots in order, an object's own components (in the order
    // they were added) before those of its children. Prefab templates are never among them. The
    // result is a copy: the caller may create and destroy while it goes through it.
    template <class T>
    std::vector<T*> findComponents(bool includeInactive = false) const {
        const auto& items = componentList<T>().items;
        std::vector<T*> out;
        out.reserve(items.size());
        for (Component* c : items)
            if (includeInactive || c->object_->activeInHierarchy_) out.push_back(static_cast<T*>(c));
        return out;
    }
    const std::vector<Object*>& roots() const { return roots_; }
    // Changes whenever an object gets another parent, or a component is added or destroyed: what a
    // component worked out by walking up the hierarchy (the figure above it, the body it rides on)
    // holds while this stays the same.
    std::uint64_t structureVersion() const { return structureVersion_; }
    // Sends a message to every active object of the loaded scenes; returns how many received it.
    int broadcast(std::string_view operation, const Value& arg = {});
    size_t objectCount() const { return objects_.size(); }

    // Prefab templates: loaded once from data/prefabs, hidden, never run; instantiate copies them.
    Object* prefab(const std::string& name, ErrorList* errors = nullptr);
    // "A -> B -> A" when reading prefab `name` now would need it inside itself; empty otherwise.
    std::string prefabCycle(const std::string& name) const;
    Object* makeTemplateRoot();

    // ----- modules -----
    template <class M>
    M* module() const {
        auto it = modulesByType_.find(std::type_index(typeid(M)));
        return it == modulesByType_.end() ? nullptr : static_cast<M*>(it->second);
    }
    template <class M>
    M* addModule(std::unique_ptr<M> m) {
        M* raw = m.get();
        modulesByType_[std::type_index(typeid(M))] = raw;
        modules_.push_back(std::move(m));
        return raw;
    }
    const std::vector<std::unique_ptr<Module>>& modules() const { return modules_; }

    // ----- the frame -----
    // One frame of `realDelta` seconds of real time, in this order: input, creation steps, physics
    // steps (behaviours, simulation, trigger events), frame steps, routines, animation, late frame
    // steps, GUI, render, destruction and scene switch.
    void frame(float realDelta);
    void runCreationSteps();
    const std::vector<Behaviour*>& behaviours() const { return behaviours_; }
    bool inFrame() const { return inFrame_; }

    // Used by the scene loader: objects made while building start inactive and come alive together.
    void beginBuild() { ++building_; }
    void endBuild(const std::vector<Object*>& newRoots);
    bool building() const { return building_ > 0; }
    static void collectTree(Object* o, std::vector<Object*>& out);

    // Destroys every object not kept alive (scene switch) and finishes pending destruction.
    void clearScene();
    void applyDestruction();

private:
    friend class Object;
    friend class Component;
    friend class Behaviour;
    friend class SceneManager;
    friend class SceneLoader;
    Object* newObject(std::string name);
    void copyInto(const Object& src, Object* dst, std::unordered_map<uint64_t, Handle>& map,
                  std::vector<std::pair<Component*, const Component*>>& comps);
    void componentLiveChanged(Component* c, bool live, bool objectDeactivated);
    void queueCreate(Behaviour* b);
    void addBehaviour(Behaviour* b);
    void destroyNow(Object* o);
    void bringToLife(Object* copy);
    Object* copyHierarchy(const Object& original);
    void destroyComponentNow(Component* c);
    void removeRoot(Object* o);

    // The components of one queried type, kept as they are added, destroyed and moved, so that
    // modules asking every frame never walk the tree. Made on the first question for that type.
    struct ComponentList {
        bool (*is)(const Component*) = nullptr;  // componentAs: one cast per concrete type
        std::vector<Component*> items;           // scene order
        bool matches(const Component* c) const { return is(c); }
    };
    static int newListSlot();
    template <class T>
    static int listSlot() {
        static const int slot = newListSlot();
        return slot;
    }
    template <class T>
    ComponentList& componentList() const {
        const auto slot = static_cast<size_t>(listSlot<T>());
        if (slot >= lists_.size()) lists_.resize(slot + 1);
        if (!lists_[slot]) lists_[slot] = makeList([](const Component* c) { return componentAs<T>(c) != nullptr; });
        return *lists_[slot];
    }
    std::unique_ptr<ComponentList> makeList(bool (*is)(const Component*)) const;
    bool inRunningWorld(const Object* o) const;
    bool sceneOrderBefore(const Component* a, const Component* b) const;
    void listComponent(Component* c);
    void unlistComponents(std::vector<Component*> doomed);
    void listTree(Object* o);
    void unlistTree(Object* o);

    Time time_;
    std::unique_ptr<Random> random_;  // behind a pointer so that includers need not parse <random>
    Environment env_;
    RoutineScheduler routines_;
    std::unique_ptr<SceneManager> scenes_;
    std::vector<std::unique_ptr<Object>> objects_;
    std::vector<Object*> roots_;
    std::vector<Behaviour*> behaviours_;
    std::vector<Handle> pendingCreate_;
    std::vector<Handle> pendingDestroy_;
    std::vector<Handle> delayedDestroy_;
    std::vector<Handle> pendingComponentDestroy_;
    std::vector<std::unique_ptr<Module>> modules_;
    std::unordered_map<std::type_index, Module*> modulesByType_;
    mutable std::vector<std::unique_ptr<ComponentList>> lists_;  // by listSlot<T>()
    mutable std::vector<const Object*> chainA_, chainB_;          // scratch for sceneOrderBefore
    std::unordered_map<std::string, Handle> prefabs_;
    // Prefabs being read right now, outermost first: one that needs itself is a cycle, not a recursion.
    std::vector<std::string> prefabsLoading_;
    Object* templateRoot_ = nullptr;
    bool behavioursDirty_ = false;
    bool inFrame_ = false;
    int building_ = 0;
    std::uint64_t structureVersion_ = 0;
};

}  // namespace engine
