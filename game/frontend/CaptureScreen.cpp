#include "game/frontend/CaptureScreen.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/InputModule.h"
#include "engine/platform/Platform.h"
#include "engine/present/RenderModule.h"
#include "game/common/StoredKeys.h"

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
    const std::string name = "Screenshot" + std::to_string(num) + ".png";
    ++num;
    fs::path file = folder(world()) / name;
    auto* render = world().module<engine::RenderModule>();
    if (!render || !render->renderer()) engine::log::info("no window: {} is not taken", name);
    else if (render->captureScreenshot(file.string(), kSuperSize)) engine::log::info("screenshot saved to {}", file.string());
    StoredKeys::write(world(), StoredKeys::Screenshot, num);
    return file;
}

}  // namespace game
