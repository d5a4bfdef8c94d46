/*
 * Turns a trigger volume into something the player can use, with the detected flag gating both the
 * input and the captions. The trigger callbacks set that flag, the per-frame step turns a press or
 * tap into an activation, and the activation either sends messages (unlocked) or tries to open the
 * puzzle (locked). The tool test runs before the puzzle is instantiated and also leaves the
 * matching inventory index with the puzzle's class. Once a puzzle is open this component disables
 * itself, so something else has to enable it again.
 */
#include "game/locks/LHContainer.h"

#include "engine/anim/Animation.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/input/InputModule.h"
#include "game/locks/LHInventory.h"
#include "game/locks/LockCloseUp.h"
#include "game/mission/ScriptManager.h"

namespace game {

// The puzzle template decides the tool: its value replaces whatever requiredTool held. Without a
// template or a puzzle on it, the existing value stays.
void LHContainer::create() {
    engine::log::debug("{}: lock container ready", object().name());
    if (engine::Object* tmpl = lockObj.get())
        if (LockCloseUp* closeUp = LockCloseUp::findOn(*tmpl)) requiredTool = closeUp->neededTool();
}

// Fills the empty activator on first need and keeps it, so later calls return the same object even
// if the manager's player changes. Null when neither source has one.
engine::Object* LHContainer::user() {
    // A level with several player models leaves the activator empty: whichever model is in play.
    if (!activator)
        if (ScriptManager* gm = manager()) activator = gm->player;
    return activator.get();
}

// Compares tags, not identity, so another object sharing the activator's tag also counts.
bool LHContainer::isActivator(const engine::Component& other) {
    const engine::Object* a = user();
    return a && other.object().tag() == a->tag();
}

void LHContainer::triggerEnter(engine::Component& other) {
    if (isActivator(other)) activatorDetected = true;
}

void LHContainer::triggerExit(engine::Component& other) {
    if (isActivator(other)) activatorDetected = false;
}

void LHContainer::frame() {
    if (!activatorDetected) return;
    auto& in = engine::input(world());
    if (controlsType == "android" || controlsType == "iphone") {
        const auto& touches = in.touches();
        if (touches.empty()) return;
        const engine::Touch& first = touches.front();
        // timeSinceTap holds the moment the touch began, not a duration. Began at 10.0 and ended
        // at 10.2 is a tap; ended at 10.4 is a hold and does nothing. Only the first touch is
        // looked at.
        const float now = static_cast<float>(time().time());
        if (first.phase == engine::TouchPhase::Began) timeSinceTap = now;
        if (first.phase == engine::TouchPhase::Ended && now - timeSinceTap < 0.3f) Activate();
        return;
    }
    // With no button named, being detected is enough and no press is needed.
    if (activateButton.empty() || in.state().mouseButtonDown(engine::MouseButton::Left)) Activate();
}

// Searches by name on each call when GM is empty, and does not store the result. Callers must
// handle null.
ScriptManager* LHContainer::manager() const {
    engine::Object* gm = GM.get();
    if (!gm) gm = world().find("GameManager");
    return gm ? gm->getComponent<ScriptManager>() : nullptr;
}

void LHContainer::playLocked() {
    if (auto* source = object().getComponent<engine::AudioSource>(); source && soundLocked) source->playOneShot(soundLocked);
}

void LHContainer::Activate() {
    // Nothing changes state here, so every further use sends the whole list again, in order.
    if (!locked) {
        // A function a receiver has not registered is simply not received.
        for (const ActivateFunctions& f : activateFunctions)
            if (engine::Object* r = f.Reciever.get(); r && !f.FunctionName.empty()) r->sendMessage(f.FunctionName);
        return;
    }
    engine::log::debug("{}: used while locked", object().name());
    engine::Object* tmpl = lockObj.get();
    if (!tmpl) {
        engine::log::info("This container can't be unlocked");
        playLocked();
        return;
    }
    // Cleared before the checks, so the caption goes while the puzzle is up. Only the missing-tool
    // branch sets it back, which lets the player try again without leaving the volume.
    activatorDetected = false;
    // This call must come before the hand-over below, because it may be what fills activator.
    engine::Object* player = user();
    if (!player || !player->activeInHierarchy()) return;
    if (!CheckRequiredTool()) {
        engine::log::info("You don't have any {}", requiredTool);
        activatorDetected = true;
        playLocked();
        return;
    }

    engine::Object* closeUpObject = world().instantiate(*tmpl, player->position() + engine::Vec3(0, 5, 0), engine::Quat{1, 0, 0, 0});
    if (LockCloseUp* closeUp = LockCloseUp::findOn(*closeUpObject)) {
        closeUp->lockParent = engine::Ref<engine::Object>(&object());
        closeUp->activator = activator;
    } else {
        engine::log::error("{}: the lock's close-up \"{}\" carries no lock puzzle", object().name(), tmpl->name());
    }
    player->setActive(false);
    if (ScriptManager* gm = manager()) {
        gm->TogglePlayerThings(false);
        if (engine::Object* hud = gm->gameUIContainer.get()) hud->setActive(false);
    }
    setEnabled(false);
}

void LHContainer::FailActivate() {
    for (const FailFunctions& f : failFunctions)
        if (engine::Object* r = f.reciever.get(); r && !f.functionName.empty()) r->sendMessage(f.functionName);
}

// Besides answering, this stores the index of the matching record through the template's puzzle,
// and the caption code calls it too. An empty tool name passes at once; a missing template, player
// or inventory fails.
bool LHContainer::CheckRequiredTool() {
    if (requiredTool.empty()) return true;
    engine::Object* tmpl = lockObj.get();
    if (!tmpl) return false;
    LockCloseUp* closeUp = LockCloseUp::findOn(*tmpl);
    engine::Object* player = user();
    auto* inv = player ? player->getComponent<LHInventory>() : nullptr;
    if (!inv) return false;
    bool found = false;
    for (size_t i = 0; i < inv->inventory.size(); ++i) {
        const InventoryItem& item = inv->inventory[i];
        if (item.tool != requiredTool || item.count < 1) continue;
        // The loop does not stop at a match, so the last one wins: with usable records at 0 and 2,
        // the stored index ends as 2.
        if (closeUp) closeUp->storeToolIndex(static_cast<int>(i));
        found = true;
    }
    return found;
}

// A clip already playing is left to finish, and the sound is skipped with it, so repeated calls
// cannot restart or stack them.
void LHContainer::AnimateContainer() {
    auto* anim = object().getComponent<engine::Animation>();
    if (!anim || anim->isPlaying()) return;
    anim->play(activateAnimation);
    if (soundActivate)
        if (auto* source = object().getComponent<engine::AudioSource>()) source->playOneShot(soundActivate);
}

void LHContainer::gui(engine::Gui& g) {
    if (!activatorDetected) return;
    g.setSkin(guiSkin);
    engine::GuiStyle style = guiSkin.labelStyle();
    style.fontSize = 40;
    style.textColor = engine::Color(1, 1, 1, 1);
    const float W = static_cast<float>(g.screenWidth()), H = static_cast<float>(g.screenHeight());
    const float w = captionWidth, h = captionHeight;
    // The first caption is centred and the second sits directly under it: on 1920x1080 with
    // 300x100 captions, both start at x 810, at y 490 and 590.
    const engine::ScreenRect upper(W / 2 - w / 2, H / 2 - h / 2, w, h);
    const engine::ScreenRect lower(W / 2 - w / 2, H / 2 + h / 2, w, h);
    if (!locked) {
        g.label(upper, unlockedCaption, style);
        return;
    }
    g.label(upper, lockedCaption, style);
    // The tool line is drawn only for a locked container that has a puzzle, needs a tool and names
    // a button.
    if (requiredTool.empty() || activateButton.empty() || !lockObj) return;
    if (CheckRequiredTool())
        g.label(lower, kToolPresent, style);
    else
        g.label(lower, std::string(kToolMissing) + requiredTool, style);
}

}  // namespace game
