/*
 * Gives the tests their shared journal and tells the engine's reflection which members of the two
 * test types it can reach by name. The types must be registered before a test adds a Recorder.
 */
#include "TestComponents.h"

#include "engine/core/CoreComponents.h"

namespace coretest {

// The list is built on the first call and lives until the program ends, so entries pile up across
// tests until someone clears it.
std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

void registerTestTypes() {
    engine::registerCoreComponents();
    TypeRegistry::add<Recorder>("Recorder");
}

void Loadout::describe(Describe<Loadout>& d) {
    d.field("ammo", &Loadout::ammo).field("weaponName", &Loadout::weaponName).field("holder", &Loadout::holder);
}

// Two members, received and lastFloat, are not described as fields; the tests read them directly.
void Recorder::describe(Describe<Recorder>& d) {
    d.field("label", &Recorder::label)
        .field("counter", &Recorder::counter)
        .field("speed", &Recorder::speed)
        .field("flag", &Recorder::flag)
        .field("offset", &Recorder::offset)
        .field("tint", &Recorder::tint)
        .field("mood", &Recorder::mood)
        .field("target", &Recorder::target)
        .field("buddy", &Recorder::buddy)
        .field("markers", &Recorder::markers)
        .field("numbers", &Recorder::numbers)
        .field("loadout", &Recorder::loadout)
        .field("spares", &Recorder::spares)
        .field("frames", &Recorder::frames)
        .field("lastText", &Recorder::lastText);
    // Only names listed here can be called by message, so the hook create cannot.
    d.op("Bump", &Recorder::Bump).op("Add", &Recorder::Add).op("SetSpeed", &Recorder::SetSpeed).op("Say", &Recorder::Say);
}

}  // namespace coretest
