/*
 * Asks the consent question or replays its stored answer, then starts the ads with it. create()
 * reads the stored state: an open question freezes time and shows the dialog, a settled one goes
 * straight to the ad manager. The button handlers hide the dialog, store the answer, let time run
 * again and call initializeAds, so no network starts from here until there is an answer.
 */
#include "game/ads/ConsentScript.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "game/ads/AdsManager.h"
#include "game/common/StoredKeys.h"

namespace game {

bool ConsentScript::showConsent(engine::World& w) { return StoredKeys::read(w, StoredKeys::showConsent) == 0; }
bool ConsentScript::getuserconsent(engine::World& w) { return StoredKeys::read(w, StoredKeys::setConsent) != 0; }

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
    // Both cases set the scale, so a freeze left over from before does not carry into a scene
    // where the question is settled.
    w.time().setTimeScale(open ? 0.0f : 1.0f);
    setDialog(open);
    if (!open) {
        const bool consent = StoredKeys::read(w, StoredKeys::setConsent) == 1;
        initializeAds(consent);
        engine::log::info("{}", consent ? "Consent Given as True" : "Consent Given as False");
    }
}

void ConsentScript::Yes() {
    engine::World& w = world();
    w.time().setTimeScale(1);
    setDialog(false);
    // A value of 1 closes the question, so the next create() skips the dialog.
    StoredKeys::write(w, StoredKeys::showConsent, 1);
    StoredKeys::write(w, StoredKeys::setConsent, 1);
    // Comes after the writes, so the answer is kept even when no ad manager is found.
    initializeAds(true);
    engine::log::info("Consent: Yes pressed Consent Given {}", StoredKeys::read(w, StoredKeys::setConsent));
}

void ConsentScript::No() {
    engine::World& w = world();
    w.time().setTimeScale(1);
    setDialog(false);
    StoredKeys::write(w, StoredKeys::showConsent, 1);
    StoredKeys::write(w, StoredKeys::setConsent, 0);
    engine::log::info("Consent: No pressed Consent Given {}", StoredKeys::read(w, StoredKeys::setConsent));
    initializeAds(false);
}

void ConsentScript::Decline() {
    engine::World& w = world();
    setDialog(false);
    StoredKeys::write(w, StoredKeys::setConsent, 0);
    engine::log::info("Consent: Decline pressed Consent Given {}", StoredKeys::read(w, StoredKeys::setConsent));
    initializeAds(false);
    w.time().setTimeScale(1);
}

void ConsentScript::openPrivacyPolicy() {
    engine::World& w = world();
    StoredKeys::write(w, StoredKeys::showConsent, 1);
    if (PrivacyPolicy.empty()) {
        engine::log::error("ConsentScript: no privacy-policy address (setting \"addresses.privacyPolicy\")");
        return;
    }
    engine::platform(w).openUrl(PrivacyPolicy);
}

// Shows the dialog again without freezing time or touching the stored answer, which stands until a
// button changes it.
void ConsentScript::ShowConsentDialog() { setDialog(true); }

}  // namespace game
