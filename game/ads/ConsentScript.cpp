#include "game/ads/ConsentScript.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "game/ads/AdsManager.h"

namespace game {

namespace {
const char* const kShowConsent = "showConsent";
const char* const kSetConsent = "setConsent";
}  // namespace

bool ConsentScript::showConsent(engine::World& w) { return engine::prefs(w).getInt(kShowConsent, 0) == 0; }
bool ConsentScript::getuserconsent(engine::World& w) { return engine::prefs(w).getInt(kSetConsent, 0) != 0; }

void ConsentScript::setDialog(bool shown) {
    if (engine::Object* d = dialog.get()) d->setActive(shown);
    else engine::log::warn("ConsentScript: no dialog set; the consent question cannot be shown");
}

void ConsentScript::initializeAds(bool consent) {
    // The ad manager belongs in the same scene; without it the answer is still stored, and the next
    // start hands it on.
    if (AdsManager* m = AdsManager::find(world())) m->Initialize(consent);
    else engine::log::error("ConsentScript: no AdsManager to initialise; ads stay off this run");
}

void ConsentScript::create() {
    engine::World& w = world();
    if (PrivacyPolicy.empty()) PrivacyPolicy = engine::platform(w).settings().getString("addresses.privacyPolicy", "");
    const bool open = showConsent(w);
    w.time().setTimeScale(open ? 0.0f : 1.0f);
    setDialog(open);
    if (!open) {
        const bool consent = engine::prefs(w).getInt(kSetConsent, 0) == 1;
        initializeAds(consent);
        engine::log::info("{}", consent ? "Consent Given as True" : "Consent Given as False");
    }
}

void ConsentScript::Yes() {
    engine::World& w = world();
    w.time().setTimeScale(1);
    setDialog(false);
    auto& p = engine::prefs(w);
    p.setInt(kShowConsent, 1);
    p.setInt(kSetConsent, 1);
    initializeAds(true);
    engine::log::info("Consent: Yes pressed Consent Given {}", p.getInt(kSetConsent, 0));
}

void ConsentScript::No() {
    engine::World& w = world();
    w.time().setTimeScale(1);
    setDialog(false);
    auto& p = engine::prefs(w);
    p.setInt(kShowConsent, 1);
    p.setInt(kSetConsent, 0);
    engine::log::info("Consent: No pressed Consent Given {}", p.getInt(kSetConsent, 0));
    initializeAds(false);
}

void ConsentScript::Decline() {
    engine::World& w = world();
    setDialog(false);
    auto& p = engine::prefs(w);
    p.setInt(kSetConsent, 0);
    engine::log::info("Consent: Decline pressed Consent Given {}", p.getInt(kSetConsent, 0));
    initializeAds(false);
    w.time().setTimeScale(1);
}

void ConsentScript::openPrivacyPolicy() {
    engine::World& w = world();
    engine::prefs(w).setInt(kShowConsent, 1);
    if (PrivacyPolicy.empty()) {
        engine::log::error("ConsentScript: no privacy-policy address (setting \"addresses.privacyPolicy\")");
        return;
    }
    engine::platform(w).openUrl(PrivacyPolicy);
}

void ConsentScript::ShowConsentDialog() { setDialog(true); }

}  // namespace game
