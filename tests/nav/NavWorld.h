#pragma once
// A running world with physics and navigation for the tests that load a scene of tests/nav/data and
// step it; the scene's agent is the object "Guard".
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/nav/NavComponents.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavModule.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace navtest {

class NavWorld : public ::testing::Test {
protected:
    void SetUp() override {
        engine::registerPhysicsComponents();
        engine::registerNavComponents();
        world.addModule(std::make_unique<engine::PhysicsModule>());
        nav = world.addModule(std::make_unique<engine::NavModule>());
    }
    void load(const std::string& name) {
        world.scenes().registerScene(name, std::string(NAV_TEST_DATA) + "/scenes/" + name + ".json");
        ASSERT_TRUE(world.scenes().loadNow(name)) << world.scenes().lastErrors().joined();
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) world.frame(world.time().fixedDeltaTime());
    }
    engine::NavMeshAgent& guard() { return *world.findPath("Guard")->getComponent<engine::NavMeshAgent>(); }
    engine::Vec3 guardAt() { return world.findPath("Guard")->position(); }

    engine::World world;
    engine::NavModule* nav = nullptr;
};

}  // namespace navtest
