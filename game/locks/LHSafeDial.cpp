/*
 * Takes the dial from player input to one of its endings. The held axis in frame() and the
 * on-screen buttons both feed Turn(), which moves the number and enters the old one when the
 * direction changes; Open() adds the last number and compares the whole with the combination. A
 * match starts Unlock(), a miss clears the entries and uses up a try, and the last miss starts
 * Fail(). Once success_ or failure_ is set, turning and opening are refused.
 */
#include "game/locks/LHSafeDial.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/input/InputModule.h"
#include "engine/present/MeshRenderer.h"

#include <cmath>

namespace game {

void LHSafeDial::create() {
    if (engine::Object* a = activator.get()) a->setActive(false);
    if (dialNumbers < 2) {
        engine::log::warn("{}: a dial needs at least 2 numbers, not {}; using 40", object().name(), dialNumbers);
        dialNumbers = 40;
    }
    bool valid = combination.size() == 3;
    for (int n : combination) valid = valid && n >= 0 && n < dialNumbers;
    if (!valid) {
        if (!combination.empty())
            engine::log::warn("{}: the combination must be three numbers from 0 to {}; drawing one", object().name(), dialNumbers - 1);
        combination.clear();
        // Each number away from where the dial (and the previous number) stands, so every turn moves.
        int previous = 0;
        for (int i = 0; i < 3; ++i) {
            // The offset runs from 1 to dialNumbers - 1, so n never equals previous: on a
            // 40-number dial, previous 35 and offset 10 give 45 % 40 = 5.
            int n = (previous + world().random().range(1, dialNumbers)) % dialNumbers;
            combination.push_back(n);
            previous = n;
        }
    }
    showDial();
}

// The marker uses the same test as the click in Turn(), with the count of entered numbers as the
// stage. Number 10 of 40 stands at 90 degrees.
void LHSafeDial::showDial() {
    if (engine::Object* d = dial.get())
        d->setLocalEulerAngles({0, 0, 360.0f * static_cast<float>(number_) / static_cast<float>(dialNumbers)});
    const size_t stage = entered_.size();
    const bool onNext = stage < combination.size() && number_ == combination[stage] && stroke_ == expectedDirection(stage);
    if (engine::Object* m = marker.get())
        if (auto* r = m->getComponent<engine::MeshRenderer>()) r->materialCopy().highlight = onNext;
}

// For 5, 38, 2 on a 40-number dial: five steps left reach 5, the first step right enters it, the
// seventh reaches 38, and the next step left enters that. The 2 stays pending until Open().
void LHSafeDial::Turn(int direction) {
    if (success_ || failure_ || (direction != kLeft && direction != kRight)) return;
    if (stroke_ != 0 && direction != stroke_) {
        entered_.push_back(number_);
        directions_.push_back(stroke_);
    }
    stroke_ = direction;
    // In C++ -1 % 40 is -1, so dialNumbers is added before the second modulo: one step right from
    // 0 gives 39.
    number_ = ((number_ + direction) % dialNumbers + dialNumbers) % dialNumbers;
    const size_t stage = entered_.size();
    const bool onNext = stage < combination.size() && number_ == combination[stage] && stroke_ == expectedDirection(stage);
    playOnce(onNext ? soundCorrect : soundClick);
    showDial();
}

// The dial keeps its number, but with stroke_ at 0 the next turn enters nothing, whichever way it
// goes.
void LHSafeDial::reset() {
    entered_.clear();
    directions_.clear();
    stroke_ = 0;
    showDial();
}

void LHSafeDial::Open() {
    if (success_ || failure_) return;
    std::vector<int> numbers = entered_, turns = directions_;
    numbers.push_back(number_);
    // Opening before any turn adds direction 0, which matches neither left nor right.
    turns.push_back(stroke_);
    bool right = numbers == combination && turns.size() == 3;
    for (size_t i = 0; right && i < turns.size(); ++i) right = turns[i] == expectedDirection(i);
    if (right) {
        success_ = true;
        start(Unlock());
        return;
    }
    playOnce(soundWrong);
    reset();
    if (--tries <= 0) start(Fail());
}

void LHSafeDial::frame() {
    if (success_ || failure_) return;
    const float axis = engine::input(world()).getAxis("Horizontal");
    if (std::fabs(axis) < 0.5f) {
        held_ = -1;
        return;
    }
    // Held, the dial steps one number at once and then one every stepTime.
    const int direction = axis < 0 ? kLeft : kRight;
    if (held_ < 0) {
        held_ = 0;
        Turn(direction);
        return;
    }
    held_ += time().deltaTime();
    // A slow frame catches up: with stepTime 0.08, 0.2 seconds give two steps and leave 0.04. A
    // stepTime of 0 or less leaves one step per press.
    while (stepTime > 0 && held_ >= stepTime && !success_ && !failure_) {
        held_ -= stepTime;
        Turn(direction);
    }
}

engine::Routine LHSafeDial::Unlock() {
    playOnce(soundUnlock);
    co_await engine::wait(1.0f);
    giveBackAfterSuccess(nullptr);
    Exit();
}

engine::Routine LHSafeDial::Fail() {
    failure_ = true;
    co_await failEnding(soundFail);
}

void LHSafeDial::gui(engine::Gui& g) {
    g.setSkin(GUISkin);
    const float W = static_cast<float>(g.screenWidth()), H = static_cast<float>(g.screenHeight());
    if (g.button(engine::ScreenRect(10, 10, 140, 50), abortText)) {
        // Leaving unsolved: the lock stays as it was, and play goes on where it stood.
        abandon(nullptr);
        return;
    }
    if (g.button(engine::ScreenRect(W / 2 - 230, H - 140, 140, 60), "<")) TurnLeft();
    if (g.button(engine::ScreenRect(W / 2 - 70, H - 140, 140, 60), openText)) Open();
    if (g.button(engine::ScreenRect(W / 2 + 90, H - 140, 140, 60), ">")) TurnRight();
    g.label(engine::ScreenRect(10, 70, 240, 50), "Dial: " + std::to_string(number_));
    g.label(engine::ScreenRect(10, 120, 240, 50), "Tries left: " + std::to_string(tries));
    if (showCombination && combination.size() == 3)
        g.label(engine::ScreenRect(W - 260, 10, 250, 50), "L " + std::to_string(combination[0]) + " - R " +
                                                             std::to_string(combination[1]) + " - L " + std::to_string(combination[2]));
    g.label(engine::ScreenRect(0, H - 60, W, 60), description);
}

}  // namespace game
