#pragma once
// The quit switch: the back-key quit panel and the console ask for the end of the run, and the frame
// loop ends it at the next safe point rather than in the middle of a frame.

#include <atomic>

namespace engine {

class AppControl {
public:
    // Safe to call from a signal handler (a lock-free atomic store).
    void requestQuit() { quit_.store(true, std::memory_order_relaxed); }
    bool quitRequested() const { return quit_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> quit_{false};
};

} // namespace engine
