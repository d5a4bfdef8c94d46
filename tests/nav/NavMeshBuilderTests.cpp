#include "NavTestScenes.h"

#include <limits>
#include <string>
#include <vector>

using engine::NavGeometry;
using engine::NavMeshBuilder;
using engine::NavMeshSettings;
using engine::Vec3;
using namespace navtest;

TEST(NavMeshBake, FloorWithCrateGivesWalkableMeshAroundTheCrate) {
    auto mesh = bakeOrFail(floorGeometry(true));
    ASSERT_TRUE(mesh);
    EXPECT_GT(mesh->polygonCount(), 0);

    // A point on open floor is on the mesh, at floor height.
    auto onFloor = mesh->nearestPoint({-6, 0.5f, 3});
    ASSERT_TRUE(onFloor);
    EXPECT_NEAR(onFloor->x, -6, 0.05f);
    EXPECT_NEAR(onFloor->z, 3, 0.05f);
    EXPECT_NEAR(onFloor->y, 0, 0.25f);

    // The crate's centre is not walkable: the nearest point is outside the crate, kept an agent
    // radius away from its sides.
    auto nearCrate = mesh->nearestPoint({0.5f, 0, 0}, {4, 1, 4});
    ASSERT_TRUE(nearCrate);
    EXPECT_GE(distanceToCrate(*nearCrate), 0.3f);
    EXPECT_LE(distanceToCrate(*nearCrate), 0.7f);

    // Walls of the floor slab are eroded too.
    auto nearEdge = mesh->nearestPoint({kFloorHalf - 0.05f, 0, 5});
    ASSERT_TRUE(nearEdge);
    EXPECT_LT(nearEdge->x, kFloorHalf - 0.3f);
}

TEST(NavMeshBake, NearestPointOutsideSearchBoxIsNothing) {
    auto mesh = bakeOrFail(floorGeometry(false));
    ASSERT_TRUE(mesh);
    EXPECT_FALSE(mesh->nearestPoint({50, 0, 50}, {2, 2, 2}));
    EXPECT_FALSE(mesh->nearestPoint({0, 20, 0}, {2, 2, 2}));
    EXPECT_TRUE(mesh->nearestPoint({0, 20, 0}, {2, 25, 2}));
}

TEST(NavMeshBake, ReachabilityFollowsConnectedFloor) {
    // Two slabs with a 3 m gap between them: each is walkable, neither reaches the other.
    NavGeometry g;
    g.addBox({-6, -0.5f, 0}, {8, 1, 8});
    g.addBox({6, -0.5f, 0}, {8, 1, 8});
    g.addBox({-6, 1, 0}, {1, 2, 4});  // a wall inside the left slab, to walk around
    auto mesh = bakeOrFail(g);
    ASSERT_TRUE(mesh);
    EXPECT_TRUE(mesh->isReachable({-8, 0, 0}, {-4, 0, 0}));
    EXPECT_TRUE(mesh->isReachable({4, 0, 2}, {8, 0, -2}));
    EXPECT_FALSE(mesh->isReachable({-8, 0, 0}, {8, 0, 0}));
    EXPECT_FALSE(mesh->isReachable({-8, 0, 0}, {-8, 0, 40}));  // nowhere near the mesh

    // From the left slab, a point on the right one is reached at the left slab's nearest edge.
    auto reachable = mesh->nearestReachablePoint({-8, 0, 0}, {4.5f, 0, 1}, {3, 2, 3});
    ASSERT_TRUE(reachable);
    EXPECT_NEAR(reachable->x, -2.5f, 0.2f);
    EXPECT_NEAR(reachable->z, 1, 0.1f);
    auto direct = mesh->nearestReachablePoint({-8, 0, 0}, {-4, 0, 1}, {3, 2, 3});
    ASSERT_TRUE(direct);
    EXPECT_NEAR(direct->x, -4, 0.05f);
    // Far beyond the floor's edge: nothing near the target, though from's island reaches toward it.
    EXPECT_FALSE(mesh->nearestReachablePoint({-8, 0, 0}, {-8, 0, -9}, {1, 2, 1}));

    struct Case {
        const char* what;
        Vec3 from, target;
        bool found;
        float x, z;
    };
    const Case cases[] = {
        {"on from's island: the target's own point", {-8, 0, 0}, {-4, 0, 1}, true, -4, 1},
        {"on the other slab: the near edge of from's", {-8, 0, 0}, {4.5f, 0, 1}, true, -2.5f, 1},
        {"off every floor, 5 m past the edge: the edge below it", {-8, 0, 0}, {-8, 0, -9}, true, -8, -3.6f},
        {"off every floor, too far to search", {-8, 0, 0}, {-8, 0, -40}, false, 0, 0},
        {"from off every floor", {-8, 0, 40}, {-8, 0, 0}, false, 0, 0},
    };
    for (const Case& c : cases) {
        const auto toward = mesh->reachablePointToward(c.from, c.target, {1, 2, 1});
        ASSERT_EQ(toward.has_value(), c.found) << c.what;
        if (!toward) continue;
        EXPECT_NEAR(toward->x, c.x, 0.25f) << c.what;
        EXPECT_NEAR(toward->z, c.z, 0.25f) << c.what;
        EXPECT_TRUE(mesh->isReachable(c.from, *toward, {1, 2, 1})) << c.what;
    }
}

