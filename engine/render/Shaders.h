#pragma once
// GLSL 3.30 sources of the renderer's programs.
#include <string>

namespace engine::shaders {

// Software GL pays dearly for every draw call, so things that look alike (a run of bars, the walls
// of one finish) are drawn kMaxInstances to a call, each copy with its own model matrix.
inline constexpr int kMaxInstances = 16;

inline constexpr const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModels[16];
uniform mat4 uViewProj;
uniform float uTextureScale;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
// The depth pre-pass runs this stage too; its depths must match the lit pass's to the last bit.
invariant gl_Position;
void main() {
    mat4 model = uModels[gl_InstanceID];
    vec4 world = model * vec4(aPos, 1.0);
    vWorld = world.xyz;
    // The inverse transpose up to its scale (the columns' cofactors), turned with the determinant's
    // sign so a mirrored copy keeps its normals outward.
    mat3 m = mat3(model);
    vec3 c0 = cross(m[1], m[2]);
    vNormal = sign(dot(m[0], c0)) * (mat3(c0, cross(m[2], m[0]), cross(m[0], m[1])) * aNormal);
    vUv = aUv;
    if (uTextureScale > 0.0) {
        // Laid from the world onto the plane the face lies closest to, v running up on walls.
        vec3 a = abs(vNormal);
        vec2 w = a.y >= max(a.x, a.z) ? world.xz : (a.x >= a.z ? world.zy : world.xy);
        vUv = w / uTextureScale;
    }
    gl_Position = uViewProj * world;
}
)";

// Lambert from the sun (darkened where its shadow map says something stands between) and from up
// to kMaxLocalLights lamps, plus the scene's ambient colour; emission is added after lighting, so
// it still shows when ambient and lights are black. The highlight look adds self-illumination and
// a warm rim so a picked-out object reads in any light. Fog comes last, over everything lit.
inline constexpr int kMaxLocalLights = 16;
// Spot lamps that cast shadows in one frame; each has a tile of the spot shadow atlas.
inline constexpr int kMaxSpotShadows = 2;

inline constexpr const char* kLitFragment = R"(#version 330 core
#define MAX_LOCAL_LIGHTS 16
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform vec3 uEmission;
uniform int uHighlight;
uniform int uUnlit;
uniform vec3 uAmbient;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uCameraPos;
uniform float uCoverage;
uniform sampler2DShadow uShadowMap;
uniform mat4 uShadowMat;
uniform float uShadowTexel;     // one shadow texel in world units
uniform float uShadowStrength;
uniform vec2 uShadowFade;       // view distances where the shadow starts and ends fading out
uniform int uLocalCount;
uniform vec4 uLocalPos[MAX_LOCAL_LIGHTS];    // xyz position, w range
uniform vec3 uLocalColor[MAX_LOCAL_LIGHTS];  // colour times intensity
uniform vec4 uLocalSpot[MAX_LOCAL_LIGHTS];   // xyz direction, w cos of the half angle (-2: point)
uniform float uFogDensity;
uniform vec3 uFogColor;
uniform sampler2DShadow uSpotShadowMap;
uniform mat4 uSpotShadowMat[2];              // world to the tile's texture coordinates and depth
uniform float uSpotTexel[2];                 // a texel's width one metre from the lamp
out vec4 fragColor;

float bayer4(vec2 p) {
    ivec2 i = ivec2(mod(p, 4.0));
    int m[16] = int[16](0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5);
    return (float(m[i.y * 4 + i.x]) + 0.5) / 16.0;
}

float sunVisibility(vec3 n, float viewDist) {
#ifndef SHADOWS
    return 1.0;
#else
    // Pushing the lookup out along the normal by a texel or two keeps flat ground free of acne
    // without the large depth bias that would detach shadows from their casters.
    float slope = 1.0 - max(dot(n, -uLightDir), 0.0);
    vec3 p = vWorld + n * uShadowTexel * (0.6 + 1.4 * slope);
    vec4 sc = uShadowMat * vec4(p, 1.0);
    // Two filtered lookups (each a 2x2 blend of depth tests) a texel and a half apart on the
    // diagonal: edges about two texels soft. Software GL runs every lookup on every pixel, so
    // more would cost the frame rate.
    vec2 texel = vec2(1.0) / vec2(textureSize(uShadowMap, 0));
    float lit = 0.5 * (texture(uShadowMap, vec3(sc.xy + vec2(-0.75, -0.75) * texel, sc.z))
                     + texture(uShadowMap, vec3(sc.xy + vec2(0.75, 0.75) * texel, sc.z)));
    float fade = max(smoothstep(uShadowFade.x, uShadowFade.y, viewDist), step(1.0, sc.z));
    return mix(1.0 - uShadowStrength * (1.0 - lit), 1.0, fade);
#endif
}

// The first SPOT_SHADOWS lamps are the shadowed spots, lamp t in tile t of the atlas; only they
// pay for a lookup.
float spotVisibility(int tile, vec3 n) {
    // The same normal push as the sun's, grown with the distance as the lamp's texels grow.
    float d = length(uLocalPos[tile].xyz - vWorld);
    vec3 p = vWorld + n * uSpotTexel[tile] * d * 2.0;
    vec4 sc = uSpotShadowMat[tile] * vec4(p, 1.0);
    if (sc.w <= 0.0) return 1.0;
    return texture(uSpotShadowMap, sc.xyz / sc.w);
}

