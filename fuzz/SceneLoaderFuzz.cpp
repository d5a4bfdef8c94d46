// Scene files: any bytes are a loaded scene or a list of mistakes, never a crash or a hang.
#include "FuzzSupport.h"

#include "engine/core/CoreComponents.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto file = [] {
        engine::registerCoreComponents();
        return fuzz::scratch() / "scenes" / "Fuzz.json";
    }();
    fuzz::put(file, data, size);
    engine::World world;
    // Prefab instances come from the game's own prefabs; those naming game behaviours are mistakes here.
    world.env().dataDir = IRONYARD_DATA_DIR;
    engine::ErrorList errors;
    engine::SceneLoader::check(world, file.string(), errors);
    return 0;
}
