#include "engine/nav/NavCrowd.h"

#include "NavTestScenes.h"

#include <functional>
#include <vector>

using engine::NavAgentId;
using engine::NavAgentParams;
using engine::NavCrowd;
using engine::Vec3;
using namespace navtest;

namespace {

class CrateYard : public ::testing::Test {
protected:
    void SetUp() override {
        mesh = bakeOrFail(floorGeometry(true));
        ASSERT_TRUE(mesh);
        crowd = std::make_unique<NavCrowd>(*mesh, 16, 0.5f);
    }

    // Steps the crowd until `done` holds or `seconds` pass; calls `each` after every step.
    // Returns the seconds taken, or -1 when `done` never held.
    float run(float seconds, const std::function<bool()>& done, const std::function<void()>& each = {}) {
        for (int i = 0; i * kDt < seconds; ++i) {
            crowd->update(kDt);
            if (each) each();
            if (done()) return (i + 1) * kDt;
        }
        return -1;
    }

    NavAgentParams params(float stoppingDistance = 0.5f) {
        NavAgentParams p;
        p.stoppingDistance = stoppingDistance;
        return p;
    }

    std::unique_ptr<engine::NavMesh> mesh;
    std::unique_ptr<NavCrowd> crowd;
};

TEST_F(CrateYard, AgentWalksAroundTheCrateToItsGoal) {
    const Vec3 start{-6, 0, 0}, goal{6, 0, 0};
    const NavAgentId a = crowd->addAgent(start, params(0.5f));
    ASSERT_TRUE(a.valid());
    ASSERT_TRUE(crowd->setDestination(a, goal));

    float walked = 0, closestToCrate = 1e9f;
    Vec3 last = crowd->position(a);
    const float took = run(20, [&] { return crowd->hasArrived(a); }, [&] {
        const Vec3 p = crowd->position(a);
        walked += horizontalDistance(p, last);
        last = p;
        closestToCrate = std::min(closestToCrate, distanceToCrate(p));
    });

    ASSERT_GT(took, 0) << "never arrived; ended at x=" << last.x << " z=" << last.z;
    EXPECT_GT(walked, 12.0f + 0.5f);  // the straight line runs through the crate
    EXPECT_GE(closestToCrate, 0.2f) << "cut through the crate";
    EXPECT_LE(horizontalDistance(crowd->position(a), goal), 0.5f + 0.05f);
    EXPECT_GE(horizontalDistance(crowd->position(a), goal), 0.3f) << "should halt at the stopping distance";
    EXPECT_FALSE(crowd->hasPath(a));
    EXPECT_LE(crowd->remainingDistance(a), 0.55f);

    // Having arrived it stays put.
    const Vec3 arrivedAt = crowd->position(a);
    run(1, [] { return false; });
    EXPECT_LT(horizontalDistance(crowd->position(a), arrivedAt), 0.01f);
    EXPECT_NEAR(glm::length(crowd->velocity(a)), 0, 1e-4f);
}

TEST_F(CrateYard, RemainingDistanceFollowsThePathNotTheStraightLine) {
    const NavAgentId a = crowd->addAgent({-6, 0, 0}, params(0.1f));
    ASSERT_TRUE(crowd->setDestination(a, {6, 0, 0}));
    run(0.2f, [] { return false; });
    ASSERT_TRUE(crowd->hasPath(a));
    EXPECT_FALSE(crowd->pathPending(a));
    const float straight = horizontalDistance(crowd->position(a), {6, 0, 0});
    EXPECT_GT(crowd->remainingDistance(a), straight + 0.3f);
    EXPECT_LT(crowd->remainingDistance(a), straight + 4.0f);
}

TEST_F(CrateYard, StopHaltsAndResumeWalksOnToTheGoal) {
    const Vec3 goal{6, 0, 6};
    const NavAgentId a = crowd->addAgent({-6, 0, -6}, params(0.3f));
    ASSERT_TRUE(crowd->setDestination(a, goal));
    run(1.0f, [] { return false; });
    ASSERT_GT(glm::length(crowd->velocity(a)), 1.0f) << "should be under way";

    crowd->stop(a);
    EXPECT_TRUE(crowd->isStopped(a));
    const Vec3 stoppedAt = crowd->position(a);
    run(2.0f, [] { return false; });
    EXPECT_LT(horizontalDistance(crowd->position(a), stoppedAt), 0.01f);
    EXPECT_NEAR(glm::length(crowd->velocity(a)), 0, 1e-4f);
    EXPECT_FALSE(crowd->hasArrived(a));

    // A destination given while stopped is remembered, not walked to.
    const Vec3 newGoal{6, 0, -6};
    ASSERT_TRUE(crowd->setDestination(a, newGoal));
    run(1.0f, [] { return false; });
    EXPECT_LT(horizontalDistance(crowd->position(a), stoppedAt), 0.01f);

    ASSERT_TRUE(crowd->resume(a));
    EXPECT_FALSE(crowd->isStopped(a));
    ASSERT_GT(run(20, [&] { return crowd->hasArrived(a); }), 0);
    EXPECT_LE(horizontalDistance(crowd->position(a), newGoal), 0.35f);
}

TEST_F(CrateYard, ResumeWithoutDestinationDoesNothing) {
    const NavAgentId a = crowd->addAgent({-6, 0, -6});
    crowd->stop(a);
    EXPECT_FALSE(crowd->resume(a));
    run(0.5f, [] { return false; });
    EXPECT_LT(horizontalDistance(crowd->position(a), {-6, 0, -6}), 0.01f);
}

struct OffMeshCase {
    const char* name;
    Vec3 target;
    Vec3 expected;  // the nearest walkable point
    float tolerance;
};

class CrateYardOffMesh : public CrateYard, public ::testing::WithParamInterface<OffMeshCase> {};

TEST_P(CrateYardOffMesh, DestinationOffTheMeshGoesToTheNearestPoint) {
    const auto& c = GetParam();
    const NavAgentId a = crowd->addAgent({-6, 0, -6}, params(0.0f));
    ASSERT_TRUE(crowd->setDestination(a, c.target));
    const auto snapped = crowd->destination(a);
    ASSERT_TRUE(snapped);
    const auto nearest = mesh->nearestReachablePoint(crowd->position(a), c.target, crowd->searchExtents());
    ASSERT_TRUE(nearest);
    EXPECT_LT(glm::distance(*snapped, *nearest), 1e-4f);

    ASSERT_GT(run(20, [&] { return crowd->hasArrived(a); }), 0);
    const Vec3 p = crowd->position(a);
    EXPECT_NEAR(p.x, c.expected.x, c.tolerance);
    EXPECT_NEAR(p.z, c.expected.z, c.tolerance);
    EXPECT_GE(distanceToCrate(p), 0.2f);
}

// The walkable floor keeps about half a metre from the crate and from the floor's edge (the agent
// radius rounded up to whole cells, plus the crate's cells). The crate's top is an island of its
// own: a destination there or inside the crate ends on the floor beside the nearest side.
INSTANTIATE_TEST_SUITE_P(
    Cases, CrateYardOffMesh,
    ::testing::Values(OffMeshCase{"InsideTheCrate", {0.5f, 1, -1.2f}, {0.5f, 0, -2.55f}, 0.2f},
                      OffMeshCase{"OnTopOfTheCrate", {-1.5f, 2, 0.3f}, {-2.55f, 0, 0.3f}, 0.2f},
                      OffMeshCase{"BeyondTheFloorEdge", {12, 0, 3}, {9.5f, 0, 3}, 0.2f},
                      OffMeshCase{"UnderTheFloor", {5, -3, 5}, {5, 0, 5}, 0.1f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CrateYard, DestinationFarFromAnyMeshIsRefusedAndLeavesTheAgentAlone) {
    const NavAgentId a = crowd->addAgent({-6, 0, -6});
    ASSERT_TRUE(crowd->setDestination(a, {-6, 0, 6}));
    run(0.5f, [] { return false; });
    EXPECT_FALSE(crowd->setDestination(a, {100, 0, 100}));
    ASSERT_TRUE(crowd->destination(a));
    EXPECT_NEAR(crowd->destination(a)->z, 6, 0.05f);
    ASSERT_GT(run(20, [&] { return crowd->hasArrived(a); }), 0);
}

TEST_F(CrateYard, TwoAgentsKeepApart) {
    NavAgentParams p = params(0.2f);
    p.separationWeight = 8;
    // Head-on along the same line, then both sent to one spot.
    const NavAgentId a = crowd->addAgent({-7, 0, 6}, p);
    const NavAgentId b = crowd->addAgent({7, 0, 6}, p);
    ASSERT_TRUE(crowd->setDestination(a, {7, 0, 6}));
    ASSERT_TRUE(crowd->setDestination(b, {-7, 0, 6}));
    float closest = 1e9f;
    auto track = [&] { closest = std::min(closest, horizontalDistance(crowd->position(a), crowd->position(b))); };
    ASSERT_GT(run(20, [&] { return crowd->hasArrived(a) && crowd->hasArrived(b); }, track), 0);
    EXPECT_GE(closest, 2 * p.radius * 0.95f) << "the agents walked into each other";

    ASSERT_TRUE(crowd->setDestination(a, {0, 0, 6}));
    ASSERT_TRUE(crowd->setDestination(b, {0, 0, 6}));
    run(8, [] { return false; }, track);
    EXPECT_GE(closest, 2 * p.radius * 0.95f) << "the agents piled onto one spot";
}

TEST_F(CrateYard, WarpPlacesTheAgentAndItPlansAgainFromThere) {
    const NavAgentId a = crowd->addAgent({-6, 0, -6}, params(0.3f));
    ASSERT_TRUE(crowd->setDestination(a, {6, 0, 6}));
    run(0.5f, [] { return false; });
    ASSERT_TRUE(crowd->warp(a, {6, 3, -6}));  // dropped from above onto the floor
    const Vec3 p = crowd->position(a);
    EXPECT_NEAR(p.x, 6, 0.05f);
    EXPECT_NEAR(p.z, -6, 0.05f);
    EXPECT_NEAR(p.y, 0, 0.25f);
    EXPECT_NEAR(glm::length(crowd->velocity(a)), 0, 1e-4f);
    EXPECT_FALSE(crowd->warp(a, {100, 0, 0}));
    ASSERT_GT(run(20, [&] { return crowd->hasArrived(a); }), 0);
    EXPECT_LE(horizontalDistance(crowd->position(a), {6, 0, 6}), 0.35f);
}

TEST_F(CrateYard, RemovedAgentsHandleStaysDeadAfterItsSlotIsReused) {
    const NavAgentId first = crowd->addAgent({-6, 0, -6});
    ASSERT_TRUE(first.valid());
    crowd->removeAgent(first);
    EXPECT_FALSE(crowd->contains(first));
    const NavAgentId second = crowd->addAgent({6, 0, 6});
    ASSERT_TRUE(second.valid());
    EXPECT_EQ(second.index, first.index);
    EXPECT_NE(second, first);
    EXPECT_FALSE(crowd->setDestination(first, {0, 0, 6}));
    crowd->removeAgent(first);  // a stale handle must not remove the new agent
    EXPECT_TRUE(crowd->contains(second));
}

TEST_F(CrateYard, AgentCannotBePlacedFarFromTheMeshOrInAFullCrowd) {
    EXPECT_FALSE(crowd->addAgent({0, 0, 100}).valid());
    NavCrowd small(*mesh, 2, 0.5f);
    EXPECT_TRUE(small.addAgent({-6, 0, -6}).valid());
    EXPECT_TRUE(small.addAgent({-6, 0, 6}).valid());
    EXPECT_FALSE(small.addAgent({6, 0, 6}).valid());
}

// A crowd of chasers around a player who stands still, each re-aimed at the player every step the
// way a provoked guard is and halting once it is within its fighting range: the first ring stops
// within range, the rest queue up behind it, and every one stays apart from its neighbours.
class ChasingCrowd : public ::testing::TestWithParam<int> {};

TEST_P(ChasingCrowd, ChasersAroundAStandingPlayerKeepApartAndQueueUp) {
    const int count = GetParam();
    auto mesh = bakeOrFail(floorGeometry(false));
    ASSERT_TRUE(mesh);
    NavCrowd crowd(*mesh, 2 * count, 0.5f);
    NavAgentParams p;
    p.radius = 0.35f;
    p.maxSpeed = 3.2f;
    p.maxAcceleration = 12;
    const Vec3 player{0, 0, 0};
    constexpr float kRange = 1.3f;
    std::vector<NavAgentId> chasers;
    for (int i = 0; i < count; ++i) {
        const int ring = i / 20;
        const float a = 6.2831853f * static_cast<float>(i % 20) / 20.0f + 0.15f * static_cast<float>(ring);
        const float r = 6.0f + 1.5f * static_cast<float>(ring);
        chasers.push_back(crowd.addAgent({r * std::cos(a), 0, r * std::sin(a)}, p));
        ASSERT_TRUE(chasers.back().valid());
    }
    float closest = 1e9f;
    for (int step = 0; step * kDt < 12.0f; ++step) {
        for (NavAgentId id : chasers) {
            if (horizontalDistance(crowd.position(id), player) < kRange) {
                crowd.stop(id);
            } else {
                crowd.setDestination(id, player);
                crowd.resume(id);
            }
        }
        crowd.update(kDt);
        if (step * kDt < 4.0f) continue;  // closing in
        for (size_t i = 0; i < chasers.size(); ++i)
            for (size_t j = i + 1; j < chasers.size(); ++j)
                closest = std::min(closest, horizontalDistance(crowd.position(chasers[i]), crowd.position(chasers[j])));
    }
    EXPECT_GE(closest, 2 * p.radius * 0.85f) << "chasers piled onto each other";
    int inRange = 0, moving = 0;
    for (NavAgentId id : chasers) {
        inRange += horizontalDistance(crowd.position(id), player) < kRange + 0.05f;
        moving += glm::length(crowd.velocity(id)) > 0.1f;
    }
    // A ring of 1.3 m has room for about eleven of them shoulder to shoulder.
    EXPECT_GE(inRange, 8);
    // The rest stand queued behind the ring; a few may still be walking round it for a gap.
    EXPECT_LE(moving, count / 4) << "chasers still pressing on the crowd in front";
}

INSTANTIATE_TEST_SUITE_P(Crowds, ChasingCrowd, ::testing::Values(20, 60));

}  // namespace
