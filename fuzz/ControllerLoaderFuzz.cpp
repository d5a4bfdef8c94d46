// Animation controllers, with the game's clip files beside them for the clips they name.
#include "FuzzSupport.h"

#include "engine/anim/AnimatorController.h"
#include "engine/core/JsonReader.h"

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path base = (fuzz::scratch(), std::filesystem::path(IRONYARD_DATA_DIR) / "anim");
    engine::ErrorList errors;
    engine::Json doc;
    if (!engine::parseJson(fuzz::text(data, size), "fuzz.json", doc, errors)) return 0;
    engine::AnimatorController::loadJson(doc, "fuzz.json", base);
    return 0;
}
