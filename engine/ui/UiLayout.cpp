#include "engine/ui/UiLayout.h"

#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"

#include <algorithm>

namespace engine {

void UiLayout::build(World& world) {
    nodes_.clear();
    auto canvases = world.findComponents<Canvas>();
    // Ties keep hierarchy order, so two canvases on one sort order draw as the scene lists them.
    std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    const auto& env = world.env();
    const float sw = static_cast<float>(env.screenWidth), sh = static_cast<float>(env.screenHeight);
    for (Canvas* c : canvases) {
        if (!c->isActiveAndEnabled()) continue;
        // Sliders move their fill rects first, so the rects below are laid out with this frame's value.
        for (Slider* s : c->object().getComponentsInChildren<Slider>()) s->refresh();
        const float scale = c->scaleFor(sw, sh);
        ScreenRect screen{0, 0, sw, sh};
        Object& root = c->object();
        if (auto* r = root.getComponent<UiRect>()) r->screen_ = screen;
        nodes_.push_back({&root, screen, scale});
        for (Object* child : root.children()) walk(child, screen, scale);
    }
}

void UiLayout::walk(Object* o, const ScreenRect& parent, float scale) {
    if (!o->activeInHierarchy()) return;
    // A canvas further down is a root of its own, drawn in its own sort order.
    if (auto* c = o->getComponent<Canvas>(); c && c->enabled()) return;
    ScreenRect rect = parent;
    if (auto* r = o->getComponent<UiRect>()) {
        rect = resolveRect(*r, parent, scale);
        r->screen_ = rect;
    }
    // Loading code copies progress straight into the fill amount; keep it readable as 0..1.
    if (auto* img = o->getComponent<Image>()) img->fillAmount = std::clamp(img->fillAmount, 0.0f, 1.0f);
    nodes_.push_back({o, rect, scale});
    for (Object* child : o->children()) walk(child, rect, scale);
}

Object* UiLayout::hitTest(Vec2 p) const {
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
        if (!it->rect.contains(p)) continue;
        Object* o = it->object;
        auto* img = o->getComponent<Image>();
        auto* txt = o->getComponent<Text>();
        bool target = (img && img->enabled() && img->raycastTarget) || (txt && txt->enabled() && txt->raycastTarget);
        if (target) return o;
    }
    return nullptr;
}

namespace {
Color mul(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The colour a button lends the image it tints.
const Button* tinting(const Image* img) {
    Object& o = img->object();
    if (auto* b = o.getComponent<Button>(); b && b->enabled() && (!b->targetGraphic || b->targetGraphic.get() == img)) return b;
    // A button elsewhere may name this image as its graphic: only its parent is looked at, which is
    // where designers put it (a button with a background child).
    if (Object* p = o.parent())
        if (auto* b = p->getComponent<Button>(); b && b->enabled() && b->targetGraphic.get() == img) return b;
    return nullptr;
}
}  // namespace

void UiLayout::appendOverlay(std::vector<OverlayItem>& out, const TextureLookup& textures, const Button* pressed) const {
    for (const UiNode& n : nodes_) {
        Object* o = n.object;
        if (auto* img = o->getComponent<Image>(); img && img->enabled()) {
            OverlayRect r;
            r.x = n.rect.x, r.y = n.rect.y, r.w = n.rect.width, r.h = n.rect.height;
            r.color = img->color;
            if (const Button* b = tinting(img)) {
                const Color& tint = !b->interactable ? b->disabledColor : (b == pressed ? b->pressedColor : b->normalColor);
                r.color = mul(r.color, tint);
            }
            if (img->texture && textures) r.texture = textures(img->texture->file);
            r.fillAmount = std::clamp(img->fillAmount, 0.0f, 1.0f);
            r.fillOrigin = static_cast<FillOrigin>(static_cast<int>(img->fillOrigin));
            out.push_back(r);
        }
        if (auto* txt = o->getComponent<Text>(); txt && txt->enabled() && !txt->text.empty()) {
            OverlayText t;
            t.text = txt->text;
            t.x = n.rect.x, t.y = n.rect.y, t.w = n.rect.width, t.h = n.rect.height;
            t.fontPx = static_cast<float>(std::max(1, txt->fontSize)) * n.scale;
            t.color = txt->color;
            t.align = toTextAlign(txt->alignment);
            t.wordWrap = txt->wordWrap;
            out.push_back(std::move(t));
        }
    }
}

}  // namespace engine