TEST(NavMeshBake, MonotoneAndLayerPartitionsAlsoBake) {
    for (auto partition : {engine::NavPartition::Monotone, engine::NavPartition::Layers}) {
        NavMeshSettings s;
        s.partition = partition;
        auto mesh = bakeOrFail(floorGeometry(true), s);
        ASSERT_TRUE(mesh);
        EXPECT_TRUE(mesh->isReachable({-6, 0, 0}, {6, 0, 0}));
    }
}

struct NoMeshCase {
    const char* name;
    std::vector<Vec3> vertices;
    std::vector<int> indices;
    NavMeshSettings settings;
    const char* reasonContains;
};

class NavMeshBakeWithoutMesh : public ::testing::TestWithParam<NoMeshCase> {};

TEST_P(NavMeshBakeWithoutMesh, ReportsWhyInsteadOfCrashing) {
    const auto& c = GetParam();
    auto result = NavMeshBuilder::bake(c.vertices, c.indices, c.settings);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.mesh, nullptr);
    EXPECT_NE(result.error.find(c.reasonContains), std::string::npos) << result.error;
}

NavGeometry tinyPlatform() {
    NavGeometry g;
    g.addBox({0, 0, 0}, {0.5f, 0.2f, 0.5f});  // narrower than an agent once walls are kept clear
    return g;
}

NavGeometry upsideDownQuad() {
    NavGeometry g;
    g.vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    g.indices = {0, 1, 2, 0, 2, 3};  // wound facing down: a ceiling, not a floor
    return g;
}

NavGeometry wallOnly() {
    NavGeometry g;
    g.vertices = {{-5, 0, 0}, {5, 0, 0}, {5, 3, 0}, {-5, 3, 0}};
    g.indices = {0, 1, 2, 0, 2, 3};
    return g;
}

NavMeshSettings badCellSize() {
    NavMeshSettings s;
    s.cellSize = 0;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavMeshBakeWithoutMesh,
    ::testing::Values(
        NoMeshCase{"NoTriangles", {}, {}, {}, "no walkable geometry"},
        NoMeshCase{"OnlyAWall", wallOnly().vertices, wallOnly().indices, {}, "no walkable geometry"},
        NoMeshCase{"Ceiling", upsideDownQuad().vertices, upsideDownQuad().indices, {}, "no walkable geometry"},
        NoMeshCase{"TooSmallForAnAgent", tinyPlatform().vertices, tinyPlatform().indices, {}, "no walkable geometry"},
        NoMeshCase{"IndexOutOfRange", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 2, 7}, {}, "outside the 3 vertices"},
        NoMeshCase{"NegativeIndex", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, -1, 1}, {}, "outside"},
        NoMeshCase{"DanglingIndices", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 2}, {}, "not a multiple of 3"},
        NoMeshCase{"NotANumber",
                   {{0, 0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0, 0}, {0, 0, 1}},
                   {0, 2, 1}, {}, "not a finite number"},
        NoMeshCase{"ZeroCellSize", floorGeometry(false).vertices, floorGeometry(false).indices, badCellSize(),
                   "cellSize"}),
    [](const auto& info) { return std::string(info.param.name); });
