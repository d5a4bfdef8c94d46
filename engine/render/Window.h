#pragma once
// The game window: SDL2 with an OpenGL 3.3 core context. Input is read elsewhere; this only hands
// the raw events on and keeps track of focus, close and size.
#include "engine/render/FramePacer.h"

#include <SDL2/SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct WindowConfig {
    std::string title = "Ironyard";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
};

struct WindowSize {
    int width = 0;
    int height = 0;
};

// What happened to the window during one pollEvents call.
struct WindowEvents {
    bool closeRequested = false;
    bool focusLost = false;
    bool focusGained = false;
    bool resized = false;
};

class Window {
public:
    // The line to print when windowed mode cannot start for want of a display; nullopt when a
    // display looks usable. Checking initialises and releases SDL's video subsystem.
    static std::optional<std::string> displayProblem();

    // Null with `error` set (a whole line, ready to print) when there is no display or no
    // OpenGL 3.3 core context.
    static std::unique_ptr<Window> create(const WindowConfig& config, std::string& error);

    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Appends this frame's SDL events to `out` (all of them, window events too).
    WindowEvents pollEvents(std::vector<SDL_Event>& out);

    // Shows the frame, then waits out the rest of the display's refresh when the swap did not
    // (FramePacer.h).
    void swapBuffers();
    void toggleFullscreen();
    bool isFullscreen() const { return fullscreen_; }
    bool hasFocus() const { return focused_; }
    bool closeRequested() const { return closeRequested_; }
    bool vsyncOn() const { return vsync_; }
    // On by default. Scripted runs switch it off: they count frames of fixed game time, and waiting
    // for the display would only make them slower.
    void setPacing(bool on) { pacing_ = on; }
    double refreshPeriod() const { return pacer_ ? pacer_->period() : 1.0 / FramePacer::kUnknownRefreshHz; }

    WindowSize size() const;          // in window coordinates
    WindowSize drawableSize() const;  // in framebuffer pixels (differs on high-DPI screens)

    SDL_Window* handle() const { return window_; }

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool fullscreen_ = false;
    bool focused_ = true;
    bool closeRequested_ = false;
    bool vsync_ = false;
    std::optional<FramePacer> pacer_;
    bool pacing_ = true;
};

}  // namespace engine
