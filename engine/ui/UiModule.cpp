#include "engine/ui/UiModule.h"

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/WorldText.h"

#include <algorithm>

namespace engine {

namespace {
// The widget that handles a press on `hit`: the nearest button or slider at or above it.
Component* handlerOf(Object* hit) {
    for (Object* o = hit; o; o = o->parent()) {
        if (auto* b = o->getComponent<Button>(); b && b->enabled()) return b;
        if (auto* s = o->getComponent<Slider>(); s && s->enabled()) return s;
    }
    return nullptr;
}
}  // namespace

Button* UiModule::pressedButton() const { return pressed_.get(); }

Object* UiModule::hitTest(World& world, Vec2 p) {
    layout_.build(world);
    return layout_.hitTest(p);
}

void UiModule::beginFrame(World& world) {
    layout_.build(world);
    handlePointer(world, readPointer(input_));
}

void UiModule::handlePointer(World&, const PointerFrame& p) {
    overUi_ = false;
    pressTaken_ = false;
    if (!input_) return;
    Object* hit = layout_.hitTest(p.position);
    overUi_ = hit != nullptr;
    Component* handler = hit ? handlerOf(hit) : nullptr;
    if (p.down) {
        pressed_.reset();
        dragging_.reset();
        pressTaken_ = hit != nullptr;
        if (auto* b = dynamic_cast<Button*>(handler); b && b->interactable) pressed_ = b;
        if (auto* s = dynamic_cast<Slider*>(handler); s && s->interactable) dragging_ = s;
    }
    if (Slider* s = dragging_.get(); s && p.held && s->interactable && s->isActiveAndEnabled()) {
        ScreenRect r;
        if (auto* ur = s->object().getComponent<UiRect>()) r = ur->screenRect();
        if (r.width > 0) s->setNormalizedValue((p.position.x - r.x) / r.width);
    }
    if (p.up || !p.held) {
        Button* b = pressed_.get();
        pressed_.reset();
        dragging_.reset();
        // Released over the button it went down on: that is a click. A button that became hidden or
        // non-interactable while held does nothing.
        if (b && p.up && handler == b) {
            std::string why;
            if (!click(*b, &why)) log::trace("press on {} ignored: {}", b->object().path(), why);
        }
    }
}

std::string UiModule::whyPointerMisses(Button& button) {
    layout_.build(button.world());
    const Object& o = button.object();
    auto node = std::find_if(layout_.nodes().begin(), layout_.nodes().end(), [&](const UiNode& n) { return n.object == &o; });
    if (node == layout_.nodes().end()) return "\"" + o.path() + "\" is not laid out on screen";
    // A player may press anywhere on the button: its middle and four points around it are tried, and
    // the first thing found on top of it is named when none of them reaches it.
    const ScreenRect& r = node->rect;
    Object* cover = nullptr;
    for (Vec2 f : {Vec2{0.5f, 0.5f}, Vec2{0.25f, 0.25f}, Vec2{0.75f, 0.25f}, Vec2{0.25f, 0.75f}, Vec2{0.75f, 0.75f}}) {
        Object* hit = layout_.hitTest(Vec2{r.x + f.x * r.width, r.y + f.y * r.height});
        if (handlerOf(hit) == &button) return "";
        if (!cover && hit) cover = hit;
    }
    if (cover) return "\"" + o.path() + "\" is covered by \"" + cover->path() + "\"";
    return "nothing of \"" + o.path() + "\" takes the pointer (no raycast target on screen)";
}

bool UiModule::click(Button& button, std::string* reason, std::vector<std::string>* bindingErrors) {
    std::string why = button.whyNotClickable();
    if (!why.empty()) {
        if (reason) *reason = why;
        return false;
    }
    why = whyPointerMisses(button);
    if (!why.empty()) {
        if (reason) *reason = why;
        return false;
    }
    auto errors = button.invoke();
    if (bindingErrors) *bindingErrors = std::move(errors);
    return true;
}

void UiModule::gui(World& world) {
    layout_.build(world);
    overlay_.clear();
    // The touch controls lie under every canvas: a panel or a fade covers them as it covers the game.
    touchPads_.append(world, overlay_, textures_);
    Button* shownPressed = nullptr;
    if (Button* b = pressed_.get()) {
        PointerFrame p = readPointer(input_);
        if (p.held && handlerOf(layout_.hitTest(p.position)) == b) shownPressed = b;
    }
    layout_.appendOverlay(overlay_, textures_, shownPressed);

    const auto& env = world.env();
    gui_.beginPass(env.screenWidth, env.screenHeight, readPointer(input_));
    // A behaviour's gui may destroy or create things; walk the ones present at the start by handle.
    std::vector<Ref<Behaviour>> live;
    for (Behaviour* b : world.behaviours())
        if (b->isActiveAndEnabled() && b->created()) live.emplace_back(b);
    for (auto& r : live) {
        Behaviour* b = r.get();
        if (!b || !b->isActiveAndEnabled()) continue;
        gui_.resetSkin();
        b->gui(gui_);
    }
    gui_.endPass();
    overlay_.insert(overlay_.end(), gui_.items().begin(), gui_.items().end());

    texts3d_.clear();
    collectTexts3D(world, texts3d_);
}

void UiModule::sceneStarted(World& world, const Json&) {
    // Broken bindings are a designer's mistake: say so when the scene starts, not at the first click.
    for (Button* b : world.findComponents<Button>(true))
        for (size_t i = 0; i < b->onClick.size(); ++i)
            if (auto e = b->checkBinding(b->onClick[i]); !e.empty())
                log::error("{}: Button.onClick/{}: {}", b->object().path(), i, e);
    pressed_.reset();
    dragging_.reset();
}

void UiModule::appendOverlay(std::vector<OverlayItem>& out) { out.insert(out.end(), overlay_.begin(), overlay_.end()); }

void UiModule::appendTexts3D(std::vector<Text3D>& out) { out.insert(out.end(), texts3d_.begin(), texts3d_.end()); }

void collectTexts3D(World& world, std::vector<Text3D>& out) {
    for (WorldText* w : world.findComponents<WorldText>()) {
        if (!w->isActiveAndEnabled() || w->text.empty()) continue;
        Text3D t;
        t.text = w->text;
        t.position = w->object().position();
        t.rotation = w->object().rotation();
        t.size = w->size;
        t.color = w->color;
        t.align = toTextAlign(w->alignment);
        t.billboard = w->billboard;
        out.push_back(std::move(t));
    }
}

}  // namespace engine
