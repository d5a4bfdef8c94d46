// Doors the navigation knows: a doorway baked walkable as door polygons, closed to agents and path
// queries while its door is shut, open at once when the leaf swings. Real Detour, a scene file.
#include "NavTestScenes.h"
#include "NavWorld.h"
#include "engine/nav/NavDoor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace engine;

const Vec3 kWest(-4, 0, 0);
const Vec3 kEast(4, 0, 0);

class DoorWorld : public navtest::NavWorld {
protected:
    void SetUp() override {
        NavWorld::SetUp();
        load("DoorRoom");
        ASSERT_NE(nav->mesh(), nullptr) << nav->bakeError();
    }
    void swing(float degrees) { world.findPath("Door/Hinge")->setLocalRotation(fromEuler({0, degrees, 0})); }
    // Chases `goal` for up to `frames` steps, re-aimed every step as the enemies do.
    void chase(const Vec3& goal, int frames) {
        for (int i = 0; i < frames; ++i) {
            guard().setDestination(goal);
            if (guard().hasArrived()) return;
            steps(1);
        }
    }
};

float flat(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The DoorRoom's floor and walls as bare geometry, with its doorway as a door volume.
NavGeometry doorRoomGeometry(const NavDoorVolume& door) {
    NavGeometry g;
    g.addBox({0, -0.5f, 0}, {20, 1, 20});
    g.addBox({0, 1.2f, 5.3f}, {0.2f, 2.4f, 9.4f});
    g.addBox({0, 1.2f, -5.3f}, {0.2f, 2.4f, 9.4f});
    g.doors.push_back(door);
    return g;
}

NavMeshSettings doorRoomSettings() {
    NavMeshSettings s;
    s.cellHeight = 0.1f;
    return s;
}

const NavDoorVolume kDoorway{{0, 1.1f, 0}, {0.6f, 1.1f, 0.3f}, fromEuler({0, 90, 0})};

TEST(NavDoorBake, SameGeometryBakesTheSameDoorPolygonsEveryTime) {
    const auto first = navtest::bakeOrFail(doorRoomGeometry(kDoorway), doorRoomSettings());
    const auto second = navtest::bakeOrFail(doorRoomGeometry(kDoorway), doorRoomSettings());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->polygonCount(), second->polygonCount());
    ASSERT_EQ(first->doorCount(), 1);
    ASSERT_FALSE(first->doorPolygons(0).empty());
    EXPECT_EQ(first->doorPolygons(0), second->doorPolygons(0));
    // Open, the doorway joins the rooms: one island either side of the wall.
    EXPECT_TRUE(first->isReachable(kWest, kEast));
}

TEST(NavDoorBake, ADoorVolumeThatIsNoNumberOrOffTheFloorMarksNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const NavDoorVolume bad[] = {
        {{nan, 1.1f, 0}, {0.6f, 1.1f, 0.3f}, identityQuat()},
        {{0, 1.1f, 0}, {0.6f, 1.1f, 0.3f}, Quat(nan, 0, 0, 0)},
        {{0, 30, 0}, {0.6f, 1.1f, 0.3f}, identityQuat()},  // high above the floor
    };
    for (const NavDoorVolume& door : bad) {
        auto mesh = navtest::bakeOrFail(doorRoomGeometry(door), doorRoomSettings());
        ASSERT_TRUE(mesh);
        ASSERT_EQ(mesh->doorCount(), 1);
        EXPECT_TRUE(mesh->doorPolygons(0).empty());
        EXPECT_TRUE(mesh->setDoorShut(0, true));
        EXPECT_TRUE(mesh->isReachable(kWest, kEast)) << "a door with no doorway closes nothing";
    }
}

TEST_F(DoorWorld, DoorwayIsBakedAsDoorPolygonsAndTheLeafIsLeftOut) {
    const NavMesh& mesh = *nav->mesh();
    ASSERT_EQ(mesh.doorCount(), 1);
    EXPECT_FALSE(mesh.doorPolygons(0).empty());
    EXPECT_TRUE(mesh.isDoorShut(0)) << "the leaf stands at its closed rotation";
    const NavGeometry g = nav->collectGeometry(world);
    EXPECT_EQ(g.indices.size(), 3u * 36u) << "floor and two walls; the leaf's box is not baked";
    ASSERT_EQ(g.doors.size(), 1u);
    EXPECT_LT(glm::length(g.doors[0].centre - Vec3(0, 1.1f, 0)), 1e-4f);
}

