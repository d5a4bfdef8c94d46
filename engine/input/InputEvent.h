#pragma once
// One change of input as it reaches the input module, whether a window event, an injection by the
// console or a tap letting go. Every change goes through one of these, so a listener that keeps
// them sees everything the game can read, and handing them back in the same order between the same
// frames gives the game the same input again.
#include "engine/input/InputState.h"

#include <cstdint>
#include <string>

namespace engine {

struct InputEvent {
    // The numbers are those of the replay file (docs/replay.md): never renumber, only add.
    enum class Type : std::uint8_t {
        Key = 1,            // code: scancode; down
        MouseButton = 2,    // code: MouseButton; down
        PointerTo = 3,      // x, y: the pointer's new place, the delta untouched
        MouseMotion = 4,    // x, y: added to the frame's mouse delta
        Scroll = 5,         // x: wheel steps
        Touch = 6,          // id, x, y (pixels), phase
        PadAdded = 7,       // id: the pad's instance
        PadRemoved = 8,     // id
        PadButton = 9,      // id, code: button; down
        PadAxis = 10,       // id, code: axis; x: -1..1
        ReleaseAll = 11,    // the window lost focus
        VirtualButton = 12, // name; down (to the engine's buttons and every live TouchPad)
        VirtualAxis = 13,   // name; x
    };
    Type type = Type::Key;
    std::int32_t code = 0;
    std::int64_t id = 0;
    bool down = false;
    float x = 0, y = 0;
    TouchPhase phase = TouchPhase::Began;
    std::string name;

    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

}  // namespace engine
