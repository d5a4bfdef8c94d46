#pragma once
// Swapping the texture of one body part. A part is either an object with its own MeshRenderer, or
// an object on (or under) a Figure, whose top, bottom and shoes each carry their own texture; the
// category word ("Top", "Bottom", "Shoes") picks the Figure's part.
#include "engine/core/Object.h"

#include <string>

namespace game {

// Returns false and says why when the object has no part of that kind to retexture.
bool setPartTexture(engine::Object& part, const std::string& category, const std::string& texture, std::string& err);

// The texture the part shows now ("" when none or when there is no such part).
std::string partTexture(const engine::Object& part, const std::string& category);

}  // namespace game
