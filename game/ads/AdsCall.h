#pragma once
// Lets buttons and scene events ask the kept ad manager for a placement by number. A screen that
// wants its ads when it shows carries one with the placement numbers set: each time its object
// comes on it asks for that interstitial and banner, in its first frame shown.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace game {

class AdsCall : public engine::Behaviour {
public:
    int interstitialOnShow = -1;  // placement asked for an interstitial when the object shows; -1 none
    int bannerOnShow = -1;        // placement asked for its banner when the object shows; -1 none

    void Addscall(int placement);
    void AddsBanner(int placement);
    void BigBannerCall(int placement);

    static void describe(engine::Describe<AdsCall>& d) {
        d.field("interstitialOnShow", &AdsCall::interstitialOnShow).field("bannerOnShow", &AdsCall::bannerOnShow);
        d.op("Addscall", &AdsCall::Addscall).op("AddsBanner", &AdsCall::AddsBanner).op("BigBannerCall", &AdsCall::BigBannerCall);
    }

    void frame() override;

protected:
    void onEnable() override;

private:
    bool showPending_ = false;
};

}  // namespace game
