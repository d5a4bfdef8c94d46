/*
 * Holds the tour's path, its speeds and its progress, which is split between a point index and a
 * caption index that advance separately.
 */
#pragma once
// The tour camera: travels through its path points on real time, stopping at some of them to show
// a caption for five seconds.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <string>
#include <vector>

namespace game {

class LerpCamera : public engine::Behaviour {
public:
    static constexpr float kArriveDistance = 0.5f;
    static constexpr float kCaptionSeconds = 5.0f;

    std::vector<engine::Ref<engine::Object>> lerpPoints;
    float speed = 2;
    float rotateSpeed = 5;
    int currentPoint = 0;

private:
    // False while a caption is up, and for good after the last one; frame() then leaves the camera
    // where it stands.
    bool startMove = true;
    // Filled from captions() in create(); it is left out of describe().
    std::vector<std::string> descriptions;

public:
    engine::Ref<engine::Object> Description;

private:
    // Caption index, kept apart from currentPoint because point 1 has no caption: on arrival at
    // point 3 the caption is 2.
    int i = 0;

public:
    static const std::vector<std::string>& captions();

    void create() override;
    void frame() override;
    void SetDescription(int index);
    engine::Routine WaitForAWhile();

    bool travelling() const { return startMove; }

    static void describe(engine::Describe<LerpCamera>& d) {
        d.field("lerpPoints", &LerpCamera::lerpPoints)
            .field("speed", &LerpCamera::speed)
            .field("rotateSpeed", &LerpCamera::rotateSpeed)
            .field("currentPoint", &LerpCamera::currentPoint)
            .field("startMove", &LerpCamera::startMove)
            .field("Description", &LerpCamera::Description)
            .field("i", &LerpCamera::i);
    }
};

}  // namespace game
