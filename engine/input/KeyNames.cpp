/*
 * Translates between key names and SDL scancodes. A table of lower-case names is built on first
 * use and searched from front to back, so the order of its rows decides which name a key gets.
 * Both directions try this table first and fall back on SDL's own names.
 */
#include "engine/input/KeyNames.h"

#include <SDL2/SDL_keyboard.h>

#include <array>
#include <string>

namespace engine {
namespace {

// The name is a borrowed pointer, either to a string literal or to a string in
// Vocabulary::storage.
struct NamedKey {
    const char* name;
    SDL_Scancode key;
};

// Letters, digits and function keys are generated; this table holds the rest. The first name of a
// key is its canonical one; later rows are accepted aliases.
constexpr NamedKey kNamedKeys[] = {
    {"space", SDL_SCANCODE_SPACE},
    {"return", SDL_SCANCODE_RETURN},
    {"enter", SDL_SCANCODE_RETURN},
    {"escape", SDL_SCANCODE_ESCAPE},
    {"backspace", SDL_SCANCODE_BACKSPACE},
    {"tab", SDL_SCANCODE_TAB},
    {"capslock", SDL_SCANCODE_CAPSLOCK},
    {"leftshift", SDL_SCANCODE_LSHIFT},
    {"rightshift", SDL_SCANCODE_RSHIFT},
    {"leftctrl", SDL_SCANCODE_LCTRL},
    {"rightctrl", SDL_SCANCODE_RCTRL},
    {"leftalt", SDL_SCANCODE_LALT},
    {"rightalt", SDL_SCANCODE_RALT},
    {"leftgui", SDL_SCANCODE_LGUI},
    {"rightgui", SDL_SCANCODE_RGUI},
    {"up", SDL_SCANCODE_UP},
    {"down", SDL_SCANCODE_DOWN},
    {"left", SDL_SCANCODE_LEFT},
    {"right", SDL_SCANCODE_RIGHT},
    {"insert", SDL_SCANCODE_INSERT},
    {"delete", SDL_SCANCODE_DELETE},
    {"home", SDL_SCANCODE_HOME},
    {"end", SDL_SCANCODE_END},
    {"pageup", SDL_SCANCODE_PAGEUP},
    {"pagedown", SDL_SCANCODE_PAGEDOWN},
    {"backquote", SDL_SCANCODE_GRAVE},
    {"minus", SDL_SCANCODE_MINUS},
    {"equals", SDL_SCANCODE_EQUALS},
    {"leftbracket", SDL_SCANCODE_LEFTBRACKET},
    {"rightbracket", SDL_SCANCODE_RIGHTBRACKET},
    {"backslash", SDL_SCANCODE_BACKSLASH},
    {"semicolon", SDL_SCANCODE_SEMICOLON},
    {"quote", SDL_SCANCODE_APOSTROPHE},
    {"comma", SDL_SCANCODE_COMMA},
    {"period", SDL_SCANCODE_PERIOD},
    {"slash", SDL_SCANCODE_SLASH},
    {"printscreen", SDL_SCANCODE_PRINTSCREEN},
    {"pause", SDL_SCANCODE_PAUSE},
    {"keypadenter", SDL_SCANCODE_KP_ENTER},
    {"keypadplus", SDL_SCANCODE_KP_PLUS},
    {"keypadminus", SDL_SCANCODE_KP_MINUS},
    {"keypadmultiply", SDL_SCANCODE_KP_MULTIPLY},
    {"keypaddivide", SDL_SCANCODE_KP_DIVIDE},
    {"keypadperiod", SDL_SCANCODE_KP_PERIOD},
    // The platform back key (Android's back button arrives as this).
    {"acback", SDL_SCANCODE_AC_BACK},
};

// Generated entries point into the strings of storage, so the two belong together. Moving the
// struct keeps the strings where they are; copying it would leave the copy's entries pointing at
// the original.
struct Vocabulary {
    std::vector<NamedKey> entries;       // canonical names first for each key
    std::vector<std::string> storage;    // owns generated names
};

const Vocabulary& vocabulary() {
    // A function-local static is built once, on the first call, even when threads race for it.
    static const Vocabulary v = [] {
        Vocabulary out;
        // The loops below add 26 + 10 + 12 + 10 = 58 strings. Storage must not grow after the
        // first c_str() is taken, since a reallocation could move the characters of short strings.
        out.storage.reserve(64);
        for (char c = 'a'; c <= 'z'; ++c) out.storage.emplace_back(1, c);
        for (char c = '0'; c <= '9'; ++c) out.storage.emplace_back(1, c);
        for (int i = 1; i <= 12; ++i) out.storage.push_back("f" + std::to_string(i));
        for (int i = 0; i <= 9; ++i) out.storage.push_back("keypad" + std::to_string(i));
        // s walks storage in the order it was filled: letters at 0 to 25, digits at 26 to 35,
        // function keys at 36 to 47, keypad digits at 48 to 57. Changing one of the filling loops
        // means changing its partner here.
        std::size_t s = 0;
        for (int i = 0; i < 26; ++i) out.entries.push_back({out.storage[s++].c_str(), SDL_Scancode(SDL_SCANCODE_A + i)});
        // SDL orders the digit row 1..9 then 0.
        for (int i = 0; i < 10; ++i)
            out.entries.push_back({out.storage[s++].c_str(), i == 0 ? SDL_SCANCODE_0 : SDL_Scancode(SDL_SCANCODE_1 + i - 1)});
        for (int i = 0; i < 12; ++i) out.entries.push_back({out.storage[s++].c_str(), SDL_Scancode(SDL_SCANCODE_F1 + i)});
        // The keypad digits are also ordered 1..9 then 0, so keypad7 becomes KP_1 + 6.
        for (int i = 0; i < 10; ++i)
            out.entries.push_back({out.storage[s++].c_str(), i == 0 ? SDL_SCANCODE_KP_0 : SDL_Scancode(SDL_SCANCODE_KP_1 + i - 1)});
        for (const NamedKey& k : kNamedKeys) out.entries.push_back(k);
        return out;
    }();
    return v;
}

}  // namespace

// The table match is case-sensitive: "space" is found there, while "Space" falls through to SDL.
std::optional<SDL_Scancode> keyFromName(std::string_view name) {
    if (name.empty()) return std::nullopt;
    for (const NamedKey& k : vocabulary().entries)
        if (name == k.name) return k.key;
    // SDL's own names ("Left Shift", "`", "F11"); its lookup is case-insensitive and needs no SDL_Init.
    std::string copy(name);
    // SDL needs a null-terminated string, which a string_view does not promise, hence the copy.
    SDL_Scancode sc = SDL_GetScancodeFromName(copy.c_str());
    if (sc == SDL_SCANCODE_UNKNOWN) return std::nullopt;
    return sc;
}

// The first row for a key wins, so the Return key gives "return" and never its alias "enter".
std::string keyName(SDL_Scancode key) {
    if (key == SDL_SCANCODE_UNKNOWN) return {};
    for (const NamedKey& k : vocabulary().entries)
        if (k.key == key) return k.name;
    // SDL returns an empty string, not null, for a scancode without a name.
    return SDL_GetScancodeName(key);
}

// Aliases are listed as well, so "return" and "enter" both appear.
std::vector<std::string> keyNameVocabulary() {
    std::vector<std::string> out;
    for (const NamedKey& k : vocabulary().entries) out.emplace_back(k.name);
    return out;
}

}  // namespace engine
