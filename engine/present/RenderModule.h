#pragma once
// Turns the scene into a FrameView every frame and, in a window, draws it. Headless runs keep the
// same components (game code toggles them) but build nothing.
//
// Which camera draws: the enabled camera with the highest depth; among equals the one tagged
// "MainCamera" wins. Close-ups bring their own camera with a higher depth, so they take over the
// screen while they are enabled and hand it back when switched off.
//
// Objects carried by a moving body are drawn between the body's last two physics poses, so motion
// stays smooth when frames and physics steps do not line up.
#include "engine/core/World.h"
#include "engine/present/FigureLook.h"
#include "engine/render/FrameView.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Camera;
class Console;
class Figure;
class Renderer;
struct SkinnedMeshData;

class RenderModule : public Module {
public:
    // The window's renderer; null (headless) draws nothing. The renderer must outlive the
    // attachment: attach(nullptr) before destroying it.
    void attach(Renderer* renderer);
    Renderer* renderer() const { return renderer_; }

    // Moves BoneAttachments onto their figures' bones, after the animation module has posed them.
    void animate(World& world) override;
    void render(World& world) override;

    // The frame description of the scene as it is now, at the environment's screen size. With
    // smoothing on, objects on moving bodies are placed between their last two physics poses.
    void buildFrameView(World& world, FrameView& out);
    void setBodySmoothing(bool on) { smoothBodies_ = on; }
    const FrameView& lastView() const { return view_; }

    // Writes what the window shows at superSize times its size as a PNG. Headless: false, with
    // the log line "screen capture needs a window".
    bool captureScreenshot(const std::string& path, int superSize = 1);

    // `capture FILE [N]` and `ambient R G B`.
    void addConsoleCommands(Console& console);

    // Extra overlay drawn above the UI (the console overlay).
    using OverlaySource = std::function<void(std::vector<OverlayItem>& out, Vec2 screen)>;
    void setOverlaySource(OverlaySource source) { overlaySource_ = std::move(source); }

    static Camera* drawingCamera(World& world);

    // Renderer texture id for a name in data/textures; 0 headless, for bad names or missing files.
    int textureId(World& world, const std::string& name);

    // The look a figure wears: its `look` file (read once; a bad one is reported once and the
    // figure's own colours are used), or the figure's colours. The latter is valid until the next
    // call.
    const FigureLook& lookOf(World& world, const Figure& figure);

private:
    // A figure's mesh, rebuilt when its sizes or look change.
    struct FigureMeshCache {
        std::vector<float> key;
        std::string look;
        std::shared_ptr<SkinnedMeshData> mesh;
        bool seen = false;
    };
    std::shared_ptr<SkinnedMeshData> figureMesh(World& world, const Figure& figure);

    Renderer* renderer_ = nullptr;
    FrameView view_;
    OverlaySource overlaySource_;
    std::unordered_map<std::string, int> textures_;
    std::unordered_map<std::string, std::shared_ptr<FigureLook>> looks_;
    std::unordered_map<const Figure*, FigureMeshCache> figureMeshes_;
    FigureLook ownLook_;  // the last look made from a figure's own colours
    bool smoothBodies_ = true;
};

}  // namespace engine
