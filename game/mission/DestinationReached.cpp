/*
 * Filters trigger entries down to objects tagged Player, then branches on isFinalTask. The
 * ScriptManager is looked up at each such entry rather than cached, and only the final branch uses
 * it.
 */
#include "game/mission/DestinationReached.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "game/mission/ScriptManager.h"

namespace game {

ScriptManager* DestinationReached::manager() const {
    engine::Object* gm = Gm.get();
    // The search by name covers a marker whose Gm reference is unset or no longer resolves.
    if (!gm) gm = world().find("GameManager");
    return gm ? gm->getComponent<ScriptManager>() : nullptr;
}

void DestinationReached::triggerEnter(engine::Component& other) {
    engine::Object& entering = other.object();
    if (!entering.compareTag("Player")) return;
    ScriptManager* gm = manager();
    if (isFinalTask) {
        // Level 1 ends with the hero sitting down at the marker.
        if (gm && gm->level == 1)
            if (auto* anim = entering.getComponent<engine::Animator>()) anim->setTrigger("sit");
        if (gm) gm->LevelComplete();
        else engine::log::error("{}: final destination reached but there is no level manager", object().name());
        return;
    }
    if (engine::Object* next = nextTask.get()) next->setActive(true);
    // Destruction is queued, which is why FollowTarget also tests destroying() when it looks for
    // the next marker.
    world().destroy(&object());
}

}  // namespace game
