/*
 * Runs a level from briefing to result. create() stops the clock, takes the level and player model
 * from the stored keys and activates the level's content root. StartGame() then collects
 * destinations, sets the countdown and kill target, and moves the player to the start; it relies
 * on level, player and levels as create() left them. frame() keeps the kill counter and the
 * countdown up to date, and LevelComplete() and LevelFailed() share one coroutine that stops the
 * clock and shows the result panel.
 */
#include "game/mission/ScriptManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/nav/NavModule.h"
#include "engine/platform/Platform.h"
#include "game/cutscenes/AnimateText.h"
#include "game/common/StoredKeys.h"

#include <cmath>
#include <string_view>
#include <type_traits>

namespace game {

namespace {

// The enemy behaviour and the player's controller live in subsystems that stand on this one; the
// manager reaches their shared fields through their described members, as a message would.
template <class T>
bool setShared(engine::Object& o, std::string_view component, std::string_view field, T value) {
    // A missing component, a missing field or a field of another kind gives false and writes
    // nothing.
    engine::Component* c = o.getComponent(component);
    if (!c) return false;
    const engine::FieldInfo* f = c->typeInfo().field(field);
    // The kind has to match T because the value is written through a raw cast. Every T other than
    // bool is checked as Float, so callers must pass exactly a bool or a float.
    constexpr engine::Kind want = std::is_same_v<T, bool> ? engine::Kind::Bool : engine::Kind::Float;
    if (!f || f->type->kind != want) return false;
    *static_cast<T*>(c->typeInfo().fieldAddr(c, *f)) = value;
    return true;
}

}  // namespace

const std::vector<std::string>& ScriptManager::objectiveTexts() {
    // Entry level - 1 belongs to a level, so level 1 reads the first text. create() indexes this
    // list directly, so it needs an entry for each level up to kLevelCount.
    static const std::vector<std::string> texts = {
        "create distraction in cafeteria and steal the key so we can easily move out of our cell at prison off hours.",
        "You need to find all the records of prisoners. Go to the record room and get the register.\n Hint: Use sneak to avoid getting caught.",
        "Go to the mad Scientist So he can help you to escape the prison.Turn off the lights of the room so the guards have difficulty against you.",
        "Kill the target so that watson can provide you with the ingredients to create the medicine.",
        "Get the Ingrediants from the Dealer then go to the mad Scientist so that he can create you the medicine.",
        "evesDropperers are trying to leak our plan. They are in the washroom, Kill them\n.",
        "The gang members of target have turned against you. Fight with them.",
        "Retrieve the Medicine",
        "Kill all the witnesses who knew your plan.",
        "Use the Medicine and escape the prison.",
    };
    return texts;
}

engine::Object* ScriptManager::levelRoot(int levelNo) const {
    // For levelNo 0 the subtraction gives -1, which wraps to a huge index, but the levelNo >= 1
    // test below runs first and yields null. Level 3 reads levels[2]; a slot with an empty
    // reference also gives null.
    size_t i = static_cast<size_t>(levelNo - 1);
    return levelNo >= 1 && i < levels.size() ? levels[i].get() : nullptr;
}

void ScriptManager::create() {
    engine::World& w = world();
    // 1. The game stands still behind the objective panel.
    w.time().setTimeScale(0);

    // 2. The level comes from the stored choice, not from the scene's name.
    level = StoredKeys::read(w, StoredKeys::level);
    // After this check level - 1 is a valid index for the objective texts in step 5.
    if (level < 1 || level > kLevelCount) {
        engine::log::warn("stored level {} is not one of 1 to {}: playing level 1", level, kLevelCount);
        level = 1;
    }

    // 3. The menu music keeps playing across scenes until a level starts.
    if (engine::Object* music = w.find("SoundManager"))
        if (auto* src = music->getComponent<engine::AudioSource>()) src->stop();

    // 4. The chosen player model.
    int selected = StoredKeys::read(w, StoredKeys::SelectedPlayer);
    // The order of the tests matters: a negative value is rejected before the cast to size_t, and
    // the slot is read only once the index is known to be inside the list.
    if (selected < 0 || static_cast<size_t>(selected) >= players.size() || !players[static_cast<size_t>(selected)]) {
        engine::log::warn("stored player model {} is not in this scene's list of {}: playing model 0", selected, players.size());
        selected = 0;
    }
    // The fallback to model 0 doesn't prove that a model 0 exists, so an empty list gets an empty
    // reference here and an empty slot 0 ends in the error below.
    player = players.empty() ? engine::Ref<engine::Object>() : players[static_cast<size_t>(selected)];
    if (engine::Object* p = player.get()) p->setActive(true);
    else engine::log::error("GameManager: no player model in this scene");

    // 5. The objective types in real time while the clock stands still.
    Objectives = objectiveTexts();
    if (objectiveText) {
        if (auto* typewriter = object().getComponent<AnimateText>())
            typewriter->DoTypeLetters(Objectives[static_cast<size_t>(level - 1)], objectiveText, true);
        else
            engine::log::warn("GameManager: no AnimateText to type the objective");
    }

    // 6. The level's content (and its cutscene, if any) comes alive.
    if (engine::Object* root = levelRoot(level)) {
        root->setActive(true);
    } else if (level != 1 && levelRoot(1)) {
        engine::log::warn("this scene has no content root for level {}: playing level 1", level);
        // The number is changed along with the content, so that StartGame(), SetLevelTasks() and
        // the unlock in LevelComplete() work with the level that is actually shown.
        level = 1;
        levelRoot(1)->setActive(true);
    } else {
        engine::log::error("this scene has no content root for level {}", level);
    }

    // 7. The chosen mode's damage values, so that the mode matters in play.
    SetDifficultyOnModes();
}

void ScriptManager::SetDifficultyOnModes() {
    const std::string mode = StoredKeys::read(world(), StoredKeys::CurrentMode);
    engine::log::info("GameManager: mode {}", mode);
    struct Difficulty {
        const char* mode;
        float handDamageToPlayer;
        float damage;
    };
    // Each row holds a mode name, then handDamageToPlayer, then damage. The first value rises with
    // the mode while the second falls: "Easy" gives 3 and 10, "Hard" gives 5 and 6. Names are
    // compared exactly, including case.
    static constexpr Difficulty table[] = {{"Easy", 3, 10}, {"Medium", 4, 8}, {"Hard", 5, 6}};
    float hand = 0, dmg = 0;
    for (const Difficulty& d : table)
        if (mode == d.mode) hand = d.handDamageToPlayer, dmg = d.damage;
    for (auto& e : enemies) {
        engine::Object* o = e.get();
        if (!o) continue;
        // The results are ignored on purpose of tolerance: an entry in enemies without a
        // FightingScript is left as it is and the loop goes on.
        setShared(*o, "FightingScript", "handDamageToPlayer", hand);
        setShared(*o, "FightingScript", "damage", dmg);
    }
}

engine::Object* ScriptManager::findStartPoint(engine::Object* root, std::vector<engine::Ref<engine::Object>>* destinationsOut) {
    engine::Object* start = nullptr;
    if (!root) return nullptr;
    for (engine::Object* child : root->children()) {
        // A child queued for destruction is still in the list, and without this test it could
        // become a destination or the start point.
        if (child->destroying()) continue;
        if (child->compareTag("destination")) {
            // Markers are appended to whatever the list already holds, in child order.
            // FollowTarget takes them from the front, so this order is the route.
            if (destinationsOut) destinationsOut->emplace_back(child);
        } else if (child->compareTag("StartPoint")) {
            start = child;  // the last one wins
        }
    }
    return start;
}

void ScriptManager::StartGame() {
    // 1. Destinations in child order and the start marker, from the root's direct children only.
    spawnPoint = findStartPoint(levelRoot(level), &destinations);
    if (!spawnPoint && level != 1) {
        // Null is passed for the list because only the start marker is borrowed; level 1's
        // destinations mustn't join this level's route.
        spawnPoint = findStartPoint(levelRoot(1), nullptr);
        if (spawnPoint) engine::log::warn("level {} has no start point: using level 1's", level);
    }
    if (!spawnPoint) engine::log::warn("level {} has no start point: the player stays where the scene put it", level);

    // 2. Countdown and kill target.
    SetLevelTasks();

    // 3. The player to the start.
    if (engine::Object* p = player.get(); p && spawnPoint)
        p->setPositionAndRotation(spawnPoint->position(), spawnPoint->rotation());
    inPlay_ = true;
}

void ScriptManager::SetLevelTasks() {
    struct Tasks {
        float countdown;
        bool running;
        int killTarget;
    };
    // The row is level - 1, so the order is fixed. Level 5 reads {180, true, 0}: three minutes
    // that run at once and no kill target. Level 8 reads {150, true, 1} and has both.
    static constexpr Tasks table[kLevelCount] = {
        {0, false, 0},    {120, true, 0}, {0, false, 0}, {0, false, 1}, {180, true, 0},
        {0, false, 4},    {0, false, 6},  {150, true, 1}, {0, false, 2}, {40, false, 0},
    };
    // level is a public field that is also described by name, so it is checked again before it
    // indexes the table.
    if (level < 1 || level > kLevelCount) return;
    const Tasks& t = table[level - 1];
    // A zero in the row means leave alone, not clear: time, startTimer and totalKillCount then
    // keep the values they already had.
    if (t.countdown > 0) {
        time = t.countdown;
        if (engine::Object* o = timeTextImage.get()) o->setActive(true);
        // Level 10's countdown is started by its cutscene.
        startTimer = t.running;
    }
    if (t.killTarget > 0) totalKillCount = t.killTarget;
}

void ScriptManager::frame() {
    SetKillStreakText();
    CheckTimer();
}

void ScriptManager::SetKillStreakText() {
    engine::Text* t = killStreakText.get();
    if (!t) return;
    // The text's parent is the counter's frame, so hiding it hides the text too. A text without a
    // parent is still updated.
    engine::Object* frame = t->object().parent();
    if (totalKillCount < 1) {
        if (frame) frame->setActive(false);
        return;
    }
    // The briefing runs this step before any target is armed and hides the frame; a level with a
    // target must bring it back, or its counter would never be seen.
    if (frame && !frame->activeSelf()) frame->setActive(true);
    // The text is rebuilt each frame from the two counts, so code that raises killCount needs no
    // call to refresh it. With 2 kills of 6 it reads "2 / 6".
    t->text = std::to_string(killCount) + " / " + std::to_string(totalKillCount);
}

void ScriptManager::CheckTimer() {
    if (time > 0 && startTimer) {
        // The text is written before the subtraction, so the value shown here is above zero. With
        // 0.01 left and a frame of 0.02 it shows zero seconds, time becomes -0.01, and the next
        // frame takes the branch below.
        SetTimeText();
        time -= world().time().deltaTime();
    } else if (time <= 0 && startTimer) {
        time = 0;
        // Clearing the flag makes the expiry run once; with it still set, this branch would be
        // taken again on the next frame and more policemen would come.
        startTimer = false;
        engine::log::info("GameManager: the countdown of level {} has run out", level);
        // Each call makes one policeman, so two arrive when the time is out.
        GeneratePolice();
        GeneratePolice();
        // Only the controller component is disabled. The player object stays active, so it remains
        // in the scene for the policemen.
        if (engine::Object* p = player.get())
            if (engine::Component* controls = p->getComponent("ThirdPersonController")) controls->setEnabled(false);
    }
}

void ScriptManager::GeneratePolice() {
    engine::Object* tmpl = policeObj.get();
    engine::Object* p = player.get();
    // Both are needed: the template to copy and the player to work out where the copy arrives.
    if (!tmpl || !p) {
        engine::log::warn("GameManager: no policeman template or no player: nobody comes when the time is out");
        return;
    }
    engine::Object* police = world().instantiate(*tmpl, policeArrival(p->position()), engine::Quat{1, 0, 0, 0});
    // The second write is tried only if the first succeeded. setShared() also returns false for a
    // missing field or one of another kind, so the warning can stand for those cases too; the
    // policeman has been created either way.
    if (!setShared(*police, "FightingScript", "canCheckCrouch", false) || !setShared(*police, "FightingScript", "startAttack", true))
        engine::log::warn("GameManager: the policeman template {} has no FightingScript", tmpl->name());
}

engine::Vec3 ScriptManager::policeArrival(const engine::Vec3& playerPosition) {
    // Five units along x and three along z at the player's height: a player at (10, 0, 4) gives
    // (15, 0, 7).
    const engine::Vec3 wanted = playerPosition + engine::Vec3(5, 0, 3);
    const auto* nav = world().module<engine::NavModule>();
    const engine::NavMesh* mesh = nav ? nav->mesh() : nullptr;
    // Without a mesh there is nothing to test against, so the plain offset is used as it is.
    if (!mesh || mesh->isReachable(playerPosition, wanted)) return wanted;
    // From the east rooms that point lies beyond the outer wall (or behind a shut cell door), where a
    // policeman would snap onto a floor that never leads to the player: he comes to the floor nearest
    // it that the player's own floor reaches instead.
    if (auto reachable = mesh->reachablePointToward(playerPosition, wanted, mesh->defaultSearchExtents())) return *reachable;
    // Last resort when the mesh offers no reachable point either: the policeman still comes, at
    // the plain offset.
    return wanted;
}

void ScriptManager::SetTimeText() {
    engine::Text* t = timeText.get();
    if (!t) return;
    // For time = 125.7 the division gives 2 minutes and the remainder 5.7 gives 5 seconds, shown
    // as "2 : 5". Both are rounded down and the seconds aren't padded.
    int minutes = static_cast<int>(std::floor(time / 60.0f));
    int seconds = static_cast<int>(std::floor(std::fmod(time, 60.0f)));
    t->text = std::to_string(minutes) + " : " + std::to_string(seconds);
}

void ScriptManager::TogglePlayerThings(bool currentState) {
    if (engine::Object* p = player.get()) p->setActive(currentState);
    if (engine::Object* c = mainCam.get()) c->setActive(currentState);
}

void ScriptManager::ShowPlayerThings() {
    TogglePlayerThings(true);
    // The HUD is switched on here and not in TogglePlayerThings(), so hiding the player and camera
    // through that method leaves the HUD as it was.
    if (engine::Object* hud = gameUIContainer.get()) hud->setActive(true);
}

void ScriptManager::ActivePatrolPolice() {
    for (auto& p : patrolPolice)
        if (engine::Object* o = p.get()) o->setActive(true);
}

void ScriptManager::DoFade() {
    engine::Object* tmpl = fadeObj.get();
    if (!tmpl) return;
    engine::Object* fade = world().instantiate(*tmpl, object().position(), engine::Quat{1, 0, 0, 0});
    // The delay equals ScreenFade's default duration of 2. A fade template with a longer duration
    // would be removed before it had cleared, so the two values have to change together.
    world().destroy(fade, 2.0f);
}

void ScriptManager::ActivePlayerButtons(int index) {
    // By name, as the scene binding would: the manager needs nothing else of the touch controls.
    if (engine::Object* j = Joystick.get()) j->sendMessage("ShowZone", index);
}

void ScriptManager::sendGamePlayEvent(const char* value) {
    engine::platform(world()).analytics().customEvent("CustomEvent", "GamePlay", value);
}

void ScriptManager::LevelComplete() {
    sendGamePlayEvent("LevelCompleteStart");
    start(WaitForLevelResultUI(2.0f, levelCompleteContainer));
    // Setting the flag after start() is still in time, because the coroutine reads levelcomplete
    // only after its two-second wait, to choose the ad placement.
    levelcomplete = true;
    // The win is stored at once rather than after the wait, so the unlock doesn't depend on the
    // coroutine reaching its end.
    StoredKeys::unlockAfterWin(world(), level);
}

void ScriptManager::LevelFailed() {
    sendGamePlayEvent("LevelFailed");
    // levelcomplete isn't set on this path, and that is what makes the coroutine pick the
    // placement for a failure; it doesn't read levelfailed.
    start(WaitForLevelResultUI(2.0f, levelFailedContainer));
    levelfailed = true;
}

// resultContainer is taken by value so that the coroutine holds its own reference across the wait;
// a reference parameter could outlive the caller's object.
engine::Routine ScriptManager::WaitForLevelResultUI(float waitTime, engine::Ref<engine::Object> resultContainer) {
    if (engine::Object* hud = gameUIContainer.get()) hud->setActive(false);
    co_await engine::wait(waitTime);

    // The ad manager arrives with its own scene object; without it there is simply no ad.
    if (engine::Object* ads = world().find("AdsManager"))
        ads->sendMessage("ShowInterstitial", levelcomplete ? kPlacementComplete : kPlacementFail);

    // The clock is stopped after the wait, so play goes on for waitTime seconds with the HUD
    // already hidden before the panel appears.
    world().time().setTimeScale(0);
    if (engine::Object* panel = resultContainer.get()) panel->setActive(true);
    if (auto* src = object().getComponent<engine::AudioSource>()) {
        src->setClip(levelResultSound);
        src->setVolume(1);
        src->play();
    }
    // The player is resolved after the wait, and either the player or a child named Arrow may be
    // absent by then.
    if (engine::Object* p = player.get())
        if (engine::Object* arrow = p->findChild("Arrow")) arrow->setActive(false);
}

void ScriptManager::describe(engine::Describe<ScriptManager>& d) {
    // The strings are what lookups by name match, in the way setShared() finds a field, so
    // renaming a member in C++ should leave its string unchanged.
    d.field("time", &ScriptManager::time)
        .field("startTimer", &ScriptManager::startTimer)
        .field("levelcomplete", &ScriptManager::levelcomplete)
        .field("levelfailed", &ScriptManager::levelfailed)
        .field("levels", &ScriptManager::levels)
        .field("enemies", &ScriptManager::enemies)
        .field("patrolPolice", &ScriptManager::patrolPolice)
        .field("player", &ScriptManager::player)
        .field("mainCam", &ScriptManager::mainCam)
        .field("timeTextImage", &ScriptManager::timeTextImage)
        .field("Joystick", &ScriptManager::Joystick)
        .field("levelFailedContainer", &ScriptManager::levelFailedContainer)
        .field("levelCompleteContainer", &ScriptManager::levelCompleteContainer)
        .field("gameUIContainer", &ScriptManager::gameUIContainer)
        .field("policeObj", &ScriptManager::policeObj)
        .field("fadeObj", &ScriptManager::fadeObj)
        .field("description", &ScriptManager::description)
        .field("playerHealthslider", &ScriptManager::playerHealthslider)
        .field("timeText", &ScriptManager::timeText)
        .field("objectiveText", &ScriptManager::objectiveText)
        .field("killStreakText", &ScriptManager::killStreakText)
        .field("levelResultSound", &ScriptManager::levelResultSound)
        .field("destinations", &ScriptManager::destinations)
        .field("level", &ScriptManager::level)
        .field("killCount", &ScriptManager::killCount)
        .field("totalKillCount", &ScriptManager::totalKillCount)
        .field("bombCount", &ScriptManager::bombCount)
        .field("totalBombCount", &ScriptManager::totalBombCount)
        .field("players", &ScriptManager::players);
    d.op("StartGame", &ScriptManager::StartGame)
        .op("TogglePlayerThings", &ScriptManager::TogglePlayerThings)
        .op("ShowPlayerThings", &ScriptManager::ShowPlayerThings)
        .op("ActivePatrolPolice", &ScriptManager::ActivePatrolPolice)
        .op("DoFade", &ScriptManager::DoFade)
        .op("LevelComplete", &ScriptManager::LevelComplete)
        .op("LevelFailed", &ScriptManager::LevelFailed)
        .op("ActivePlayerButtons", &ScriptManager::ActivePlayerButtons)
        .op("SetDifficultyOnModes", &ScriptManager::SetDifficultyOnModes);
}

}  // namespace game
