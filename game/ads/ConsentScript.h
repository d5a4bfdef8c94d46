#pragma once
// The consent question: asked once, before any ad network starts. While it is open game time is
// frozen and the dialog shows; the answer is stored and handed to the ad manager, and every later
// start of the scene hands the stored answer on without asking.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <string>

namespace game {

class ConsentScript : public engine::Behaviour {
public:
    // Left empty in scene data: the setting "addresses.privacyPolicy" fills it.
    std::string PrivacyPolicy;
    engine::Ref<engine::Object> dialog;

    // True while the question is open ("showConsent" is 0).
    static bool showConsent(engine::World& w);
    // True when consent was given ("setConsent" is not 0).
    static bool getuserconsent(engine::World& w);

    void create() override;
    void Yes();
    void No();
    void Decline();
    void openPrivacyPolicy();
    void ShowConsentDialog();

    static void describe(engine::Describe<ConsentScript>& d) {
        d.field("PrivacyPolicy", &ConsentScript::PrivacyPolicy).field("dialog", &ConsentScript::dialog);
        d.op("Yes", &ConsentScript::Yes)
            .op("No", &ConsentScript::No)
            .op("Decline", &ConsentScript::Decline)
            .op("openPrivacyPolicy", &ConsentScript::openPrivacyPolicy)
            .op("ShowConsentDialog", &ConsentScript::ShowConsentDialog);
    }

private:
    void setDialog(bool shown);
    void initializeAds(bool consent);
};

}  // namespace game
