/*
 * Supplies a behaviour that makes the engine's calls visible to tests. Hooks append to the journal
 * or count frames, while the message operations store what they were given in plain public
 * members. The fields cover many kinds that reflection has to handle: numbers, text, an enum,
 * references, lists and nested structs.
 */
#pragma once
// Small behaviours that record what happens to them.
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

#include <string>
#include <vector>

namespace coretest {

using namespace engine;

// Every hook appends "name:hook" to one shared journal.
std::vector<std::string>& journal();

IRONYARD_ENUM(Mood, Calm, Alert = 5, Angry)

struct Loadout {
    int ammo = 3;
    std::string weaponName = "baton";
    Ref<Object> holder;
    static void describe(Describe<Loadout>& d);
};

class Recorder : public Behaviour {
public:
    // Read when a hook runs, so a hook that ran before the test set the label is journalled under
    // "r".
    std::string label = "r";
    int counter = 0;
    float speed = 1.5f;
    bool flag = false;
    Vec3 offset{0, 1, 0};
    Color tint{1, 0, 0, 1};
    Mood mood = Mood::Calm;
    Ref<Object> target;
    Ref<Recorder> buddy;
    std::vector<Ref<Object>> markers;
    std::vector<int> numbers;
    Loadout loadout;
    std::vector<Loadout> spares;
    int frames = 0;
    int received = 0;
    float lastFloat = 0;
    std::string lastText;

    static void describe(Describe<Recorder>& d);
    void Bump() { ++received; }
    void Add(int n) { counter += n; }
    // Writes lastFloat and leaves speed alone, so a message does not disturb the field used in
    // copy tests.
    void SetSpeed(float f) { lastFloat = f; }
    void Say(std::string s) { lastText = std::move(s); }

    void create() override { journal().push_back(label + ":create"); }
    // Counts and does not journal, so running frames adds no entries to the list that tests
    // compare.
    void frame() override { ++frames; }
    void onEnable() override { journal().push_back(label + ":enable"); }
    void onDisable() override { journal().push_back(label + ":disable"); }
    void onDestroy() override { journal().push_back(label + ":destroy"); }
};

// Registers the test component types once.
void registerTestTypes();

}  // namespace coretest
