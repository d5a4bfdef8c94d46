#include "engine/render/Renderer.h"

#include "engine/core/Files.h"
#include "engine/core/Spdlog.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/GlMesh.h"
#include "engine/render/GlProgram.h"
#include "engine/render/GlSkinnedMesh.h"
#include "engine/render/Projection.h"
#include "engine/render/Shaders.h"
#include "engine/render/ShadowFit.h"
#include "engine/render/SpriteBatch.h"
#include "engine/render/TextLayout.h"
#include "engine/render/TextureStore.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

namespace {

// World texts are drawn from one atlas and scaled; big enough to stay crisp up close.
constexpr int kWorldTextPx = 64;
constexpr int kMaxSuperSize = 16;
// 1024 texels over the box fitted round 25 m of view give about 4 cm per texel, fine enough for
// people and furniture, and small enough for software GL to fill every frame.
constexpr int kShadowMapSize = 1024;
constexpr GLint kShadowUnit = 1;
// Spot lamps' shadows share one depth texture, a tile each. Two 512² tiles are what software GL
// can fill beside the sun's map without the frame rate falling off; the spots nearest the camera
// get them, the others light without shadows.
constexpr int kSpotShadowSize = 512;
constexpr GLint kSpotShadowUnit = 2;
constexpr float kSolid = 0.999f;  // coverage from here up draws every pixel

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }
Vec4 rgba(const Color& c) { return {c.r, c.g, c.b, c.a}; }

// The item's skinning matrices padded with identities to the shader's fixed array; returns how
// many came from the item.
size_t skinBones(const SkinnedDrawItem& item, std::array<Mat4, kMaxSkinBones>& bones) {
    const size_t n = std::min(item.bones.size(), bones.size());
    bones.fill(Mat4(1.0f));
    std::copy_n(item.bones.begin(), n, bones.begin());
    return n;
}

// Whether any of the items is drawn part-faded, which needs the dithering program.
template <class Items>
bool anyDithered(const Items& items) {
    return std::any_of(items.begin(), items.end(), [](const auto& i) { return i.coverage > 0 && i.coverage < kSolid; });
}

// Index of a lit program: which vertex stage, and which parts of the fragment stage it keeps.
size_t litIndex(bool skinned, bool shadows, bool lamps, bool dither, size_t spotShadows = 0) {
    return (skinned ? 8u : 0u) | (shadows ? 1u : 0u) | (lamps ? 2u : 0u) | (dither ? 4u : 0u) | (spotShadows << 4);
}

// Radius of a sphere holding a unit primitive drawn with this model matrix.
float boundingRadius(Primitive p, const Mat4& model) {
    const float scale = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
    switch (p) {
        case Primitive::Plane: return scale * 7.08f;
        case Primitive::Capsule:
        case Primitive::Cylinder: return scale * 1.12f;
        default: return scale * 0.87f;
    }
}

// Everything of a material that changes a pixel, so alike things sort side by side.
auto materialOrder(const Material& m) {
    return std::make_tuple(m.mainTexture, m.color.r, m.color.g, m.color.b, m.color.a, m.emission.r, m.emission.g,
                           m.emission.b, m.highlight, m.unlit, m.textureScale);
}

