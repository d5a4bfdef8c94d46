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

// Lambert from one directional light plus the scene's ambient colour; emission is added after
// lighting, so it still shows when ambient and light are black. The highlight look adds
// self-illumination and a warm rim so a picked-out object reads in any light.
inline constexpr const char* kLitFragment = R"(#version 330 core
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
out vec4 fragColor;
void main() {
    vec4 albedo = uColor * texture(uTex, vUv);
    if (uUnlit == 1) {
        fragColor = vec4(albedo.rgb + uEmission, albedo.a);
        return;
    }
    vec3 n = normalize(vNormal);
    float diffuse = max(dot(n, -uLightDir), 0.0);
    vec3 color = albedo.rgb * (uAmbient + uLightColor * diffuse) + uEmission;
    if (uHighlight == 1) {
        vec3 toEye = normalize(uCameraPos - vWorld);
        float rim = pow(1.0 - max(dot(n, toEye), 0.0), 2.0);
        color += albedo.rgb * 0.75 + vec3(1.0, 0.9, 0.55) * rim * 0.8;
    }
    fragColor = vec4(color, albedo.a);
}
)";

// Linear blend skinning: up to four bones per vertex, their matrices already carrying the object to
// the world. Feeds the lit fragment stage with the same varyings as kLitVertex.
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
