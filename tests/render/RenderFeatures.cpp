// Opens a window and captures each feature scene (FeatureScenes.h) into the folder given.
//   render_features <dir>
// Exit 0 on success, 2 without a display, 1 on any other failure.
#include "CaptureTools.h"
#include "FeatureScenes.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

using namespace engine;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: render_features <dir>\n");
        return 1;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);

    capture::Rig rig = capture::openRig("render_features", features::kWidth, features::kHeight);
    if (rig.status) return rig.status;
    auto& renderer = rig.renderer;
    std::vector<std::uint8_t> halves(64 * 64 * 4, 255);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x)
            for (int c = 0; c < 3; ++c) halves[static_cast<size_t>((y * 64 + x) * 4 + c)] = 0;
    features::gHalvesTexture = renderer->createTexture(halves.data(), 64, 64);
    if (!features::gHalvesTexture) return 1;
    for (const features::Shot& shot : features::shots()) {
        const std::string path = (dir / shot.file).string();
        std::filesystem::remove(path, ec);  // a stale picture must never pass for a new one
        if (!renderer->capturePng(shot.build(), features::kWidth, features::kHeight, path, 1)) return 1;
    }
    return 0;
}
