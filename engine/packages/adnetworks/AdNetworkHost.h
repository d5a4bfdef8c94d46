#pragma once
// The ad SDKs' side of the game: one kept object ("AdNetworks") per world that carries the networks'
// state, finishes their loads, and puts their ads on screen: a full-screen "Advertisement" panel
// over everything (closed by its button or after showSeconds of real time) and banner strips.
// It makes itself on first use, so no scene has to hold it.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AdUnit;
struct NetworkAState;
struct NetworkCState;
struct NetworkDState;

enum class AdSize { Banner, MediumRectangle };            // 320 x 50, 300 x 250
enum class AdPosition { Top, Bottom, TopRight, BottomRight };

class AdNetworkHost : public Behaviour {
public:
    // Real seconds from a load request to the ad being ready (or not).
    float loadSeconds = 1.5f;
    // Real seconds a full-screen ad stays up before it closes by itself (a rewarded video then
    // counts as watched to the end).
    float showSeconds = 4.0f;
    float networkAFillRate = 1.0f;
    float networkCFillRate = 1.0f;
    float networkDFillRate = 1.0f;
    // Every full-screen ad shown this run, as "Network kind", in order.
    std::vector<std::string> shown;

    // The world's host, made (and kept across scenes) on first use; its tunings come from the
    // settings "ads.loadSeconds", "ads.showSeconds" and "ads.networkX.fillRate".
    static AdNetworkHost& of(World& world);

    // Tracks a unit so its load finishes even when nobody asks about it.
    template <class T, class... A>
    std::shared_ptr<T> make(A&&... args) {
        auto unit = std::shared_ptr<T>(new T(*this, std::forward<A>(args)...));
        units_.push_back(unit);
        return unit;
    }

    // Full screen. False (and `closed` is not called) when another full-screen ad is up.
    // `closed(true)` when it ran its time, `closed(false)` when the player closed it early.
    bool showFullScreen(const std::string& caption, std::function<void(bool completed)> closed);
    bool fullScreenShowing() const { return showing_; }
    // The player's close button; for the console too.
    void CloseAd() { closeFullScreen(false); }

    // A banner strip under the host's banner canvas, hidden until shown.
    Object* makeStrip(const std::string& caption, AdSize size, AdPosition position);

    NetworkAState& networkA() { return *a_; }
    NetworkCState& networkC() { return *c_; }
    NetworkDState& networkD() { return *d_; }

    void frame() override;

    static void describe(Describe<AdNetworkHost>& d);

    AdNetworkHost();
    ~AdNetworkHost() override;

private:
    void closeFullScreen(bool completed);
    Object* overlayCanvas(const char* name, int sortOrder);
    void buildPanel(const std::string& caption);

    std::vector<std::weak_ptr<AdUnit>> units_;
    std::shared_ptr<NetworkAState> a_;
    std::shared_ptr<NetworkCState> c_;
    std::shared_ptr<NetworkDState> d_;
    bool showing_ = false;
    double closeAt_ = 0;
    std::function<void(bool)> closed_;
    Ref<Object> panel_;
};

}  // namespace engine
