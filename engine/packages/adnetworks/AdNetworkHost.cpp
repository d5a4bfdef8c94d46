/*
 * Keeps one host object per world, which steps the ad units and owns the single full-screen slot.
 * showFullScreen() fills the slot, stores the callback and builds a panel; frame() or the close
 * button empties it through closeFullScreen(), which then runs the callback. Units are held
 * weakly, so their callers decide how long they live. Times are compared on the real-time clock,
 * so an ad still ends while game time stands still.
 */
#include "engine/packages/adnetworks/AdNetworkHost.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/packages/adnetworks/AdNetworkState.h"
#include "engine/packages/adnetworks/AdNetworksComponents.h"
#include "engine/packages/adnetworks/AdUnit.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"

#include <algorithm>
#include <unordered_map>

namespace engine {

namespace {
constexpr const char* kHostName = "AdNetworks";
constexpr int kFullScreenOrder = 1000;  // over every game canvas
constexpr int kBannerOrder = 900;

// Keeps a fill rate from the settings within 0..1: 1.7 becomes 1 and -0.2 becomes 0.
float clamp01(double v) { return static_cast<float>(v < 0 ? 0 : (v > 1 ? 1 : v)); }

// The UI types may be unregistered in a given program. Ads then run their time and report back as
// usual, but nothing is drawn.
bool uiAvailable() {
    return TypeRegistry::registered<Canvas>() && TypeRegistry::registered<UiRect>() && TypeRegistry::registered<Image>() &&
           TypeRegistry::registered<Text>() && TypeRegistry::registered<Button>();
}

// Adds the layout rect and sets all of its placement at once. Y runs downward here: an anchor y of
// 0 is the top edge and 1 the bottom.
UiRect* place(Object* o, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos, Vec2 size) {
    auto* r = o->addComponent<UiRect>();
    r->anchorMin = anchorMin, r->anchorMax = anchorMax, r->pivot = pivot, r->anchoredPosition = pos, r->sizeDelta = size;
    return r;
}

Text* caption(Object* o, const std::string& words, int size, Color color) {
    auto* t = o->addComponent<Text>();
    t->text = words, t->fontSize = size, t->color = color, t->alignment = TextAnchor::MiddleCenter;
    return t;
}
}  // namespace

// Each host starts with fresh network state, so initialising a network in one world does not
// affect another.
AdNetworkHost::AdNetworkHost()
    : a_(std::make_shared<NetworkAState>()), c_(std::make_shared<NetworkCState>()), d_(std::make_shared<NetworkDState>()) {}
AdNetworkHost::~AdNetworkHost() = default;

AdNetworkHost& AdNetworkHost::of(World& world) {
    // One host per world; a handle reads empty once its world is gone, so a reused address is safe.
    static std::unordered_map<const World*, Ref<AdNetworkHost>> hosts;
    // The lookup inserts an empty handle for a new world, which reads as null and falls through to
    // creation.
    if (AdNetworkHost* h = hosts[&world].get()) return *h;
    // The type is registered before addComponent() uses it, so callers need no setup of their own.
    registerAdNetworkComponents();
    Object* o = world.createObject(kHostName);
    world.keepAlive(o);
    auto* host = o->addComponent<AdNetworkHost>();
    // Settings are read once, when the host is made, and each current field value serves as the
    // default. A world without a Platform module keeps the field defaults. Load time is held at 0
    // or more and show time at 0.5 s or more.
    if (auto* p = world.module<Platform>()) {
        const Settings& s = p->settings();
        host->loadSeconds = static_cast<float>(std::max(0.0, s.getNumber("ads.loadSeconds", host->loadSeconds)));
        host->showSeconds = static_cast<float>(std::max(0.5, s.getNumber("ads.showSeconds", host->showSeconds)));
        host->networkAFillRate = clamp01(s.getNumber("ads.networkA.fillRate", host->networkAFillRate));
        host->networkCFillRate = clamp01(s.getNumber("ads.networkC.fillRate", host->networkCFillRate));
        host->networkDFillRate = clamp01(s.getNumber("ads.networkD.fillRate", host->networkDFillRate));
    }
    hosts[&world] = host;
    return *host;
}

void AdNetworkHost::frame() {
    // Units dropped by their owners leave only expired entries, which are cleared here so the list
    // doesn't grow without end.
    units_.erase(std::remove_if(units_.begin(), units_.end(), [](const std::weak_ptr<AdUnit>& u) { return u.expired(); }),
                 units_.end());
    // A unit's tick may make new units (a placement reloading); walk the ones present now.
    std::vector<std::shared_ptr<AdUnit>> live;
    // The locked copies also keep each unit alive until its tick returns, even if a handler drops
    // the last outside pointer to it.
    for (auto& u : units_)
        if (auto s = u.lock()) live.push_back(std::move(s));
    for (auto& u : live) u->tick();
    if (showing_ && world().time().realtimeSinceStartup() >= closeAt_) closeFullScreen(true);
}

bool AdNetworkHost::showFullScreen(const std::string& what, std::function<void(bool)> closed) {
    // One ad at a time: a second request leaves the running ad, its callback and its closing time
    // untouched. The caller learns of it only from the return value.
    if (showing_) {
        log::warn("ad networks: {} not shown: another ad is on screen", what);
        return false;
    }
    showing_ = true;
    closed_ = std::move(closed);
    // At clock 20 with showSeconds 4, the first frame at 24 or later closes the ad as completed.
    closeAt_ = world().time().realtimeSinceStartup() + showSeconds;
    shown.push_back(what);
    log::info("ad networks: showing {} full screen for {} s", what, showSeconds);
    buildPanel(what);
    return true;
}

void AdNetworkHost::closeFullScreen(bool completed) {
    // Closing twice does nothing the second time, so the callback runs at most once per ad.
    if (!showing_) return;
    // The slot and the panel are cleared before the callback runs; otherwise a handler that shows
    // another ad would be refused, or its new panel would be lost.
    showing_ = false;
    if (Object* p = panel_.get()) world().destroy(p);
    panel_.reset();
    log::info("ad networks: ad closed ({})", completed ? "watched to the end" : "closed early");
    // The handler may show the next ad; take it out first.
    auto done = std::move(closed_);
    // A moved-from std::function has no specified content, so it is emptied explicitly.
    closed_ = nullptr;
    if (done) done(completed);
}

Object* AdNetworkHost::overlayCanvas(const char* name, int sortOrder) {
    // An existing canvas is reused as it is; sortOrder counts only when the canvas is first made.
    if (Object* c = object().findChild(name)) return c;
    Object* c = world().createObject(name, &object());
    auto* canvas = c->addComponent<Canvas>();
    canvas->sortOrder = sortOrder;
    return c;
}

void AdNetworkHost::buildPanel(const std::string& what) {
    if (!uiAvailable()) return;
    Object* canvas = overlayCanvas("AdOverlay", kFullScreenOrder);
    Object* panel = world().createObject("Panel", canvas);
    place(panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    panel->addComponent<Image>()->color = Color{0.06f, 0.06f, 0.08f, 0.96f};  // takes every press under it

    Object* title = world().createObject("Title", panel);
    // The title hangs from its bottom edge 10 units above the middle and the network line below
    // starts 10 units under it, so the two never overlap.
    place(title, {0, 0.5f}, {1, 0.5f}, {0.5f, 1}, {0, -10}, {0, 90});
    caption(title, "Advertisement", 64, Color{1, 1, 1, 1});

    Object* sub = world().createObject("Network", panel);
    place(sub, {0, 0.5f}, {1, 0.5f}, {0.5f, 0}, {0, 10}, {0, 40});
    caption(sub, what, 26, Color{0.75f, 0.75f, 0.8f, 1});

    Object* close = world().createObject("Close", panel);
    place(close, {1, 0}, {1, 0}, {1, 0}, {-24, 24}, {64, 64});
    close->addComponent<Image>()->color = Color{0.85f, 0.2f, 0.2f, 1};
    auto* button = close->addComponent<Button>();
    // The listener holds a handle instead of a bare pointer, so a press after the host is gone
    // finds null and does nothing.
    Ref<AdNetworkHost> self(this);
    button->listeners.push_back([self] {
        if (AdNetworkHost* h = self.get()) h->CloseAd();
    });
    Object* x = world().createObject("Label", close);
    place(x, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    caption(x, "X", 36, Color{1, 1, 1, 1});
    // Kept so closeFullScreen() can destroy the whole panel with its children; the canvas stays
    // for the next ad.
    panel_ = panel;
}

// Returns null when the UI types are not registered, so callers must check. The host keeps no
// record of the strip; whoever asked for it has to show, hide and destroy it.
Object* AdNetworkHost::makeStrip(const std::string& what, AdSize size, AdPosition position) {
    if (!uiAvailable()) return nullptr;
    Object* canvas = overlayCanvas("AdBanners", kBannerOrder);
    Object* strip = world().createObject("Banner", canvas);
    const Vec2 px = size == AdSize::Banner ? Vec2{320, 50} : Vec2{300, 250};
    Vec2 anchor{0.5f, 0};
    switch (position) {
        case AdPosition::Top: anchor = {0.5f, 0}; break;
        case AdPosition::Bottom: anchor = {0.5f, 1}; break;
        case AdPosition::TopRight: anchor = {1, 0}; break;
        case AdPosition::BottomRight: anchor = {1, 1}; break;
    }
    // Using one value for both anchors and the pivot puts the strip's own corner or edge on the
    // matching one of the canvas: BottomRight {1, 1} sets its lower right corner there, fully
    // inside.
    place(strip, anchor, anchor, anchor, {0, 0}, px);
    strip->addComponent<Image>()->color = Color{0.95f, 0.85f, 0.3f, 0.95f};
    Object* label = world().createObject("Label", strip);
    place(label, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    caption(label, "Ad: " + what, size == AdSize::Banner ? 16 : 22, Color{0.15f, 0.15f, 0.15f, 1});
    strip->setActive(false);
    return strip;
}

void AdNetworkHost::describe(Describe<AdNetworkHost>& d) {
    d.field("loadSeconds", &AdNetworkHost::loadSeconds)
        .field("showSeconds", &AdNetworkHost::showSeconds)
        .field("networkAFillRate", &AdNetworkHost::networkAFillRate)
        .field("networkCFillRate", &AdNetworkHost::networkCFillRate)
        .field("networkDFillRate", &AdNetworkHost::networkDFillRate)
        .field("shown", &AdNetworkHost::shown);
    d.op("CloseAd", &AdNetworkHost::CloseAd);
}

}  // namespace engine
