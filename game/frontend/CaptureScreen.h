#pragma once
// Numbered screenshots on the K key, at four times the screen resolution. The number lives in the
// stored preferences, so screenshots of later runs never overwrite earlier ones.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <filesystem>
#include <string>

namespace game {

class CaptureScreen : public engine::Behaviour {
public:
    static constexpr int kSuperSize = 4;
    // How many taken numbers a press steps over before it gives up looking for a free one.
    static constexpr int kMaxSkipped = 100000;
    static constexpr const char* kKey = "k";

    void create() override;
    void frame() override;

    // Takes the next numbered screenshot now; the key press calls this. Returns the file it meant.
    std::filesystem::path Capture();
    int nextNumber() const { return num; }

    // The user's pictures folder ($XDG_PICTURES_DIR/Ironyard, else ~/Pictures/Ironyard); when that
    // cannot be made, the folder of the stored preferences. Never a folder taken from input.
    static std::filesystem::path folder(engine::World& w);

    static void describe(engine::Describe<CaptureScreen>& d) { d.op("Capture", &CaptureScreen::captureOp); }

private:
    void captureOp() { Capture(); }
    int num = 1;
};

}  // namespace game
