#include "engine/physics/Joint.h"

#include "engine/core/World.h"
#include "engine/physics/PhysicsModule.h"

namespace engine {

void Joint::onEnable() {
    if (auto* m = world().module<PhysicsModule>()) m->jointJoined(*this);
}
void Joint::onDisable() {
    if (auto* m = world().module<PhysicsModule>()) m->jointLeft(*this);
}
void Joint::onDestroy() { onDisable(); }

}  // namespace engine
