// Double-tap evasion: the second press of a direction must land between 0.1 s and about 0.4 s
// after the first, and a second of cool-down follows each evasion.
#include "HeroTestWorld.h"

#include <map>
#include <vector>

namespace hero_test {
namespace {

struct Tap {
    int frame;  // 0.02 s each
    const char* key;
};

struct EvadeCase {
    const char* name;
    std::vector<Tap> taps;
    int runFrames;
    std::map<std::string, int> evasions;  // animator bool -> times it was raised
};

class DoubleTapTest : public HeroWorld, public ::testing::WithParamInterface<EvadeCase> {};

TEST_P(DoubleTapTest, EvadesOnlyInsideTheWindow) {
    const EvadeCase& c = GetParam();
    const char* bools[] = {"Evade_F", "Evade_B", "Evade_L", "Evade_R"};
    std::map<std::string, int> raised;
    std::map<std::string, bool> was;
    for (int f = 0; f < c.runFrames; ++f) {
        for (const Tap& t : c.taps)
            if (t.frame == f) tapKey(t.key);
        frames(1);
        for (const char* b : bools) {
            const bool now = param(b);
            if (now && !was[b]) ++raised[b];
            was[b] = now;
        }
    }
    for (const char* b : bools) EXPECT_EQ(raised[b], c.evasions.count(b) ? c.evasions.at(b) : 0) << b;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, DoubleTapTest,
    ::testing::Values(
        // 0.2 s apart: one evasion; a third press 0.4 s later falls into the cool-down.
        EvadeCase{"ForwardTwice", {{0, "w"}, {10, "w"}, {30, "w"}}, 60, {{"Evade_F", 1}}},
        EvadeCase{"BackTwice", {{0, "s"}, {10, "s"}, {30, "s"}}, 60, {{"Evade_B", 1}}},
        EvadeCase{"LeftTwice", {{0, "a"}, {10, "a"}}, 40, {{"Evade_L", 1}}},
        EvadeCase{"RightTwice", {{0, "d"}, {10, "d"}}, 40, {{"Evade_R", 1}}},
        // 0.06 s apart: the second press is still inside the first's 0.1 s guard.
        EvadeCase{"TooQuick", {{0, "w"}, {3, "w"}}, 40, {}},
        // ...but a third press while the window is open counts.
        EvadeCase{"TooQuickThenInWindow", {{0, "w"}, {3, "w"}, {12, "w"}}, 40, {{"Evade_F", 1}}},
        // Too late: the window closes about 0.4 s after the first press.
        EvadeCase{"TooLate", {{0, "w"}, {25, "w"}}, 40, {}},
        // Only the forward window is open, so back does not count.
        EvadeCase{"ForwardThenBack", {{0, "w"}, {10, "s"}}, 40, {}},
        // After the second of cool-down a new pair evades again.
        EvadeCase{"AgainAfterCoolDown", {{0, "w"}, {10, "w"}, {80, "w"}, {90, "w"}}, 120, {{"Evade_F", 2}}}),
    [](const ::testing::TestParamInfo<EvadeCase>& i) { return std::string(i.param.name); });

TEST_F(HeroWorld, EvasionWatcherStaysOffWhileEvadingIsDisabled) {
    hero->canEvade = false;
    tapKey("w");
    frames(10);
    tapKey("w");
    frames(10);
    EXPECT_FALSE(hero->doubleTapRunning());
    EXPECT_FALSE(param("Evade_F"));
}

}  // namespace
}  // namespace hero_test
