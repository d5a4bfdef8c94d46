// Console lines as a script or the overlay hands them over, against a world with a few objects.
#include "FuzzSupport.h"

#include "engine/core/Camera.h"
#include "engine/core/Console.h"
#include "engine/core/CoreComponents.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        engine::registerCoreComponents();
        (void)fuzz::scratch();
        return true;
    }();
    (void)once;
    engine::World world;
    world.env().dataDir = IRONYARD_DATA_DIR;
    engine::Object* cam = world.createObject("Main Camera");
    cam->addComponent<engine::Camera>();
    world.createObject("Child", cam);
    engine::Console console(world);
    console.output = [](const std::string&) {};
    std::istringstream in(fuzz::text(data, size));
    int n = 0;
    for (std::string line; std::getline(in, line);) console.queueLine(line, "fuzz.console", ++n);
    // Scripts ask for time; a few frames are enough to reach every command, however many are asked.
    for (int frame = 0; frame < 30; ++frame) {
        console.pump();
        if (console.status() != 0 || console.idle()) break;
        world.frame(1.0f / 60.0f);
        console.frameRan();
    }
    return 0;
}
