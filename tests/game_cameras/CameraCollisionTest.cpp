// The obstruction ray behind the hero: the wall set, the starting set, the aim override, the
// ray's reach and direction, and the one-off lookup of the player.
#include "CameraWorld.h"

namespace camtest {
namespace {

using engine::fromEuler;

struct Set {
    float height, distance, viewAngle;
};

class CameraCollisionRig : public CameraWorld {
protected:
    void SetUp() override {
        CameraWorld::SetUp();
        cam = makeCamera(true, 5, 10, 24);
        collision->changedHeight = 1.2f;
        collision->changedDistance = 2.5f;
        collision->changedAngle = 12;
        hero = world().createObject("Hero");
        hero->setTag("Player");
        origin = world().createObject("Origin", hero);
        origin->setLocalPosition({0.3f, 1.6f, 0});
        follow->target = hero;
    }
    // A wall slab across the hero's back, tagged as designers tag walls.
    engine::Object* wallBehind(float z, const std::string& tag = "wall") {
        return makeBox("Wall", tag, {0, 2, z}, {6, 4, 0.3f});
    }
    void expectSet(const Set& s) {
        EXPECT_FLOAT_EQ(follow->height, s.height);
        EXPECT_FLOAT_EQ(follow->distance, s.distance);
        EXPECT_FLOAT_EQ(follow->viewAngle, s.viewAngle);
    }
    engine::Object* cam = nullptr;
    engine::Object* hero = nullptr;
    engine::Object* origin = nullptr;
    const Set start{5, 10, 24};
    const Set walled{1.2f, 2.5f, 12};
    const Set aim{0.5f, 1, 3};
};

TEST_F(CameraCollisionRig, CapturesTheStartingSetAndFindsThePlayerAfterAFifthOfASecond) {
    frames(1);
    EXPECT_FLOAT_EQ(collision->currentHeight, 5);
    EXPECT_FLOAT_EQ(collision->currentDistance, 10);
    EXPECT_FLOAT_EQ(collision->currentAngle, 24);
    frames(9);  // 0.17 s
    EXPECT_EQ(collision->playerObject(), nullptr);
    frames(4);  // 0.23 s
    EXPECT_EQ(collision->playerObject(), hero);
}

// A level's opening scene switches the camera off before the lookup is done; once it is back on, the
// camera still finds the player and still closes in at walls.
TEST_F(CameraCollisionRig, ACameraSwitchedOffBeforeTheLookupFindsThePlayerOnceBack) {
    frames(3);
    cam->setActive(false);
    seconds(1);
    cam->setActive(true);
    EXPECT_EQ(collision->playerObject(), nullptr);
    wallBehind(-2.5f);
    seconds(0.3f);
    EXPECT_EQ(collision->playerObject(), hero);
    EXPECT_TRUE(collision->isHittingWall());
    expectSet(walled);
}

TEST_F(CameraCollisionRig, WallBehindSwitchesToTheChangedSetAndClearRestoresTheStart) {
    engine::Object* wall = wallBehind(-2.5f);
    seconds(0.3f);
    EXPECT_TRUE(collision->isHittingWall());
    expectSet(walled);
    wall->setActive(false);
    frames(1);
    EXPECT_FALSE(collision->isHittingWall());
    expectSet(start);
}

TEST_F(CameraCollisionRig, CameraClosesInAtAWall) {
    hero->setPosition({0, 0, 0});
    wallBehind(-2.5f);
    seconds(4);
    const Vec3 d = cam->position() - hero->position();
    EXPECT_NEAR(std::hypot(d.x, d.z), 2.5f, 1e-2);  // in front of the wall, not inside it
    EXPECT_NEAR(d.y, 1.2f, 0.02f);
    EXPECT_NEAR(cam->eulerAngles().x, 12, 1e-2);
}

TEST_F(CameraCollisionRig, RayStartsAboveAndWorldForwardOfTheHeroAndLooksOutOfItsBack) {
    struct Case {
        const char* what;
        float heroYaw;
        Vec3 wallPos, wallSize;
        bool hit;
    };
    // Ray: from hero + (0, 2, 1), along the hero's back, 4.5 long.
    const Case cases[] = {
        {"facing +z, wall close behind", 0, {0, 2, -2.5f}, {6, 4, 0.3f}, true},
        {"facing +z, wall beyond reach", 0, {0, 2, -3.8f}, {6, 4, 0.3f}, false},
        {"facing +z, wall just inside reach", 0, {0, 2, -3.3f}, {6, 4, 0.3f}, true},
        {"facing -z, wall at its front", 180, {0, 2, -2.5f}, {6, 4, 0.3f}, false},
        {"facing -z, wall behind it, reach counted from z + 1", 180, {0, 2, 5.2f}, {6, 4, 0.3f}, true},
        {"facing -z, wall past the reach", 180, {0, 2, 5.8f}, {6, 4, 0.3f}, false},
        {"facing +x, wall behind", 90, {-3, 2, 1}, {0.3f, 4, 6}, true},
        {"facing +z, low wall under the ray", 0, {0, 0.5f, -2.5f}, {6, 1, 0.3f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();  // a fresh rig per case
        SetUp();
        hero->setRotation(fromEuler({0, c.heroYaw, 0}));
        makeBox("Wall", "wall", c.wallPos, c.wallSize);
        seconds(0.3f);
        EXPECT_EQ(collision->isHittingWall(), c.hit);
        expectSet(c.hit ? walled : start);
    }
}

TEST_F(CameraCollisionRig, SomethingElseBehindKeepsWhateverTheCameraLastHad) {
    engine::Object* crate = wallBehind(-2.0f, "Untagged");
    seconds(0.3f);
    // The hero just holstered the rifle.
    follow->height = 1.8f;
    follow->distance = 1;
    follow->viewAngle = 30;
    frames(10);
    expectSet({1.8f, 1, 30});
    EXPECT_TRUE(collision->lastHit().has_value());
    crate->setActive(false);
    frames(1);
    expectSet(start);
}

TEST_F(CameraCollisionRig, AimingHoldsTheShoulderSetUnlessAWallIsBehind) {
    follow->target = origin;
    seconds(0.3f);
    expectSet(aim);
    engine::Object* wall = wallBehind(-2.5f);
    frames(1);
    expectSet(walled);  // the wall set wins over the aim set
    wall->setActive(false);
    frames(1);
    expectSet(aim);
    follow->target = hero;  // holstered
    frames(1);
    expectSet(start);
}

TEST_F(CameraCollisionRig, PlayerArrivingAfterTheLookupIsNotFound) {
    hero->setTag("Untagged");
    seconds(0.3f);
    hero->setTag("Player");
    wallBehind(-2.5f);
    seconds(1);
    EXPECT_EQ(collision->playerObject(), nullptr);
    expectSet(start);
}

TEST_F(CameraCollisionRig, LookupWaitsOnGameTime) {
    world().time().setTimeScale(0);
    seconds(1);
    EXPECT_EQ(collision->playerObject(), nullptr);
    world().time().setTimeScale(1);
    seconds(0.3f);
    EXPECT_EQ(collision->playerObject(), hero);
}

}  // namespace
}  // namespace camtest
