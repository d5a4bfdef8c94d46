// Prefab files, read by name from a data folder as the game does, including prefabs naming prefabs.
#include "FuzzSupport.h"

#include "engine/core/CoreComponents.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto dataDir = [] {
        engine::registerCoreComponents();
        return fuzz::scratch();
    }();
    fuzz::put(dataDir / "prefabs" / "Fuzz.json", data, size);
    engine::World world;
    world.env().dataDir = dataDir.string();
    engine::ErrorList errors;
    world.prefab("Fuzz", &errors);
    return 0;
}
