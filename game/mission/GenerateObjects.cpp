/*
 * Makes one copy of a template per usable spawn point when the component is created, and sets each
 * copy up in the same pass. The pass hands over the object to open, fires an optional pose trigger
 * and, if asked, parks the copy under a parent with its agent disabled.
 */
#include "game/mission/GenerateObjects.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/mission/ChangeAnimationState.h"

namespace game {

namespace {

// The enemy behaviour belongs to the opponents, which stand above this subsystem; its death
// target is set through the field it publishes, so a copy without one is simply left alone.
void setObjectToOpen(engine::Object& copy, engine::Object* finalPoint) {
    engine::Component* enemy = copy.getComponent("FightingScript");
    if (!enemy) return;
    const engine::TypeInfo& info = enemy->typeInfo();
    const engine::FieldInfo* f = info.field("objectToOpen");
    // The kind is checked because the next line writes a raw handle to the field's address, which
    // is valid only for an object reference.
    if (!f || f->type->kind != engine::Kind::ObjectRef) return;
    *f->type->handleOf(info.fieldAddr(enemy, *f)) = engine::Ref<engine::Object>(finalPoint).handle();
}

}  // namespace

void GenerateObjects::create() {
    engine::Object* tmpl = ObjectToGenerate.get();
    if (!tmpl) {
        engine::log::error("{}: GenerateObjects has nothing to copy", object().path());
        return;
    }
    size_t p = 0;
    for (size_t j = 0; j < spawnPoints.size(); ++j) {
        engine::Object* point = spawnPoints[j].get();
        // A skipped point still advances j, so j is a position in spawnPoints and not a count of
        // copies.
        if (!point) continue;
        engine::Object* copy = world().instantiate(*tmpl, point->position(), engine::identityQuat());
        copy->setActive(true);
        copy->setRotation(point->rotation());
        setObjectToOpen(*copy, finalPoint.get());
        // Only the first trigger is used, the same one for each copy that can take it.
        if (canTrigger && !triggers.empty())
            if (auto* pose = copy->getComponent<ChangeAnimationState>()) pose->ChangeTrigger(triggers[0]);
        if (canChangeParent) {
            auto* agent = copy->getComponent<engine::NavMeshAgent>();
            if (agent) agent->baseOffset = kParkedBaseOffset;
            if (p < parentObject.size() && parentObject[p]) copy->setParent(parentObject[p].get());
            else engine::log::warn("{}: no parent {} for copy {}", object().path(), p, j);
            if (agent) agent->setEnabled(false);
            // With all points set, copies 0 and 1 go under parentObject[0] and those from 2 on
            // under parentObject[1].
            if (j == 1) ++p;
        }
    }
}

}  // namespace game
