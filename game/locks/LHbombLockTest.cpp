/*
 * Runs the bomb from arming to defusal or explosion. create() shuffles wires and colours and
 * writes each wire's role into its object name, which cutSelected() later reads back. Each frame
 * counts down, beeps, turns the camera and lets the pointer choose currentWire; holding the button
 * on it fills wireCutTimeCount until the wire is cut. Cuts, the clock and turning too fast can
 * each lead to Unlock() or Fail(), whose success and failure flags stop the countdown and the
 * choosing of wires.
 */
#include "game/locks/LHbombLockTest.h"

#include "engine/anim/Animation.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/input/InputModule.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/SphereCollider.h"
#include "engine/present/MeshRenderer.h"
#include "engine/ui/WorldText.h"

#include <cmath>
#include <cstdio>

namespace game {

namespace {
constexpr float kRayLength = 100.0f;
constexpr float kCutterMoveTime = 0.2f;
}  // namespace

// 75.25 seconds give 1 minute, 15 seconds and 2 tenths: "01:15:2". Each part is rounded down, so
// the display never shows more time than is left.
std::string LHbombLockTest::countdownText(float t) {
    const int m = static_cast<int>(std::floor(t / 60.0f));
    const int s = static_cast<int>(std::floor(t - static_cast<float>(m) * 60.0f));
    const int tenths = static_cast<int>(std::floor(std::fmod(t, 1.0f) * 10.0f));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%d", m, s, tenths);
    return buf;
}

engine::Animation* LHbombLockTest::cutterAnim() const {
    engine::Object* cutter = cutterObject.get();
    // The jaw that closes is the model's moving part: its animation may sit on a child.
    return cutter ? cutter->getComponentInChildren<engine::Animation>(true) : nullptr;
}

void LHbombLockTest::setLook(engine::Object* o, bool highlighted) {
    if (!o) return;
    if (auto* r = o->getComponent<engine::MeshRenderer>()) r->materialCopy().highlight = highlighted;
}

// The severed piece under "WireCut" gets the colour too, so it matches when cutSelected() shows
// it. The wire itself must not be null.
void LHbombLockTest::paint(engine::Object* wire, const engine::Color& c) {
    if (auto* r = wire->getComponent<engine::MeshRenderer>()) r->materialCopy().color = c;
    if (engine::Object* cut = wire->findChild("WireCut"))
        if (auto* r = cut->getComponent<engine::MeshRenderer>()) r->materialCopy().color = c;
}

void LHbombLockTest::create() {
    thisTransform = engine::Ref<engine::Object>(&object());
    if (engine::Object* a = activator.get()) a->setActive(false);
    engine::log::debug("{}: bomb armed, {} wires", object().name(), wires.size());

    if (static_cast<int>(wires.size()) < winWiresCount + failWiresCount + timerWiresCount)
        engine::log::warn("The number of win/fail/timer wires is larger than the total number of wires available");
    // Roles go out in array order below, so the shuffle is what decides which wire gets which;
    // shuffling the colours separately changes what each colour means.
    RandomizeBuiltinArray(wires, world().random());
    RandomizeBuiltinArrayColor(wireColors, world().random());

    if (wireColors.size() < 3) {
        engine::log::warn("Must have at least 3 wire colors");
    } else {
        for (const auto& ref : wires) {
            engine::Object* wire = ref.get();
            if (!wire) continue;
            if (engine::Object* cut = wire->findChild("WireCut")) cut->setActive(false);
            // The counts are used up as roles are given. With five wires and one of each role, the
            // first three become win, fail and timer, and the last two keep their own name and
            // colour.
            if (winWiresCount > 0) {
                --winWiresCount;
                wire->setName("winWire");
                paint(wire, wireColors[0]);
            } else if (failWiresCount > 0) {
                --failWiresCount;
                wire->setName("failWire");
                paint(wire, wireColors[1]);
            } else if (timerWiresCount > 0) {
                --timerWiresCount;
                wire->setName("timerWire");
                paint(wire, wireColors[2]);
            }
        }
    }

    // This value serves as the unlit look for the wires and the beeper as well.
    if (auto* r = object().getComponent<engine::MeshRenderer>()) tempShader = r->material.highlight;
    highlightShader = true;
    if (engine::Animation* anim = cutterAnim()) {
        anim->play(cutterAnimation);
        // Speed 0 holds the cutter still until StartCutting() sets it to 1.
        anim->setSpeed(cutterAnimation, 0);
    }
}

// Offset and rotation turn by the same quaternion, so the camera keeps its distance and its view
// of the pivot. An offset of (0, 0, 2) turned 90 degrees about y becomes (2, 0, 0). The axis must
// not have zero length.
void LHbombLockTest::orbit(float degrees, const engine::Vec3& axis) {
    engine::Camera* cam = cameraObject.get();
    if (!cam) return;
    engine::Object& c = cam->object();
    const engine::Vec3 pivot = object().position();
    const engine::Quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    c.setPosition(pivot + q * (c.position() - pivot));
    c.setRotation(q * c.rotation());
}

// Pointing is enough to select, and the selection stays when the pointer moves off the wire.
void LHbombLockTest::selectUnderPointer() {
    engine::Camera* cam = cameraObject.get();
    if (!cam) return;
    auto& physics = engine::physics(world());
    auto hit = physics.raycast(physics.screenPointToRay(*cam, engine::input(world()).pointerPosition()), kRayLength);
    if (hit && hit->object && hit->object->compareTag("LHwire")) {
        engine::Object* wire = hit->object;
        // The old icon comes back before the new one is hidden: when both are the same wire, the
        // icon must end up hidden.
        if (engine::Object* previous = currentWire.get())
            if (engine::Object* icon = previous->findChild("IconCut")) icon->setActive(true);
        currentWire = engine::Ref<engine::Object>(wire);
        setLook(wire, highlightShader);
        if (engine::Object* icon = wire->findChild("IconCut")) icon->setActive(false);
        if (engine::Object* cutter = cutterObject.get()) {
            const engine::Vec3 away = cutter->position() - object().position();
            // A zero vector has no direction to face, hence the length test.
            if (glm::length(away) > 1e-5f) cutter->setForward(away);
            engine::Vec3 pick = object().position();
            if (auto* sphere = wire->getComponent<engine::SphereCollider>()) pick += sphere->center;
            start(MoveTo(cutterObject, pick, kCutterMoveTime));
        }
    }
    for (const auto& w : wires)
        if (w.get() && w.get() != currentWire.get()) setLook(w.get(), tempShader);
    engine::Animation* anim = cutterAnim();
    // After an early release, progress runs back while the cutter's animation plays and drops to 0
    // once it stops. Released at 0.6 and pressed again 0.2 seconds later, a cut resumes from about
    // 0.4.
    if (anim && anim->isPlaying() && wireCutTimeCount > 0)
        wireCutTimeCount -= time().deltaTime();
    else
        wireCutTimeCount = 0;
}

void LHbombLockTest::cutSelected() {
    engine::Object* wire = currentWire.get();
    if (!wire) return;
    start(StopCutting(1));
    const std::string& role = wire->name();
    if (role == "winWire") {
        if (--cutsToWin <= 0) start(Unlock());
    } else if (role == "failWire") {
        if (--cutsToFail <= 0 && !failure) start(Fail());
    } else if (role == "timerWire") {
        // The changes multiply: at 1.1, two timer wires bring the rate to 1.21.
        timerSpeed *= timerSpeedChange;
    }
    if (engine::Object* cut = wire->findChild("WireCut")) {
        cut->setActive(true);
        cut->setParent(wire->parent());  // the severed wire stays when the wire goes
    }
    playOnce(soundCut);
    world().destroy(wire);
    currentWire = {};
}

void LHbombLockTest::frame() {
    const float dt = time().deltaTime();
    auto& in = engine::input(world());
    if (!failure && !success) {
        timeLeft -= dt * timerSpeed;
        minutes = static_cast<int>(std::floor(timeLeft / 60.0f));
        seconds = static_cast<int>(std::floor(timeLeft - static_cast<float>(minutes) * 60.0f));
        if (engine::Object* display = timerObject.get())
            if (auto* text = display->getComponent<engine::WorldText>()) text->text = countdownText(timeLeft);

        if (timeLeft <= 10) {
            // At the default 1.1 a beep comes about every 0.91 seconds, and about every 0.45 in
            // the last five. beeperCount starts at 1, so the first comes as soon as ten seconds
            // are left.
            beeperCount += dt * timerSpeedChange;
            if (beeperCount >= 1 || (timeLeft <= 5 && beeperCount >= 0.5f)) {
                beep(0.2f);
                beeperCount = 0;
            } else if (timeLeft <= 2 && beeperCount >= 0) {
                beep(0.5f);
                beeperCount = 0;
            }
        }

        if (timeLeft <= 0) start(Fail());

        if (!failure && in.getButton("Fire3")) {
            engine::Camera* cam = cameraObject.get();
            const float pitch = -(rotateSpeed * in.getAxis("Mouse Y") * dt);
            const float yaw = in.getAxis("Mouse X") * dt * rotateSpeed;
            if (cam) {
                orbit(pitch, cam->object().right());
                orbit(yaw, cam->object().up());
            }
            if (std::fabs(pitch) > rotateFailSpeed || std::fabs(yaw) > rotateFailSpeed) {
                // This allowance is never refilled, so fast turning adds up over the whole
                // attempt. At speed 300 and a 0.016 second frame, an axis of 0.5 turns 2.4
                // degrees, within the default limit of 3; an axis of 1 turns 4.8 and costs time.
                rotateFailTime -= dt;
                beep(0.1f);
                if (rotateFailTime <= 0 && !failure) start(Fail());
            }
        }

        // The choice is frozen during a cut, so the pointer may slip off the wire while the button
        // is held.
        if (!isCuttingWire) selectUnderPointer();
    }

    if (currentWire.get()) {
        if (in.getButtonDown("Fire1")) StartCutting();
        if (isCuttingWire) {
            wireCutTimeCount += dt;
            if (wireCutTimeCount >= wireCutTime) cutSelected();
        }
    }
    if (in.getButtonUp("Fire1")) start(StopCutting(0));
}

void LHbombLockTest::StartCutting() {
    isCuttingWire = true;
    if (engine::Animation* anim = cutterAnim()) {
        anim->setSpeed(cutterAnimation, 1);
        anim->play(cutterAnimation);
    }
}

// The cutting flag falls before the wait; the selection is dropped and the jaws run backwards only
// after it. A finished cut waits a second, a released button one frame.
engine::Routine LHbombLockTest::StopCutting(float delay) {
    isCuttingWire = false;
    if (delay > 0)
        co_await engine::wait(delay);
    else
        co_await engine::nextFrame();
    currentWire = {};
    if (engine::Animation* anim = cutterAnim()) {
        anim->setSpeed(cutterAnimation, -1);
        anim->play(cutterAnimation);
    }
}

engine::Routine LHbombLockTest::HighlightObject(engine::Ref<engine::Object> target, float beepTime) {
    setLook(target.get(), highlightShader);
    playOnce(soundBeep);
    co_await engine::wait(beepTime);
    setLook(target.get(), tempShader);
}

// Each step mixes from the current position, not the start, so the motion covers most of the way
// early. With 0.2 seconds and 0.05 second frames, t is 0.25, 0.5, 0.75 and 1, which covers 25,
// 62.5, 90.6 and 100 percent.
engine::Routine LHbombLockTest::MoveTo(engine::Ref<engine::Object> moved, engine::Vec3 targetPosition, float moveTime) {
    float remaining = moveTime;
    while (remaining > 0) {
        remaining -= time().deltaTime();
        co_await engine::nextFrame();
        engine::Object* o = moved.get();
        // The object may be gone after any wait, so the reference is resolved again each frame.
        if (!o) co_return;
        const float t = moveTime > 0 ? (moveTime - remaining) / moveTime : 1.0f;
        o->setPosition(glm::mix(o->position(), targetPosition, t));
    }
    // Lands exactly on the target, even when a long last frame pushed t above 1.
    if (engine::Object* o = moved.get()) o->setPosition(targetPosition);
}

engine::Routine LHbombLockTest::Unlock() {
    success = true;
    timerSpeed = 0;
    // Stopped before the unlock sound, which plays through the same source.
    if (auto* source = object().getComponent<engine::AudioSource>()) source->stop();
    playOnce(soundUnlock);
    co_await engine::wait(2.0f);
    unlockContainer();
    Exit();
}

engine::Routine LHbombLockTest::Fail() {
    // With this set, frame() no longer writes the countdown, so the text below stays on the
    // display.
    failure = true;
    timerSpeed = 0;
    if (engine::Object* display = timerObject.get())
        if (auto* text = display->getComponent<engine::WorldText>()) text->text = "BYE BYE";
    co_await failEnding(soundFail);
}

void LHbombLockTest::gui(engine::Gui& g) {
    g.setSkin(GUISkin);
    const float W = static_cast<float>(g.screenWidth()), H = static_cast<float>(g.screenHeight());
    g.label(engine::ScreenRect(0, H - 60, W, 60), kInstructions);
}

}  // namespace game
