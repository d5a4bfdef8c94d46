#pragma once
// The immediate-mode GUI: behaviours draw labels, boxes and buttons in screen rectangles during the
// GUI pass, every frame anew. A button call returns true in the frame it is clicked (pressed and
// released inside it). What a pass draws is kept as overlay items for the renderer.
#include "engine/render/FrameView.h"
#include "engine/ui/UiPointer.h"
#include "engine/ui/UiTypes.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// How one piece of text looks.
struct GuiStyle {
    int fontSize = 14;
    Color textColor{1, 1, 1, 1};
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wordWrap = true;

    static void describe(Describe<GuiStyle>& d);
};

// The look of a whole pass; a scene field of this type is how designers style a close-up's texts.
struct GuiSkin {
    int fontSize = 14;
    Color textColor{1, 1, 1, 1};
    TextAnchor alignment = TextAnchor::UpperLeft;  // labels
    TextAnchor boxAlignment = TextAnchor::UpperCenter;
    TextAnchor buttonAlignment = TextAnchor::MiddleCenter;
    bool wordWrap = true;
    Color boxColor{0, 0, 0, 0.5f};
    Color buttonColor{0.25f, 0.25f, 0.25f, 0.9f};
    Color buttonPressedColor{0.45f, 0.45f, 0.45f, 0.9f};

    GuiStyle labelStyle() const { return {fontSize, textColor, alignment, wordWrap}; }

    static void describe(Describe<GuiSkin>& d);
};

class Gui {
public:
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }

    // The skin goes back to the default before each behaviour's pass.
    void setSkin(const GuiSkin& skin) { skin_ = skin; }
    const GuiSkin& skin() const { return skin_; }

    void label(const ScreenRect& r, std::string_view text);
    void label(const ScreenRect& r, std::string_view text, const GuiStyle& style);
    void box(const ScreenRect& r, std::string_view text = {});
    bool button(const ScreenRect& r, std::string_view text);

    // Size of a text block in pixels (wrapped at wrapWidth when positive), measured as it would draw.
    Vec2 measure(std::string_view text, int fontSize, float wrapWidth = 0) const;

    // ----- driven by the UI module (and tests) -----
    // Starts a pass: clears last pass's items and reads the pointer of this frame.
    void beginPass(int screenWidth, int screenHeight, const PointerFrame& pointer);
    // Ends a pass: a released pointer lets go of the button it pressed.
    void endPass();
    void resetSkin() { skin_ = GuiSkin{}; }
    // The next button() with this caption returns true, as if clicked (the console's gui.click).
    void pressNext(std::string caption) { pending_ = std::move(caption), hasPending_ = true; }
    bool pressPending() const { return hasPending_; }

    const std::vector<OverlayItem>& items() const { return items_; }
    // Captions of the buttons drawn in the current (or last finished) pass, in call order.
    const std::vector<std::string>& buttonCaptions() const { return captions_; }

private:
    void text(const ScreenRect& r, std::string_view text, const GuiStyle& style);
    void rect(const ScreenRect& r, const Color& c);

    GuiSkin skin_;
    int screenWidth_ = 0, screenHeight_ = 0;
    PointerFrame pointer_;
    std::string hot_;  // the button the pointer went down on, by caption and place
    bool hasHot_ = false;
    std::string pending_;
    bool hasPending_ = false;
    std::vector<OverlayItem> items_;
    std::vector<std::string> captions_;
};

}  // namespace engine
