#include "game/locks/LHLockpick.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/input/InputModule.h"
#include "engine/packages/Tween.h"
#include "game/locks/LHContainer.h"
#include "game/locks/LHInventory.h"

#include <algorithm>
#include <cmath>

namespace game {

void LHLockpick::create() {
    if (engine::Object* a = activator.get()) a->setActive(false);
    if (!fixedSweetSpot) {
        // Not at the very ends, where a pointer resting on the screen's edge would find it by chance.
        const float reach = std::max(0.0f, pickRange - sweetSpotWidth);
        sweetSpot = world().random().range(-reach, reach);
    }
    engine::log::debug("{}: lock ready, {} picks", object().name(), picksLeft());
}

InventoryItem* LHLockpick::toolRecord() const {
    engine::Object* a = activator.get();
    auto* inv = a ? a->getComponent<LHInventory>() : nullptr;
    if (!inv) return nullptr;
    const auto i = static_cast<size_t>(requiredToolIndex);
    if (i < inv->inventory.size() && inv->inventory[i].tool == requiredTool) return &inv->inventory[i];
    for (InventoryItem& item : inv->inventory)
        if (item.tool == requiredTool) return &item;
    return nullptr;
}

int LHLockpick::picksLeft() const {
    if (requiredTool.empty()) return 1;  // a lock that needs no pick never runs out of one
    const InventoryItem* item = toolRecord();
    return item ? std::max(0, item->count) : 0;
}

float LHLockpick::allowedTurn(float angle) const {
    const float off = std::fabs(angle - sweetSpot) - sweetSpotWidth * 0.5f;
    if (off <= 0) return cylinderTurn;
    if (falloff <= 0) return 0;
    return cylinderTurn * std::clamp(1.0f - off / falloff, 0.0f, 1.0f) * 0.8f;  // never all the way off the spot
}

void LHLockpick::breakPick() {
    playOnce(soundBreak);
    strain = 0;
    if (InventoryItem* item = toolRecord(); item && item->count > 0) --item->count;
    engine::log::info("{}: the pick broke, {} left", object().name(), picksLeft());
    if (picksLeft() <= 0) start(Fail());
}

void LHLockpick::frame() {
    if (success || failure) return;
    const float dt = time().deltaTime();
    auto& in = engine::input(world());
    const float W = static_cast<float>(world().env().screenWidth);
    if (W > 0) {
        const float x = std::clamp(in.pointerPosition().x / W, 0.0f, 1.0f);
        pickAngle = (x * 2.0f - 1.0f) * pickRange;
    }
    if (engine::Object* p = pickObject.get()) p->setLocalEulerAngles({0, 0, -pickAngle});

    const float limit = allowedTurn(pickAngle);
    if (in.getButton("Fire1")) {
        const float before = cylinderAngle;
        cylinderAngle = std::min(limit, cylinderAngle + turnSpeed * dt);
        if (cylinderAngle < before) cylinderAngle = before;  // a held cylinder does not spring back
        if (cylinderAngle >= cylinderTurn - 1e-3f) {
            success = true;
            start(Unlock());
        } else if (cylinderAngle >= limit - 1e-3f) {
            // Turned as far as this spot lets it: more force only bends the pick.
            strain += dt;
            if (pickStrength > 0 && strain >= pickStrength) breakPick();
        }
    } else {
        cylinderAngle = std::max(0.0f, cylinderAngle - turnSpeed * dt);
        strain = std::max(0.0f, strain - dt);
    }
    if (engine::Object* c = cylinder.get()) c->setLocalEulerAngles({0, 0, -cylinderAngle});
    if (in.getButtonDown("Fire1")) playOnce(soundTurn);
}

engine::Routine LHLockpick::Unlock() {
    playOnce(soundUnlock);
    co_await engine::wait(1.0f);
    giveBackAfterSuccess(nullptr);
    // The door is the container's first child; its rotation tween swings it open.
    if (engine::Object* parent = lockParent.get())
        if (engine::Object* door = parent->child(0))
            if (auto* tween = door->getComponent<engine::RotationTween>()) {
                tween->setEnabled(false);
                tween->setEnabled(true);
            }
    Exit();
}

engine::Routine LHLockpick::Fail() {
    failure = true;
    co_await failEnding(soundFail);
}

void LHLockpick::gui(engine::Gui& g) {
    g.setSkin(GUISkin);
    if (g.button(engine::ScreenRect(10, 10, 140, 50), abortText)) {
        // Leaving unsolved: the lock stays as it was, and play goes on where it stood.
        abandon(nullptr);
        return;
    }
    g.label(engine::ScreenRect(10, 70, 220, 50), picksLeftText + std::to_string(picksLeft()));
    const float W = static_cast<float>(g.screenWidth()), H = static_cast<float>(g.screenHeight());
    g.label(engine::ScreenRect(0, H - 60, W, 60), description);
}

}  // namespace game