void enableBlending() {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

struct Renderer::Impl {
    // The lit programs, for primitives and skinned meshes, by litIndex. The two plain ones (no
    // shadows, lamps or fade) are built at start; every other mix when a frame first needs it.
    std::array<std::unique_ptr<GlProgram>, 16 * (shaders::kMaxSpotShadows + 1)> lit;
    bool warnedVariant = false;
    std::unique_ptr<GlProgram> sprite;
    std::unique_ptr<GlProgram> shadow;
    std::unique_ptr<GlProgram> skinnedShadow;
    std::unique_ptr<GlProgram> sky;
    // The lit vertex stage with no colour: the depth pre-pass.
    std::unique_ptr<GlProgram> depthOnly;
    GLuint shadowFbo = 0, shadowTex = 0;
    GLuint spotFbo = 0, spotTex = 0;
    // This frame's lamps and the spot shadows drawn for them (tile t belongs to lamps.shadowed[t]).
    LampChoice lamps;
    std::array<Mat4, shaders::kMaxSpotShadows> spotMats{};
    std::array<float, shaders::kMaxSpotShadows> spotTexel{};
    size_t spotCount = 0;
    // This frame's lamps in the order the shader takes them: the shadowed spots first (slot t is
    // tile t), then the rest. A draw gets only the slots whose reach touches what it draws.
    struct LampSlot {
        Vec4 position;  // xyz, w range
        Vec3 color;     // times intensity
        Vec4 spot;      // xyz direction, w cos of the half angle (-2: a point lamp)
    };
    std::vector<LampSlot> slots;
    // Software GL shades every pixel a draw covers with every lamp it is given, whatever lies in
    // front or out of reach. So opaque things first lay down their depth alone, and each draw is
    // handed only the lamps that reach it; off, every lamp lights every draw and nothing is laid
    // first, which must give the same picture.
    bool fillSaving = true;
    // The programs whose frame uniforms are set in the frame being drawn, and the lamp slots each holds.
    std::unordered_map<GlProgram*, std::uint32_t> framed;
    const FrameView* frameView = nullptr;
    Mat4 frameViewProj{1.0f};
    const ShadowFit* frameShadowFit = nullptr;
    // Uploaded skinned meshes by their CPU data; dropped once no view holds that data any more.
    struct SkinnedUpload {
        std::weak_ptr<const SkinnedMeshData> source;
        std::unique_ptr<GlSkinnedMesh> mesh;
    };
    std::unordered_map<const SkinnedMeshData*, SkinnedUpload> skinnedMeshes;
    std::array<std::unique_ptr<GlMesh>, 6> meshes;
    TextureStore textures;
    std::unique_ptr<FontAtlas> font;
    std::unique_ptr<SpriteBatch> batch;
    GLuint vao = 0;  // bound while nothing else is, as core profiles require one
    GLuint clampSampler = 0;  // UI images stretch 0..1 and must not bleed their opposite edge

    FrameView last;
    int lastWidth = 0, lastHeight = 0;
    bool hasLast = false;
    bool warnedNoFont = false;

    ~Impl() {
        if (vao) glDeleteVertexArrays(1, &vao);
        if (clampSampler) glDeleteSamplers(1, &clampSampler);
        if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
        if (shadowTex) glDeleteTextures(1, &shadowTex);
        if (spotFbo) glDeleteFramebuffers(1, &spotFbo);
        if (spotTex) glDeleteTextures(1, &spotTex);
    }

    bool createShadowMap();
    // A depth texture with a comparison sampler and a framebuffer drawing into it; false (and
    // nothing made) when the driver cannot.
    static bool createDepthTarget(int width, int height, GLuint& fbo, GLuint& tex);
    // Draws every opaque caster that reaches into the light's view into the bound depth target.
    void drawCasters(const FrameView& view, const Mat4& lightViewProj);
    void drawSpotShadowMaps(const FrameView& view);
    // Binds and clears a depth target for a shadow pass; returns the framebuffer to go back to.
    GLint beginDepthPass(GLuint fbo, int width, int height, float slopeOffset, float unitOffset);
    void endDepthPass(GLint target);

    bool fontReady() {
        if (font) return true;
        if (!warnedNoFont) {
            spdlog::error("render: no font at {}; texts are not drawn", FontFace::kDefaultPath);
            warnedNoFont = true;
        }
        return false;
    }

    void draw(const FrameView& view, int width, int height, int scale);
    // Fills the shadow map for this view; false when the sun casts none this frame.
    bool drawShadowMap(const FrameView& view, float aspect, ShadowFit& fit);
    void drawSky(const FrameView& view, const Mat4& viewProj);
    // Lit with the frame's lamps and shadows (frameView, frameShadowFit).
    void drawItems(const FrameView& view, const Mat4& viewProj);
    void drawSkinned(const FrameView& view);
    const GlSkinnedMesh& skinnedMesh(const std::shared_ptr<const SkinnedMeshData>& data);
    GlProgram* litFor(bool skinned, bool shadows, bool lamps, bool dither, size_t spotShadows);
    // The frame's solid lit program and the one for dithered things (the same when nothing fades),
    // their frame uniforms set and the shadow map bound.
    std::pair<GlProgram*, GlProgram*> litPrograms(bool skinned, bool dithered);
    void collectLampSlots(const FrameView& view);
    std::uint32_t allLamps() const { return slots.empty() ? 0u : (~0u >> (32 - slots.size())); }
    // The slots whose lamp reaches into a sphere; all of them with fill saving off.
    std::uint32_t lampsReaching(const Vec3& centre, float radius) const;
    void setLamps(GlProgram& p, std::uint32_t mask);
    // The lit program for these lamp slots, in use, with this frame's uniforms and those lamps set.
    GlProgram* litWith(bool skinned, bool dither, std::uint32_t mask);
    // Lays the depth of the fully shown opaque items, so the lit pass shades each pixel once.
    void drawDepthPrepass(const std::vector<const DrawItem*>& opaque, const Mat4& viewProj);
    void setFrameUniforms(GlProgram& p, const FrameView& view, const Mat4& viewProj, const ShadowFit* shadowFit);
    void drawLines(const FrameView& view, const Mat4& viewProj);
    void drawWorldTexts(const FrameView& view, const Mat4& viewProj);
    void drawOverlay(const FrameView& view, int width, int height, int scale);
    void drawOverlayRect(const OverlayRect& r);
    void drawOverlayText(const OverlayText& t, int scale);
};

void Renderer::Impl::draw(const FrameView& view, int width, int height, int scale) {
    const int tw = width * scale, th = height * scale;
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, tw, th);
    glClearColor(view.clearColor.r, view.clearColor.g, view.clearColor.b, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (view.drawScene) {
        Vec4 vp = viewportPixels(view.camera, {static_cast<float>(width), static_cast<float>(height)}) *
                  static_cast<float>(scale);
        if (vp.z >= 1 && vp.w >= 1) {
            glViewport(static_cast<GLint>(vp.x), static_cast<GLint>(vp.y), static_cast<GLsizei>(vp.z),
                       static_cast<GLsizei>(vp.w));
            const float aspect = vp.z / vp.w;
            ShadowFit fit;
            const bool shadowed = drawShadowMap(view, aspect, fit);
            Mat4 viewProj = projectionMatrix(view.camera, aspect) * viewMatrix(view.camera);
            const Frustum seen = Frustum::of(viewProj);
            lamps = chooseLamps(view.localLights, view.camera.position, static_cast<size_t>(shaders::kMaxLocalLights),
                                spotFbo ? static_cast<size_t>(shaders::kMaxSpotShadows) : 0, &seen);
            drawSpotShadowMaps(view);
            collectLampSlots(view);
            framed.clear();
            frameView = &view;
            frameViewProj = viewProj;
            frameShadowFit = shadowed ? &fit : nullptr;
            glViewport(static_cast<GLint>(vp.x), static_cast<GLint>(vp.y), static_cast<GLsizei>(vp.z),
                       static_cast<GLsizei>(vp.w));
            drawItems(view, viewProj);
            drawLines(view, viewProj);
            drawWorldTexts(view, viewProj);
        }
    }
    glViewport(0, 0, tw, th);
    drawOverlay(view, width, height, scale);
    glBindVertexArray(vao);
}

bool Renderer::Impl::createDepthTarget(int width, int height, GLuint& fbo, GLuint& tex) {
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // Linear comparison gives every lookup a 2x2 blend of depth tests: soft edges for free.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float farBorder[4] = {1, 1, 1, 1};  // outside the map nothing is in shadow
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, farBorder);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &tex);
        fbo = 0;
        tex = 0;
    }
    return ok;
}