vec3 localLight(int i, vec3 n) {
    vec3 toLight = uLocalPos[i].xyz - vWorld;
    float d = length(toLight);
    float range = uLocalPos[i].w;
    if (d >= range) return vec3(0.0);
    vec3 l = toLight / max(d, 1e-4);
    float q = d / range;
    float window = clamp(1.0 - q * q * q * q, 0.0, 1.0);
    float atten = window * window / (1.0 + 8.0 * q * q);
    float cosOuter = uLocalSpot[i].w;
    if (cosOuter > -1.5) {
        float c = dot(-l, uLocalSpot[i].xyz);
        float cosInner = mix(cosOuter, 1.0, 0.25);
        atten *= smoothstep(cosOuter, cosInner, c);
    }
    return uLocalColor[i] * atten * max(dot(n, l), 0.0);
}

void main() {
#ifdef DITHER
    if (bayer4(gl_FragCoord.xy) > uCoverage) discard;
#endif
    vec4 albedo = uColor * texture(uTex, vUv);
    if (uUnlit == 1) {
        fragColor = vec4(albedo.rgb + uEmission, albedo.a);
        return;
    }
    vec3 n = normalize(vNormal);
    vec3 toEye = uCameraPos - vWorld;
    float viewDist = length(toEye);
    float diffuse = max(dot(n, -uLightDir), 0.0);
    vec3 light = uAmbient + uLightColor * diffuse * sunVisibility(n, viewDist);
#ifdef LAMPS
    int firstPlain = 0;
#ifdef SPOT_SHADOWS
    for (int t = 0; t < SPOT_SHADOWS; ++t) light += localLight(t, n) * spotVisibility(t, n);
    firstPlain = SPOT_SHADOWS;
#endif
    for (int i = firstPlain; i < uLocalCount; ++i) light += localLight(i, n);
#endif
    vec3 color = albedo.rgb * light + uEmission;
    if (uHighlight == 1) {
        float rim = pow(1.0 - max(dot(n, toEye / max(viewDist, 1e-4)), 0.0), 2.0);
        color += albedo.rgb * 0.75 + vec3(1.0, 0.9, 0.55) * rim * 0.8;
    }
    float fd = viewDist * uFogDensity;
    color = mix(color, uFogColor, 1.0 - exp(-fd * fd));
    fragColor = vec4(color, albedo.a);
}
)";

// The lit fragment stage specialised at build time: software GL runs both sides of every branch,
// so what a frame does not need (shadows, lamps, the dithered fade) is left out of the program.
// `spotShadows`: how many of the first lamps are shadowed spots (0 to kMaxSpotShadows).
inline std::string litFragment(bool shadows, bool lamps, bool dither, int spotShadows = 0) {
    std::string defines;
    if (spotShadows > 0) defines += "#define SPOT_SHADOWS " + std::to_string(spotShadows) + "\n";
    if (shadows) defines += "#define SHADOWS 1\n";
    if (lamps) defines += "#define LAMPS 1\n";
    if (dither) defines += "#define DITHER 1\n";
    std::string s = kLitFragment;
    return s.insert(s.find('\n') + 1, defines);
}

// Depth only, from the sun or a spot lamp. Dithered-out pixels still cast: a faded hero keeps its
// shadow.
inline constexpr const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uModels[16];
uniform mat4 uLightViewProj;
void main() {
    gl_Position = uLightViewProj * uModels[gl_InstanceID] * vec4(aPos, 1.0);
}
)";

inline constexpr const char* kShadowFragment = R"(#version 330 core
void main() {}
)";

// One triangle over the viewport on the far plane, drawn after the opaque scene so the depth test
// leaves only the pixels nothing covers; each one's view ray picks its colour from the gradient.
inline constexpr const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 fragColor;
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCameraPos);
    float t = dir.y;
    vec3 c = t >= 0.0 ? mix(uHorizon, uZenith, pow(t, 0.55)) : mix(uHorizon, uGround, pow(min(-t * 4.0, 1.0), 0.6));
    fragColor = vec4(c, 1.0);
}
)";

// Linear blend skinning: up to four bones per vertex, their matrices already carrying the object to
// the world. Feeds the lit fragment stage with the same varyings as kLitVertex; with the sun's
// matrix as uViewProj and kShadowFragment it draws the figure into the shadow map.
inline constexpr const char* kSkinnedVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aBones;
layout(location = 4) in vec4 aWeights;
uniform mat4 uBones[32];
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
void main() {
    mat4 skin = uBones[int(aBones.x)] * aWeights.x + uBones[int(aBones.y)] * aWeights.y +
                uBones[int(aBones.z)] * aWeights.z + uBones[int(aBones.w)] * aWeights.w;
    vec4 world = skin * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vNormal = mat3(skin) * aNormal;
    vUv = aUv;
    gl_Position = uViewProj * world;
}
)";

inline constexpr const char* kSpriteVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uMatrix;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uMatrix * vec4(aPos, 1.0);
}
)";

inline constexpr const char* kSpriteFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uAlphaOnly;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTex, vUv);
    fragColor = uAlphaOnly == 1 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
}
)";

}  // namespace engine::shaders
