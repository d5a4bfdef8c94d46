// Console commands and expressions against a running world.
#include "TestComponents.h"

#include "engine/core/Console.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace engine;
using namespace coretest;

namespace {

// Holds one world and one console that writes into out. Tests hand a script to run and then look
// at the status and at the last line printed.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerTestTypes();
        world.env().dataDir = CORE_TEST_DATA;
        world.scenes().registerScene("Yard", std::string(CORE_TEST_DATA) + "/scenes/Yard.json");
        console.output = [this](const std::string& s) { out.push_back(s); };
    }
    // Runs lines as a script does: commands, then the frames they ask for.
    int run(const std::vector<std::string>& lines) {
        int n = 0;
        // Lines are numbered from 1 and carry the name t.script, which is what error messages
        // quote.
        for (const auto& l : lines) console.queueLine(l, "t.script", ++n);
        // The bound ends a script that never becomes idle, so that a test cannot hang.
        for (int guard = 0; guard < 100000; ++guard) {
            console.pump();
            // Checked before the frame, so the world does not move on after a failure or after the
            // last command.
            if (console.status() != 0 || console.idle()) break;
            world.frame(1.0f / 60.0f);
            // Tells the console that a frame has passed, so that commands which wait can make
            // progress on the next pump.
            console.frameRan();
        }
        return console.status();
    }
    World world;
    // Declared after the world it is built on: members are built in this order and destroyed in
    // reverse, so the world outlives the console.
    Console console{world};
    std::vector<std::string> out;
};

TEST_F(ConsoleTest, LoadSetCallPrintAndExpect) {
    // One script whose lines build on each other: the counter is loaded as 2 and Add 5 makes it 7,
    // and activating Level changes what target.active reads, because the target hangs on its
    // parent's state. Inserting or moving a line can therefore break later ones. Paths name an
    // object, then a component after the colon, then a field, which may lead on through indexes
    // and references.
    EXPECT_EQ(run({
                  "# comments and blank lines are skipped",
                  "",
                  "load Yard",
                  "expect scene.name == \"Yard\"",
                  "expect GameManager:Recorder.counter == 2",
                  "call GameManager:Recorder.Add 5",
                  "expect GameManager:Recorder.counter == 7",
                  "call GameManager:Recorder.Say \"two words\"",
                  "expect GameManager:Recorder.lastText == \"two words\"",
                  "set GameManager:Recorder.speed 2.25",
                  "expect GameManager:Recorder.speed ~= 2.25",
                  "expect GameManager:Recorder.speed > 2",
                  "expect GameManager:Recorder.speed <= 2.25",
                  "set GameManager:Recorder.mood Angry",
                  "expect GameManager:Recorder.mood == Angry",
                  "expect GameManager:Recorder.loadout.ammo == 9",
                  "expect GameManager:Recorder.numbers[2] == 6",
                  "expect GameManager:Recorder.spares[0].weaponName == \"rifle\"",
                  "expect GameManager:Recorder.target.position ~= [0, 0, 5]",
                  "expect GameManager:Recorder.target.active == false",
                  "expect GameManager:Recorder.buddy.speed == 7",
                  "expect GameManager:Recorder.buddy.name == \"Guard1\"",
                  "set Level.active true",
                  "expect GameManager:Recorder.target.active == true",
                  "expect count destination == 1",
                  "set GameManager:Recorder.target Level/End",
                  "expect GameManager:Recorder.target.name == \"End\"",
                  "expect @Recorder.name == \"GameManager\"",
                  "expect Guard1/Hand.activeSelf == false",
                  "expect Guard1:Recorder.enabled == true",
                  "set Guard1:Recorder.enabled false",
                  "expect Guard1:Recorder.enabled == false",
                  "expect GameManager:Recorder.offset.y == 2",
                  "expect GameManager:Recorder.tint.g == 1",
                  "expect Level/End.position.z == 50",
                  "print GameManager:Recorder.offset",
                  "expect time.scale == 1",
              }),
              0)
        << (out.empty() ? "" : out.back());
    ASSERT_FALSE(out.empty());
    // An expectation that holds prints nothing, so the print command's line is still the last one
    // although another command follows it.
    EXPECT_EQ(out.back(), "GameManager:Recorder.offset = [1, 2, 3]");
}