bool Renderer::Impl::createShadowMap() {
    const bool sun = createDepthTarget(kShadowMapSize, kShadowMapSize, shadowFbo, shadowTex);
    createDepthTarget(kSpotShadowSize * shaders::kMaxSpotShadows, kSpotShadowSize, spotFbo, spotTex);
    return sun;
}

void Renderer::Impl::drawCasters(const FrameView& view, const Mat4& lightViewProj) {
    const Frustum reach = Frustum::of(lightViewProj);
    shadow->use();
    shadow->set("uLightViewProj", lightViewProj);
    // Depth needs nothing but the shape, so every caster of one primitive goes in the same calls.
    std::array<std::vector<Mat4>, 6> byShape;
    for (const DrawItem& item : view.items) {
        if (!item.castShadows || item.material.color.a < 0.999f) continue;
        if (std::abs(glm::determinant(glm::mat3(item.model))) < 1e-12f) continue;
        if (!reach.touchesSphere(Vec3(item.model[3]), boundingRadius(item.primitive, item.model))) continue;
        byShape[static_cast<size_t>(item.primitive)].push_back(item.model);
    }
    for (size_t shape = 0; shape < byShape.size(); ++shape) {
        const std::vector<Mat4>& models = byShape[shape];
        for (size_t first = 0; first < models.size(); first += shaders::kMaxInstances) {
            const int n = static_cast<int>(std::min(models.size() - first, static_cast<size_t>(shaders::kMaxInstances)));
            shadow->set("uModels[0]", models.data() + first, n);
            meshes[shape]->draw(n);
        }
    }
    if (!view.skinned.empty()) {
        skinnedShadow->use();
        skinnedShadow->set("uViewProj", lightViewProj);
        std::array<Mat4, kMaxSkinBones> bones;
        for (const SkinnedDrawItem& item : view.skinned) {
            if (!item.mesh || item.mesh->indices.empty() || item.materials.empty()) continue;
            skinBones(item, bones);
            skinnedShadow->set("uBones", bones.data(), kMaxSkinBones);
            const GlSkinnedMesh& mesh = skinnedMesh(item.mesh);
            mesh.bind();
            for (size_t s = 0; s < item.mesh->sections.size(); ++s) {
                if (item.materials[std::min(s, item.materials.size() - 1)].color.a < kSolid) continue;
                mesh.drawSection(item.mesh->sections[s]);
            }
        }
        glBindVertexArray(vao);
    }
}

GLint Renderer::Impl::beginDepthPass(GLuint fbo, int width, int height, float slopeOffset, float unitOffset) {
    GLint target = 0;  // the window or a capture's offscreen buffer
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Both faces cast, so single-sided planes and quads shade what lies behind them; the slope
    // offset takes the rest of the acne that the normal offset in the lookup leaves.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(slopeOffset, unitOffset);
    return target;
}

void Renderer::Impl::endDepthPass(GLint target) {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
}

void Renderer::Impl::drawSpotShadowMaps(const FrameView& view) {
    spotCount = 0;
    if (!spotFbo || lamps.shadowed.empty()) return;
    // A lamp's texels grow with the distance, so its slope offset is larger than the sun's.
    const GLint target = beginDepthPass(spotFbo, kSpotShadowSize * shaders::kMaxSpotShadows, kSpotShadowSize, 2.0f, 4.0f);
    for (size_t t = 0; t < lamps.shadowed.size(); ++t) {
        const LocalLightView& lamp = view.localLights[lamps.shadowed[t]];
        const SpotShadowFit fit = fitSpotShadow(lamp, kSpotShadowSize);
        glViewport(static_cast<GLint>(t) * kSpotShadowSize, 0, kSpotShadowSize, kSpotShadowSize);
        drawCasters(view, fit.lightViewProj);
        // Clip space to this tile's part of the atlas: x into [t, t + 1] / tiles, y and depth 0..1.
        const float tiles = static_cast<float>(shaders::kMaxSpotShadows);
        const Mat4 toTile = glm::translate(Mat4(1), Vec3((static_cast<float>(t) + 0.5f) / tiles, 0.5f, 0.5f)) *
                            glm::scale(Mat4(1), Vec3(0.5f / tiles, 0.5f, 0.5f));
        spotMats[t] = toTile * fit.lightViewProj;
        spotTexel[t] = fit.texelPerMetre;
        ++spotCount;
    }
    endDepthPass(target);
}

bool Renderer::Impl::drawShadowMap(const FrameView& view, float aspect, ShadowFit& fit) {
    const DirectionalLightView& sun = view.light;
    if (!shadowFbo || !sun.enabled || !sun.shadows || sun.intensity <= 0 || sun.shadowStrength <= 0) return false;
    fit = fitSunShadow(view.camera, aspect, sun.direction, sun.shadowDistance, kShadowMapSize);

    const GLint target = beginDepthPass(shadowFbo, kShadowMapSize, kShadowMapSize, 1.5f, 2.0f);
    drawCasters(view, fit.lightViewProj);
    endDepthPass(target);
    return true;
}

