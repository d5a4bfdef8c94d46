#pragma once
// The UI in the frame loop. At the start of a frame (after input) it lays the canvases out against
// the screen, hit-tests the pointer and clicks buttons, so behaviours see a click's effects in that
// same frame. In the GUI pass it lays out again (code may have moved things), records the widgets'
// overlay, then runs every live behaviour's gui(Gui&) and records what they drew on top.
#include "engine/core/World.h"
#include "engine/render/FrameView.h"
#include "engine/ui/Gui.h"
#include "engine/ui/TouchPadOverlay.h"
#include "engine/ui/UiLayout.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

class Button;
class Console;
class InputState;
class Slider;

class UiModule : public Module {
public:
    // `input` is read at each beginFrame and GUI pass; without it only code and the console press.
    explicit UiModule(const InputState* input = nullptr) : input_(input) {}
    void setInput(const InputState* input) { input_ = input; }
    // Turns an Image's texture file (data/textures/NAME.png, full path) into a renderer texture id.
    void setTextureLookup(UiLayout::TextureLookup fn) { textures_ = std::move(fn); }
    // click PATH, gui.click "Caption", and the expression `text PATH`.
    void addConsoleCommands(Console& console);

    void beginFrame(World& world) override;
    void gui(World& world) override;
    void sceneStarted(World& world, const Json& settings) override;

    // Presses and releases the button as a player would: only when it is shown (active in the
    // hierarchy, under an enabled canvas), enabled, interactable and the pointer can reach it (no
    // other raycast target lies over the whole of it). Otherwise false with `reason`.
    // Bindings that cannot run are logged and listed in `bindingErrors`; the others still run.
    bool click(Button& button, std::string* reason = nullptr, std::vector<std::string>* bindingErrors = nullptr);
    // Empty when a pointer press could land on the button now, else what stops it.
    std::string whyPointerMisses(Button& button);
    // The next immediate-mode button with this caption reports a click.
    void clickGui(const std::string& caption) { gui_.pressNext(caption); }

    // Lays out now against world.env()'s screen size (tests, and code that reads rects between frames).
    void layout(World& world) { layout_.build(world); }
    const UiLayout& lastLayout() const { return layout_; }
    // The top-most raycast target under `p`, laid out now.
    Object* hitTest(World& world, Vec2 p);

    // Whether this frame's pointer is over a raycast target, and whether a UI widget took its press:
    // game code that reads the pointer itself (close-ups) can leave such presses alone.
    bool pointerOverUi() const { return overUi_; }
    bool pressTakenByUi() const { return pressTaken_; }
    Button* pressedButton() const;

    // What the last GUI pass drew: the touch controls (TouchPadOverlay), canvases in sortOrder, widgets in hierarchy order (children over
    // parents), then the immediate GUI. The renderer glue appends these to its frame.
    void appendOverlay(std::vector<OverlayItem>& out);
    void appendTexts3D(std::vector<Text3D>& out);
    const std::vector<OverlayItem>& overlay() const { return overlay_; }
    Gui& immediateGui() { return gui_; }

private:
    void handlePointer(World& world, const PointerFrame& p);

    const InputState* input_ = nullptr;
    UiLayout::TextureLookup textures_;
    UiLayout layout_;
    Gui gui_;
    TouchPadOverlay touchPads_;
    Ref<Button> pressed_;
    Ref<Slider> dragging_;
    bool overUi_ = false;
    bool pressTaken_ = false;
    std::vector<OverlayItem> overlay_;
    std::vector<Text3D> texts3d_;
};

// Every world text that is shown, at its object's place.
void collectTexts3D(World& world, std::vector<Text3D>& out);

}  // namespace engine
