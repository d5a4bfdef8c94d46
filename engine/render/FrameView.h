#pragma once
// Everything the renderer needs to draw one frame, as plain data. Scene components (cameras,
// lights, mesh renderers, line renderers, texts, UI widgets) are turned into this each frame, so
// the renderer never reaches into the object model and headless runs can build and inspect it too.
#include "engine/core/Math.h"
#include "engine/render/SkinnedMesh.h"

#include <memory>

#include <string>
#include <variant>
#include <vector>

namespace engine {

// Normalised viewport, origin at the bottom-left of the screen (as camera viewport rects are
// authored): {0,0,1,1} covers the whole screen.
struct ViewportRect {
    float x = 0, y = 0, w = 1, h = 1;
};

// The camera looks along its own +z, +x to the right, +y up.
struct CameraView {
    Vec3 position{0, 0, 0};
    Quat rotation = identityQuat();
    float fovDeg = 60.0f;  // vertical field of view
    float nearPlane = 0.3f;
    float farPlane = 1000.0f;
    ViewportRect viewport{};
};

struct DirectionalLightView {
    bool enabled = true;
    Vec3 direction{0.3f, -1.0f, 0.5f};  // the way the light travels (the light object's forward)
    Color color{1, 1, 1, 1};
    float intensity = 1.0f;
    // Shadows from a map fitted around the near part of the view (shadowDistance metres from
    // the camera); strength 1 leaves only the ambient light in shadow.
    bool shadows = true;
    float shadowStrength = 0.85f;
    float shadowDistance = 25.0f;
};

// Lamps: a point light shines all round, a spot light in a cone along `direction`. Both fade out
// smoothly to nothing at `range`.
enum class LocalLightKind { Point, Spot };

struct LocalLightView {
    LocalLightKind kind = LocalLightKind::Point;
    Vec3 position{0, 0, 0};
    Vec3 direction{0, 0, 1};
    Color color{1, 1, 1, 1};
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngleDeg = 30.0f;  // full angle of the cone
    bool shadows = false;        // spot lamps only: things in the cone shade what lies behind them
};

// Behind the scene: a gradient from the horizon to the zenith, and down to the ground colour below
// the horizon. Off: the clear colour.
struct SkyView {
    bool enabled = false;
    Color zenith{0.22f, 0.38f, 0.62f, 1};
    Color horizon{0.68f, 0.76f, 0.84f, 1};
    Color ground{0.36f, 0.37f, 0.38f, 1};
};

// Distance haze, thickening with the square of the distance; density 0 turns it off.
struct FogView {
    float density = 0.0f;
    Color color{0.68f, 0.76f, 0.84f, 1};
};

// Unit primitives, all centred on the origin of their model matrix:
//   Box      1 x 1 x 1
//   Sphere   diameter 1
//   Capsule  height 2 along y, diameter 1 (a unit-high cylinder capped by two hemispheres)
//   Cylinder height 2 along y, diameter 1
//   Plane    10 x 10 on xz, facing +y (single-sided)
//   Quad     1 x 1 on xy, facing -z (single-sided: seen by a camera looking along +z)
enum class Primitive { Box, Sphere, Capsule, Cylinder, Plane, Quad };

struct Material {
    Color color{1, 1, 1, 1};      // alpha below 1 draws blended, after the opaque items
    int mainTexture = 0;          // texture id from the renderer; 0 = none
    Color emission{0, 0, 0, 1};   // added after lighting, so it shows in the dark
    bool highlight = false;       // self-illuminated look for picked-out objects
    bool unlit = false;           // colour x texture, no lighting at all
    float textureScale = 0;       // > 0: texture laid from world space, one repeat every so many metres
};

struct DrawItem {
    Primitive primitive = Primitive::Box;
    Mat4 model{1.0f};
    Material material{};
    // Share of its pixels drawn, in an ordered dither: below 1 the thing fades without sorting or
    // blending (the follow camera fades the hero this way when it comes too close).
    float coverage = 1.0f;
    bool castShadows = true;
};

// A skinned mesh posed by its bones: each skinning matrix takes a bind-pose vertex to the world.
// One material per section of the mesh; sections without one draw with the last.
struct SkinnedDrawItem {
    std::shared_ptr<const SkinnedMeshData> mesh;
    std::vector<Mat4> bones;
    std::vector<Material> materials;
    // As DrawItem::coverage; a figure fading out still casts its full shadow, as drawn items do.
    float coverage = 1.0f;
};

// Drawn as a camera-facing ribbon; unlit.
struct LineStrip {
    std::vector<Vec3> points;
    float width = 0.05f;  // world units
    Color color{1, 1, 1, 1};
    bool loop = false;
};

// Nine-way anchor of a text block within its rect (overlay) or around its position (3D).
enum class TextAlign {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};

// A text in the world. The glyphs lie on the xy plane of `rotation`, reading along +x, and face
// -z, so a camera looking along the text's +z reads it; `billboard` turns it to face the camera.
struct Text3D {
    std::string text;  // UTF-8, '\n' breaks lines
    Vec3 position{0, 0, 0};
    Quat rotation = identityQuat();
    float size = 0.5f;  // height of one line in world units
    Color color{1, 1, 1, 1};
    TextAlign align = TextAlign::MiddleCenter;
    bool billboard = false;
};

// Where a partly filled image keeps its filled part.
enum class FillOrigin { Left, Right, Bottom, Top };

// Overlay coordinates are screen pixels from the top-left corner, in the size passed to the renderer.
struct OverlayRect {
    float x = 0, y = 0, w = 0, h = 0;
    Color color{1, 1, 1, 1};
    int texture = 0;             // 0 = plain colour
    Vec4 uv{0, 0, 1, 1};         // texture sub-rect: u0, v0 (top-left), u1, v1 (bottom-right)
    float fillAmount = 1.0f;     // 0..1
    FillOrigin fillOrigin = FillOrigin::Left;
};

struct OverlayText {
    std::string text;  // UTF-8, '\n' breaks lines
    float x = 0, y = 0, w = 0, h = 0;
    float fontPx = 16.0f;
    Color color{1, 1, 1, 1};
    TextAlign align = TextAlign::UpperLeft;
    bool wordWrap = true;  // wraps at the rect width when the width is positive
};

// Overlay items draw in list order, so later items cover earlier ones.
using OverlayItem = std::variant<OverlayRect, OverlayText>;

struct FrameView {
    CameraView camera{};
    bool drawScene = true;  // false: clear and draw only the overlay (no camera on screen)
    Color clearColor{0.19f, 0.30f, 0.47f, 1};
    Color ambient{0.21f, 0.23f, 0.26f, 1};
    DirectionalLightView light{};
    std::vector<LocalLightView> localLights;
    SkyView sky{};
    FogView fog{};
    std::vector<DrawItem> items;
    std::vector<SkinnedDrawItem> skinned;
    std::vector<LineStrip> lines;
    std::vector<Text3D> texts;
    std::vector<OverlayItem> overlay;

    void clear() {
        items.clear();
        localLights.clear();
        skinned.clear();
        lines.clear();
        texts.clear();
        overlay.clear();
    }
};

}  // namespace engine
