/*
 * Each frame, render() has buildFrameView() turn the world's active components into a FrameView
 * and passes that to the renderer. File-local helpers supply the smoothed matrices, the sky and
 * fog colours and the fade shares. Texture ids, figure looks and figure meshes are cached in the
 * module between frames, and a texture or look that failed to load is remembered as well. Texture
 * ids depend on the attached renderer, so attach() has to come before they can be looked up. The
 * console commands work on the same state: one captures through the renderer, the others set and
 * read the ambient light that the next frame picks up.
 */
#include "engine/present/RenderModule.h"

#include "engine/core/Camera.h"
#include "engine/core/Console.h"
#include "engine/core/Log.h"
#include "engine/present/CapturePath.h"
#include "engine/present/Figure.h"
#include "engine/present/FigureBuilder.h"
#include "engine/present/FigureLook.h"
#include "engine/present/FigureMesh.h"
#include "engine/present/FigurePose.h"
#include "engine/present/BoneAttachment.h"
#include "engine/present/Light.h"
#include "engine/present/LineRenderer.h"
#include "engine/present/MeshRenderer.h"
#include "engine/present/SeeThrough.h"
#include "engine/render/Renderer.h"

#include "engine/anim/Animator.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/ui/UiModule.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace engine {

namespace {

// Objects carried by a moving body are drawn between the body's last two poses, so motion stays
// smooth when frames and physics steps do not line up.
class BodySmoothing {
public:
    // The physics fraction is read once here, so everything placed through one instance is drawn
    // at the same moment between steps. With smoothing off or no physics module, physics_ is null
    // and place() returns the plain world matrix.
    BodySmoothing(World& world, bool on) : physics_(on ? world.module<PhysicsModule>() : nullptr), alpha_(world.time().physicsAlpha()) {}

