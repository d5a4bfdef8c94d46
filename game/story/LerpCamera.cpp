/*
 * Moves its object along lerpPoints and pauses for captions, using unscaled time so that it runs
 * with the game clock stopped. frame() steers and detects arrival; at a stop it clears startMove
 * and starts WaitForAWhile, which hides the caption, advances i and sets startMove again. Those
 * two fields are the link between the per-frame step and the routine.
 */
#include "game/story/LerpCamera.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"

#include <glm/geometric.hpp>

namespace game {

const std::vector<std::string>& LerpCamera::captions() {
    static const std::vector<std::string> texts = {
        "To get this key I need to distract this guard.",
        "This Prisoner is taking food with him, either i take him down which will gather crowd and guards will be distracted",
        "Or Second Option is to turn on the fire alarm this will create panic in the room. I have to choose one way.",
    };
    return texts;
}

void LerpCamera::create() {
    descriptions = captions();
    // One point more than captions, because one point is passed without a stop: 3 captions need 4
    // points. A shorter list is logged, not rejected.
    if (lerpPoints.size() < descriptions.size() + 1)
        engine::log::error("{}: the tour has {} points; it needs {}", object().path(), lerpPoints.size(),
                           descriptions.size() + 1);
}

void LerpCamera::frame() {
    if (currentPoint < 0 || static_cast<size_t>(currentPoint) >= lerpPoints.size()) return;
    engine::Object* point = lerpPoints[static_cast<size_t>(currentPoint)].get();
    if (!point) return;
    const float dt = time().unscaledDeltaTime();
    const bool last = static_cast<size_t>(currentPoint) + 1 == lerpPoints.size();

    if (glm::distance(object().position(), point->position()) < kArriveDistance) {
        if (!last) {
            // The index moves on first, so the 2 tested below means the camera has just reached
            // point 1. Full path: point 0 shows caption 0, point 1 none, point 2 caption 1, point
            // 3 caption 2.
            ++currentPoint;
            // Point 1 is a bend in the path, not a view: the camera sweeps on through it.
            if (startMove && currentPoint != 2) {
                SetDescription(i);
                start(WaitForAWhile());
                startMove = false;
            }
        } else {
            // startMove is still set just on the first frame at the last point; without this test
            // the caption would restart each frame.
            if (startMove) {
                SetDescription(i);
                start(WaitForAWhile());
            }
            startMove = false;
        }
        point = lerpPoints[static_cast<size_t>(currentPoint)].get();
        if (!point) return;
    }

    if (!startMove) return;
    const engine::Vec3 goal = point->position();
    object().setPosition(engine::moveTowards(object().position(), goal, speed * dt));
    const engine::Vec3 toGoal = goal - object().position();
    if (glm::length(toGoal) > 1e-4f)
        object().setRotation(engine::rotateTowards(object().rotation(), engine::lookRotation(toGoal), rotateSpeed * dt));
    engine::Vec3 e = object().eulerAngles();
    e.z = 0;
    object().setEulerAngles(e);
}

void LerpCamera::SetDescription(int index) {
    engine::Object* box = Description.get();
    if (!box || index < 0 || static_cast<size_t>(index) >= descriptions.size()) return;
    box->setActive(true);
    if (auto* text = box->getComponentInChildren<engine::Text>(true)) text->text = descriptions[static_cast<size_t>(index)];
}

engine::Routine LerpCamera::WaitForAWhile() {
    co_await engine::waitReal(kCaptionSeconds);
    if (engine::Object* box = Description.get()) box->setActive(false);
    // After the last caption startMove stays false, which ends the tour: with 3 captions, i stops
    // at 2.
    if (i < static_cast<int>(descriptions.size()) - 1) {
        ++i;
        startMove = true;
    }
}

}  // namespace game
