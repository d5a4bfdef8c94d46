#include "game/opponents/TakeDownTrigger.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "game/mission/ScriptManager.h"
#include "game/opponents/FightingScript.h"
#include "game/opponents/TakeDownAttack.h"

namespace game {

using namespace engine;

void TakeDownTrigger::describe(Describe<TakeDownTrigger>& d) {
    d.field("btnTackle", &TakeDownTrigger::btnTackle)
        .field("currentObject", &TakeDownTrigger::currentObject)
        .field("player", &TakeDownTrigger::player)
        .field("police", &TakeDownTrigger::police)
        .field("nearPos", &TakeDownTrigger::nearPos)
        .field("isTriggered", &TakeDownTrigger::isTriggered)
        .field("canDieObject", &TakeDownTrigger::canDieObject);
}

void TakeDownTrigger::create() {
    // Zones come from a prefab that cannot reach the HUD; the HUD's one button stands in.
    if (!btnTackle)
        if (auto* hud = world().findComponent<TakeDownAttack>(true)) btnTackle = &hud->object();
    takeDown = btnTackle ? btnTackle->getComponent<TakeDownAttack>() : nullptr;
    if (!takeDown)
        log::warn("{}: btnTackle {} carries no TakeDownAttack; this zone offers no takedown", object().path(),
                  btnTackle ? "\"" + btnTackle->path() + "\"" : "is empty and");
    if (!police) log::warn("{}: no enemy (police) to take down; this zone offers no takedown", object().path());
}

bool TakeDownTrigger::isPlayer(const Object& o) {
    // A zone placed by a prefab cannot name the player model the level picks at the start; the
    // level manager's choice stands in for an empty reference.
    if (!player)
        if (Object* gm = world().find("GameManager"))
            if (auto* sm = gm->getComponent<ScriptManager>()) player = sm->player;
    return &o == player.get();
}

void TakeDownTrigger::triggerEnter(Component& other) {
    TakeDownAttack* button = takeDown.get();
    if (!button || !police || isTriggered || !isPlayer(other.object())) return;
    // An enemy the player has already beaten down is no takedown: the button would tackle a ragdoll.
    if (auto* fighter = police->getComponent<FightingScript>(); fighter && fighter->die) return;
    btnTackle->setActive(true);
    // The button's image went off with the last takedown; a zone offering it brings it back, so one
    // button serves every takedown of a level.
    if (auto* img = btnTackle->getComponent<Image>()) img->setEnabled(true);
    button->player = player;
    button->police = police;
    if (currentObject) button->objectToOpen = currentObject;
    if (nearPos) button->nearPos = nearPos;
    button->canDie = canDieObject;
    button->triggerObject = this;
}

void TakeDownTrigger::triggerExit(Component& other) {
    if (!takeDown || isTriggered || !isPlayer(other.object())) return;
    // Only the zone that offered the button takes it away: stepping out of a neighbouring zone must
    // not hide the button of the one the player still stands in.
    if (takeDown->triggerObject.get() != this) return;
    btnTackle->setActive(false);
}

}  // namespace game
