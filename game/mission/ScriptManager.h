#pragma once
// The level manager: one per gameplay scene, on the object "GameManager". Sets the level up behind
// the objective panel, starts it when the player confirms, shows the kill counter and countdown, and
// ends the level as won or lost.
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Text.h"

#include <string>
#include <vector>

namespace game {

class ScriptManager : public engine::Behaviour {
public:
    static constexpr int kLevelCount = 10;
    // Interstitial placements the ad manager knows.
    static constexpr int kPlacementComplete = 4;
    static constexpr int kPlacementFail = 5;

private:
    std::vector<std::string> Objectives;

public:
    float time = 0;
    bool startTimer = false;
    bool levelcomplete = false;
    bool levelfailed = false;

private:
    engine::Ref<engine::Object> spawnPoint;

public:
    std::vector<engine::Ref<engine::Object>> levels;
    std::vector<engine::Ref<engine::Object>> enemies;
    std::vector<engine::Ref<engine::Object>> patrolPolice;
    engine::Ref<engine::Object> player;
    engine::Ref<engine::Object> mainCam;
    engine::Ref<engine::Object> timeTextImage;
    engine::Ref<engine::Object> Joystick;
    engine::Ref<engine::Object> levelFailedContainer;
    engine::Ref<engine::Object> levelCompleteContainer;
    engine::Ref<engine::Object> gameUIContainer;
    engine::Ref<engine::Object> policeObj;
    engine::Ref<engine::Object> fadeObj;
    engine::Ref<engine::Object> description;
    engine::Ref<engine::Object> playerHealthslider;
    engine::Ref<engine::Text> timeText;
    engine::Ref<engine::Text> objectiveText;
    engine::Ref<engine::Text> killStreakText;
    engine::AudioClipRef levelResultSound;
    std::vector<engine::Ref<engine::Object>> destinations;
    int level = 1;
    int killCount = 0;
    int totalKillCount = 0;
    int bombCount = 0;
    int totalBombCount = 0;

private:
    int dieCount = 1;

public:
    std::vector<engine::Ref<engine::Object>> players;

    // The ten objectives, index = level - 1.
    static const std::vector<std::string>& objectiveTexts();

    void create() override;
    void frame() override;

    void StartGame();
    void TogglePlayerThings(bool currentState);
    // The player, the gameplay camera and the HUD back at once: a message target with no argument,
    // for the fail functions of lock containers.
    void ShowPlayerThings();
    void ActivePatrolPolice();
    void DoFade();
    void LevelComplete();
    void LevelFailed();
    void ActivePlayerButtons(int index);
    void CheckTimer();
    void GeneratePolice();
    void SetDifficultyOnModes();
    void SetTimeText();
    void SetKillStreakText();
    engine::Routine WaitForLevelResultUI(float waitTime, engine::Ref<engine::Object> resultContainer);

    engine::Object* startPoint() const { return spawnPoint.get(); }
    // True once the player confirmed the objective. Before that the player model waits where the
    // scene put it (the map's origin), not at its start, and enemies near there must not notice it.
    bool inPlay() const { return inPlay_; }

    static void describe(engine::Describe<ScriptManager>& d);

private:
    bool inPlay_ = false;

    void SetLevelTasks();
    void sendGamePlayEvent(const char* value);
    engine::Object* levelRoot(int levelNo) const;
    static engine::Object* findStartPoint(engine::Object* root, std::vector<engine::Ref<engine::Object>>* destinationsOut);
    engine::Vec3 policeArrival(const engine::Vec3& playerPosition);
};

}  // namespace game
