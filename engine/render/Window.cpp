/*
 * Opens an SDL window with an OpenGL context, gathers its events and presents frames at a steady
 * rate. create claims SDL's video subsystem and fills a Window step by step; once the window
 * exists, a failing step just returns and the destructor undoes what was reached. pollEvents keeps
 * the focus and close state that the getters report. swapBuffers asks the pacer how long to sleep
 * after each swap and corrects vsync_ when the pacer finds that swaps do not wait.
 */
#include "engine/render/Window.h"

#include "engine/core/Spdlog.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace engine {

namespace {

constexpr const char* kNoDisplay =
    "ironyard: no display found. Run headless with --headless, or start under a virtual display: xvfb-run -a ironyard";

// A variable that is set but empty counts as not set.
bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

}  // namespace

std::optional<std::string> Window::displayProblem() {
    // An explicitly chosen SDL video driver (offscreen, kmsdrm) may work without X or Wayland.
    if (!envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY") && !envSet("SDL_VIDEODRIVER")) return std::string(kNoDisplay);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return std::string(kNoDisplay) + " (" + SDL_GetError() + ")";
    }
    // SDL counts initialisations of a subsystem, so this undoes only the one above and leaves
    // video running if it already was.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return std::nullopt;
}

std::unique_ptr<Window> Window::create(const WindowConfig& config, std::string& error) {
    if (auto problem = displayProblem()) {
        error = *problem;
        return nullptr;
    }
    // displayProblem has released its own initialisation, so this takes the one the window holds
    // until it is destroyed.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string(kNoDisplay) + " (" + SDL_GetError() + ")";
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window());

    // SDL uses these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w->window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  std::max(config.width, 64), std::max(config.height, 64), flags);
    if (!w->window_) {
        error = std::string("ironyard: cannot open a window: ") + SDL_GetError();
        // The destructor quits video only when window_ is set, so this path has to do it itself.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    w->fullscreen_ = config.fullscreen;
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        error = std::string("ironyard: this display offers no OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;  // the destructor releases the window and SDL
    }
    SDL_GL_MakeCurrent(w->window_, w->context_);
    // The version can only be read with the context current. It comes as major * 10 + minor, so
    // 3.3 is 33 and 32 prints as "3.2".
    if (epoxy_gl_version() < 33) {
        error = "ironyard: OpenGL 3.3 is required, the driver offers " + std::to_string(epoxy_gl_version() / 10) + "." +
                std::to_string(epoxy_gl_version() % 10);
        return nullptr;
    }

    if (config.vsync) {
        // Adaptive sync first, then plain vsync; without either the frame loop still paces itself.
        if (SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0) {
            // Says only that the driver accepted an interval; swapBuffers clears it if the swaps
            // turn out not to wait.
            w->vsync_ = true;
        } else {
            spdlog::warn("window: vsync unavailable ({}), running without it", SDL_GetError());
            SDL_GL_SetSwapInterval(0);
        }
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(w->window_);
    // 0 stands for an unknown rate, which is also what SDL reports when the display does not
    // specify one.
    const double refresh = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
    // Must follow the swap interval setup, since the pacer is told whether vsync was obtained.
    w->pacer_.emplace(refresh, w->vsync_);
    if (!w->vsync_) spdlog::info("window: frames paced to {:.0f} Hz", 1.0 / w->pacer_->period());
    spdlog::info("window: {}x{}, OpenGL {} ({})", config.width, config.height,
                 reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                 reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return w;
}

Window::~Window() {
    // The context goes before the window it was created for. Either may be null when create gave
    // up halfway.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

WindowEvents Window::pollEvents(std::vector<SDL_Event>& out) {
    WindowEvents ev;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {
            ev.closeRequested = true;
        } else if (e.type == SDL_WINDOWEVENT && e.window.windowID == SDL_GetWindowID(window_)) {
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: ev.closeRequested = true; break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Only a change is reported, so a repeated loss sets no flag. focused_ starts
                    // true, so the first focus gain after opening goes unreported too. A loss and
                    // a gain within one call set both flags.
                    if (focused_) ev.focusLost = true;
                    focused_ = false;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    if (!focused_) ev.focusGained = true;
                    focused_ = true;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                // SDL can send both events for one resize; they set the same flag, so the caller
                // sees a single resize.
                case SDL_WINDOWEVENT_RESIZED: ev.resized = true; break;
                default: break;
            }
        }
        // The list is not cleared here, so a caller that reuses it must empty it between frames.
        out.push_back(e);
    }
    // The member stays set once a close was asked for, while the returned flag covers this call
    // alone.
    if (ev.closeRequested) closeRequested_ = true;
    return ev;
}

void Window::swapBuffers() {
    SDL_GL_SwapWindow(window_);
    if (!pacer_ || !pacing_) return;
    // Read after the swap, so that time spent waiting inside it counts. The steady clock keeps
    // changes of the system time out of the pacing.
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    const double wait = pacer_->afterSwap(now);
    if (pacer_->takeDistrusted()) {
        vsync_ = false;
        spdlog::info("window: the swap does not wait for the display; frames paced to {:.0f} Hz", 1.0 / pacer_->period());
    }
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

void Window::toggleFullscreen() {
    Uint32 flag = fullscreen_ ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (SDL_SetWindowFullscreen(window_, flag) != 0) {
        spdlog::warn("window: cannot switch fullscreen: {}", SDL_GetError());
        return;
    }
    // Flipped only after SDL has agreed, so isFullscreen still tells the truth after a failed
    // switch.
    fullscreen_ = !fullscreen_;
}

WindowSize Window::size() const {
    WindowSize s;
    SDL_GetWindowSize(window_, &s.width, &s.height);
    return s;
}

// On a screen scaled by two, a 1280x720 window can give 2560x1440 here while size still gives
// 1280x720.
WindowSize Window::drawableSize() const {
    WindowSize s;
    SDL_GL_GetDrawableSize(window_, &s.width, &s.height);
    return s;
}

}  // namespace engine
