/*
 * Runs the wire puzzle as a cycle of pointing, pulling and plugging, where currentPlug tells
 * whether the hand is full. Each frame casts a ray from the pointer to find a slot, and a press
 * there starts a pull or a plug-in. Both move the plug through one shared coroutine, which redraws
 * the wires at each step and raises isMoving to hold off input. The board is judged on creation
 * and after each plug-in, and the verdict starts the winning or losing ending.
 */
#include "game/locks/LHPanelLock.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/input/InputModule.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/present/LineRenderer.h"
#include "engine/present/MeshRenderer.h"
#include "game/locks/LHPanelWire.h"
#include "game/mission/ScriptManager.h"

#include <cmath>

namespace game {

namespace {
constexpr float kRayLength = 100.0f;
constexpr float kPullOut = 0.2f;  // along world z, toward the camera side of the board
constexpr float kMoveTime = 0.2f;
}  // namespace

// The board is judged at once, so one that starts out right, or has no plugs at all, is solved
// without a move.
void LHPanelLock::create() {
    if (!GM) GM = engine::Ref<engine::Object>(world().find("GameManager"));
    if (engine::Object* a = activator.get()) a->setActive(false);
    UpdateWires();
    CheckSuccess();
}

void LHPanelLock::frame() {
    if (success || failure || isMoving) return;
    engine::Camera* cam = cameraObject.get();
    if (!cam) return;
    auto& in = engine::input(world());
    engine::Vec2 pointer = in.pointerPosition();
    bool pressed = in.state().mouseButtonDown(engine::MouseButton::Left);
    if (touchPlay()) {
        const auto& touches = in.touches();
        if (touches.empty()) return;
        pointer = touches.front().position;
        pressed = touches.front().phase == engine::TouchPhase::Began;
    }
    auto& physics = engine::physics(world());
    auto hit = physics.raycast(physics.screenPointToRay(*cam, pointer), kRayLength);
    if (!hit || !hit->object || !hit->object->compareTag("LHslot")) return;
    engine::Object* slot = hit->object;
    // Follows the pointer even without a press, so it can change while a plug is still travelling.
    currentSlot = engine::Ref<engine::Object>(slot);
    if (!pressed) return;
    // Only two of the four cases act: an empty hand on a filled slot pulls, a full hand on an
    // empty slot plugs in. The other two are ignored.
    engine::Object* held = currentPlug.get();
    engine::Object* seated = slot->findChild("Plug");
    if (!held && seated)
        PlugOut();
    else if (held && !seated)
        start(PlugIn(currentSlot));
}

// Only slots with a "CorrectSlot" child change colour; for others this does nothing.
void LHPanelLock::markSlot(engine::Object* slot, const engine::Color& c) {
    engine::Object* marker = slot ? slot->findChild("CorrectSlot") : nullptr;
    if (!marker) return;
    if (auto* r = marker->getComponent<engine::MeshRenderer>()) r->materialCopy().color = c;
}

// Pulling is free of charge. Detaching the plug leaves the slot without a "Plug" child, which is
// how the slot later reads as empty.
void LHPanelLock::PlugOut() {
    engine::Object* slot = currentSlot.get();
    engine::Object* plug = slot ? slot->findChild("Plug") : nullptr;
    if (!plug) return;
    playOnce(soundPlugOut);
    currentPlug = engine::Ref<engine::Object>(plug);
    markSlot(slot, colorSlotWrong);
    start(MoveTo(currentPlug, plug->position() + engine::Vec3(0, 0, kPullOut), kMoveTime));
    plug->setParent(nullptr);
}

// Takes the slot by value because currentSlot may point elsewhere by the time the coroutine
// resumes.
engine::Routine LHPanelLock::PlugIn(engine::Ref<engine::Object> slot) {
    engine::Object* s = slot.get();
    engine::Object* plug = currentPlug.get();
    if (!s || !plug) co_return;
    const engine::Vec3 at = plug->position(), to = s->position();
    // Pulled straight out of this slot and put back: no move is counted.
    if (at.x != to.x || at.y != to.y) {
        --movesLeft;
        // First leg: sideways at the pulled-out depth. The second leg then pushes straight in. The
        // 0.3 s wait outlasts the 0.2 s slide.
        start(MoveTo(currentPlug, engine::Vec3(to.x, to.y, at.z), kMoveTime));
        co_await engine::wait(0.3f);
    }
    // Looked up again because either object may have gone during the wait.
    s = slot.get();
    plug = currentPlug.get();
    if (!s || !plug) co_return;
    start(MoveTo(currentPlug, s->position(), kMoveTime));
    // Parenting is what marks the slot as filled, and the verdict finds the plug's slot through
    // it.
    plug->setParent(s);
    currentPlug = {};
    playOnce(soundPlugIn);
    // Gives the push-in its 0.2 s before the wires are judged.
    co_await engine::wait(0.2f);
    CheckSuccess();
}

engine::Routine LHPanelLock::MoveTo(engine::Ref<engine::Object> moved, engine::Vec3 target, float moveTime) {
    isMoving = true;
    float remaining = moveTime;
    while (true) {
        engine::Object* o = moved.get();
        if (!o) break;
        float t = moveTime > 0 ? (moveTime - remaining) / moveTime : 1.0f;
        // Blends from the current position, not the start, so the plug gathers speed. Over 0.2 s
        // in 0.05 s frames, t runs 0, 0.25, 0.5, 0.75, and the gap left shrinks from 1 to 0.75,
        // 0.375 and about 0.09.
        o->setPosition(glm::mix(o->position(), target, t));
        UpdateWires();
        if (remaining > 0) {
            remaining -= time().deltaTime();
            co_await engine::nextFrame();
            continue;
        }
        // A long last frame can push t above 1 and overshoot, so the exact target is set before
        // the next frame.
        o->setPosition(target);
        UpdateWires();
        break;
    }
    // Reached also when the object has gone, so input is not left blocked.
    isMoving = false;
}

void LHPanelLock::UpdateWires() {
    for (const Plug& p : plugs) {
        engine::Object* from = p.connectsFrom.get();
        engine::Object* to = p.connectsTo.get();
        engine::Object* a = from ? from->findChild("Wire") : nullptr;
        engine::Object* b = to ? to->findChild("Wire") : nullptr;
        if (!a || !b) continue;
        const engine::Vec3 pa = a->position(), pb = b->position();
        if (auto* line = a->getComponent<engine::LineRenderer>()) {
            // The points are world positions, so the line must not apply its own transform to
            // them.
            line->useWorldSpace = true;
            line->points = {pa, pb};
        }
        // The board faces world z, so its normal is always a safe up for a wire lying on it.
        if (glm::length(pb - pa) > 1e-5f) a->lookAt(pb, engine::Vec3(0, 0, -1));
        if (auto* box = a->getComponent<engine::BoxCollider>()) {
            // The box covers the middle 70 percent of the wire: for a length of 2 it is centred at
            // 1 and 1.4 long, leaving 0.3 bare at each end. It is refreshed only when the length
            // changed.
            const float d = glm::length(pb - pa);
            if (box->center.z != d * 0.5f || box->size.z != d * 0.7f) {
                box->center.z = d * 0.5f;
                box->size.z = d * 0.7f;
                box->refresh();
            }
        }
    }
}

void LHPanelLock::CheckSuccess() {
    size_t count = 0;
    for (const Plug& p : plugs) {
        engine::Object* plug = p.connectsFrom.get();
        engine::Object* slot = plug ? plug->parent() : nullptr;
        // A plug in the hand has no parent and is not counted. The test asks whether the slot has
        // the marker child, not which plug sits there.
        if (!slot || !slot->findChild("CorrectSlot")) continue;
        engine::Object* wire = plug->findChild("Wire");
        auto* w = wire ? wire->getComponent<LHPanelWire>() : nullptr;
        if (w && !w->isIntersecting) ++count;
        // The slot is coloured as correct even when the wire crosses another, though such a plug
        // is not counted.
        markSlot(slot, colorSlotCorrect);
    }
    // Success is tested first, so a last move that solves the board wins even with no moves left.
    if (count == plugs.size()) {
        success = true;
        start(Unlock());
    } else if (movesLeft <= 0) {
        start(Fail());
    }
}

engine::Routine LHPanelLock::Unlock() {
    playOnce(soundUnlock);
    engine::log::info("{}: wire panel solved", object().name());
    co_await engine::wait(1.5f);
    // The panel is the room's light switch: the lights go out and the patrols start their rounds.
    if (ScriptManager* m = manager(GM.get())) m->ActivePatrolPolice();
    // This changes the world's environment, so the darkness does not belong to the close-up
    // object.
    world().env().ambientLight = engine::Color(0, 0, 0, 1);
    giveBackAfterSuccess(GM.get());
    Exit();
}

engine::Routine LHPanelLock::Fail() {
    co_await failEnding(soundFail);
}

void LHPanelLock::gui(engine::Gui& g) {
    g.setSkin(GUISkin);
    if (g.button(abortRect, abortText)) {
        // Leaving unsolved: the lock stays as it was, and play goes on where it stood.
        abandon(GM.get());
        // Nothing more is drawn once the player has left.
        return;
    }
    g.label(movesLeftRect, movesLeftLabel());
    const float W = static_cast<float>(g.screenWidth()), H = static_cast<float>(g.screenHeight());
    g.label(engine::ScreenRect(0, H - 60, W, 60), touchPlay() ? descriptionMobile : description);
}

}  // namespace game
