#pragma once
// The in-game console: a typing line at the bottom of the window with the latest output above
// it. Typed lines run through the same Console as scripts do. The backquote key opens and
// closes it; while open it takes the keyboard so typing does not steer the hero.
#include "engine/render/FrameView.h"

#include <SDL2/SDL.h>

#include <deque>
#include <string>
#include <vector>

namespace engine {

class Console;

class ConsoleOverlay {
public:
    explicit ConsoleOverlay(Console& console) : console_(console) {}

    bool isOpen() const { return open_; }
    void toggle();
    // True when the overlay used the event and the game must not see it.
    bool handleEvent(const SDL_Event& e);
    // Remembers a printed console line for display (keeps the last few).
    void addOutput(const std::string& line);
    const std::string& typing() const { return typing_; }

    void appendOverlay(std::vector<OverlayItem>& out, Vec2 screen) const;

private:
    Console& console_;
    bool open_ = false;
    std::string typing_;
    std::deque<std::string> lines_;
};

}  // namespace engine
