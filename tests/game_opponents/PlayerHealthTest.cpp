// The player's health against a whole fight at the shipped values: full health as the player model
// has it, the "Easy" hand damage as the level manager's set-up writes it into its enemies. Driven
// through the console, as the scripts are, because a fight of 34 blows wants a loop.
#include "HeadlessGame.h"
#include "engine/core/Console.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class FightYard : public HeadlessGame {
protected:
    FightYard() : HeadlessGame("player-health") {}

    // One console line, with the frames it asks for; a failed expectation fails the test there.
    void run(const std::string& line) {
        engine::Console& c = rt_->console();
        c.queueLine(line, "PlayerHealthTest", ++line_);
        for (;;) {
            c.pump();
            if (c.status() != 0 || c.idle()) break;
            rt_->world().frame(c.frameTime());
            c.frameRan();
        }
        ASSERT_EQ(c.status(), 0) << line;
    }

    // A blow of the brawler's fist into the player, then the fist away until the 0.8 s are over.
    void blow() {
        run("set Brawler/Fist.position [0, 1, 0]");
        run("frames 4");
    }
    void away() {
        run("set Brawler/Fist.position [-10, 1, 0]");
        run("wait 1");
    }

    int line_ = 0;
};

TEST_F(FightYard, ThirtyThreeEasyHandHitsAreSurvivedAndTheThirtyFourthKillsOnce) {
    const std::string health = "Gameplay/Players/Inmate:PlayerHealth";
    run("prefs.clear");
    run("load TestFight");
    run("frames 2");
    run("call Gameplay/Canvas:ButtonControls.OkPressed");
    // The values of a fresh game: "Easy" as the stored default, the model's own full health.
    run("expect prefs.CurrentMode == null");
    run("expect Brawler:FightingScript.handDamageToPlayer == 3");
    run("expect " + health + ".playerHealth == 100");
    run("expect " + health + ".initialHealth == 100");
    run("set Brawler.active true");
    run("set Brawler:FightingScript.startAttack true");
    run("frames 2");
    for (int hit = 1; hit <= 33; ++hit) {
        SCOPED_TRACE("hit " + std::to_string(hit));
        blow();
        run("expect " + health + ".playerHealth == " + std::to_string(100 - 3 * hit));
        run("expect " + health + ".die == false");
        away();
        if (HasFatalFailure()) return;
    }
    run("expect Gameplay/Canvas/GameUI/HealthBar:Slider.value ~= 0.01");
    blow();
    run("expect " + health + ".die == true");
    run("expect " + health + ".playerHealth == 0");
    run("expect Gameplay/GameManager:ScriptManager.levelfailed == true");
    run("expect Gameplay/Players/Inmate:CapsuleCollider.enabled == false");
    run("expect Gameplay/Players/Inmate:Rigidbody.isKinematic == true");
    // Blows on the dead player change nothing.
    away();
    blow();
    run("expect " + health + ".playerHealth == 0");
    // A dead player stops every enemy: provoked now, the guard neither runs nor moves.
    run("set Guard:FightingScript.startAttack true");
    run("wait 1");
    run("expect anim.bool Guard run == false");
    run("expect Guard.position.z ~= 6");
    run("wait 2");
    run("expect Gameplay/Canvas/LevelFailed.active == true");
}

}  // namespace
