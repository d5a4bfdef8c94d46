#pragma once
// Line breaking and alignment for overlay and world texts, GL-free: the renderer places glyph
// bitmaps at these pen positions, and UI code measures with the same numbers.
#include "engine/core/Math.h"
#include "engine/render/FontFace.h"
#include "engine/render/FrameView.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Decodes UTF-8; malformed bytes become U+FFFD rather than failing.
std::u32string decodeUtf8(std::string_view text);

// The characters the renderer bakes into its atlases; any other prints as '?'.
std::span<const char32_t> bakedCodepoints();
bool isBakedCodepoint(char32_t c);

// Integral pixel size actually used for a requested size (atlases are baked per whole pixel).
int effectivePx(float px);

struct PlacedGlyph {
    char32_t codepoint;
    Vec2 pen;  // baseline start of the glyph, y down, in the coordinates of the layout box
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;  // spaces are left out
    int lineCount = 0;
    float lineHeight = 0;
    Vec2 size{0, 0};   // widest line, lineCount * lineHeight
    Vec2 origin{0, 0}; // top-left of the laid-out block
};

// Lays out `text` in the box (x, y, w, h; y down). With wrap on and a positive width, lines break
// at spaces (or inside a word longer than the width). The block is aligned within the box; a box
// of zero size aligns around its corner point, which is how world texts anchor.
TextLayout layoutText(const FontFace& face, std::string_view text, float px, float x, float y, float w, float h,
                      TextAlign align, bool wrap);

// Size of a text block at `px`, wrapped at wrapWidth when it is positive. Zero without a font.
Vec2 measureText(std::string_view text, float px, float wrapWidth = 0);

}  // namespace engine
