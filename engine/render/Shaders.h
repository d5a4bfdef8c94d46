#pragma once
// GLSL 3.30 sources of the renderer's programs.

namespace engine::shaders {

inline constexpr const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
void main() {
    vec4 world = uModel * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMat * aNormal;
    vUv = aUv;
    gl_Position = uViewProj * world;
}
)";

// Lambert from the sun (darkened where its shadow map says something stands between) and from up
// to kMaxLocalLights lamps, plus the scene's ambient colour; emission is added after lighting, so
// it still shows when ambient and lights are black. The highlight look adds self-illumination and
// a warm rim so a picked-out object reads in any light. Fog comes last, over everything lit.
inline constexpr int kMaxLocalLights = 16;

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
uniform int uShadows;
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
out vec4 fragColor;

float bayer4(vec2 p) {
    ivec2 i = ivec2(mod(p, 4.0));
    int m[16] = int[16](0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5);
    return (float(m[i.y * 4 + i.x]) + 0.5) / 16.0;
}

float sunVisibility(vec3 n, float viewDist) {
    if (uShadows == 0) return 1.0;
    // Pushing the lookup out along the normal by a texel or two keeps flat ground free of acne
    // without the large depth bias that would detach shadows from their casters.
    float slope = 1.0 - max(dot(n, -uLightDir), 0.0);
    vec3 p = vWorld + n * uShadowTexel * (0.6 + 1.4 * slope);
    vec4 sc = uShadowMat * vec4(p, 1.0);
    if (sc.z >= 1.0) return 1.0;
    // Filtered lookups (each a 2x2 blend of depth tests) at the corners of a three-texel square:
    // two opposite corners settle the pixels well inside or outside a shadow, and only those that
    // straddle an edge pay for the other two. Software GL cannot afford more on every pixel.
    vec2 texel = vec2(1.0) / vec2(textureSize(uShadowMap, 0));
    float a = texture(uShadowMap, vec3(sc.xy + vec2(-0.75, -0.75) * texel, sc.z));
    float b = texture(uShadowMap, vec3(sc.xy + vec2(0.75, 0.75) * texel, sc.z));
    float lit = (a + b) * 0.5;
    if (a != b || (a > 0.0 && a < 1.0)) {
        lit = (a + b + texture(uShadowMap, vec3(sc.xy + vec2(0.75, -0.75) * texel, sc.z))
                     + texture(uShadowMap, vec3(sc.xy + vec2(-0.75, 0.75) * texel, sc.z))) * 0.25;
    }
    float fade = smoothstep(uShadowFade.x, uShadowFade.y, viewDist);
    return mix(1.0 - uShadowStrength * (1.0 - lit), 1.0, fade);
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
    if (uCoverage < 0.999 && bayer4(gl_FragCoord.xy) > uCoverage) discard;
    vec4 albedo = uColor * texture(uTex, vUv);
    if (uUnlit == 1) {
        fragColor = vec4(albedo.rgb + uEmission, albedo.a);
        return;
    }
    vec3 n = normalize(vNormal);
    vec3 toEye = uCameraPos - vWorld;
    float viewDist = length(toEye);
    float diffuse = max(dot(n, -uLightDir), 0.0);
    vec3 light = uAmbient + uLightColor * diffuse * (diffuse > 0.0 ? sunVisibility(n, viewDist) : 1.0);
    for (int i = 0; i < uLocalCount; ++i) light += localLight(i, n);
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

// Depth only, from the sun. Dithered-out pixels still cast: a faded hero keeps its shadow.
inline constexpr const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() {
    gl_Position = uLightViewProj * uModel * vec4(aPos, 1.0);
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
