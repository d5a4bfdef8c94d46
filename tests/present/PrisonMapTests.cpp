// The prison map every level plays in (data/prefabs/PrisonMap.json and its rooms), read by the real
// loader into a world with real Bullet and a navigation mesh baked by real Recast: guards walk from
// the corridor into every open room, not through a closed door, and the follow camera meets walls.
#include "engine/core/CoreComponents.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/nav/NavComponents.h"
#include "engine/nav/NavModule.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/present/RenderComponents.h"
#include "engine/present/RenderModule.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

using namespace engine;

namespace {

// The navigation settings every level scene bakes the map with (they are alike in all ten).
Json levelScene(int n) {
    std::ifstream in(std::string(IRONYARD_DATA_DIR) + "/scenes/Level" + std::to_string(n) + ".json");
    return Json::parse(in);
}

NavMeshSettings levelNavigation() {
    std::vector<int> excluded;
    std::vector<std::string> problems;
    NavMeshSettings s = NavModule::readSettings(levelScene(1)["settings"]["navigation"], excluded, problems);
    EXPECT_EQ(problems.size(), 0u) << (problems.empty() ? "" : problems.front());
    return s;
}

class PrisonMap : public testing::Test {
protected:
    void SetUp() override {
        registerCoreComponents();
        registerPhysicsComponents();
        registerRenderComponents();
        registerNavComponents();
        world.env().dataDir = IRONYARD_DATA_DIR;
        world.addModule(std::make_unique<PhysicsModule>());
        world.addModule(std::make_unique<RenderModule>());
        ErrorList errors;
        Object* tmpl = SceneLoader::loadPrefab(world, "PrisonMap", errors);
        ASSERT_TRUE(errors.empty()) << errors.joined();
        ASSERT_NE(tmpl, nullptr);
        map = world.instantiate(*tmpl, Vec3(0, 0, 0), identityQuat());
        world.frame(1.0f / 50.0f);
    }

    const NavMesh* bakedMesh() {
        NavModule& nav = navigation(world);
        nav.settings() = levelNavigation();
        EXPECT_TRUE(nav.bake(world)) << nav.bakeError();
        return nav.mesh();
    }

    World world;
    Object* map = nullptr;
};

// Where the level scripts stand: the players' start points in the corridor.
const Vec3 kCorridor{0, 0, -6};

TEST_F(PrisonMap, GuardsWalkFromTheCorridorIntoEveryOpenRoomButNotThroughAClosedDoor) {
    const NavMesh* mesh = bakedMesh();
    ASSERT_NE(mesh, nullptr);
    struct Case {
        const char* place;
        Vec3 at;
        bool reachable;
    };
    const Case cases[] = {
        {"corridor, east end", {9, 0, 1}, true},
        {"washroom", {0, 0, 10}, true},
        {"cell B (the player's, open doorway)", {10, 0, 8}, true},
        {"cafeteria", {-9, 0, 7}, true},
        {"scientist's lab", {-6, 0, -7}, true},
        {"record room", {-6, 0, -15}, true},
        {"solitary anteroom", {6, 0, -7}, true},
        {"solitary cell 1 (through its barred doorway)", {10, 0, -5}, true},
        {"gatehouse", {8, 0, -15}, true},
        {"yard", {0, 0, -25}, true},
        {"cell A behind its closed barred door", {6, 0, 9}, false},
        {"solitary cell 2 behind its closed steel door", {10, 0, -9}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.place);
        EXPECT_EQ(mesh->isReachable(kCorridor, k.at), k.reachable);
    }
}

TEST_F(PrisonMap, ACellDoorOpenedByALevelLetsGuardsIn) {
    // What a level's `set` override on the map does ("Cells/DoorA/Hinge.localRotation").
    Object* hinge = map->findChild("Cells/DoorA/Hinge");
    ASSERT_NE(hinge, nullptr);
    hinge->setLocalRotation(fromEuler({0, -100, 0}));
    world.frame(1.0f / 50.0f);
    const NavMesh* mesh = bakedMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->isReachable(kCorridor, {6, 0, 9}));
}

