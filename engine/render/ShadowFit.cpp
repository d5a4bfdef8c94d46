/*
 * Turns the camera, the sun and the lamps into what the shadow passes need: a world-to-clip matrix
 * for the sun's map, another for a spot lamp's tile, and the list of lamps worth lighting. The
 * three functions share no state and make no GL calls, so their order is free. Each fit also
 * returns its texel size, the unit in which the lit shader's normal push is measured.
 */
#include "engine/render/ShadowFit.h"


#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

// Bounds the eight corners of the view slice with a sphere and fits an orthographic box round it.
// A sphere keeps its radius however the camera turns, where a tight box would change size and make
// shadow edges crawl.
ShadowFit fitSunShadow(const CameraView& camera, float aspect, Vec3 lightDirection, float distance, int mapSize,
                       float reachBack) {
    ShadowFit fit;
    const float nearD = std::max(camera.nearPlane, 0.01f);
    const float farD = std::max(std::min(distance, camera.farPlane), nearD + 0.1f);
    const float t = std::tan(std::clamp(camera.fovDeg, 1.0f, 170.0f) * 0.5f * kDeg2Rad);
    const float a = aspect > 0 ? aspect : 1.0f;
    const Quat rot = glm::normalize(camera.rotation);
    const Vec3 fwd = rot * Vec3(0, 0, 1), right = rot * Vec3(1, 0, 0), up = rot * Vec3(0, 1, 0);

    std::array<Vec3, 8> corners;
    Vec3 centre(0);
    int k = 0;
    for (float d : {nearD, farD}) {
        for (float sx : {-1.0f, 1.0f}) {
            for (float sy : {-1.0f, 1.0f}) {
                corners[k] = camera.position + fwd * d + right * (sx * d * t * a) + up * (sy * d * t);
                centre += corners[k++];
            }
        }
    }
    centre /= 8.0f;
    float radius = 0;
    for (const Vec3& c : corners) radius = std::max(radius, glm::length(c - centre));
    radius = std::ceil(radius * 4.0f) / 4.0f;  // rounding noise must not resize the box frame to frame

    Vec3 f = glm::length(lightDirection) > 1e-6f ? glm::normalize(lightDirection) : Vec3(0, -1, 0);
    // The cross product below vanishes when the helper is parallel to the light, so a nearly
    // vertical light takes Z instead of Y.
    Vec3 helper = std::abs(f.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    Vec3 r = glm::normalize(glm::cross(helper, f));
    Vec3 u = glm::cross(f, r);

    const int size = std::max(mapSize, 1);
    const float texel = 2.0f * radius / static_cast<float>(size);
    float cx = glm::dot(centre, r), cy = glm::dot(centre, u);
    // Snaps the centre to the texel grid: radius 32 on a 2048 map gives texels of 0.03125, so 1.05
    // becomes 1.03125.
    cx = std::floor(cx / texel) * texel;
    cy = std::floor(cy / texel) * texel;
    const float cz = glm::dot(centre, f);
    // Only the side towards the sun is lengthened. With cz 0, radius 10 and reachBack 40, depths
    // -50 to 10 map to -1 to 1.
    const float zn = cz - radius - std::max(reachBack, 0.0f), zf = cz + radius;
    const float kz = 2.0f / (zf - zn);

    // glm indexes column first, so each line below fills one row: a light axis, scaled, with its
    // offset in column 3.
    Mat4 m(0.0f);
    m[0][0] = r.x / radius, m[1][0] = r.y / radius, m[2][0] = r.z / radius, m[3][0] = -cx / radius;
    m[0][1] = u.x / radius, m[1][1] = u.y / radius, m[2][1] = u.z / radius, m[3][1] = -cy / radius;
    m[0][2] = f.x * kz, m[1][2] = f.y * kz, m[2][2] = f.z * kz, m[3][2] = -zn * kz - 1.0f;
    m[3][3] = 1.0f;
    fit.lightViewProj = m;
    fit.texelWorld = texel;
    fit.radius = radius;
    return fit;
}

SpotShadowFit fitSpotShadow(const LocalLightView& lamp, int mapSize) {
    SpotShadowFit fit;
    CameraView view;
    view.position = lamp.position;
    const Vec3 dir = glm::length(lamp.direction) > 1e-6f ? glm::normalize(lamp.direction) : Vec3(0, 0, 1);
    // Straight up or down the usual up is the look direction itself; any other will do there.
    view.rotation = lookRotation(dir, std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0));
    view.fovDeg = std::clamp(lamp.spotAngleDeg + 10.0f, 10.0f, 170.0f);
    view.farPlane = std::max(lamp.range, 0.2f);
    // Depth precision is spent near the near plane; a lamp's own fitting stands closer than this.
    view.nearPlane = std::clamp(view.farPlane * 0.01f, 0.05f, 0.3f);
    fit.lightViewProj = projectionMatrix(view, 1.0f) * viewMatrix(view);
    // Width of the view one metre out, shared among the texels: 90 degrees over 1024 gives about
    // 0.002. The shader multiplies it by the distance.
    fit.texelPerMetre = 2.0f * std::tan(view.fovDeg * 0.5f * kDeg2Rad) / static_cast<float>(std::max(mapSize, 1));
    return fit;
}

LampChoice chooseLamps(const std::vector<LocalLightView>& lamps, const Vec3& eye, size_t maxLamps, size_t maxShadowed,
                       const Frustum* view) {
    LampChoice c;
    for (size_t i = 0; i < lamps.size(); ++i) {
        if (lamps[i].intensity <= 0 || lamps[i].range <= 0) continue;
        if (view && !view->touchesSphere(lamps[i].position, lamps[i].range)) continue;
        c.lit.push_back(i);
    }
    // Distance to the edge of the lamp's reach, negative inside it: a lamp 20 away with range 25
    // scores -5 and beats one 10 away with range 8, which scores 2.
    auto gap = [&](size_t i) { return glm::length(lamps[i].position - eye) - lamps[i].range; };
    std::stable_sort(c.lit.begin(), c.lit.end(), [&](size_t a, size_t b) { return gap(a) < gap(b); });
    if (c.lit.size() > maxLamps) c.lit.resize(maxLamps);
    // Picked after the cut, so a shadowed lamp is always a lit one too. `lit` stays in gap order;
    // shadowed spots are not moved to its front here.
    for (size_t i : c.lit) {
        if (c.shadowed.size() >= maxShadowed) break;
        if (lamps[i].kind == LocalLightKind::Spot && lamps[i].shadows) c.shadowed.push_back(i);
    }
    return c;
}

}  // namespace engine
