#include "game/mission/FollowTarget.h"

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "game/mission/ScriptManager.h"

namespace game {

namespace {

// A marker whose destruction is queued counts as gone already, so the pointer turns to the next
// destination in the frame after the marker was reached.
bool gone(const engine::Ref<engine::Object>& r) { return !r.get() || r.get()->destroying(); }

}  // namespace

void FollowTarget::frame() {
    engine::Object* gmObject = GameManager.get();
    // The pointer rides on the player model, which is a prefab and cannot name the level's manager.
    if (!gmObject) gmObject = world().find("GameManager");
    ScriptManager* gm = gmObject ? gmObject->getComponent<ScriptManager>() : nullptr;
    engine::Object* arrow = object().child(0);
    if (gm) {
        auto& list = gm->destinations;
        if (!list.empty() && gone(list.front())) list.erase(list.begin());
        if (!list.empty() && !gone(list.front())) {
            Target = list.front();
            if (arrow) arrow->setActive(true);
        } else if (list.empty()) {
            if (arrow) arrow->setActive(false);
        }
    }
    if (engine::Object* t = Target.get(); t && !t->destroying()) object().lookAt(t->position());
    engine::Vec3 e = object().localEulerAngles();
    e.z = 0;
    object().setLocalEulerAngles(e);
}

}  // namespace game
