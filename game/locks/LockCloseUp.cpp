/*
 * Links a close-up with the container that opened it and carries out the shared endings. Success
 * unlocks the container, failure runs its fail functions, and aborting leaves its lock alone. Each
 * of these finishes in Exit(), called here or by the derived lock, which gives back the player and
 * removes the close-up.
 */
#include "game/locks/LockCloseUp.h"

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "game/locks/LHContainer.h"
#include "game/locks/LHLockpick.h"
#include "game/locks/LHPanelLock.h"
#include "game/locks/LHSafeDial.h"
#include "game/locks/LHbombLockTest.h"
#include "game/mission/ScriptManager.h"

namespace game {

LockCloseUp* LockCloseUp::findOn(engine::Object& o) {
    // The kinds in the order a container looks for them; a template carrying two is read as the first.
    if (auto* pick = o.getComponent<LHLockpick>()) return pick;
    if (auto* dial = o.getComponent<LHSafeDial>()) return dial;
    if (auto* bomb = o.getComponent<LHbombLockTest>()) return bomb;
    if (auto* panel = o.getComponent<LHPanelLock>()) return panel;
    // Reached by kinds not named above, through their common base.
    return o.getComponent<LockCloseUp>();
}

LHContainer* LockCloseUp::container() const {
    engine::Object* parent = lockParent.get();
    return parent ? parent->getComponent<LHContainer>() : nullptr;
}

ScriptManager* LockCloseUp::manager(engine::Object* gm) const {
    if (!gm) gm = world().find("GameManager");
    return gm ? gm->getComponent<ScriptManager>() : nullptr;
}

void LockCloseUp::playOnce(const engine::AudioClipRef& clip) {
    if (!clip) return;
    if (auto* source = object().getComponent<engine::AudioSource>()) source->playOneShot(clip);
}

void LockCloseUp::unlockContainer() {
    engine::Object* parent = lockParent.get();
    if (!parent) return;
    parent->setActive(true);
    if (LHContainer* c = container()) {
        // The lock is cleared and the object switched on before Activate() runs.
        c->locked = false;
        c->Activate();
    }
}

// Without a manager the container is still unlocked. The caller must follow with Exit().
void LockCloseUp::giveBackAfterSuccess(engine::Object* gm) {
    if (ScriptManager* m = manager(gm)) {
        m->TogglePlayerThings(true);
        if (engine::Object* hud = m->gameUIContainer.get()) hud->setActive(true);
    }
    unlockContainer();
}

// The clip is taken by value because the routine outlives the call that started it. The
// container's locked flag is not touched.
engine::Routine LockCloseUp::failEnding(engine::AudioClipRef sound) {
    playOnce(sound);
    co_await engine::wait(1.0f);
    if (engine::Object* parent = lockParent.get()) {
        parent->setActive(true);
        if (LHContainer* c = container()) c->FailActivate();
    }
    Exit();
}

void LockCloseUp::abandon(engine::Object* gm) {
    if (ScriptManager* m = manager(gm)) m->ShowPlayerThings();
    Exit();
}

// The close-up goes last, after both references have been used; either may be empty.
void LockCloseUp::Exit() {
    if (engine::Object* a = activator.get()) a->setActive(true);
    if (LHContainer* c = container()) c->setEnabled(true);
    world().destroy(&object());
}

}  // namespace game
