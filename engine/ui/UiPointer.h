#pragma once
// The one pointer the UI listens to: the first finger while one is down, else the mouse's left button.
#include "engine/core/Math.h"

namespace engine {

class InputState;

struct PointerFrame {
    Vec2 position{-1, -1};  // pixels, y from the top
    bool down = false;      // pressed this frame
    bool up = false;        // released this frame
    bool held = false;
};

PointerFrame readPointer(const InputState* input);

}  // namespace engine
