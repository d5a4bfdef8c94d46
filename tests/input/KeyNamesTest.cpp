// Both spellings of a key name must reach the same physical key, and a name that is no key must say
// so instead of quietly reading some other key.
#include "engine/input/KeyNames.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

struct NameCase {
    const char* name;
    SDL_Scancode key;
};

TEST(KeyNames, BothSpellingsReachTheSameKey) {
    const NameCase cases[] = {
        {"space", SDL_SCANCODE_SPACE},      {"Space", SDL_SCANCODE_SPACE},     {"a", SDL_SCANCODE_A},
        {"A", SDL_SCANCODE_A},              {"z", SDL_SCANCODE_Z},             {"leftshift", SDL_SCANCODE_LSHIFT},
        {"Left Shift", SDL_SCANCODE_LSHIFT}, {"leftctrl", SDL_SCANCODE_LCTRL}, {"Left Ctrl", SDL_SCANCODE_LCTRL},
        {"escape", SDL_SCANCODE_ESCAPE},    {"Escape", SDL_SCANCODE_ESCAPE},   {"f11", SDL_SCANCODE_F11},
        {"F11", SDL_SCANCODE_F11},          {"f1", SDL_SCANCODE_F1},           {"backquote", SDL_SCANCODE_GRAVE},
        {"`", SDL_SCANCODE_GRAVE},          {"return", SDL_SCANCODE_RETURN},   {"enter", SDL_SCANCODE_RETURN},
        {"Return", SDL_SCANCODE_RETURN},    {"up", SDL_SCANCODE_UP},           {"Down", SDL_SCANCODE_DOWN},
        {"0", SDL_SCANCODE_0},              {"1", SDL_SCANCODE_1},             {"9", SDL_SCANCODE_9},
        {"keypad0", SDL_SCANCODE_KP_0},     {"keypad7", SDL_SCANCODE_KP_7},    {"acback", SDL_SCANCODE_AC_BACK},
        {"AC Back", SDL_SCANCODE_AC_BACK},  {"quote", SDL_SCANCODE_APOSTROPHE}, {"slash", SDL_SCANCODE_SLASH},
    };
    for (const NameCase& c : cases) {
        auto key = keyFromName(c.name);
        ASSERT_TRUE(key.has_value()) << c.name;
        EXPECT_EQ(*key, c.key) << c.name;
    }
}

TEST(KeyNames, UnknownNamesAreNoKey) {
    for (const char* bad : {"", "spacee", "left shift key", "f13x", "mouse0", "Fire1"})
        EXPECT_FALSE(keyFromName(bad).has_value()) << "'" << bad << "'";
}

// The canonical name of each key must read back as that key, so dumps and the console round-trip.
TEST(KeyNames, EveryVocabularyNameRoundTrips) {
    for (const std::string& name : keyNameVocabulary()) {
        auto key = keyFromName(name);
        ASSERT_TRUE(key.has_value()) << name;
        EXPECT_EQ(keyFromName(keyName(*key)), key) << name;
    }
    EXPECT_EQ(keyName(SDL_SCANCODE_LSHIFT), "leftshift");
    EXPECT_EQ(keyName(SDL_SCANCODE_RETURN), "return");  // the alias "enter" is not the canonical name
}

}  // namespace
}  // namespace engine
