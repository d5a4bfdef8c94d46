#include "engine/render/Renderer.h"

#include "engine/core/Files.h"
#include "engine/core/Spdlog.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/GlMesh.h"
#include "engine/render/GlProgram.h"
#include "engine/render/GlSkinnedMesh.h"
#include "engine/render/Projection.h"
#include "engine/render/Shaders.h"
#include "engine/render/SpriteBatch.h"
#include "engine/render/TextLayout.h"
#include "engine/render/TextureStore.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {

// World texts are drawn from one atlas and scaled; big enough to stay crisp up close.
constexpr int kWorldTextPx = 64;
constexpr int kMaxSuperSize = 16;

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }
Vec4 rgba(const Color& c) { return {c.r, c.g, c.b, c.a}; }

void enableBlending() {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

struct Renderer::Impl {
    std::unique_ptr<GlProgram> lit;
    std::unique_ptr<GlProgram> sprite;
    std::unique_ptr<GlProgram> skinnedLit;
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
    }

    bool fontReady() {
        if (font) return true;
        if (!warnedNoFont) {
            spdlog::error("render: no font at {}; texts are not drawn", FontFace::kDefaultPath);
            warnedNoFont = true;
        }
        return false;
    }

    void draw(const FrameView& view, int width, int height, int scale);
    void drawItems(const FrameView& view, const Mat4& viewProj);
    void drawSkinned(const FrameView& view, const Mat4& viewProj);
    const GlSkinnedMesh& skinnedMesh(const std::shared_ptr<const SkinnedMeshData>& data);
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
            Mat4 viewProj = projectionMatrix(view.camera, vp.z / vp.w) * viewMatrix(view.camera);
            drawItems(view, viewProj);
            drawSkinned(view, viewProj);
            drawLines(view, viewProj);
            drawWorldTexts(view, viewProj);
        }
    }
    glViewport(0, 0, tw, th);
    drawOverlay(view, width, height, scale);
    glBindVertexArray(vao);
}

void Renderer::Impl::drawItems(const FrameView& view, const Mat4& viewProj) {
    lit->use();
    lit->set("uViewProj", viewProj);
    lit->set("uAmbient", rgb(view.ambient));
    Vec3 dir = view.light.direction;
    dir = glm::length(dir) > 1e-6f ? glm::normalize(dir) : Vec3(0, -1, 0);
    lit->set("uLightDir", dir);
    lit->set("uLightColor", view.light.enabled ? rgb(view.light.color) * view.light.intensity : Vec3(0));
    lit->set("uCameraPos", view.camera.position);
    lit->set("uTex", 0);
    glActiveTexture(GL_TEXTURE0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);

    auto drawOne = [&](const DrawItem& item) {
        float det = glm::determinant(glm::mat3(item.model));
        if (std::abs(det) < 1e-12f) return;  // scaled flat to nothing
        // Outward faces wind clockwise on screen in this left-handed world; a mirroring model
        // matrix flips that.
        glFrontFace(det > 0 ? GL_CW : GL_CCW);
        const Material& m = item.material;
        lit->set("uModel", item.model);
        lit->set("uNormalMat", glm::transpose(glm::inverse(glm::mat3(item.model))));
        lit->set("uColor", rgba(m.color));
        lit->set("uEmission", rgb(m.emission));
        lit->set("uHighlight", m.highlight ? 1 : 0);
        lit->set("uUnlit", m.unlit ? 1 : 0);
        glBindTexture(GL_TEXTURE_2D, textures.glName(m.mainTexture));
        meshes[static_cast<size_t>(item.primitive)]->draw();
    };

    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    std::vector<const DrawItem*> blended;
    for (const DrawItem& item : view.items) {
        if (item.material.color.a < 0.999f) {
            blended.push_back(&item);
        } else {
            drawOne(item);
        }
    }
    if (!blended.empty()) {
        // Far to near, without depth writes, so see-through things cover each other properly.
        const Vec3 eye = view.camera.position;
        std::stable_sort(blended.begin(), blended.end(), [&](const DrawItem* a, const DrawItem* b) {
            return glm::length(Vec3(a->model[3]) - eye) > glm::length(Vec3(b->model[3]) - eye);
        });
        enableBlending();
        glDepthMask(GL_FALSE);
        for (const DrawItem* item : blended) drawOne(*item);
        glDepthMask(GL_TRUE);
    }
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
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

void Renderer::Impl::drawSkinned(const FrameView& view, const Mat4& viewProj) {
    if (view.skinned.empty()) return;
    skinnedLit->use();
    skinnedLit->set("uViewProj", viewProj);
    skinnedLit->set("uAmbient", rgb(view.ambient));
    Vec3 dir = view.light.direction;
    dir = glm::length(dir) > 1e-6f ? glm::normalize(dir) : Vec3(0, -1, 0);
    skinnedLit->set("uLightDir", dir);
    skinnedLit->set("uLightColor", view.light.enabled ? rgb(view.light.color) * view.light.intensity : Vec3(0));
    skinnedLit->set("uCameraPos", view.camera.position);
    skinnedLit->set("uTex", 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    std::array<Mat4, kMaxSkinBones> bones;
    for (const SkinnedDrawItem& item : view.skinned) {
        if (!item.mesh || item.mesh->indices.empty() || item.materials.empty()) continue;
        const size_t n = std::min(item.bones.size(), bones.size());
        bones.fill(Mat4(1.0f));
        std::copy_n(item.bones.begin(), n, bones.begin());
        // Outward faces wind clockwise on screen in this left-handed world, as for the primitives;
        // a figure mirrored by its object's scale flips that.
        float det = n ? glm::determinant(glm::mat3(bones[0])) : 1.0f;
        glFrontFace(det >= 0 ? GL_CW : GL_CCW);
        skinnedLit->set("uBones", bones.data(), kMaxSkinBones);
        const GlSkinnedMesh& mesh = skinnedMesh(item.mesh);
        mesh.bind();
        for (size_t s = 0; s < item.mesh->sections.size(); ++s) {
            const Material& m = item.materials[std::min(s, item.materials.size() - 1)];
            skinnedLit->set("uColor", rgba(m.color));
            skinnedLit->set("uEmission", rgb(m.emission));
            skinnedLit->set("uHighlight", m.highlight ? 1 : 0);
            skinnedLit->set("uUnlit", m.unlit ? 1 : 0);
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
    im.lit = GlProgram::build(shaders::kLitVertex, shaders::kLitFragment, error);
    if (!im.lit) return nullptr;
    im.sprite = GlProgram::build(shaders::kSpriteVertex, shaders::kSpriteFragment, error);
    if (!im.sprite) return nullptr;
    im.skinnedLit = GlProgram::build(shaders::kSkinnedVertex, shaders::kLitFragment, error);
    if (!im.skinnedLit) return nullptr;
    for (Primitive p : {Primitive::Box, Primitive::Sphere, Primitive::Capsule, Primitive::Cylinder, Primitive::Plane,
                        Primitive::Quad}) {
        im.meshes[static_cast<size_t>(p)] = std::make_unique<GlMesh>(buildPrimitiveMesh(p));
    }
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
