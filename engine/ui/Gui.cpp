/*
 * Records immediate-mode drawing as overlay items and answers button clicks within the same call.
 * beginPass empties the lists and stores the frame's pointer, the draw calls append in call order
 * so that a caption follows its background, and endPass lets go of the pressed button. The pressed
 * button's key and a pending press survive beginPass, which is what lets a click span several
 * frames.
 */
#include "engine/ui/Gui.h"

#include "engine/render/TextLayout.h"

#include <cmath>

namespace engine {

namespace {
// A button keeps its identity across frames by what it says and where it is: immediate-mode code
// has no other handle on it.
std::string buttonKey(const ScreenRect& r, std::string_view text) {
    // Rounding hides sub-pixel jitter: x 10.2 and x 10.4 both give 10. A button whose caption or
    // rounded rect changes between press and release gets a new key, so that press no longer
    // counts as a click.
    return std::string(text) + "@" + std::to_string(std::lround(r.x)) + "," + std::to_string(std::lround(r.y)) + "," +
           std::to_string(std::lround(r.width)) + "," + std::to_string(std::lround(r.height));
}
}  // namespace

void Gui::beginPass(int screenWidth, int screenHeight, const PointerFrame& pointer) {
    screenWidth_ = screenWidth;
    screenHeight_ = screenHeight;
    pointer_ = pointer;
    items_.clear();
    captions_.clear();
    skin_ = GuiSkin{};
}

void Gui::endPass() {
    // This has to wait until the buttons have run, since button() still compares against hot_ in
    // the frame the pointer goes up.
    if (pointer_.up || !pointer_.held) hasHot_ = false;
}

void Gui::rect(const ScreenRect& r, const Color& c) {
    OverlayRect o;
    o.x = r.x, o.y = r.y, o.w = r.width, o.h = r.height;
    o.color = c;
    items_.push_back(o);
}

void Gui::text(const ScreenRect& r, std::string_view t, const GuiStyle& style) {
    if (t.empty()) return;
    OverlayText o;
    o.text = std::string(t);
    o.x = r.x, o.y = r.y, o.w = r.width, o.h = r.height;
    o.fontPx = static_cast<float>(style.fontSize > 0 ? style.fontSize : 1);
    o.color = style.textColor;
    o.align = toTextAlign(style.alignment);
    o.wordWrap = style.wordWrap;
    items_.push_back(std::move(o));
}

void Gui::label(const ScreenRect& r, std::string_view t) { text(r, t, skin_.labelStyle()); }
void Gui::label(const ScreenRect& r, std::string_view t, const GuiStyle& style) { text(r, t, style); }

void Gui::box(const ScreenRect& r, std::string_view t) {
    rect(r, skin_.boxColor);
    GuiStyle s = skin_.labelStyle();
    s.alignment = skin_.boxAlignment;
    text(r, t, s);
}

bool Gui::button(const ScreenRect& r, std::string_view t) {
    captions_.emplace_back(t);
    std::string key = buttonKey(r, t);
    bool inside = r.contains(pointer_.position);
    bool clicked = false;
    // The first button with this caption consumes the request, so a second one with the same text
    // is not clicked too. Until such a button is drawn, the request stays pending across passes.
    if (hasPending_ && pending_ == t) {
        hasPending_ = false;
        clicked = true;
    }
    if (pointer_.down && inside) {
        hot_ = key;
        hasHot_ = true;
    }
    bool isHot = hasHot_ && hot_ == key;
    // The down test comes first, so a press and release within one frame still click. Sliding off
    // and back before releasing also clicks, because hot_ is kept while the pointer is held.
    if (pointer_.up && isHot && inside) clicked = true;
    rect(r, (isHot && inside && pointer_.held) || clicked ? skin_.buttonPressedColor : skin_.buttonColor);
    GuiStyle s = skin_.labelStyle();
    s.alignment = skin_.buttonAlignment;
    text(r, t, s);
    return clicked;
}

Vec2 Gui::measure(std::string_view t, int fontSize, float wrapWidth) const {
    return measureText(t, static_cast<float>(fontSize > 0 ? fontSize : 1), wrapWidth);
}

void GuiStyle::describe(Describe<GuiStyle>& d) {
    d.field("fontSize", &GuiStyle::fontSize)
        .field("textColor", &GuiStyle::textColor)
        .field("alignment", &GuiStyle::alignment)
        .field("wordWrap", &GuiStyle::wordWrap);
}

void GuiSkin::describe(Describe<GuiSkin>& d) {
    d.field("fontSize", &GuiSkin::fontSize)
        .field("textColor", &GuiSkin::textColor)
        .field("alignment", &GuiSkin::alignment)
        .field("boxAlignment", &GuiSkin::boxAlignment)
        .field("buttonAlignment", &GuiSkin::buttonAlignment)
        .field("wordWrap", &GuiSkin::wordWrap)
        .field("boxColor", &GuiSkin::boxColor)
        .field("buttonColor", &GuiSkin::buttonColor)
        .field("buttonPressedColor", &GuiSkin::buttonPressedColor);
}

}  // namespace engine
