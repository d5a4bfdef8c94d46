#pragma once
// The wire-cutting bomb close-up: a countdown, a beeper and coloured wires, one of which (by default)
// defuses it, one sets it off and one speeds the countdown up; which colour does what is drawn anew
// each time. The player points at a wire, holds the button to cut it and may turn the camera round
// the bomb, but not too fast.
#include "engine/core/Camera.h"
#include "engine/core/Random.h"
#include "engine/ui/Gui.h"
#include "game/locks/LockCloseUp.h"

#include <string>
#include <utility>
#include <vector>

namespace engine {
class Animation;
}

namespace game {

class LHbombLockTest : public LockCloseUp {
public:
    static constexpr const char* kInstructions =
        "Click on a wire to cut it. Choose the correct color to disarm the bomb and be careful not to cut \n"
        "the wrong wire. Hold the Middle Mouse Button to rotate the bomb and get a better view of the wires.";

private:
    engine::Ref<engine::Object> thisTransform;

public:
    engine::Ref<engine::Camera> cameraObject;
    engine::Ref<engine::Object> cutterObject;
    std::string cutterAnimation = "SnipSnip";
    engine::Ref<engine::Object> timerObject;
    engine::Ref<engine::Object> beeperObject;
    std::vector<engine::Ref<engine::Object>> wires;

private:
    engine::Ref<engine::Object> currentWire;

public:
    int winWiresCount = 1;
    int failWiresCount = 1;
    int timerWiresCount = 1;
    int cutsToWin = 1;
    int cutsToFail = 1;
    float timerSpeedChange = 1.1f;
    float timeLeft = 99;

private:
    float timerSpeed = 1;

public:
    std::vector<engine::Color> wireColors;

private:
    float beeperCount = 1;
    bool highlightShader = true;  // the self-illuminated look
    bool tempShader = false;      // the bomb body's own look, taken on creation

public:
    float rotateSpeed = 300;
    float rotateFailSpeed = 3;
    float rotateFailTime = 1;
    float wireCutTime = 1;

private:
    float wireCutTimeCount = 0;
    bool isCuttingWire = false;
    int minutes = 0, seconds = 0;
    bool success = false;
    bool failure = false;

public:
    engine::AudioClipRef soundCut, soundBeep, soundFail, soundUnlock;
    engine::GuiSkin GUISkin;
    // The kit's bomb may ask for a tool too; the container's tool test leaves its index here.
    std::string requiredTool;
    int requiredToolIndex = 0;

    const std::string& neededTool() const override { return requiredTool; }
    void storeToolIndex(int i) override { requiredToolIndex = i; }

    void create() override;
    void frame() override;
    void gui(engine::Gui& g) override;

    void StartCutting();
    engine::Routine StopCutting(float delay);
    engine::Routine HighlightObject(engine::Ref<engine::Object> target, float beepTime);
    engine::Routine MoveTo(engine::Ref<engine::Object> moved, engine::Vec3 targetPosition, float moveTime);
    engine::Routine Unlock();
    engine::Routine Fail();

    // Every element leaves its place: j is drawn from 0 to i - 1, never i itself.
    template <class T>
    static void RandomizeBuiltinArray(std::vector<T>& array, engine::Random& random) {
        for (int i = static_cast<int>(array.size()) - 1; i >= 1; --i) std::swap(array[static_cast<size_t>(i)], array[static_cast<size_t>(random.range(0, i))]);
    }
    static void RandomizeBuiltinArrayColor(std::vector<engine::Color>& array, engine::Random& random) {
        RandomizeBuiltinArray(array, random);
    }
    // "00:00:0": minutes with at least two digits, seconds with two, tenths.
    static std::string countdownText(float timeLeft);

    float countdownRate() const { return timerSpeed; }
    bool defused() const { return success; }
    bool exploded() const { return failure; }
    bool cutting() const { return isCuttingWire; }
    float cutProgress() const { return wireCutTimeCount; }
    engine::Object* selectedWire() const { return currentWire.get(); }

    static void describe(engine::Describe<LHbombLockTest>& d) {
        d.field("cameraObject", &LHbombLockTest::cameraObject)
            .field("cutterObject", &LHbombLockTest::cutterObject)
            .field("cutterAnimation", &LHbombLockTest::cutterAnimation)
            .field("timerObject", &LHbombLockTest::timerObject)
            .field("beeperObject", &LHbombLockTest::beeperObject)
            .field("wires", &LHbombLockTest::wires)
            .field("winWiresCount", &LHbombLockTest::winWiresCount)
            .field("failWiresCount", &LHbombLockTest::failWiresCount)
            .field("timerWiresCount", &LHbombLockTest::timerWiresCount)
            .field("cutsToWin", &LHbombLockTest::cutsToWin)
            .field("cutsToFail", &LHbombLockTest::cutsToFail)
            .field("timerSpeedChange", &LHbombLockTest::timerSpeedChange)
            .field("timeLeft", &LHbombLockTest::timeLeft)
            .field("wireColors", &LHbombLockTest::wireColors)
            .field("rotateSpeed", &LHbombLockTest::rotateSpeed)
            .field("rotateFailSpeed", &LHbombLockTest::rotateFailSpeed)
            .field("rotateFailTime", &LHbombLockTest::rotateFailTime)
            .field("wireCutTime", &LHbombLockTest::wireCutTime)
            .field("soundCut", &LHbombLockTest::soundCut)
            .field("soundBeep", &LHbombLockTest::soundBeep)
            .field("soundFail", &LHbombLockTest::soundFail)
            .field("soundUnlock", &LHbombLockTest::soundUnlock)
            .field("GUISkin", &LHbombLockTest::GUISkin)
            .field("requiredTool", &LHbombLockTest::requiredTool)
            .field("requiredToolIndex", &LHbombLockTest::requiredToolIndex);
        describeHandOver(d);
        d.op("StartCutting", &LHbombLockTest::StartCutting);
    }

private:
    void setLook(engine::Object* o, bool highlighted);
    void paint(engine::Object* wire, const engine::Color& c);
    void beep(float beepTime) { start(HighlightObject(beeperObject, beepTime)); }
    void orbit(float degrees, const engine::Vec3& axis);
    void selectUnderPointer();
    void cutSelected();
    engine::Animation* cutterAnim() const;
};

}  // namespace game