TEST_F(DoorWorld, ShutDoorRefusesPathsAndOpenDoorGivesThem) {
    const NavMesh& mesh = *nav->mesh();
    struct Case {
        float hinge;
        bool reachable;
    };
    // Turned less than the door's openAngle (30) it still counts as shut.
    for (const Case c : {Case{0, false}, Case{-20, false}, Case{-45, true}, Case{-100, true}, Case{0, false}}) {
        swing(c.hinge);
        steps(1);
        SCOPED_TRACE(c.hinge);
        EXPECT_EQ(mesh.isDoorShut(0), !c.reachable);
        EXPECT_EQ(mesh.isReachable(kWest, kEast), c.reachable);
        const auto path = mesh.findPath(kWest, kEast, mesh.defaultSearchExtents());
        ASSERT_FALSE(path.empty());
        if (c.reachable)
            EXPECT_LT(flat(path.back(), kEast), 0.05f);
        else
            EXPECT_LT(path.back().x, 0.0f) << "the way ends on the near side of the door";
    }
}

TEST_F(DoorWorld, ChaserWaitsAtShutDoorWalksThroughOpenOneAndIsStoppedWhenItShutsAgain) {
    chase(kEast, 300);
    EXPECT_LT(guardAt().x, -0.1f) << "the shut door keeps the guard in the west room";
    EXPECT_LT(flat(guardAt(), Vec3(0, 0, 0)), 1.0f) << "it waits at the door, as close as it can get";

    swing(-100);
    chase(kEast, 300);
    EXPECT_TRUE(guard().hasArrived());
    EXPECT_LT(flat(guardAt(), kEast), 0.3f) << "through the opened door to the goal";

    // A guard already sent on its way re-plans the moment the door shuts in front of it.
    swing(0);
    ASSERT_TRUE(guard().setDestination(kWest));
    steps(300);
    EXPECT_GT(guardAt().x, 0.1f) << "shut again, the door keeps it in the east room";
}

TEST_F(DoorWorld, GuardInTheDoorwayWhenItShutsIsPutOutOfIt) {
    swing(-100);
    steps(1);
    ASSERT_TRUE(guard().warp({0, 0, 0}));
    EXPECT_LT(std::abs(guardAt().x), 0.05f) << "standing in the open doorway";
    swing(0);
    steps(2);
    EXPECT_TRUE(guard().isOnNavMesh());
    EXPECT_GE(std::abs(guardAt().x), 0.15f) << "moved to one side of the doorway";
    // Shut polygons are no polygons to the mesh's queries either: the nearest place to stand in the
    // doorway's middle lies beside it.
    const auto nearest = nav->mesh()->nearestPoint({0, 0, 0}, {0.5f, 1, 0.5f});
    ASSERT_TRUE(nearest);
    EXPECT_GE(std::abs(nearest->x), 0.15f);
}

TEST_F(DoorWorld, DoorThatIsItsOwnLeafIsMarkedWhereItStandsShut) {
    // Like a door hung straight on its hinge object: the leaf is the door, and the scene starts
    // with it standing open; the doorway is still where the door shuts.
    Object* hinge = world.createObject("Hinged");
    hinge->setPosition({0, 0, 0.6f});
    hinge->setRotation(fromEuler({0, 90 - 100, 0}));
    auto* door = hinge->addComponent<NavDoor>();
    door->leaf = "";
    door->closedRotation = {0, 90, 0};
    door->center = {0.6f, 1.1f, 0};
    world.destroy(world.findPath("Door"));
    steps(1);
    ASSERT_TRUE(nav->bake(world)) << nav->bakeError();
    const NavGeometry g = nav->collectGeometry(world);
    ASSERT_EQ(g.doors.size(), 1u);
    EXPECT_LT(glm::length(g.doors[0].centre - Vec3(0, 1.1f, 0)), 1e-4f) << "the doorway, not the open leaf";
    EXPECT_FALSE(nav->mesh()->isDoorShut(0));
    EXPECT_TRUE(nav->mesh()->isReachable(kWest, kEast));
    hinge->setLocalRotation(fromEuler({0, 90, 0}));
    steps(1);
    EXPECT_TRUE(nav->mesh()->isDoorShut(0));
    EXPECT_FALSE(nav->mesh()->isReachable(kWest, kEast));
}

TEST_F(DoorWorld, DoorRidingOnAnotherDoorsLeafIsNoDoorway) {
    // Bars hung inside a door that swings as a whole move with it; only the outer door counts.
    Object* bars = world.createObject("Bars", world.findPath("Door/Hinge/Leaf"));
    bars->addComponent<NavDoor>();
    EXPECT_EQ(NavModule::collectDoors(world).size(), 1u);
    auto* outer = world.findPath("Door")->getComponent<NavDoor>();
    outer->leaf = "Hinge/Leaf";
    EXPECT_EQ(NavModule::collectDoors(world).size(), 1u);
    outer->leaf = "Nowhere";
    EXPECT_EQ(NavModule::collectDoors(world).size(), 2u) << "with no leaf to ride on, both are doors";
}

}  // namespace
