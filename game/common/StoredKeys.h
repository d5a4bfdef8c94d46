#pragma once
// Every key the game keeps in the stored preferences, with its one type and its one default, so that
// no two readers can disagree about either. Behaviours read and write through these helpers straight
// into the store: there is no copy in memory, so every read sees the last write at once.
#include "engine/platform/Platform.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace game {

struct StoredIntKey {
    const char* name;
    int def;
};
struct StoredStringKey {
    const char* name;
    const char* def;
};

struct StoredKeys {
    // Levels 1 to this number are open. No upper bound on write; readers clamp to 10.
    static constexpr StoredIntKey UnlockedLevels{"UnlockedLevels", 1};
    // The level being played, 1 to 10; its scene is "Level" + this number.
    static constexpr StoredIntKey level{"level", 1};
    // "Easy", "Medium" or "Hard".
    static constexpr StoredStringKey CurrentMode{"CurrentMode", "Easy"};
    // 0 = the plain inmate model, 1 = the outfit model.
    static constexpr StoredIntKey SelectedPlayer{"SelectedPlayer", 0};
    // 0 = the model's own weapon; k >= 1 = weapon item k - 1 (stored one up, unlike the others).
    static constexpr StoredIntKey SelectedWeapon{"SelectedWeapon", 0};
    static constexpr StoredIntKey SelectedCap{"SelectedCap", 0};
    static constexpr StoredIntKey SelectedGlasses{"SelectedGlasses", 0};
    static constexpr StoredIntKey SelectedTop{"SelectedTop", 0};
    static constexpr StoredIntKey SelectedBottom{"SelectedBottom", 0};
    static constexpr StoredIntKey SelectedShoes{"SelectedShoes", 0};
    // 1 once the consent question has been dealt with (the name reads against the value).
    static constexpr StoredIntKey showConsent{"showConsent", 0};
    // 1 = consent to personalised ads given.
    static constexpr StoredIntKey setConsent{"setConsent", 0};
    // Number that goes into the next screenshot's file name.
    static constexpr StoredIntKey Screenshot{"Screenshot", 1};

    // The shop and the outfit holders name a choice by its category word ("Cap" for SelectedCap and
    // so on); a word outside this table has no key, and the caller says so instead of reading a key
    // that nothing ever writes.
    static std::optional<StoredIntKey> selectedKeyFor(std::string_view category) {
        static constexpr std::array<std::pair<std::string_view, StoredIntKey>, 6> table{{
            {"Weapon", SelectedWeapon}, {"Cap", SelectedCap}, {"Glasses", SelectedGlasses},
            {"Top", SelectedTop}, {"Bottom", SelectedBottom}, {"Shoes", SelectedShoes}}};
        for (const auto& [word, key] : table)
            if (word == category) return key;
        return std::nullopt;
    }

    static int read(engine::World& w, StoredIntKey k) { return engine::prefs(w).getInt(k.name, k.def); }
    static void write(engine::World& w, StoredIntKey k, int value) { engine::prefs(w).setInt(k.name, value); }
    static std::string read(engine::World& w, StoredStringKey k) { return engine::prefs(w).getString(k.name, k.def); }
    static void write(engine::World& w, StoredStringKey k, const std::string& value) {
        engine::prefs(w).setString(k.name, value);
    }

    // The unlock rule, run when level `levelWon` is won: open one more level when the player has
    // just won the highest open one; replaying a lower level changes nothing. Saved at once, as this
    // is progress the player must never lose.
    static void unlockAfterWin(engine::World& w, int levelWon) {
        int unlocked = read(w, UnlockedLevels);
        if (levelWon >= unlocked) write(w, UnlockedLevels, unlocked + 1);
        engine::prefs(w).save();
    }

    // The level select screen's choice, saved before the level loads.
    static void chooseLevel(engine::World& w, int levelNo) {
        write(w, level, levelNo);
        engine::prefs(w).save();
    }
};

}  // namespace game
