#pragma once
// One layout pass over every active canvas: resolves each UiRect against the screen and lists the
// UI objects in draw order (canvases by sortOrder, then the hierarchy, children over parents).
#include "engine/render/FrameView.h"
#include "engine/ui/UiTypes.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

class World;
class Object;
class Button;

struct UiNode {
    Object* object = nullptr;
    ScreenRect rect;   // screen pixels
    float scale = 1;   // screen pixels per canvas pixel
};

class UiLayout {
public:
    // Valid until objects change; rebuild each time it is used in a new step.
    void build(World& world);
    const std::vector<UiNode>& nodes() const { return nodes_; }

    // The top-most object under `p` with an enabled raycast-target Image or Text; null if none.
    Object* hitTest(Vec2 p) const;

    using TextureLookup = std::function<int(const std::string& file)>;
    // Rects and texts of the widgets in draw order. `pressed` is drawn in its pressed colour.
    void appendOverlay(std::vector<OverlayItem>& out, const TextureLookup& textures, const Button* pressed) const;

private:
    void walk(Object* o, const ScreenRect& parent, float scale);
    std::vector<UiNode> nodes_;
};

}  // namespace engine
