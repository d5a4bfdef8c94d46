/*
 * Turns changes of a component's enabled flag into world notifications and passes a behaviour's
 * timing and routine requests to the world it lives in. The world owns the clock and the routine
 * scheduler, so each of these calls needs a component that is already attached to an object.
 */
#include "engine/core/Component.h"

#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace engine {

World& Component::world() const { return object_->world(); }
const std::string& Component::typeName() const { return type_->name; }

void Component::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    // Enabling a component on an inactive object changes enabled_ alone; the world is told only
    // when live_ flips.
    bool live = e && object_ && object_->activeInHierarchy() && !object_->destroying();
    if (live != live_) {
        live_ = live;
        world().componentLiveChanged(this, live, false);
    }
}

const Time& Behaviour::time() const { return world().time(); }

RoutineHandle Behaviour::start(Routine r) { return world().routines().start(this, std::move(r)); }
void Behaviour::stop(RoutineHandle h) { world().routines().stop(h); }
void Behaviour::stopAllRoutines() { world().routines().stopAll(this); }
bool Behaviour::running(RoutineHandle h) const { return world().routines().running(h); }

namespace {
Routine delayedCall(float seconds, std::function<void()> fn) {
    co_await wait(seconds);
    fn();
}
}  // namespace

RoutineHandle Behaviour::invoke(float seconds, std::function<void()> fn) { return start(delayedCall(seconds, std::move(fn))); }

}  // namespace engine
