/*
 * Samples the input afresh on each call and keeps no state between calls.
 */
#include "engine/ui/UiPointer.h"

#include "engine/input/InputState.h"

namespace engine {

PointerFrame readPointer(const InputState* input) {
    PointerFrame p;
    if (!input) return p;
    if (const Touch* t = input->firstTouch()) {
        p.position = t->position;
        p.down = t->phase == TouchPhase::Began;
        p.up = t->phase == TouchPhase::Ended;
        // On the Ended frame up is true and held false, which UiModule::handlePointer needs to
        // count a click.
        p.held = t->phase != TouchPhase::Ended;
        return p;
    }
    ButtonFrame m = input->mouseButtonState(MouseButton::Left);
    p.position = input->pointerPosition();
    p.down = m.down;
    p.up = m.up;
    p.held = m.held();
    return p;
}

}  // namespace engine
