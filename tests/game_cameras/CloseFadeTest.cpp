// The hero fades (dithered) when the follow camera comes within about a metre of the body, comes
// back whole as the camera backs off, and is never left faded by a camera that stops or changes
// whom it follows.
#include "CameraWorld.h"

#include "engine/present/SeeThrough.h"
#include "game/cameras/CloseFade.h"

namespace {

using camtest::Vec3;

class CloseFadeTest : public camtest::CameraWorld {
protected:
    void SetUp() override {
        CameraWorld::SetUp();
        hero = world().createObject("Hero");
        hero->setTag("Player");
        origin = world().createObject("Origin", hero);
        origin->setLocalPosition({0, 1.3f, 0});
        cam = makeCamera(false, 1.5f, 3);
        follow->target = hero;
        fade = cam->addComponent<game::CloseFade>();
    }
    float coverage(engine::Object* o) {
        auto* s = o->getComponent<engine::SeeThrough>();
        return s ? s->coverage : 1.0f;
    }
    engine::Object* hero = nullptr;
    engine::Object* origin = nullptr;
    engine::Object* cam = nullptr;
    game::CloseFade* fade = nullptr;
};

TEST_F(CloseFadeTest, CoverageFollowsTheCamerasDistanceFromTheBody) {
    struct Case {
        const char* what;
        float distance, height;
        float minCoverage, maxCoverage;
    };
    // distance: the follow distance behind the hero; height above its feet.
    for (const Case& c : {Case{"far behind", 3, 1.5f, 1, 1}, Case{"a metre and a half", 1.5f, 1.2f, 1, 1},
                          Case{"closing in", 0.95f, 1.2f, 0.3f, 0.99f}, Case{"at the shoulder", 0.4f, 1.4f, 0, 0}}) {
        follow->distance = c.distance;
        follow->height = c.height;
        seconds(3);
        const float d = game::CloseFade::distanceToBody(*hero, cam->position());
        EXPECT_GE(coverage(hero), c.minCoverage) << c.what << " at " << d << " m";
        EXPECT_LE(coverage(hero), c.maxCoverage) << c.what << " at " << d << " m";
    }
    // Backing off again brings the hero back whole.
    follow->distance = 3;
    seconds(3);
    EXPECT_EQ(coverage(hero), 1.0f);
}

TEST_F(CloseFadeTest, BodyDistanceIsToAStandingColumnNotToTheFeet) {
    hero->setPosition({2, 0, 5});
    // Level with the chest, 1 m out: 0.75 m from the body's surface; above the head it counts from the top.
    EXPECT_NEAR(game::CloseFade::distanceToBody(*hero, {3, 1.2f, 5}), 0.75f, 1e-4f);
    EXPECT_NEAR(game::CloseFade::distanceToBody(*hero, {2, 3.75f, 5}), 1.75f, 1e-4f);
    EXPECT_EQ(game::CloseFade::distanceToBody(*hero, {2, 1, 5.1f}), 0.0f);
}

TEST_F(CloseFadeTest, AimingAtTheOriginChildFadesTheWholeHero) {
    follow->target = origin;
    follow->distance = 0.3f;
    follow->height = 0.2f;
    seconds(2);
    EXPECT_EQ(coverage(hero), 0.0f);
    EXPECT_EQ(origin->getComponent<engine::SeeThrough>(), nullptr);
}

TEST_F(CloseFadeTest, AStoppedOrRetargetedCameraLeavesNoHeroFaded) {
    follow->distance = 0.3f;
    follow->height = 1.2f;
    seconds(2);
    ASSERT_LT(coverage(hero), 0.5f);
    cam->setActive(false);  // a cutscene takes over
    EXPECT_EQ(coverage(hero), 1.0f);
    cam->setActive(true);
    seconds(1);
    ASSERT_LT(coverage(hero), 0.5f);
    engine::Object* other = world().createObject("Other");
    other->setPosition({10, 0, 0});
    follow->target = other;
    frames(1);
    EXPECT_EQ(coverage(hero), 1.0f) << "the hero left behind is drawn whole";
}

}  // namespace