void Renderer::Impl::drawSky(const FrameView& view, const Mat4& viewProj) {
    if (!view.sky.enabled) return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    sky->use();
    sky->set("uInvViewProj", glm::inverse(viewProj));
    sky->set("uCameraPos", view.camera.position);
    sky->set("uZenith", rgb(view.sky.zenith));
    sky->set("uHorizon", rgb(view.sky.horizon));
    sky->set("uGround", rgb(view.sky.ground));
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

void Renderer::Impl::setFrameUniforms(GlProgram& p, const FrameView& view, const Mat4& viewProj,
                                      const ShadowFit* shadowFit) {
    p.use();
    p.set("uViewProj", viewProj);
    p.set("uAmbient", rgb(view.ambient));
    Vec3 dir = view.light.direction;
    dir = glm::length(dir) > 1e-6f ? glm::normalize(dir) : Vec3(0, -1, 0);
    p.set("uLightDir", dir);
    p.set("uLightColor", view.light.enabled ? rgb(view.light.color) * view.light.intensity : Vec3(0));
    p.set("uCameraPos", view.camera.position);
    p.set("uTex", 0);
    p.set("uShadowMap", kShadowUnit);
    p.set("uSpotShadowMap", kSpotShadowUnit);
    if (shadowFit) {
        // Clip space -1..1 to the map's 0..1 texture and depth range.
        const Mat4 toTexture = glm::translate(Mat4(1), Vec3(0.5f)) * glm::scale(Mat4(1), Vec3(0.5f));
        p.set("uShadowMat", toTexture * shadowFit->lightViewProj);
        p.set("uShadowTexel", shadowFit->texelWorld);
        p.set("uShadowStrength", clamp01(view.light.shadowStrength));
        const float reach = std::min(view.light.shadowDistance, view.camera.farPlane);
        p.set("uShadowFade", Vec2(reach * 0.8f, reach));
    }
    p.set("uFogDensity", std::max(view.fog.density, 0.0f));
    p.set("uFogColor", rgb(view.fog.color));
}

GlProgram* Renderer::Impl::litFor(bool skinned, bool shadows, bool lamps, bool dither, size_t spotShadows) {
    auto& slot = lit[litIndex(skinned, shadows, lamps, dither, spotShadows)];
    if (!slot) {
        std::string error;
        const char* vertex = skinned ? shaders::kSkinnedVertex : shaders::kLitVertex;
        slot = GlProgram::build(vertex, shaders::litFragment(shadows, lamps, dither, static_cast<int>(spotShadows)).c_str(), error);
        if (!slot) {
            if (!warnedVariant) spdlog::error("render: lit shader variant does not build ({}); drawing plain", error);
            warnedVariant = true;
            return lit[litIndex(skinned, false, false, false)].get();
        }
    }
    return slot.get();
}

std::pair<GlProgram*, GlProgram*> Renderer::Impl::litPrograms(bool skinned, bool dithered) {
    GlProgram* faded = dithered ? litWith(skinned, true, allLamps()) : nullptr;
    GlProgram* solid = litWith(skinned, false, allLamps());
    glActiveTexture(GL_TEXTURE0 + kSpotShadowUnit);
    glBindTexture(GL_TEXTURE_2D, spotTex);
    glActiveTexture(GL_TEXTURE0 + kShadowUnit);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glActiveTexture(GL_TEXTURE0);
    return {solid, faded ? faded : solid};
}

GlProgram* Renderer::Impl::litWith(bool skinned, bool dither, std::uint32_t mask) {
    const std::uint32_t shadowedSlots = spotCount ? (~0u >> (32 - spotCount)) : 0u;
    const auto spots = static_cast<size_t>(std::popcount(mask & shadowedSlots));
    GlProgram* p = litFor(skinned, frameShadowFit != nullptr, mask != 0, dither, spots);
    auto [it, fresh] = framed.try_emplace(p, 0u);
    if (fresh) {
        setFrameUniforms(*p, *frameView, frameViewProj, frameShadowFit);
        setLamps(*p, mask);
        it->second = mask;
    } else {
        p->use();
        if (it->second != mask) {
            setLamps(*p, mask);
            it->second = mask;
        }
    }
    return p;
}

std::uint32_t Renderer::Impl::lampsReaching(const Vec3& centre, float radius) const {
    if (!fillSaving) return allLamps();
    std::uint32_t mask = 0;
    for (size_t i = 0; i < slots.size(); ++i) {
        // A lamp fades to exactly nothing at its range, so one that stops short adds nothing here.
        const float reach = slots[i].position.w + radius;
        const Vec3 d = centre - Vec3(slots[i].position);
        const float dist2 = glm::dot(d, d);
        if (dist2 >= reach * reach) continue;
        // A spot lights nothing outside its cone either: leave it out when the whole sphere lies
        // further off the axis than the cone's half angle (with a little to spare for rounding).
        const float cosHalf = slots[i].spot.w;
        const float dist = std::sqrt(dist2);
        if (cosHalf > -1.5f && dist > radius) {
            const float offAxis = std::acos(std::clamp(glm::dot(d, Vec3(slots[i].spot)) / dist, -1.0f, 1.0f));
            const float sphereAngle = std::asin(std::min(radius / dist, 1.0f));
            if (offAxis - sphereAngle > std::acos(cosHalf) + 0.01f) continue;
        }
        mask |= 1u << i;
    }
    return mask;
}

void Renderer::Impl::drawDepthPrepass(const std::vector<const DrawItem*>& opaque, const Mat4& viewProj) {
    // By shape and facing, culled as the lit pass culls them: a single-sided plane seen from behind
    // must not hide what stands beyond it.
    std::array<std::vector<Mat4>, 12> byShape;
    for (const DrawItem* item : opaque) {
        if (item->coverage < kSolid) continue;  // the fade discards pixels: its depth is its own
        const bool outward = glm::determinant(glm::mat3(item->model)) > 0;
        byShape[static_cast<size_t>(item->primitive) * 2 + (outward ? 1 : 0)].push_back(item->model);
    }
    depthOnly->use();
    depthOnly->set("uViewProj", viewProj);
    depthOnly->set("uTextureScale", 0.0f);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    for (size_t k = 0; k < byShape.size(); ++k) {
        const std::vector<Mat4>& models = byShape[k];
        if (models.empty()) continue;
        glFrontFace(k % 2 ? GL_CW : GL_CCW);
        for (size_t first = 0; first < models.size(); first += shaders::kMaxInstances) {
            const int n = static_cast<int>(std::min(models.size() - first, static_cast<size_t>(shaders::kMaxInstances)));
            depthOnly->set("uModels[0]", models.data() + first, n);
            meshes[k / 2]->draw(n);
        }
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void Renderer::Impl::drawItems(const FrameView& view, const Mat4& viewProj) {
    litPrograms(false, false);  // binds the shadow maps

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);

    const Frustum seen = Frustum::of(viewProj);
    struct Entry {
        const DrawItem* item;
        std::uint32_t lamps;  // the lamp slots that reach it
    };
    // Draws `count` items that share primitive, material, facing, coverage and lamps with the first.
    std::array<Mat4, shaders::kMaxInstances> models;
    auto drawRun = [&](const Entry* run, size_t count) {
        const DrawItem& item = *run[0].item;
        // Outward faces wind clockwise on screen in this left-handed world; a mirroring model
        // matrix flips that.
        glFrontFace(glm::determinant(glm::mat3(item.model)) > 0 ? GL_CW : GL_CCW);
        const Material& m = item.material;
        // A shader that may discard loses the early depth test software GL relies on, so only
        // the few faded things use it.
        const bool faded = item.coverage < kSolid;
        GlProgram* p = litWith(false, faded, run[0].lamps);
        p->set("uColor", rgba(m.color));
        p->set("uEmission", rgb(m.emission));
        p->set("uHighlight", m.highlight ? 1 : 0);
        p->set("uUnlit", m.unlit ? 1 : 0);
        p->set("uTextureScale", m.textureScale);
        if (faded) p->set("uCoverage", clamp01(item.coverage));
        glBindTexture(GL_TEXTURE_2D, textures.glName(m.mainTexture));
        for (size_t first = 0; first < count; first += models.size()) {
            const size_t n = std::min(count - first, models.size());
            for (size_t i = 0; i < n; ++i) models[i] = run[first + i].item->model;
            p->set("uModels[0]", models.data(), static_cast<int>(n));
            meshes[static_cast<size_t>(item.primitive)]->draw(static_cast<GLsizei>(n));
        }
    };

    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    std::vector<Entry> blended, opaque;
    std::vector<const DrawItem*> solidOpaque;
    for (const DrawItem& item : view.items) {
        if (item.coverage <= 0) continue;
        if (std::abs(glm::determinant(glm::mat3(item.model))) < 1e-12f) continue;  // scaled flat to nothing
        const Vec3 centre(item.model[3]);
        const float radius = boundingRadius(item.primitive, item.model);
        if (!seen.touchesSphere(centre, radius)) continue;
        const Entry e{&item, lampsReaching(centre, radius)};
        (item.material.color.a < 0.999f ? blended : opaque).push_back(e);
        if (item.material.color.a >= 0.999f) solidOpaque.push_back(&item);
    }
    if (fillSaving && !solidOpaque.empty()) {
        drawDepthPrepass(solidOpaque, viewProj);
        glDepthFunc(GL_LEQUAL);  // what the pre-pass laid is drawn again at the very same depth
    }
    // Alike things side by side, so each run of them is one call.
    auto key = [](const Entry& e) {
        const DrawItem* i = e.item;
        return std::make_tuple(e.lamps, static_cast<int>(i->primitive), materialOrder(i->material), i->coverage,
                               glm::determinant(glm::mat3(i->model)) > 0);
    };
    std::stable_sort(opaque.begin(), opaque.end(), [&](const Entry& a, const Entry& b) { return key(a) < key(b); });
    for (size_t first = 0; first < opaque.size();) {
        size_t end = first + 1;
        while (end < opaque.size() && key(opaque[end]) == key(opaque[first])) ++end;
        drawRun(opaque.data() + first, end - first);
        first = end;
    }
    glDepthFunc(GL_LESS);
    drawSkinned(view);
    // The sky fills only what the opaque scene left uncovered, and see-through things show it.
    drawSky(view, viewProj);
    glEnable(GL_CULL_FACE);
    glDepthFunc(GL_LESS);
    if (!blended.empty()) {
        // Far to near, without depth writes, so see-through things cover each other properly.
        const Vec3 eye = view.camera.position;
        std::stable_sort(blended.begin(), blended.end(), [&](const Entry& a, const Entry& b) {
            return glm::length(Vec3(a.item->model[3]) - eye) > glm::length(Vec3(b.item->model[3]) - eye);
        });
        enableBlending();
        glDepthMask(GL_FALSE);
        for (const Entry& e : blended) drawRun(&e, 1);
        glDepthMask(GL_TRUE);
    }
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
}

void Renderer::Impl::collectLampSlots(const FrameView& view) {
    // The shadowed spots first, in their tiles' order: the shader looks up shadows for the first
    // lamps it is given only.
    std::vector<size_t> order(lamps.shadowed.begin(), lamps.shadowed.begin() + static_cast<std::ptrdiff_t>(spotCount));
    for (size_t i : lamps.lit)
        if (std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
    slots.clear();
    for (size_t i = 0; i < std::min(order.size(), static_cast<size_t>(shaders::kMaxLocalLights)); ++i) {
        const LocalLightView& l = view.localLights[order[i]];
        const Vec3 d = glm::length(l.direction) > 1e-6f ? glm::normalize(l.direction) : Vec3(0, 0, 1);
        const float half = std::clamp(l.spotAngleDeg, 1.0f, 179.0f) * 0.5f * kDeg2Rad;
        slots.push_back({Vec4(l.position, l.range), rgb(l.color) * l.intensity,
                         Vec4(d, l.kind == LocalLightKind::Spot ? std::cos(half) : -2.0f)});
    }
}

void Renderer::Impl::setLamps(GlProgram& p, std::uint32_t mask) {
    std::array<Vec4, shaders::kMaxLocalLights> pos{}, spot{};
    std::array<Vec3, shaders::kMaxLocalLights> color{};
    std::array<Mat4, shaders::kMaxSpotShadows> tileMats{};
    std::array<float, shaders::kMaxSpotShadows> tileTexel{};
    int n = 0, shadowed = 0;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!(mask & (1u << i))) continue;
        pos[static_cast<size_t>(n)] = slots[i].position;
        color[static_cast<size_t>(n)] = slots[i].color;
        spot[static_cast<size_t>(n)] = slots[i].spot;
        if (i < spotCount) {
            tileMats[static_cast<size_t>(shadowed)] = spotMats[i];
            tileTexel[static_cast<size_t>(shadowed)] = spotTexel[i];
            ++shadowed;
        }
        ++n;
    }
    p.set("uLocalCount", n);
    if (n == 0) return;
    p.setArray("uLocalPos[0]", pos.data(), n);
    p.setArray("uLocalColor[0]", color.data(), n);
    p.setArray("uLocalSpot[0]", spot.data(), n);
    if (shadowed == 0) return;
    p.set("uSpotShadowMat[0]", tileMats.data(), shadowed);
    p.setArray("uSpotTexel[0]", tileTexel.data(), shadowed);
}

const GlSkinnedMesh& Renderer::Impl::skinnedMesh(const std::shared_ptr<const SkinnedMeshData>& data) {
    auto it = skinnedMeshes.find(data.get());
    // A new mesh may reuse the address of a freed one: the weak pointer tells them apart.
    if (it != skinnedMeshes.end() && it->second.source.lock() == data) return *it->second.mesh;
    for (auto i = skinnedMeshes.begin(); i != skinnedMeshes.end();)
        i = i->second.source.expired() ? skinnedMeshes.erase(i) : std::next(i);
    SkinnedUpload& up = skinnedMeshes[data.get()];
    up.source = data;
    up.mesh = std::make_unique<GlSkinnedMesh>(*data);
    return *up.mesh;
}

void Renderer::Impl::drawSkinned(const FrameView& view) {
    if (view.skinned.empty()) return;
    const auto [solid, faded] = litPrograms(true, anyDithered(view.skinned));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    std::array<Mat4, kMaxSkinBones> bones;
    for (const SkinnedDrawItem& item : view.skinned) {
        if (!item.mesh || item.mesh->indices.empty() || item.materials.empty() || item.coverage <= 0) continue;
        const size_t n = skinBones(item, bones);
        // Outward faces wind clockwise on screen in this left-handed world, as for the primitives;
        // a figure mirrored by its object's scale flips that.
        float det = n ? glm::determinant(glm::mat3(bones[0])) : 1.0f;
        glFrontFace(det >= 0 ? GL_CW : GL_CCW);
        GlProgram* p = item.coverage < kSolid ? faded : solid;
        p->use();
        p->set("uBones", bones.data(), kMaxSkinBones);
        if (p != solid) p->set("uCoverage", clamp01(item.coverage));
        const GlSkinnedMesh& mesh = skinnedMesh(item.mesh);
        mesh.bind();
        for (size_t s = 0; s < item.mesh->sections.size(); ++s) {
            const Material& m = item.materials[std::min(s, item.materials.size() - 1)];
            p->set("uColor", rgba(m.color));
            p->set("uEmission", rgb(m.emission));
            p->set("uHighlight", m.highlight ? 1 : 0);
            p->set("uUnlit", m.unlit ? 1 : 0);
            glBindTexture(GL_TEXTURE_2D, textures.glName(m.mainTexture));
            mesh.drawSection(item.mesh->sections[s]);
        }
    }
    glBindVertexArray(vao);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
}

void Renderer::Impl::drawLines(const FrameView& view, const Mat4& viewProj) {
    if (view.lines.empty()) return;
    glEnable(GL_DEPTH_TEST);
    enableBlending();
    batch->begin(viewProj);
    batch->setTexture(textures.white(), false);
    const Vec3 eye = view.camera.position;
    const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<Vec3> pts, left, right;
    for (const LineStrip& strip : view.lines) {
        pts = strip.points;
        if (strip.loop && pts.size() > 2) pts.push_back(pts.front());
        const size_t n = pts.size();
        if (n < 2) continue;
        left.resize(n);
        right.resize(n);
        const float half = std::max(strip.width, 0.0f) * 0.5f;
        for (size_t i = 0; i < n; ++i) {
            Vec3 tangent = pts[std::min(i + 1, n - 1)] - pts[i > 0 ? i - 1 : 0];
            Vec3 side = glm::cross(tangent, eye - pts[i]);
            if (glm::length(side) < 1e-8f) side = glm::cross(tangent, Vec3(0, 1, 0));
            if (glm::length(side) < 1e-8f) side = Vec3(1, 0, 0);
            side = glm::normalize(side) * half;
            left[i] = pts[i] - side;
            right[i] = pts[i] + side;
        }
        for (size_t i = 0; i + 1 < n; ++i) {
            const Vec3 quad[4] = {left[i], right[i], right[i + 1], left[i + 1]};
            batch->quad(quad, uv, rgba(strip.color));
        }
    }
    batch->flush();
}

void Renderer::Impl::drawWorldTexts(const FrameView& view, const Mat4& viewProj) {
    if (view.texts.empty() || !fontReady()) return;
    GLuint tex = font->texture(kWorldTextPx);
    if (!tex) return;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    enableBlending();
    batch->begin(viewProj);
    batch->setTexture(tex, true);
    for (const Text3D& t : view.texts) {
        TextLayout layout = layoutText(font->face(), t.text, kWorldTextPx, 0, 0, 0, 0, t.align, false);
        if (layout.lineHeight <= 0) continue;
        const float k = t.size / layout.lineHeight;
        const Quat rot = t.billboard ? view.camera.rotation : t.rotation;
        for (const PlacedGlyph& g : layout.glyphs) {
            GlyphQuad q;
            if (!font->glyph(kWorldTextPx, g.codepoint, q)) continue;
            // Layout runs y down; the world runs y up.
            auto at = [&](float x, float y) { return t.position + rot * Vec3(x * k, -y * k, 0); };
            const Vec3 p[4] = {at(g.pen.x + q.min.x, g.pen.y + q.min.y), at(g.pen.x + q.max.x, g.pen.y + q.min.y),
                               at(g.pen.x + q.max.x, g.pen.y + q.max.y), at(g.pen.x + q.min.x, g.pen.y + q.max.y)};
            const Vec2 uv[4] = {q.uvMin, {q.uvMax.x, q.uvMin.y}, q.uvMax, {q.uvMin.x, q.uvMax.y}};
            batch->quad(p, uv, rgba(t.color));
        }
    }
    batch->flush();
    glDepthMask(GL_TRUE);
}

void Renderer::Impl::drawOverlay(const FrameView& view, int width, int height, int scale) {
    if (view.overlay.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    enableBlending();
    glBindSampler(0, clampSampler);
    batch->begin(glm::ortho(0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, -1.0f, 1.0f));
    for (const OverlayItem& item : view.overlay) {
        if (const auto* r = std::get_if<OverlayRect>(&item)) {
            drawOverlayRect(*r);
        } else if (const auto* t = std::get_if<OverlayText>(&item)) {
            drawOverlayText(*t, scale);
        }
    }
    batch->flush();
    glBindSampler(0, 0);
}

void Renderer::Impl::drawOverlayRect(const OverlayRect& r) {
    const float fill = clamp01(r.fillAmount);
    if (fill <= 0 || r.w <= 0 || r.h <= 0) return;
    float x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
    // uv given with v down from the image's top; GL textures have v up from the bottom.
    float u0 = r.uv.x, v0 = r.uv.y, u1 = r.uv.z, v1 = r.uv.w;
    switch (r.fillOrigin) {
        case FillOrigin::Left: x1 = x0 + r.w * fill; u1 = u0 + (u1 - u0) * fill; break;
        case FillOrigin::Right: x0 = x1 - r.w * fill; u0 = u1 - (u1 - u0) * fill; break;
        case FillOrigin::Bottom: y0 = y1 - r.h * fill; v0 = v1 - (v1 - v0) * fill; break;
        case FillOrigin::Top: y1 = y0 + r.h * fill; v1 = v0 + (v1 - v0) * fill; break;
    }
    const Vec3 p[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    const Vec2 uv[4] = {{u0, 1 - v0}, {u1, 1 - v0}, {u1, 1 - v1}, {u0, 1 - v1}};
    batch->setTexture(textures.glName(r.texture), false);
    batch->quad(p, uv, rgba(r.color));
}

void Renderer::Impl::drawOverlayText(const OverlayText& t, int scale) {
    if (t.text.empty() || !fontReady()) return;
    // Laid out at the target's own pixel size so a supersized capture gets sharp glyphs.
    const float s = static_cast<float>(scale);
    const int px = effectivePx(t.fontPx * s);
    GLuint tex = font->texture(px);
    if (!tex) return;
    TextLayout layout = layoutText(font->face(), t.text, static_cast<float>(px), t.x * s, t.y * s, t.w * s, t.h * s,
                                   t.align, t.wordWrap);
    batch->setTexture(tex, true);
    for (const PlacedGlyph& g : layout.glyphs) {
        GlyphQuad q;
        if (!font->glyph(px, g.codepoint, q)) continue;
        const Vec2 a = (g.pen + q.min) / s, b = (g.pen + q.max) / s;
        const Vec3 p[4] = {{a.x, a.y, 0}, {b.x, a.y, 0}, {b.x, b.y, 0}, {a.x, b.y, 0}};
        const Vec2 uv[4] = {q.uvMin, {q.uvMax.x, q.uvMin.y}, q.uvMax, {q.uvMin.x, q.uvMax.y}};
        batch->quad(p, uv, rgba(t.color));
    }
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

std::unique_ptr<Renderer> Renderer::create(std::string& error) {
    std::unique_ptr<Renderer> r(new Renderer());
    Impl& im = *r->impl_;
    im.lit[litIndex(false, false, false, false)] = GlProgram::build(shaders::kLitVertex, shaders::kLitFragment, error);
    if (!im.lit[litIndex(false, false, false, false)]) return nullptr;
    im.sprite = GlProgram::build(shaders::kSpriteVertex, shaders::kSpriteFragment, error);
    if (!im.sprite) return nullptr;
    im.lit[litIndex(true, false, false, false)] = GlProgram::build(shaders::kSkinnedVertex, shaders::kLitFragment, error);
    if (!im.lit[litIndex(true, false, false, false)]) return nullptr;
    for (Primitive p : {Primitive::Box, Primitive::Sphere, Primitive::Capsule, Primitive::Cylinder, Primitive::Plane,
                        Primitive::Quad}) {
        im.meshes[static_cast<size_t>(p)] = std::make_unique<GlMesh>(buildPrimitiveMesh(p));
    }
    im.shadow = GlProgram::build(shaders::kShadowVertex, shaders::kShadowFragment, error);
    if (!im.shadow) return nullptr;
    im.skinnedShadow = GlProgram::build(shaders::kSkinnedVertex, shaders::kShadowFragment, error);
    if (!im.skinnedShadow) return nullptr;
    im.sky = GlProgram::build(shaders::kSkyVertex, shaders::kSkyFragment, error);
    if (!im.sky) return nullptr;
    im.depthOnly = GlProgram::build(shaders::kLitVertex, shaders::kShadowFragment, error);
    if (!im.depthOnly) return nullptr;
    if (!im.createShadowMap()) spdlog::warn("render: this driver cannot draw into a depth texture; no shadows");
    im.batch = std::make_unique<SpriteBatch>(*im.sprite);
    if (auto face = FontFace::defaultFace()) im.font = std::make_unique<FontAtlas>(face);
    glGenSamplers(1, &im.clampSampler);
    glSamplerParameteri(im.clampSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(im.clampSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(im.clampSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);  // glyph atlases have no mipmaps
    glSamplerParameteri(im.clampSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenVertexArrays(1, &im.vao);
    glBindVertexArray(im.vao);
    return r;
}

void Renderer::render(const FrameView& view, int width, int height) {
    if (width <= 0 || height <= 0) return;  // minimised
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    impl_->draw(view, width, height, 1);
    impl_->last = view;
    impl_->lastWidth = width;
    impl_->lastHeight = height;
    impl_->hasLast = true;
}

bool Renderer::capturePng(const std::string& path, int superSize, bool mayReplace) {
    if (!impl_->hasLast) {
        spdlog::error("capture: nothing rendered yet, {} not written", path);
        return false;
    }
    return capturePng(impl_->last, impl_->lastWidth, impl_->lastHeight, path, superSize, mayReplace);
}

bool Renderer::capturePng(const FrameView& view, int width, int height, const std::string& path, int superSize,
                          bool mayReplace) {
    if (width <= 0 || height <= 0) {
        spdlog::error("capture: empty screen {}x{}, {} not written", width, height, path);
        return false;
    }
    const int scale = std::clamp(superSize, 1, kMaxSuperSize);
    const int tw = width * scale, th = height * scale;
    GLint maxRenderbuffer = 0;
    GLint maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    if (tw > maxRenderbuffer || th > maxRenderbuffer || tw > maxViewport[0] || th > maxViewport[1]) {
        spdlog::error("capture: {}x{} is larger than this driver can draw, {} not written", tw, th, path);
        return false;
    }

    GLuint fbo = 0, color = 0, depth = 0;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, tw, th);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, tw, th);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);

    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    std::vector<std::uint8_t> pixels;
    if (ok) {
        impl_->draw(view, width, height, scale);
        pixels.resize(static_cast<size_t>(tw) * static_cast<size_t>(th) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, tw, th, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    } else {
        spdlog::error("capture: offscreen buffer {}x{} incomplete, {} not written", tw, th, path);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &depth);
    glDeleteRenderbuffers(1, &color);
    glDeleteFramebuffers(1, &fbo);
    if (!ok) return false;

    // GL reads bottom row first; PNG wants the top first. Alpha is dropped: the picture is opaque.
    std::vector<std::uint8_t> rgbRows(static_cast<size_t>(tw) * static_cast<size_t>(th) * 3);
    for (int y = 0; y < th; ++y) {
        const std::uint8_t* src = pixels.data() + static_cast<size_t>(th - 1 - y) * static_cast<size_t>(tw) * 4;
        std::uint8_t* dst = rgbRows.data() + static_cast<size_t>(y) * static_cast<size_t>(tw) * 3;
        for (int x = 0; x < tw; ++x) std::memcpy(dst + x * 3, src + x * 4, 3);
    }
    std::string png;
    auto collect = [](void* into, void* data, int size) {
        static_cast<std::string*>(into)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    if (!stbi_write_png_to_func(collect, &png, tw, th, 3, rgbRows.data(), tw * 3)) {
        spdlog::error("capture: cannot encode {}", path);
        return false;
    }
    std::string why;
    if (mayReplace) {
        if (!replaceFileDurably(path, png, why, false)) {
            spdlog::error("capture: cannot write {}: {}", path, why);
            return false;
        }
    } else if (CreateResult r = createNewFile(path, png, why); r != CreateResult::Created) {
        if (r == CreateResult::Exists) spdlog::error("capture: {} already exists and is left as it is", path);
        else spdlog::error("capture: cannot write {}: {}", path, why);
        return false;
    }
    spdlog::info("capture: wrote {} ({}x{})", path, tw, th);
    return true;
}

void Renderer::setFillSaving(bool on) { impl_->fillSaving = on; }

int Renderer::loadTexture(const std::string& path) { return impl_->textures.loadFile(path); }
int Renderer::createTexture(const std::uint8_t* rgba, int width, int height) {
    return impl_->textures.createRgba(rgba, width, height);
}
void Renderer::destroyTexture(int id) { impl_->textures.destroy(id); }
Vec2 Renderer::textureSize(int id) const {
    int w = 0, h = 0;
    if (!impl_->textures.size(id, w, h)) return {0, 0};
    return {static_cast<float>(w), static_cast<float>(h)};
}

}  // namespace engine
