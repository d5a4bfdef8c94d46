#pragma once
// Key names as the game code, the bindings file and the console write them.
//
// Keys are physical positions (SDL scancodes), so W/A/S/D stay under the left hand on every layout.
// Two spellings are accepted: our own lower-case names ("space", "leftshift", "backquote", "f11") and
// SDL's scancode names, case-insensitive ("Space", "Left Shift", "`", "F11"). docs/controls.md lists
// the lower-case vocabulary.
#include <SDL2/SDL_scancode.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The scancode a name stands for, or nothing for an unknown name.
std::optional<SDL_Scancode> keyFromName(std::string_view name);

// The lower-case name of a key where it has one, else SDL's name; empty for SDL_SCANCODE_UNKNOWN.
std::string keyName(SDL_Scancode key);

// Every lower-case name of the vocabulary, in table order (for the manual and the console's help).
std::vector<std::string> keyNameVocabulary();

}  // namespace engine
