/*
 * Turns UTF-8 text into glyph positions inside a box. layoutText decodes the bytes, cleans the
 * characters into paragraphs, splits those into lines, measures every line and then walks it with
 * a pen. Measuring and placing add the same kerning and advances at the same whole pixel size, so
 * the reported size agrees with where the glyphs land. measureText runs that whole layout and
 * keeps only the size.
 */
#include "engine/render/TextLayout.h"

#include <algorithm>
#include <array>

namespace engine {

namespace {

// U+FFFD is listed, so the mark decodeUtf8 leaves for a malformed byte prints as itself when the
// face has that glyph, and as '?' otherwise.
constexpr std::array<char32_t, 12> kExtraCodepoints = {
    0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2190, 0x2192, 0xFFFD};

// Built on the first call and not changed afterwards, so the span bakedCodepoints returns stays
// valid while the program runs.
const std::vector<char32_t>& bakedList() {
    static const std::vector<char32_t> list = [] {
        std::vector<char32_t> v;
        for (char32_t c = 32; c < 127; ++c) v.push_back(c);
        for (char32_t c = 160; c < 256; ++c) v.push_back(c);
        v.insert(v.end(), kExtraCodepoints.begin(), kExtraCodepoints.end());
        return v;
    }();
    return list;
}

// Both helpers read the enum as row * 3 + column, so its order matters: value 5 is column 2 and
// row 1, right and middle.
int horizontalPart(TextAlign a) { return static_cast<int>(a) % 3; }  // 0 left, 1 centre, 2 right
int verticalPart(TextAlign a) { return static_cast<int>(a) / 3; }    // 0 top, 1 middle, 2 bottom

struct Measurer {
    const FontFace& face;
    float px;
    float width(const std::u32string& line) const {
        float w = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            if (i > 0) w += face.kerning(line[i - 1], line[i], px);
            w += face.advance(line[i], px);
        }
        return w;
    }
};

std::u32string trimRight(std::u32string s) {
    while (!s.empty() && s.back() == U' ') s.pop_back();
    return s;
}

// Greedy breaking of one paragraph into lines no wider than maxWidth.
void wrapParagraph(const Measurer& m, const std::u32string& para, float maxWidth, std::vector<std::u32string>& out) {
    std::u32string line;
    size_t i = 0;
    while (i < para.size()) {
        size_t end = i;
        while (end < para.size() && para[end] != U' ') ++end;
        // Two spaces in a row give an empty word, which adds one more space to the line, so inner
        // runs of spaces survive. At the start of a line an empty word adds nothing, so leading
        // spaces vanish when wrapping.
        std::u32string word = para.substr(i, end - i);
        std::u32string candidate = line.empty() ? word : line + U' ' + word;
        if (m.width(candidate) <= maxWidth || (line.empty() && word.empty())) {
            line = candidate;
        } else if (!line.empty() && m.width(word) <= maxWidth) {
            out.push_back(trimRight(line));
            line = word;
        } else {
            // The word alone is too wide: break it where it overflows.
            if (!line.empty()) {
                out.push_back(trimRight(line));
                line.clear();
            }
            // The emptiness test lets a line take one character even if that alone is too wide, so
            // the loop always moves on. The last piece stays open for the next word: with advances
            // of 10, no kerning and a width of 35, "abcd f" becomes "abc" and "d f".
            for (char32_t c : word) {
                if (!line.empty() && m.width(line + c) > maxWidth) {
                    out.push_back(line);
                    line.clear();
                }
                line += c;
            }
        }
        i = end;
        if (i < para.size()) ++i;  // the space itself
    }
    // Runs for an empty paragraph too, so a blank line in the text keeps its height.
    out.push_back(trimRight(line));
}

}  // namespace

