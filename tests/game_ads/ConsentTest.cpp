// The consent screen from its prefab: the four stored start states, the answers, the decline and
// the privacy-policy paths, across runs that share the stored preferences.
#include "AdsWorld.h"

#include "engine/core/Log.h"
#include "engine/packages/adnetworks/NetworkA.h"
#include "engine/packages/adnetworks/NetworkC.h"
#include "game/ads/ConsentScript.h"
#include "game/ads/PolicyBtnScript.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiModule.h"

namespace adstest {
namespace {

using game::ConsentScript;

// Runs the consent dialog beside the ad manager in a headless world and checks that the clock, the
// dialog's visibility, the state of the ads and the two stored answers agree. Tests set up the
// preferences before startScene, because the start state follows from what is stored by then.
// Calling start() again replaces the runtime but keeps the preference file, which is how a test
// plays the next run. Objects of the earlier runtime go with it, so the script has to be fetched
// anew from startScene each time.
class Consent : public AdsWorld {
protected:
    // The consent scene as the main menu holds it: the ad manager, then the dialog.
    ConsentScript* startScene() {
        engine::Object* ads = world().instantiate(*world().prefab("AdsManager"));
        engine::Object* dialog = world().instantiate(*world().prefab("ConsentDialog"));
        EXPECT_NE(ads, nullptr);
        // Callers look at the outcome right away, so the scene gets its first frame before the
        // script is returned.
        frames(1);
        return dialog->getComponent<ConsentScript>();
    }
    engine::Preferences& prefs() { return engine::prefs(world()); }
    bool dialogShown(ConsentScript* c) { return c->dialog.get() && c->dialog->activeInHierarchy(); }
    // Instance is static and so not tied to one runtime; a missing manager counts as not
    // initialised.
    bool adsInitialised() { return AdsManager::Instance.get() && AdsManager::Instance->initialized(); }
    const std::vector<std::string>& opened() { return engine::platform(world()).urls().opened(); }
};

TEST_F(Consent, StartStatesDecideTimeDialogAndAds) {
    struct Case {
        int showConsent, setConsent;
        bool dialog;
        bool initialised, consent;
        const char* line;
    };
    const Case cases[] = {
        {0, 0, true, false, false, nullptr},  // first start, or after a decline
        {0, 1, true, false, false, nullptr},  // still open: the stored consent waits for an answer
        {1, 1, false, true, true, "Consent Given as True"},
        {1, 0, false, true, false, "Consent Given as False"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "showConsent " << c.showConsent << ", setConsent " << c.setConsent);
        // The preference file carries over from the case before, so both keys are written each
        // time, zeros included.
        start();
        prefs().setInt("showConsent", c.showConsent);
        prefs().setInt("setConsent", c.setConsent);
        engine::log::clearTail();
        ConsentScript* cs = startScene();
        ASSERT_NE(cs, nullptr);
        EXPECT_EQ(world().time().timeScale(), c.dialog ? 0.0f : 1.0f);
        EXPECT_EQ(dialogShown(cs), c.dialog);
        EXPECT_EQ(adsInitialised(), c.initialised);
        EXPECT_EQ(engine::NetworkA::initialized(world()), c.initialised);
        EXPECT_EQ(engine::NetworkC::isInitialized(world()), c.initialised);
        // userConsent is static and may still hold an earlier value, so it is compared only where
        // this start initialised the ads.
        if (c.initialised) {
            EXPECT_EQ(AdsManager::userConsent, c.consent);
        }
        if (c.line) {
            EXPECT_TRUE(engine::log::tailContains(c.line));
        }
    }
}

TEST_F(Consent, AnswersAreStoredAndHandedOnAtTheNextStart) {
    struct Case {
        const char* button;
        int setConsent;
        const char* line;
        const char* nextLine;
    };
    for (const Case& c : {Case{"Yes", 1, "Consent: Yes pressed Consent Given 1", "Consent Given as True"},
                          Case{"No", 0, "Consent: No pressed Consent Given 0", "Consent Given as False"}}) {
        SCOPED_TRACE(c.button);
        start();
        // The Yes pass leaves showConsent at 1; without clearing it, the No pass would start with
        // the dialog closed.
        prefs().clear();
        ConsentScript* cs = startScene();
        ASSERT_TRUE(dialogShown(cs));
        // Cleared after the scene has started, so the line found below must come from the click.
        engine::log::clearTail();
        std::string why;
        auto* button = cs->dialog->findChild(std::string("Box/") + c.button)->getComponent<engine::Button>();
        // Clicking through the UI module also tests the prefab's button wiring, which a direct
        // call to the script would skip.
        ASSERT_TRUE(world().module<engine::UiModule>()->click(*button, &why)) << why;
        EXPECT_TRUE(engine::log::tailContains(c.line));
        EXPECT_EQ(prefs().getInt("showConsent", 0), 1);
        // The fallback of -1 matches neither answer: with 0, a No that was never stored would
        // still pass.
        EXPECT_EQ(prefs().getInt("setConsent", -1), c.setConsent);
        EXPECT_EQ(world().time().timeScale(), 1.0f);
        EXPECT_FALSE(dialogShown(cs));
        EXPECT_TRUE(adsInitialised());
        EXPECT_EQ(AdsManager::userConsent, c.setConsent == 1);

        start();  // the next run
        engine::log::clearTail();
        cs = startScene();
        // No also stores showConsent as 1, so either answer keeps the dialog closed from now on.
        EXPECT_FALSE(dialogShown(cs));
        EXPECT_EQ(world().time().timeScale(), 1.0f);
        EXPECT_TRUE(engine::log::tailContains(c.nextLine));
        EXPECT_EQ(AdsManager::userConsent, c.setConsent == 1);
    }
}

TEST_F(Consent, DeclineAnswersForThisRunOnly) {
    // Starting from a stored 1 proves that declining overwrites it with 0.
    prefs().setInt("setConsent", 1);
    ConsentScript* cs = startScene();
    engine::log::clearTail();
    cs->Decline();
    EXPECT_TRUE(engine::log::tailContains("Consent: Decline pressed Consent Given 0"));
    EXPECT_EQ(prefs().getInt("showConsent", 0), 0) << "decline leaves the question open";
    EXPECT_EQ(prefs().getInt("setConsent", -1), 0);
    EXPECT_EQ(world().time().timeScale(), 1.0f);
    EXPECT_TRUE(adsInitialised());
    EXPECT_FALSE(AdsManager::userConsent);

    start();
    cs = startScene();
    EXPECT_TRUE(dialogShown(cs));
    EXPECT_EQ(world().time().timeScale(), 0.0f);
    // Declining started the ads in the last run, but with showConsent still 0 this run waits for
    // an answer again.
    EXPECT_FALSE(adsInitialised());
}

TEST_F(Consent, PrivacyPolicyClosesTheQuestionWithoutConsent) {
    ConsentScript* cs = startScene();
    const std::string address = engine::platform(world()).settings().getString("addresses.privacyPolicy", "");
    ASSERT_FALSE(address.empty());
    EXPECT_EQ(cs->PrivacyPolicy, address);
    cs->openPrivacyPolicy();
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_EQ(opened().back(), address);
    // Opening the page already stores showConsent as 1, though this run goes on waiting with the
    // clock stopped.
    EXPECT_EQ(prefs().getInt("showConsent", 0), 1);
    EXPECT_TRUE(dialogShown(cs)) << "the question stays up until answered";
    EXPECT_EQ(world().time().timeScale(), 0.0f);
    EXPECT_FALSE(adsInitialised());

    start();  // the player left without answering
    cs = startScene();
    EXPECT_FALSE(dialogShown(cs));
    EXPECT_TRUE(adsInitialised());
    // setConsent was never written, so the next run starts the ads without consent.
    EXPECT_FALSE(AdsManager::userConsent);
}

TEST_F(Consent, ShowConsentDialogReopensWithoutFreezingAndThePolicyButtonOpensThePage) {
    // With the question already answered the scene starts unfrozen, so the time scale of 1 below
    // shows that reopening leaves the clock alone.
    prefs().setInt("showConsent", 1);
    ConsentScript* cs = startScene();
    cs->ShowConsentDialog();
    EXPECT_TRUE(dialogShown(cs));
    EXPECT_EQ(world().time().timeScale(), 1.0f);

    auto* policy = world().createObject("Policy")->addComponent<game::PolicyBtnScript>();
    policy->BtnClicked();
    // Stops the test here if nothing was opened, since back() on an empty vector is undefined.
    ASSERT_FALSE(opened().empty());
    EXPECT_EQ(opened().back(), engine::platform(world()).settings().getString("addresses.privacyPolicy", ""));
}

}  // namespace
}  // namespace adstest
