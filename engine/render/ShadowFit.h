#pragma once
// Where the sun's shadow map lies: an orthographic box along the light that holds the near part
// of the camera's view. No GL here, so the fit is tested without a window.
#include "engine/core/Math.h"
#include "engine/render/FrameView.h"
#include "engine/render/Projection.h"

#include <vector>

namespace engine {

struct ShadowFit {
    Mat4 lightViewProj{1.0f};  // world to the map's clip space (x, y, depth all -1..1)
    float texelWorld = 0;      // one map texel, in world units
    float radius = 0;          // half the side of the box across the light
};

// The box covers a sphere round the view from the near plane out to `distance` (or the far plane
// when that is nearer). Its size depends only on the lens, not on where the camera looks, and its
// centre moves in whole texels, so shadow edges stand still while the camera turns and walks.
// Things up to `reachBack` metres towards the sun from the sphere still cast into it.
ShadowFit fitSunShadow(const CameraView& camera, float aspect, Vec3 lightDirection, float distance, int mapSize,
                       float reachBack = 40.0f);

// A spot lamp's shadow: a perspective view from the lamp down its cone (a little wider, so the
// soft edge of the cone is covered too) out to its range.
struct SpotShadowFit {
    Mat4 lightViewProj{1.0f};  // world to the map's clip space
    float texelPerMetre = 0;   // one texel's width at one metre from the lamp, in metres
};
SpotShadowFit fitSpotShadow(const LocalLightView& lamp, int mapSize);

// Which lamps light the frame (at most `maxLamps`), nearest reach to the camera first, as indices
// into `lamps`; and of those, the spot lamps that cast shadows, at most `maxShadowed`, nearest first.
// With `view`, a lamp whose reach lies wholly outside it lights nothing on screen and is left out.
struct LampChoice {
    std::vector<size_t> lit;
    std::vector<size_t> shadowed;
};
LampChoice chooseLamps(const std::vector<LocalLightView>& lamps, const Vec3& eye, size_t maxLamps, size_t maxShadowed,
                       const Frustum* view = nullptr);

}  // namespace engine
