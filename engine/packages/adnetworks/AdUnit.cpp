/*
 * Runs one ad through its states: beginLoad() draws the outcome and sets a ready time, and the
 * first state() call past that time settles it and fires loaded() or failedToLoad(). The host's
 * tick and any caller's query go through the same state(), so either may trigger those handlers.
 */
#include "engine/packages/adnetworks/AdUnit.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/packages/adnetworks/AdNetworkHost.h"
#include "engine/packages/adnetworks/MaskedId.h"

namespace engine {

const char* adStateName(AdState s) {
    switch (s) {
        case AdState::Empty: return "empty";
        case AdState::Loading: return "loading";
        case AdState::Loaded: return "loaded";
        case AdState::Failed: return "failed";
        case AdState::Shown: return "shown";
    }
    return "?";
}

AdUnit::AdUnit(AdNetworkHost& host, std::string network, std::string kind, std::string unitId)
    : host_(&host), network_(std::move(network)), kind_(std::move(kind)), unitId_(std::move(unitId)) {}

std::string AdUnit::label() const {
    std::string s = network_ + " " + kind_;
    if (!unitId_.empty()) s += " (unit " + maskedId(unitId_) + ")";
    return s;
}

// A refusal takes the same settle() path as a lost draw, so failedToLoad() runs before beginLoad()
// returns. Without a host nothing changes.
void AdUnit::beginLoad(float fillRate, const std::string& refusal) {
    AdNetworkHost* h = host();
    if (!h) return;
    if (!refusal.empty()) {
        state_ = AdState::Loading;
        readyAt_ = 0;
        filled_ = false;
        failure_ = refusal;
        settle();
        return;
    }
    World& w = h->world();
    state_ = AdState::Loading;
    failure_.clear();
    // At clock 10 with loadSeconds 1.5 the ad settles at 11.5 or later. Loading again before then
    // restarts the wait and draws anew.
    readyAt_ = w.time().realtimeSinceStartup() + h->loadSeconds;
    // Decided now, so the seeded generator is drawn in request order whatever the frame rate.
    filled_ = w.random().value() < fillRate;
    log::trace("{}: loading", label());
}

AdState AdUnit::state() {
    if (state_ == AdState::Loading) {
        AdNetworkHost* h = host();
        if (h && h->world().time().realtimeSinceStartup() >= readyAt_) settle();
    }
    return state_;
}

void AdUnit::tick() { state(); }

// state_ changes before the handler runs, so a handler that asks for the state does not settle the
// load twice.
void AdUnit::settle() {
    if (filled_) {
        state_ = AdState::Loaded;
        log::trace("{}: loaded", label());
        loaded();
    } else {
        state_ = AdState::Failed;
        // beginLoad() cleared the reason, so an empty one means the draw was lost.
        if (failure_.empty()) failure_ = "no fill";
        log::trace("{}: failed to load: {}", label(), failure_);
        failedToLoad(failure_);
    }
}

}  // namespace engine