    // Walks up from the object to the nearest one, itself included, for which physics has an
    // interpolated pose, and carries the object along rigidly with it.
    Mat4 place(const Object& o) {
        Mat4 world = o.localToWorld();
        if (!physics_) return world;
        for (const Object* a = &o; a; a = a->parent()) {
            Pose p;
            if (!physics_->interpolatedPose(*a, alpha_, p)) continue;
            Mat4 drawn = glm::translate(Mat4(1), p.position) * glm::mat4_cast(p.rotation) * glm::scale(Mat4(1), a->lossyScale());
            // Taking out the body's current transform leaves the object's offset from it, which is
            // then put under the drawn pose. With no rotation and unit scale, a body now at x = 2
            // but drawn at 1.5 moves a child at x = 3 to 2.5. For the body itself the last two
            // factors cancel out.
            return drawn * glm::inverse(a->localToWorld()) * world;
        }
        return world;
    }

private:
    PhysicsModule* physics_;
    float alpha_;
};

Primitive toPrimitive(PrimitiveShape s) {
    switch (s) {
        case PrimitiveShape::Box: return Primitive::Box;
        case PrimitiveShape::Sphere: return Primitive::Sphere;
        case PrimitiveShape::Capsule: return Primitive::Capsule;
        case PrimitiveShape::Cylinder: return Primitive::Cylinder;
        case PrimitiveShape::Plane: return Primitive::Plane;
        case PrimitiveShape::Quad: return Primitive::Quad;
    }
    // Reached only by a value outside the named shapes, which draws as a box.
    return Primitive::Box;
}

// The sky runs from a deeper tone of the scene's clear colour overhead to a pale haze at the
// horizon, and the fog takes the horizon's colour, so far things melt into the sky behind them.
constexpr float kFogDensity = 0.011f;

Color mixColor(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

// What the scene's settings name wins; the rest follows from the clear colour, and the fog keeps
// the horizon's colour unless the scene gives it one of its own.
void skyOf(const Color& clear, const SceneAtmosphere& scene, SkyView& sky, FogView& fog) {
    // The horizon has to be settled before the ground and the fog, since both fall back on it. For
    // a clear colour with red 0.5 and no scene settings, the zenith's red is 0.41, the horizon's
    // 0.69 and the ground's 0.445.
    sky.enabled = true;
    sky.zenith = scene.zenith.value_or(mixColor(clear, Color{0, 0, 0, 1}, 0.18f));
    sky.horizon = scene.horizon.value_or(mixColor(clear, Color{0.88f, 0.89f, 0.9f, 1}, 0.5f));
    sky.ground = scene.ground.value_or(mixColor(sky.horizon, Color{0.2f, 0.2f, 0.2f, 1}, 0.5f));
    fog.color = scene.fogColor.value_or(sky.horizon);
    fog.density = scene.fogDensity.value_or(kFogDensity);
}

// A SeeThrough on the object or any of its parents fades what is drawn for it.
float coverageOf(const Object& o) {
    float c = 1.0f;
    // The lowest share wins and shares are not multiplied: 0.8 on the object under a parent with
    // 0.5 gives 0.5, not 0.4. Switched-off components are passed over, and clamping keeps the
    // result within 0 to 1.
    for (const Object* a = &o; a; a = a->parent())
        if (auto* s = a->getComponent<SeeThrough>(); s && s->isActiveAndEnabled()) c = std::min(c, clamp01(s->coverage));
    return c;
}

// Backslashes are refused outright because POSIX paths treat them as ordinary characters, so the
// split into parts below would not see them as separators. The check for ".." compares whole
// parts: "walls/bricks" and "a..b" pass, "../bricks" does not.
bool safeTextureName(const std::string& name) {
    if (name.empty() || name.find('\\') != std::string::npos) return false;
    fs::path p(name);
    if (p.is_absolute() || p.has_root_name()) return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

}  // namespace

void RenderModule::animate(World& world) { BoneAttachment::followAll(world); }

// Clearing also forgets the names that failed to load, so they are tried again with the next
// renderer. Looks and figure meshes stay cached.
void RenderModule::attach(Renderer* renderer) {
    renderer_ = renderer;
    textures_.clear();  // ids belong to one renderer
}

Camera* RenderModule::drawingCamera(World& world) {
    Camera* best = nullptr;
    for (Camera* c : Camera::all(world)) {  // sorted by depth, lowest first
        // At equal depth only a tagged camera replaces the current best, so an untagged one never
        // pushes out an earlier camera. With depths 0, 0 (tagged) and 5, the choice moves to the
        // tagged camera and then to the one at 5.
        if (!best || c->depth > best->depth || (c->depth == best->depth && c->object().compareTag("MainCamera")))
            best = c;
    }
    return best;
}

int RenderModule::textureId(World& world, const std::string& name) {
    // Returns before the cache is touched, so a headless lookup leaves no 0 behind that a later
    // renderer would inherit.
    if (!renderer_ || name.empty()) return 0;
    auto it = textures_.find(name);
    if (it != textures_.end()) return it->second;
    int id = 0;
    if (!safeTextureName(name)) {
        log::warn("texture '{}': names are files in data/textures, without '..' or a leading '/'", name);
    } else {
        fs::path file = fs::path(world.env().dataDir) / "textures" / name;
        // The cache key is the name as written, so "bricks" and "bricks.png" lead to the same file
        // but take two entries.
        if (!file.has_extension()) file += ".png";
        id = renderer_->loadTexture(file.string());
        if (id == 0) log::warn("texture '{}' not found in data/textures: drawing plain", name);
    }
    textures_[name] = id;  // failures too, so a missing file is reported once
    return id;
}

// Named looks live in looks_ and keep their own storage, while a look made from a figure's colours
// overwrites the shared ownLook_. Use such a reference before asking for another figure's look.
const FigureLook& RenderModule::lookOf(World& world, const Figure& figure) {
    if (!figure.look.empty()) {
        auto it = looks_.find(figure.look);
        if (it == looks_.end()) {
            auto look = std::make_shared<FigureLook>();
            ErrorList errors;
            if (!loadFigureLook(world.env().dataDir, figure.look, *look, errors)) {
                log::warn("figure '{}': look '{}' cannot be used, drawing the figure's own colours:\n{}", figure.object().name(),
                          figure.look, errors.joined());
                look = nullptr;
            }
            // A null entry marks a look that could not be loaded: later calls find it, skip the
            // file and the warning, and fall through to the figure's own colours.
            it = looks_.emplace(figure.look, look).first;
        }
        if (it->second) return *it->second;
    }
    ownLook_ = lookFromFigure(figure);
    return ownLook_;
}

std::shared_ptr<SkinnedMeshData> RenderModule::figureMesh(World& world, const Figure& f) {
    std::vector<float> key{f.pelvisSize.x, f.pelvisSize.y, f.pelvisSize.z, f.torsoSize.x, f.torsoSize.y, f.torsoSize.z,
                           f.headSize,     f.upperArm.x,   f.upperArm.y,   f.lowerArm.x,  f.lowerArm.y,  f.upperLeg.x,
                           f.upperLeg.y,   f.lowerLeg.x,   f.lowerLeg.y,   f.shoeSize.x,  f.shoeSize.y,  f.shoeSize.z};
    // Marking the entry as seen keeps it through the sweep at the end of the figure loop in
    // buildFrameView. The sizes are compared exactly, so even a tiny change rebuilds the mesh.
    FigureMeshCache& c = figureMeshes_[&f];
    c.seen = true;
    if (!c.mesh || c.key != key || c.look != f.look) {
        c.key = std::move(key);
        c.look = f.look;
        c.mesh = buildFigureMesh(f, lookOf(world, f));
    }
    return c.mesh;
}

void RenderModule::buildFrameView(World& world, FrameView& out) {
    // This empties only the lists. The other fields keep last frame's values until they are
    // written below, so a new plain field in FrameView needs an assignment here.
    out.clear();
    const Environment& env = world.env();
    Vec2 screen(static_cast<float>(env.screenWidth), static_cast<float>(env.screenHeight));
    out.clearColor = env.clearColor;
    out.ambient = env.ambientLight;

    Camera* cam = drawingCamera(world);
    out.drawScene = cam != nullptr;
    if (cam) {
        out.camera.position = cam->object().position();
        out.camera.rotation = cam->object().rotation();
        out.camera.fovDeg = cam->fieldOfView;
        out.camera.nearPlane = cam->nearClipPlane;
        out.camera.farPlane = cam->farClipPlane;
        out.camera.viewport = {};
    }

    skyOf(env.clearColor, env.atmosphere, out.sky, out.fog);

    out.light = {};
    // A default light view is enabled, so it has to be switched off explicitly; the flag then also
    // records whether a directional light has been taken.
    out.light.enabled = false;
    for (Light* l : world.findComponents<Light>()) {
        if (!l->isActiveAndEnabled()) continue;
        if (l->type == LightType::Directional) {
            // There is room for one directional light: the first active one found is used and
            // later ones are ignored, whereas point and spot lights are all collected.
            if (out.light.enabled) continue;
            out.light.enabled = true;
            out.light.direction = l->object().forward();
            out.light.color = l->color;
            out.light.intensity = l->intensity;
            out.light.shadows = l->shadows;
            continue;
        }
        LocalLightView lamp;
        lamp.kind = l->type == LightType::Spot ? LocalLightKind::Spot : LocalLightKind::Point;
        lamp.position = l->object().position();
        lamp.direction = l->object().forward();
        lamp.color = l->color;
        lamp.intensity = l->intensity;
        lamp.range = l->range;
        lamp.spotAngleDeg = l->spotAngle;
        lamp.shadows = l->type == LightType::Spot && l->shadows;
        out.localLights.push_back(lamp);
    }

    auto texture = [&](const std::string& name) { return textureId(world, name); };
    BodySmoothing smooth(world, smoothBodies_);
    if (out.drawScene) {
        for (MeshRenderer* m : world.findComponents<MeshRenderer>()) {
            if (!m->isActiveAndEnabled()) continue;
            DrawItem item;
            item.primitive = toPrimitive(m->primitive);
            item.model = smooth.place(m->object()) * m->shapeMatrix();
            const SurfaceMaterial& mat = m->material;
            item.material.color = mat.color;
            item.material.mainTexture = texture(mat.texture);
            item.material.emission = mat.emission;
            item.material.highlight = mat.highlight;
            item.material.unlit = mat.unlit;
            item.material.textureScale = std::max(mat.textureScale, 0.0f);
            item.coverage = coverageOf(m->object());
            out.items.push_back(item);
        }
        // Mark and sweep over the mesh cache: figures drawn below set the flag again through
        // figureMesh(), and entries left unmarked are erased. A figure that is switched off or has
        // its ragdoll flag set therefore loses its mesh and gets a new one when it is drawn again.
        for (auto& [figure, cached] : figureMeshes_) cached.seen = false;
        for (Figure* f : world.findComponents<Figure>()) {
            if (!f->isActiveAndEnabled() || f->ragdoll) continue;
            SkinnedDrawItem item;
            item.mesh = figureMesh(world, *f);
            item.bones = figureSkinMatrices(*f, smooth.place(f->object()), figurePoseOf(*f));
            // figureMesh() may itself have called lookOf(), so the look is fetched anew here
            // instead of being carried over from that call.
            item.materials = figureMaterials(*f, lookOf(world, *f), texture);
            item.coverage = coverageOf(f->object());
            out.skinned.push_back(std::move(item));
        }
        std::erase_if(figureMeshes_, [](const auto& entry) { return !entry.second.seen; });
        for (LineRenderer* l : world.findComponents<LineRenderer>()) {
            // A line needs two points to have a segment to draw.
            if (!l->isActiveAndEnabled() || l->points.size() < 2) continue;
            out.lines.push_back({l->worldPoints(), l->width, l->color, l->loop});
        }
    }
    if (auto* ui = world.module<UiModule>()) {
        // World texts need a camera, but the overlay is filled without one, so menus still show
        // when no scene is drawn.
        if (out.drawScene) ui->appendTexts3D(out.texts);
        ui->appendOverlay(out.overlay);
    }
    if (overlaySource_) overlaySource_(out.overlay, screen);
}

void RenderModule::render(World& world) {
    if (!renderer_) return;  // headless: nothing to look at, nothing to build
    buildFrameView(world, view_);
    renderer_->render(view_, world.env().screenWidth, world.env().screenHeight);
}

bool RenderModule::captureScreenshot(const std::string& path, int superSize, bool mayReplace) {
    if (!renderer_) {
        log::warn("screen capture needs a window: '{}' was not written", path);
        return false;
    }
    if (superSize < 1 || superSize > 8) {
        log::warn("screen capture size must be 1 to 8 times the window, not {}", superSize);
        return false;
    }
    // A bare file name has no parent, so there is no directory to create. The error_code overload
    // reports a failure without throwing, which leaves capturePng to decide the result.
    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    return renderer_->capturePng(path, superSize, mayReplace);
}

void RenderModule::addConsoleCommands(Console& console) {
    // The command holds this module's pointer, so the module must outlive any use of the command.
    console.addCommand("capture", [this](Console&, const std::string& args, std::string& err) {
        std::istringstream in(args);
        std::string file, extra;
        int n = 1;
        in >> file;
        if (in >> extra) {
            try {
                size_t used = 0;
                n = std::stoi(extra, &used);
                // stoi stops at the first character that is not a digit, so "2x" would read as 2;
                // comparing the used length catches that. The throw lands in the same handler as
                // stoi's own errors. The range is left to captureScreenshot, so 9 parses but is
                // refused there with a log line.
                if (used != extra.size()) throw std::invalid_argument(extra);
            } catch (const std::exception&) {
                err = "capture FILE [N]: N is a whole number from 1 to 8, not '" + extra + "'";
                return false;
            }
        }
        fs::path target;
        if (!resolveCapturePath(file, fs::current_path(), target, err)) return false;
        if (!captureScreenshot(target.string(), n)) {
            err = renderer_ ? "capture to '" + file + "' failed (see the log)" : "screen capture needs a window";
            return false;
        }
        return true;
    });
    console.addCommand("ambient", [](Console& c, const std::string& args, std::string& err) {
        std::istringstream in(args);
        float r = 0, g = 0, b = 0;
        if (!(in >> r >> g >> b)) {
            err = "ambient R G B: three numbers from 0 to 1, e.g. ambient 0 0 0";
            return false;
        }
        // Written straight into the environment, from which the next buildFrameView() copies the
        // ambient colour.
        c.world().env().ambientLight = Color{r, g, b, 1};
        return true;
    });
    // A room switched dark by the game reads back as [0, 0, 0].
    console.addExpression("ambient", [](Console& c, const std::string& rest, Json& out, std::string& err) {
        // Trailing blanks are accepted. The comma expression sets the message and then returns
        // false.
        if (rest.find_first_not_of(" \t") != std::string::npos) return err = "ambient takes nothing after it", false;
        const Color& a = c.world().env().ambientLight;
        out = Json::array({a.r, a.g, a.b});
        return true;
    });
}

}  // namespace engine
