/*
 * Runs a struggle bar that drains every frame while Increase calls push it up, until one of them
 * finds it at the threshold. That call sets stop, which ends the drain and bars a second release,
 * and starts a timed routine. The villain's agent and sphere and the game UI come back at once,
 * while the grabbed flag, the camera angle and the hiding of the bar wait for the routine.
 */
#include "game/opponents/IncreaseBar.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/SphereCollider.h"
#include "game/cameras/SmoothFollow.h"

namespace game {

using namespace engine;

void IncreaseBar::describe(Describe<IncreaseBar>& d) {
    d.field("sliderBar", &IncreaseBar::sliderBar)
        .field("player", &IncreaseBar::player)
        .field("villain", &IncreaseBar::villain)
        .field("gameUI", &IncreaseBar::gameUI)
        .field("stop", &IncreaseBar::stop);
    d.op("Increase", &IncreaseBar::Increase);
}

void IncreaseBar::create() {
    if (!sliderBar) log::warn("{}: no sliderBar; the taunt bar neither fills nor frees the player", object().path());
    else if (sliderBar->maxValue < kBreakFree)
        log::warn("{}: the bar's range ends at {} and never reaches {}; the player cannot break free", object().path(),
                  sliderBar->maxValue, kBreakFree);
}

// Per frame, not per second, as the hold was tuned: 18 a second at the game's 60 frames.
void IncreaseBar::frame() {
    Slider* bar = sliderBar.get();
    // A value of 0.2 is still above zero, so the slider is asked for -0.1 and any clamping is left
    // to it.
    if (bar && bar->value > 0 && !stop) bar->setValue(bar->value - kDrainPerFrame);
}

// A press of 2 at 21 gives 23, and the next press must come before four drains have passed, since
// they leave 21.8 and the test fails again.
void IncreaseBar::Increase(float val) {
    Slider* bar = sliderBar.get();
    if (!bar) return;
    // Tested before the increment: the press that brings the bar to 22 does not free the player yet.
    if (bar->value >= kBreakFree && !stop) Released();
    bar->setValue(bar->value + val);
}

void IncreaseBar::Released() {
    stop = true;
    log::info("{}: the player breaks free", object().path());
    if (Object* p = player.get())
        if (auto* a = p->getComponent<Animator>()) a->setTrigger("taunt");
    start(WaitForTauntAction(kTauntTime));
    if (Object* v = villain.get()) {
        if (auto* agent = v->getComponent<NavMeshAgent>()) agent->setEnabled(true);
        if (auto* sphere = v->getComponent<SphereCollider>()) sphere->setEnabled(true);
    }
    if (Object* ui = gameUI.get()) ui->setActive(true);
}

Routine IncreaseBar::WaitForTauntAction(float time) {
    co_await wait(time);
    if (Object* p = player.get())
        if (auto* a = p->getComponent<Animator>()) a->setBool("grabbed", false);
    if (Object* cam = world().findWithTag("MainCamera"))
        if (auto* follow = cam->getComponent<SmoothFollow>()) follow->angle = 0;
    // The slider's parent is hidden along with this object; without a slider only this object is
    // switched off.
    Object* frameObj = sliderBar ? sliderBar->object().parent() : nullptr;
    object().setActive(false);
    if (frameObj) frameObj->setActive(false);
}

}  // namespace game