TEST_F(ConsoleTest, WaitAndFramesAdvanceTime) {
    // Half a second is 30 frames, and 30 more make the 60 that the Recorder counts. The clock
    // shows 61 / 60 = 1.0166667, one frame more than that.
    EXPECT_EQ(run({"load Yard", "wait 0.5", "frames 30", "expect time.time ~= 1.0166667", "expect GameManager:Recorder.frames == 60"}), 0)
        << (out.empty() ? "" : out.back());
}

TEST_F(ConsoleTest, FailedExpectationNamesTheLineAndStopsWithStatusOne) {
    EXPECT_EQ(run({"load Yard", "expect GameManager:Recorder.counter == 3", "expect GameManager:Recorder.counter == 2"}), 1);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), "t.script:2: expected GameManager:Recorder.counter == 3 but was 2");
}

TEST_F(ConsoleTest, BadCommandsAreErrorsNamingTheLine) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"jump now", "unknown command \"jump\""},
        {"expect Nowhere.active == true", "no object at \"Nowhere\""},
        {"expect GameManager:Nothing.x == 1", "unknown component \"Nothing\""},
        {"expect GameManager:Recorder.nope == 1", "Recorder has no field \"nope\""},
        {"call GameManager:Recorder.Explode", "Recorder has no operation Explode"},
        {"call GameManager:Recorder.Add \"x\"", "Add cannot take"},
        {"set GameManager:Recorder.counter \"ten\"", "is not a value for"},
        {"load NoSuchScene", "no scene named \"NoSuchScene\""},
        {"wait soon", "wait needs a number of seconds"},
        {"expect GameManager:Recorder.numbers[9] == 1", "index 9 is past the end"},
        {"expect GameManager:Recorder.counter = 2", "expect needs EXPR OP VALUE"},
        {"expect Guard1.bogus == 1", "objects have no member \"bogus\""},
        {"expect GameManager:Recorder.numbers[x] == 1", "bad index \"[x]\""},
        {"expect GameManager:Recorder.offset.w == 1", "no component \"w\" here"},
        {"set Guard1.childCount 3", "childCount is read-only"},
        {"set Guard1.layer 40", "expected a layer number from 0 to 31"},
        {"set Guard1.position here", "\"here\" is not a value for Guard1.position"},
        {"set Guard1 here", "set needs PATH:Component.field VALUE or PATH.member VALUE"},
    };
    for (const auto& c : cases) {
        // A new console for each case, because a status once set would carry over, as would the
        // earlier output.
        Console fresh(world);
        std::vector<std::string> lines;
        fresh.output = [&](const std::string& s) { lines.push_back(s); };
        // Loaded again so that each case starts from the scene's own values. Calling the scene
        // list directly needs no frame and leaves the console's queue empty.
        world.scenes().loadNow("Yard");
        // The number 4 is given although this is the only line, so the prefix in the message must
        // come from the caller and not from a count.
        fresh.queueLine(c.line, "t.script", 4);
        fresh.pump();
        // Status 2 means a command that could not be carried out; an expectation that was
        // understood but did not hold gives 1.
        EXPECT_EQ(fresh.status(), 2) << c.line;
        ASSERT_FALSE(lines.empty()) << c.line;
        EXPECT_EQ(lines.back().rfind("t.script:4: ", 0), 0u) << lines.back();
        EXPECT_NE(lines.back().find(c.message), std::string::npos) << lines.back();
    }
}

TEST_F(ConsoleTest, LogContainsAndModuleCommands) {
    int pressed = 0;
    // A command receives the rest of its line as text, here Fire1. It reports failure by filling
    // err and returning false.
    console.addCommand("press", [&](Console&, const std::string& a, std::string& err) {
        // The comma operator sets the message first and then makes false the returned value.
        if (a.empty()) return err = "press needs a name", false;
        ++pressed;
        return true;
    });
    console.addExpression("pressed", [&](Console&, const std::string&, Json& o, std::string&) {
        // The expression hands its value over as JSON, which expect then compares with the number
        // in the script.
        o = pressed;
        return true;
    });
    // Logged after the console was built and before the script runs, so log.contains has a line to
    // find.
    log::info("guard alerted near the kitchen");
    EXPECT_EQ(run({"press Fire1", "expect pressed == 1", "expect log.contains \"alerted near\" == true",
                   "expect log.contains \"never said\" == false"}),
              0)
        << (out.empty() ? "" : out.back());
}

}  // namespace
