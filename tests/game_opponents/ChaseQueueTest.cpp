// Chasers the crowd has queued behind the fighters already at the player stand in the queue, and run
// again when it lets them walk on: sixteen provoked fighters round one player, more than fit round him.
#include "HeadlessGame.h"
#include "engine/anim/Animator.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/opponents/FightingScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace engine;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kChasers = 16;

class ChaseQueue : public HeadlessGame {
protected:
    ChaseQueue() : HeadlessGame("chase-queue") {}

    void SetUp() override {
        HeadlessGame::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(world().scenes().loadNow("TestChaseQueue"));
        world().frame(kFrame);
        world().time().setTimeScale(1);  // past the briefing
        player_ = world().find("Gameplay/Players/Inmate");
        ASSERT_NE(player_, nullptr);
    }
    World& world() { return rt_->world(); }
    void play(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) world().frame(kFrame);
    }

    struct Chaser {
        Object* object;
        game::FightingScript* fight;
        NavMeshAgent* agent;
        Animator* animator;
    };
    Chaser chaser(int i) {
        Object* o = world().find("Chaser" + std::to_string(i));
        EXPECT_NE(o, nullptr) << i;
        if (!o) return {};
        return {o, o->getComponent<game::FightingScript>(), o->getComponent<NavMeshAgent>(), o->getComponent<Animator>()};
    }
    float distanceToPlayer(const Chaser& c) const {
        Vec3 d = c.object->position() - player_->position();
        return std::hypot(d.x, d.z);
    }

    Object* player_ = nullptr;
};

TEST_F(ChaseQueue, AChaserHaltedBehindTheCrowdStandsAndOneStillOnTheWayRuns) {
    // Under way, every chaser runs.
    play(0.5f);
    for (int i = 0; i < kChasers; ++i) {
        SCOPED_TRACE(i);
        Chaser c = chaser(i);
        ASSERT_TRUE(c.fight && c.agent && c.animator);
        EXPECT_FALSE(c.agent->hasArrived());
        EXPECT_TRUE(c.animator->getBool("run"));
    }
    play(8.0f);
    int queued = 0, fighting = 0;
    for (int i = 0; i < kChasers; ++i) {
        SCOPED_TRACE(i);
        Chaser c = chaser(i);
        const float d = distanceToPlayer(c);
        if (d < c.fight->range) {
            ++fighting;
            EXPECT_TRUE(c.animator->getBool("attack"));
            EXPECT_FALSE(c.animator->getBool("run"));
        } else if (c.agent->hasArrived()) {
            ++queued;
            EXPECT_FALSE(c.animator->getBool("run"));
            EXPECT_FALSE(c.animator->getBool("attack"));
            EXPECT_TRUE(c.animator->currentState(0).isName("Stand")) << c.animator->currentState(0).shortName;
            EXPECT_LT(glm::length(c.agent->velocity()), 0.05f);
        } else {
            // Still finding its way round the crowd: it runs.
            EXPECT_TRUE(c.animator->getBool("run"));
        }
    }
    // The ring round the player is full and the rest wait behind it.
    EXPECT_GT(fighting, 0);
    EXPECT_GT(queued, 0);

    // The player steps away: the queue breaks up and every chaser runs after him again.
    player_->setPosition(player_->position() + Vec3(12, 0, 0));
    play(0.3f);
    for (int i = 0; i < kChasers; ++i) {
        SCOPED_TRACE(i);
        Chaser c = chaser(i);
        if (distanceToPlayer(c) <= c.fight->range + 1.0f) continue;
        EXPECT_FALSE(c.agent->hasArrived());
        EXPECT_TRUE(c.animator->getBool("run"));
    }
}

}  // namespace
