#include "engine/render/TextLayout.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace engine;

namespace {

class TextLayoutTest : public testing::Test {
protected:
    void SetUp() override {
        face = FontFace::defaultFace();
        // A fatal failure in SetUp keeps the test body from running, so the tests can dereference
        // face without checking it.
        ASSERT_TRUE(face) << "DejaVu Sans is needed (fonts-dejavu-core)";
    }
    std::shared_ptr<const FontFace> face;
};

// Counts decoded code points, not bytes, so the result can be compared with the number of glyphs
// in a layout.
size_t nonSpaceCount(const std::u32string& s) {
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char32_t c) { return c != U' ' && c != U'\n'; }));
}

}  // namespace

TEST(Utf8, DecodesMultiByteAndSurvivesMalformedInput) {
    // The two bytes C3 A9 carry the bits 3 and 0x29, and (3 << 6) | 0x29 is 0xE9.
    EXPECT_EQ(decodeUtf8("A\xC3\xA9\xE2\x80\xA6"), std::u32string(U"A\u00E9\u2026"));
    EXPECT_EQ(decodeUtf8("\xF0\x9F\x94\x91"), std::u32string(U"\U0001F511"));
    // The literal is split because a hex escape takes in every hex digit that follows, and b is
    // one.
    EXPECT_EQ(decodeUtf8("a\xFF" "b"), std::u32string(U"a\uFFFDb"));
    EXPECT_EQ(decodeUtf8("a\xC3"), std::u32string(U"a\uFFFD"));       // cut short at the end
    // 0x28 cannot continue the sequence E2 began, so E2 becomes one replacement mark and 0x28 is
    // read again as an open bracket. The stray A1 gives the second mark.
    EXPECT_EQ(decodeUtf8("\xE2\x28\xA1"), std::u32string(U"\uFFFD(\uFFFD"));  // bad continuation
}

TEST_F(TextLayoutTest, MeasureGrowsWithTextAndSizeAndCountsLines) {
    const float px = 20;
    Vec2 one = measureText("Key", px);
    Vec2 longer = measureText("Key card", px);
    Vec2 twoLines = measureText("Key\ncard", px);
    EXPECT_GT(one.x, 0);
    EXPECT_GT(longer.x, one.x);
    EXPECT_NEAR(one.y, face->lineHeight(px), 1e-3f);
    EXPECT_NEAR(twoLines.y, 2 * face->lineHeight(px), 1e-3f);
    EXPECT_NEAR(measureText("Key", 40).x, 2 * one.x, 2.0f);
    EXPECT_EQ(measureText("", px).x, 0);
}

TEST_F(TextLayoutTest, WordWrapKeepsEveryLineInsideTheWidthAndLosesNoLetter) {
    const std::string text = "Create a distraction in the cafeteria and steal the key from the guard room";
    const float width = 180, px = 18;
    TextLayout l = layoutText(*face, text, px, 10, 20, width, 300, TextAlign::UpperLeft, true);
    EXPECT_GT(l.lineCount, 2);
    EXPECT_LE(l.size.x, width + 0.01f);
    EXPECT_EQ(l.glyphs.size(), nonSpaceCount(decodeUtf8(text)));
    for (const auto& g : l.glyphs) {
        EXPECT_GE(g.pen.x, 10 - 0.01f);
        EXPECT_LE(g.pen.x + face->advance(g.codepoint, px), 10 + width + 0.5f);
    }
    // A word longer than the width is split instead of running out of the box.
    TextLayout split = layoutText(*face, "Supercalifragilistic", px, 0, 0, 60, 0, TextAlign::UpperLeft, true);
    EXPECT_GT(split.lineCount, 1);
    EXPECT_LE(split.size.x, 60.01f);
    // Without wrap the same text stays on one line.
    EXPECT_EQ(layoutText(*face, text, px, 0, 0, width, 0, TextAlign::UpperLeft, false).lineCount, 1);
}

TEST_F(TextLayoutTest, AlignmentPlacesTheBlockInTheBox) {
    struct Case {
        TextAlign align;
        float fx, fy;  // where the block sits: 0 start, 0.5 centre, 1 end
    };
    const Case cases[] = {{TextAlign::UpperLeft, 0, 0},    {TextAlign::UpperCenter, 0.5f, 0},   {TextAlign::UpperRight, 1, 0},
                          {TextAlign::MiddleLeft, 0, 0.5f}, {TextAlign::MiddleCenter, 0.5f, 0.5f}, {TextAlign::MiddleRight, 1, 0.5f},
                          {TextAlign::LowerLeft, 0, 1},    {TextAlign::LowerCenter, 0.5f, 1},   {TextAlign::LowerRight, 1, 1}};
    const float x = 100, y = 50, w = 400, h = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        TextLayout l = layoutText(*face, "PAUSED, tap to go on\nOK", 24, x, y, w, h, c.align, false);
        // The spare room is shared out by the fraction: a block 100 high in this box of 200 would
        // start at y 50 for upper, 100 for middle and 150 for lower alignment.
        EXPECT_NEAR(l.origin.x, x + (w - l.size.x) * c.fx, 1e-3f);
        EXPECT_NEAR(l.origin.y, y + (h - l.size.y) * c.fy, 1e-3f);
        float firstPen = l.glyphs.front().pen.x;
        EXPECT_NEAR(firstPen, l.origin.x, 0.01f);  // the first line is the wider one, so it starts the block
    }
}

TEST_F(TextLayoutTest, CentredLinesShareACentreAndBreaksStackDown) {
    TextLayout l = layoutText(*face, "A\nwide line", 20, 0, 0, 300, 100, TextAlign::MiddleCenter, false);
    ASSERT_EQ(l.lineCount, 2);
    const auto& a = l.glyphs.front();
    float aCentre = a.pen.x + face->advance(a.codepoint, 20) / 2;
    // Each line is centred by itself, so the single letter sits around 300 / 2 even though the
    // other line is wider.
    EXPECT_NEAR(aCentre, 150, 0.5f);
    EXPECT_NEAR(l.glyphs.back().pen.y - a.pen.y, l.lineHeight, 1e-3f);
}

TEST_F(TextLayoutTest, CharactersOutsideTheAtlasPrintAsQuestionMarks) {
    // The three leading bytes are one character. A box of zero size is enough here, since upper
    // left alignment uses none of the spare room and wrap is off.
    TextLayout l = layoutText(*face, "\xE9\x8D\xB5\tX", 16, 0, 0, 0, 0, TextAlign::UpperLeft, false);  // CJK, tab
    ASSERT_EQ(l.glyphs.size(), 2u);
    EXPECT_EQ(l.glyphs[0].codepoint, U'?');
    EXPECT_EQ(l.glyphs[1].codepoint, U'X');
    EXPECT_GT(l.glyphs[1].pen.x, face->advance(U'?', 16));  // the tab still takes room
    for (char32_t c : bakedCodepoints()) EXPECT_TRUE(isBakedCodepoint(c));
}
