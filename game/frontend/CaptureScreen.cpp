#include "game/frontend/CaptureScreen.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/InputModule.h"
#include "engine/platform/Platform.h"
#include "engine/present/RenderModule.h"
#include "game/common/StoredKeys.h"

#include <climits>
#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace game {

void CaptureScreen::create() { num = StoredKeys::read(world(), StoredKeys::Screenshot); }

void CaptureScreen::frame() {
    auto* in = world().module<engine::InputModule>();
    if (in && in->keyDown(kKey)) Capture();
}

fs::path CaptureScreen::folder(engine::World& w) {
    std::error_code ec;
    fs::path pictures;
    if (const char* x = std::getenv("XDG_PICTURES_DIR"); x && *x && fs::path(x).is_absolute())
        pictures = fs::path(x) / "Ironyard";
    else if (const char* home = std::getenv("HOME"); home && *home && fs::path(home).is_absolute())
        pictures = fs::path(home) / "Pictures" / "Ironyard";
    if (!pictures.empty()) {
        fs::create_directories(pictures, ec);
        if (!ec && fs::is_directory(pictures, ec)) return pictures;
        engine::log::warn("cannot use {} for screenshots ({}); saving beside the stored preferences", pictures.string(),
                          ec.message());
    }
    return engine::prefs(w).path().parent_path();
}

fs::path CaptureScreen::Capture() {
    // The number advances with every press, window or not, so a run without a window leaves the
    // store exactly as the same run in a window would.
    // The stored counter starts again with fresh or kept-aside preferences; an earlier picture of the
    // same number is the player's, so the next free number is taken instead of writing over it.
    const fs::path dir = folder(world());
    auto nextFree = [&] {
        fs::path file;
        std::error_code ec;
        for (int tries = 0; tries < kMaxSkipped; ++tries) {
            file = dir / ("Screenshot" + std::to_string(num) + ".png");
            num = num < INT_MAX ? num + 1 : 1;
            if (!fs::exists(fs::symlink_status(file, ec))) break;
        }
        return file;
    };
    fs::path file = nextFree();
    auto* render = world().module<engine::RenderModule>();
    if (!render || !render->renderer()) {
        engine::log::info("no window: {} is not taken", file.filename().string());
    } else {
        // Taken between the look and the write (another run): the next free one, never the same name.
        bool saved = render->captureScreenshot(file.string(), kSuperSize, false);
        for (int retry = 0; !saved && retry < 3 && fs::exists(file); ++retry) {
            file = nextFree();
            saved = render->captureScreenshot(file.string(), kSuperSize, false);
        }
        if (saved) engine::log::info("screenshot saved to {}", file.string());
    }
    StoredKeys::write(world(), StoredKeys::Screenshot, num);
    return file;
}

}  // namespace game
