#pragma once
// Pulling guards away from their posts. Every alert names its guards in the scene; each of them is
// sent to one point on an errand (walk there, wait 6 s, walk back to the post), which the guard's
// own FightingScript carries out.
#include "engine/core/Handle.h"

#include <vector>

namespace engine {
class Object;
}

namespace game {

class FightingScript;

// Sends one guard to `target`; the guard follows it while it moves.
void sendOnErrand(FightingScript& guard, engine::Object& target);

// Gather-around: every listed guard, in list order, stops its patrol for good and walks to `point`.
// `who` names the caller in the message about a listed object that is no guard; such an entry is
// skipped and the others still go.
void gatherAround(const std::vector<engine::Ref<engine::Object>>& guards, engine::Object& point, const engine::Object& who);

}  // namespace game
