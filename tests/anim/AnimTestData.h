#pragma once
#include "engine/anim/AnimatorController.h"

#include <gtest/gtest.h>

#include <string>

namespace animtest {

inline std::string dataPath(const std::string& name) { return std::string(ANIM_TEST_DATA) + "/" + name; }

// Loads a fixture controller and fails the test with the loader's messages if it does not load.
inline std::shared_ptr<const engine::AnimatorController> loadFixture(const std::string& name) {
    auto res = engine::AnimatorController::loadFile(dataPath(name));
    std::string all;
    for (const auto& e : res.errors) all += e + "\n";
    EXPECT_TRUE(res.ok()) << all;
    return res.controller;
}

// Advances in small frames so exit times and events are crossed the way a running game crosses them.
template <class A>
void run(A& a, float seconds, float frame = 1.0f / 60.0f) {
    int n = static_cast<int>(seconds / frame + 0.5f);
    for (int i = 0; i < n; ++i) a.evaluate(frame);
}

}  // namespace animtest
