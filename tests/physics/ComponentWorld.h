/*
 * Shared fixture for tests that drive physics through components: it sets up a world with the
 * physics module, loads a scene by name and steps it one fixed step per frame. A recorder
 * component placed on objects notes the trigger callbacks, so a test can load, step, then look up
 * objects by path and read the counts.
 */
#pragma once
// A running World with the physics module and the scenes of tests/physics/data.
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace physics_test {

using namespace engine;

// Counts what the physics module tells it, and by whom.
class TriggerRecorder : public Behaviour {
public:
    int enters = 0, exits = 0;
    std::vector<std::string> others;
    std::vector<std::string> own;  // which of our colliders each enter was about
    void triggerEnter(Component& other) override {
        ++enters;
        others.push_back(other.object().name());
        // The reporting collider is asked for during the callback; a null one is still recorded as
        // "(none)", so own and others keep matching indices.
        const Collider* mine = physics(world()).reportingCollider();
        own.push_back(mine ? mine->object().name() : "(none)");
    }
    void triggerExit(Component&) override { ++exits; }
};

class ComponentWorld : public ::testing::Test {
protected:
    void SetUp() override {
        registerPhysicsComponents();
        TypeRegistry::add<TriggerRecorder>("TriggerRecorder");
        world.env().dataDir = PHYSICS_TEST_DATA;
        phys = world.addModule(std::make_unique<PhysicsModule>());
    }
    // A failed ASSERT leaves only this helper, not the calling test.
    void load(const std::string& name) {
        world.scenes().registerScene(name, std::string(PHYSICS_TEST_DATA) + "/scenes/" + name + ".json");
        ASSERT_TRUE(world.scenes().loadNow(name)) << world.scenes().lastErrors().joined();
    }
    // One frame of exactly one fixed step.
    void steps(int n) {
        for (int i = 0; i < n; ++i) world.frame(world.time().fixedDeltaTime());
    }
    // The path must name an existing object; EXPECT is used because gtest's ASSERT macros need a
    // function returning void.
    Object& obj(const std::string& path) {
        Object* o = world.findPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    template <class T>
    T& comp(const std::string& path) {
        T* c = obj(path).getComponent<T>();
        EXPECT_NE(c, nullptr) << path;
        return *c;
    }

    World world;
    // Not owned: the world holds the module.
    PhysicsModule* phys = nullptr;
};

}  // namespace physics_test