TEST_F(PrisonMap, DoorsOpenAndShutTheWayAsTheyTurnWithoutABake) {
    const NavMesh* mesh = bakedMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->doorCount(), 3) << "cell A's door, solitary cell 2's door, the gate";
    struct Case {
        const char* door;
        Vec3 from, inside;
    };
    // The guard's desk in the solitary anteroom stands so close to cell 2's doorway that an agent
    // cannot get round it to the door; the way is tried from the doorway's anteroom side.
    const Case cases[] = {{"Cells/DoorA", kCorridor, {6, 0, 9}}, {"Solitary/CellDoor2", {7.4f, 0, -9}, {10, 0, -9}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.door);
        Object* hinge = map->findChild(std::string(k.door) + "/Hinge");
        ASSERT_NE(hinge, nullptr);
        EXPECT_FALSE(mesh->isReachable(k.from, k.inside));
        hinge->setLocalRotation(fromEuler({0, -100, 0}));
        world.frame(world.time().fixedDeltaTime());
        EXPECT_TRUE(mesh->isReachable(k.from, k.inside)) << "opened";
        hinge->setLocalRotation(identityQuat());
        world.frame(world.time().fixedDeltaTime());
        EXPECT_FALSE(mesh->isReachable(k.from, k.inside)) << "shut again";
    }
    EXPECT_EQ(navigation(world).mesh(), mesh) << "the same mesh throughout: doors change flags, not the bake";
}

TEST_F(PrisonMap, RaysAlongTheCorridorEndOnWallsTheFollowCameraKnows) {
    struct Case {
        const char* towards;
        Vec3 from, dir;
    };
    const Case cases[] = {
        {"east, the solitary's side wall", {0, 1.5f, -8}, {1, 0, 0}},
        {"west, the lab's wall", {0, 1.5f, -9}, {-1, 0, 0}},
        {"north, the cells' wall", {9, 1.5f, 1}, {0, 0, 1}},
        {"east end window's wall", {0, 0.5f, 3}, {1, 0, 0}},
        {"cafeteria, west outer wall", {-8, 1.5f, 5}, {-1, 0, 0}},
        {"yard, south wall", {0, 1.5f, -24}, {0, 0, -1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.towards);
        auto hit = physics(world).raycast(k.from, k.dir, 30);
        ASSERT_TRUE(hit.has_value());
        ASSERT_NE(hit->collider, nullptr);
        EXPECT_TRUE(hit->collider->object().compareTag("wall")) << hit->collider->object().path();
    }
}

// Each level scene is the skeleton, the map, its own content root and its settings: nothing of the
// prison is copied into it, and it bakes the map as the navigation test above does.
TEST(PrisonMapScenes, EveryLevelUsesTheMapAndHoldsOnlyItsOwnContentRoot) {
    const Json navigation1 = levelScene(1)["settings"]["navigation"];
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE("Level" + std::to_string(n));
        const Json scene = levelScene(n);
        EXPECT_EQ(scene["settings"]["navigation"], navigation1);
        int maps = 0, skeletons = 0;
        const Json* levels = nullptr;
        for (const Json& o : scene["objects"]) {
            const std::string prefab = o.value("prefab", "");
            const std::string name = o.value("name", "");
            EXPECT_NE(name, "Yard") << "a copy of the old yard";
            if (prefab == "PrisonMap") ++maps;
            if (prefab == "GameplaySkeleton") {
                ++skeletons;
                const std::string slot = "GameManager:ScriptManager.levels[" + std::to_string(n - 1) + "]";
                ASSERT_TRUE(o.contains("set") && o["set"].contains(slot));
                EXPECT_EQ(o["set"][slot], "Levels/Level" + std::to_string(n));
            }
            if (name == "Levels") levels = &o;
        }
        EXPECT_EQ(maps, 1);
        EXPECT_EQ(skeletons, 1);
        ASSERT_NE(levels, nullptr);
        ASSERT_EQ((*levels)["children"].size(), 1u);
        EXPECT_EQ((*levels)["children"][0]["name"], "Level" + std::to_string(n));
    }
}

}  // namespace