std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits tell how many continuation bytes follow; -1 marks a byte that
        // cannot start a character.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Only the lead byte is skipped, because the byte that broke the sequence may start a
            // character itself: C3 41 gives U+FFFD and then 'A'.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::span<const char32_t> bakedCodepoints() { return bakedList(); }

// The ranges must match the loops in bakedList, or a character could pass here without being in
// the baked list.
bool isBakedCodepoint(char32_t c) {
    if (c >= 32 && c < 127) return true;
    if (c >= 160 && c < 256) return true;
    return std::find(kExtraCodepoints.begin(), kExtraCodepoints.end(), c) != kExtraCodepoints.end();
}

// Rounds first and clamps after: 12.5 becomes 13, 0.2 becomes 1 and 900 becomes 512.
int effectivePx(float px) { return std::clamp(static_cast<int>(std::lround(px)), 1, 512); }

TextLayout layoutText(const FontFace& face, std::string_view text, float pxRequested, float x, float y, float w,
                      float h, TextAlign align, bool wrap) {
    float px = static_cast<float>(effectivePx(pxRequested));
    Measurer m{face, px};

    // Normalise: tabs print as a space, carriage returns vanish, unknown characters show as '?'.
    std::vector<std::u32string> paragraphs(1);
    for (char32_t c : decodeUtf8(text)) {
        if (c == U'\n') {
            paragraphs.emplace_back();
            continue;
        }
        if (c == U'\r') continue;
        // Has to come before the baked test, which would turn a tab into '?'.
        if (c == U'\t') c = U' ';
        if (!isBakedCodepoint(c) || !face.hasGlyph(c)) c = U'?';
        paragraphs.back().push_back(c);
    }

    std::vector<std::u32string> lines;
    for (const auto& p : paragraphs) {
        if (wrap && w > 0) {
            wrapParagraph(m, p, w, lines);
        } else {
            lines.push_back(p);
        }
    }

    TextLayout out;
    out.lineCount = static_cast<int>(lines.size());
    out.lineHeight = face.lineHeight(px);
    std::vector<float> widths;
    // Trailing spaces are left out of the widths, so centred and right-aligned lines are placed by
    // their visible end.
    for (const auto& l : lines) widths.push_back(m.width(trimRight(l)));
    out.size = {widths.empty() ? 0.0f : *std::max_element(widths.begin(), widths.end()),
                out.lineHeight * static_cast<float>(lines.size())};

    int vertical = verticalPart(align);
    // With y 100 and a block 20 high, the middle case gives 110 in a box 40 high and 90 in one of
    // zero height.
    float top = vertical == 0 ? y : vertical == 1 ? y + (h - out.size.y) * 0.5f : y + h - out.size.y;
    int horizontal = horizontalPart(align);
    float left = horizontal == 0 ? x : horizontal == 1 ? x + (w - out.size.x) * 0.5f : x + w - out.size.x;
    out.origin = {left, top};

    float ascent = face.ascent(px);
    for (size_t li = 0; li < lines.size(); ++li) {
        const std::u32string& line = lines[li];
        // Lines are aligned one by one by their own width, so a short centred line starts to the
        // right of origin.
        float lineX = horizontal == 0 ? x : horizontal == 1 ? x + (w - widths[li]) * 0.5f : x + w - widths[li];
        float baseline = top + out.lineHeight * static_cast<float>(li) + ascent;
        float pen = lineX;
        for (size_t i = 0; i < line.size(); ++i) {
            if (i > 0) pen += face.kerning(line[i - 1], line[i], px);
            if (line[i] != U' ') out.glyphs.push_back({line[i], {pen, baseline}});
            pen += face.advance(line[i], px);
        }
    }
    return out;
}

Vec2 measureText(std::string_view text, float px, float wrapWidth) {
    auto face = FontFace::defaultFace();
    if (!face) return {0, 0};
    return layoutText(*face, text, px, 0, 0, wrapWidth, 0, TextAlign::UpperLeft, wrapWidth > 0).size;
}

}  // namespace engine
