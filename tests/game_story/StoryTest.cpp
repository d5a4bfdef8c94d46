// The pieces of the story that are plain arithmetic and tables: the glow's pulse, the dialogue's
// ranges and lines, the tour's captions.
#include "game/mission/MaterialFading.h"
#include "game/story/Conversation.h"
#include "game/story/LerpCamera.h"

#include <gtest/gtest.h>

namespace {

TEST(MaterialFadingPulse, RisesOverDurationAndFallsBackOverTheNext) {
    struct Case {
        double t;
        float duration;
        float expected;
    };
    // The expected values form a triangle wave with a period of twice the duration. For t 4.5 and
    // duration 2, one period of 4 is dropped and 0.5 / 2 gives 0.25; for t 1.75 and duration 1 the
    // pulse is on its way down, so 2 - 1.75 gives 0.25.
    const Case cases[] = {
        {0.0, 2, 0.0f}, {1.0, 2, 0.5f}, {2.0, 2, 1.0f}, {3.0, 2, 0.5f}, {4.0, 2, 0.0f},
        {4.5, 2, 0.25f}, {0.25, 1, 0.25f}, {1.75, 1, 0.25f}, {10.0, 1, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(game::MaterialFading::pulseAt(c.t, c.duration), c.expected, 1e-5) << "t " << c.t << " duration " << c.duration;
}

TEST(MaterialFadingPulse, BlendsColourAndEmissionAndKeepsTheRest) {
    engine::SurfaceMaterial a, b;
    a.color = {1, 0, 0, 1};
    b.color = {0, 1, 0, 0.5f};
    b.emission = {0.4f, 0.8f, 0, 1};
    a.texture = "bricks";
    // A weight of 0.25 takes three quarters of a and one quarter of b: alpha is 0.75 * 1 + 0.25 *
    // 0.5 = 0.875, and green emission is 0.25 * 0.8 = 0.2 over a's black. The texture is not mixed
    // but comes from a.
    const engine::SurfaceMaterial m = game::MaterialFading::blend(a, b, 0.25f);
    EXPECT_FLOAT_EQ(m.color.r, 0.75f);
    EXPECT_FLOAT_EQ(m.color.g, 0.25f);
    EXPECT_FLOAT_EQ(m.color.a, 0.875f);
    EXPECT_FLOAT_EQ(m.emission.r, 0.1f);
    EXPECT_FLOAT_EQ(m.emission.g, 0.2f);
    EXPECT_EQ(m.texture, "bricks");
}

// A body dressed by its look glows by its tint: none at Material1's end, Material2's colour (by its
// alpha) at the other, and the emission in between.
TEST(MaterialFadingPulse, TintsAFigureTowardTheSecondMaterial) {
    engine::SurfaceMaterial a, b;
    a.color = {0.9f, 0.5f, 0.15f, 1};
    b.color = {0.4f, 1, 0.4f, 0.8f};
    b.emission = {0.2f, 0.9f, 0.3f, 1};
    struct Case {
        float t, tintAlpha, emissionG;
    };
    // Only the tint's alpha grows with t, as b's alpha times t: 0.8 * 0.5 = 0.4. The tint's green
    // is b's full 1 even at t 0, where the zero alpha hides it, and a's 0.5 shows up nowhere. The
    // emission is scaled too: 0.9 * 0.5 = 0.45.
    const Case cases[] = {{0, 0, 0}, {0.5f, 0.4f, 0.45f}, {1, 0.8f, 0.9f}};
    for (const Case& c : cases) {
        engine::Figure figure;
        figure.look = "Scientist";
        game::MaterialFading::glowFigure(figure, a, b, c.t);
        EXPECT_FLOAT_EQ(figure.tint.a, c.tintAlpha) << "t " << c.t;
        EXPECT_FLOAT_EQ(figure.tint.g, 1) << "t " << c.t;
        EXPECT_FLOAT_EQ(figure.emission.g, c.emissionG) << "t " << c.t;
        EXPECT_EQ(figure.look, "Scientist") << "the look stays";
    }
}

TEST(ConversationLines, TwentyLinesWithTheSpeakerInEach) {
    const auto& lines = game::Conversation::lineTable();
    // Fatal, because the fixed indexes below would read past the end of a shorter table.
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[6], "Mark: Okay,Thanks.");
    EXPECT_EQ(lines[6].size(), 18u);
    EXPECT_EQ(lines[13], "Mark: Ok. I will come to you when the job is done.");
    EXPECT_EQ(lines[17], "Mark: Here are the drugs you needed. Now give me my medicine.");
    // The colon and space part the speaker from the words, so a line without them names no
    // speaker.
    for (const auto& line : lines) EXPECT_NE(line.find(": "), std::string::npos) << line;
}

TEST(ConversationLines, OnlyRangesInsideTheTableCanBePlayed) {
    struct Case {
        int first, last;
        bool playable;
    };
    // Both ends are inclusive and count from 0, so 19 is the last playable index and equal ends
    // play a single line. A range that runs backwards or has either end outside the table is
    // refused whole, not clipped.
    const Case cases[] = {
        {0, 6, true}, {3, 3, true}, {17, 19, true}, {19, 19, true}, {0, 19, true},
        {-1, 6, false}, {7, 6, false}, {17, 20, false}, {20, 20, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(game::Conversation::validRange(c.first, c.last), c.playable) << c.first << " to " << c.last;
}

TEST(TourCaptions, ThreeCaptionsForFourPoints) {
    const auto& captions = game::LerpCamera::captions();
    ASSERT_EQ(captions.size(), 3u);
    EXPECT_EQ(captions[0], "To get this key I need to distract this guard.");
    EXPECT_EQ(captions[2], "Or Second Option is to turn on the fire alarm this will create panic in the room. I have to choose one way.");
}

}  // namespace
