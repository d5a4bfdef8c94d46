#pragma once
// TrueType metrics from stb_truetype, without any GL, so UI layout can measure text headless.
#include <stb_truetype.h>

#include <memory>
#include <string>
#include <vector>

namespace engine {

class FontFace {
public:
    static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    // Null (with a log line) when the file is missing or not a font.
    static std::shared_ptr<const FontFace> load(const std::string& path);
    // DejaVu Sans, loaded once; null when the font package is missing.
    static std::shared_ptr<const FontFace> defaultFace();

    // Sizes are pixel heights: ascent - descent == px.
    float scale(float px) const;
    float ascent(float px) const;
    float descent(float px) const;  // negative, below the baseline
    float lineHeight(float px) const;
    float advance(char32_t codepoint, float px) const;
    float kerning(char32_t left, char32_t right, float px) const;
    bool hasGlyph(char32_t codepoint) const;

    const stbtt_fontinfo& info() const { return info_; }
    const unsigned char* data() const { return bytes_.data(); }

private:
    std::vector<unsigned char> bytes_;
    stbtt_fontinfo info_{};
    int ascent_ = 0, descent_ = 0, lineGap_ = 0;
};

}  // namespace engine
