/*
 * Carries out a takedown when its button is pressed. TackleAttack goes ahead only with an enemy, a
 * player and a zone not yet used; it halts the enemy, places and turns the player, triggers both
 * animations and starts WaitForKilled on the zone. That routine waits out the tackle, kills the
 * enemy if the takedown is lethal, then opens an object, calls the gatherers to the body and
 * destroys the zone.
 */
#include "game/opponents/TakeDownAttack.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/packages/PatrolPath.h"
#include "engine/ui/Image.h"
#include "game/opponents/Errands.h"
#include "game/opponents/FightingScript.h"
#include "game/opponents/TakeDownTrigger.h"

namespace game {

using namespace engine;

void TakeDownAttack::describe(Describe<TakeDownAttack>& d) {
    d.field("objectToOpen", &TakeDownAttack::objectToOpen)
        .field("player", &TakeDownAttack::player)
        .field("police", &TakeDownAttack::police)
        .field("nearPos", &TakeDownAttack::nearPos)
        .field("triggerObject", &TakeDownAttack::triggerObject)
        .field("canDie", &TakeDownAttack::canDie)
        .field("objectsToGather", &TakeDownAttack::objectsToGather);
    d.op("TackleAttack", &TakeDownAttack::TackleAttack);
}

void TakeDownAttack::TackleAttack() {
    Object* enemy = police.get();
    Object* p = player.get();
    TakeDownTrigger* zone = triggerObject.get();
    if (!enemy || !p || !zone || zone->isTriggered) {
        log::warn("{}: pressed with no takedown on offer (no zone, enemy or player handed over)", object().path());
        return;
    }
    if (auto* img = object().getComponent<Image>()) img->setEnabled(false);
    // Its patrol and agent stop with its fighting, or the tackled body would slide on along its path.
    if (auto* fighter = enemy->getComponent<FightingScript>()) {
        fighter->setEnabled(false);
        if (PatrolPath* patrol = fighter->splineObj.get()) patrol->Stop();
    }
    if (auto* agent = enemy->getComponent<NavMeshAgent>()) agent->stop();
    // Marks the zone as used before the wait begins, so a second press during the tackle is
    // refused at the top.
    zone->isTriggered = true;
    // The move comes before the direction is worked out, so the player faces the enemy from the
    // new spot.
    if (Object* at = nearPos.get()) p->setPosition(at->position());
    Vec3 to = enemy->position() - p->position();
    to.y = 0;
    // With height dropped the player turns without tilting: an offset of (3, 1, 4) becomes (3, 0,
    // 4) and then (0.6, 0, 0.8). When the two stand on the same spot there is no direction to
    // normalize, and the old facing stays.
    if (glm::dot(to, to) > 1e-8f) p->setForward(glm::normalize(to));
    if (auto* a = p->getComponent<Animator>()) a->setTrigger("tackle");
    if (auto* a = enemy->getComponent<Animator>()) a->setTrigger("tackled");
    log::info("{}: takedown of {}", object().path(), enemy->name());
    zone->start(WaitForKilled(enemy, zone, canDie, objectToOpen, objectsToGather));
}

// The enemy, the zone, the kind of takedown, what it opens and who comes to look are those of the
// press: a second zone handing the button its fields during the 5 s must not change which body falls.
Routine TakeDownAttack::WaitForKilled(Ref<Object> enemy, Ref<TakeDownTrigger> zone, bool lethal, Ref<Object> toOpen,
                                      std::vector<Ref<Object>> gather) {
    co_await wait(kTackleTime);
    Object* body = enemy.get();
    if (TakeDownTrigger* z = zone.get())
        log::info("{}: {} is down", z->object().path(), body ? body->name() : std::string("the enemy"));
    if (lethal && body) {
        if (auto* fighter = body->getComponent<FightingScript>()) {
            // Health is zeroed by hand because no hit brought it down, and Die is called directly
            // rather than left to the fighter, which the press disabled.
            fighter->health = 0;
            fighter->Die();
        }
        co_await wait(kFallTime);
    }
    if (Object* o = toOpen.get()) o->setActive(true);
    // Both references are read again because either object may have gone during the waits. A
    // takedown that is not lethal skips the kill and the fall time but still reaches these steps.
    body = enemy.get();
    TakeDownTrigger* z = zone.get();
    if (body && z && !gather.empty()) gatherAround(gather, *body, z->object());
    if (z) z->world().destroy(&z->object());
}

// Uses the gatherers set at the time of the call and passes this object, whereas the routine works
// from the list copied at the press and passes the zone.
void TakeDownAttack::GatherAround(Object& point) { gatherAround(objectsToGather, point, object()); }

}  // namespace game
