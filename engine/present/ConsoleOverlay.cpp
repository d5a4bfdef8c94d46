/*
 * Holds the console's typed line and recent output, and turns them into overlay items. Events come
 * in through handleEvent, which edits the line and on Enter queues it on the Console; addOutput
 * feeds the history that appendOverlay lays out. The open flag gates both typing and drawing, but
 * output is kept while closed.
 */
#include "engine/present/ConsoleOverlay.h"

#include "engine/core/Console.h"

namespace engine {

namespace {
constexpr size_t kKeptLines = 12;
constexpr float kFontPx = 16.0f;
constexpr float kLineH = 20.0f;
}  // namespace

// SDL text input follows the open state; the half-typed line is kept across closing.
void ConsoleOverlay::toggle() {
    open_ = !open_;
    if (open_)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

void ConsoleOverlay::addOutput(const std::string& line) {
    lines_.push_back(line);
    while (lines_.size() > kKeptLines) lines_.pop_front();
}

bool ConsoleOverlay::handleEvent(const SDL_Event& e) {
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_BACKQUOTE) {
        // Auto-repeat is swallowed without toggling, or holding the key would flip the console
        // open and shut.
        if (e.key.repeat == 0) toggle();
        return true;
    }
    if (!open_) return false;
    switch (e.type) {
        case SDL_TEXTINPUT:
            for (const char* c = e.text.text; *c; ++c)
                if (*c != '`') typing_ += *c;  // the toggle key's own character
            return true;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_BACKSPACE) {
                // Drop a whole UTF-8 character, not just its last byte.
                while (!typing_.empty()) {
                    unsigned char last = static_cast<unsigned char>(typing_.back());
                    typing_.pop_back();
                    // Continuation bytes are 10xxxxxx, so the loop runs until it has removed a
                    // lead or ASCII byte: for C3 A9 it drops A9, goes on, drops C3 and stops.
                    if ((last & 0xC0) != 0x80) break;
                }
            } else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) {
                if (!typing_.empty()) {
                    addOutput("> " + typing_);
                    console_.queueLine(typing_, "console");
                    typing_.clear();
                }
            } else if (e.key.keysym.sym == SDLK_ESCAPE) {
                toggle();
            }
            return true;
        case SDL_KEYUP:
            return true;
        default:
            return false;
    }
}

void ConsoleOverlay::appendOverlay(std::vector<OverlayItem>& out, Vec2 screen) const {
    if (!open_) return;
    // One row per kept line plus the prompt, with 4 pixels above and below: 12 lines give 20 * 13
    // + 8 = 268.
    float height = kLineH * static_cast<float>(lines_.size() + 1) + 8;
    OverlayRect back;
    back.x = 0;
    back.y = screen.y - height;
    back.w = screen.x;
    back.h = height;
    back.color = {0, 0, 0, 0.7f};
    out.push_back(back);
    float y = back.y + 4;
    for (const std::string& line : lines_) {
        OverlayText t;
        t.text = line;
        t.x = 8, t.y = y, t.w = screen.x - 16, t.h = kLineH;
        t.fontPx = kFontPx;
        t.color = {0.8f, 0.85f, 0.9f, 1};
        t.wordWrap = false;
        out.push_back(t);
        y += kLineH;
    }
    OverlayText prompt;
    prompt.text = "] " + typing_ + "_";
    prompt.x = 8, prompt.y = y, prompt.w = screen.x - 16, prompt.h = kLineH;
    prompt.fontPx = kFontPx;
    prompt.color = {1, 1, 0.6f, 1};
    prompt.wordWrap = false;
    out.push_back(prompt);
}

}  // namespace engine
