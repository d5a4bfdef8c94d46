#pragma once
// Lets buttons and scene events ask the kept ad manager for a placement by number.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace game {

class AdsCall : public engine::Behaviour {
public:
    void Addscall(int placement);
    void AddsBanner(int placement);
    void BigBannerCall(int placement);

    static void describe(engine::Describe<AdsCall>& d) {
        d.op("Addscall", &AdsCall::Addscall).op("AddsBanner", &AdsCall::AddsBanner).op("BigBannerCall", &AdsCall::BigBannerCall);
    }
};

}  // namespace game
