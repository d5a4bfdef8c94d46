// Input bindings as the player keeps them (every section optional, the old "version" spelling
// allowed) and as the game ships them.
#include "FuzzSupport.h"

#include "engine/core/JsonReader.h"
#include "engine/input/InputBindings.h"

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)fuzz::scratch();
    engine::ErrorList errors;
    engine::Json doc;
    if (!engine::parseJson(fuzz::text(data, size), "bindings.json", doc, errors)) return 0;
    const engine::JsonReader reader("bindings.json", errors);
    for (bool partial : {false, true}) {
        engine::InputBindings::ReadOptions how;
        how.partial = partial;
        how.oldSpelling = partial;
        how.names = partial ? &engine::InputBindings::builtIn() : nullptr;
        reader.guard([&] { (void)engine::InputBindings::fromJson(doc, reader, how); });
    }
    return 0;
}
