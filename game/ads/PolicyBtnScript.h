#pragma once
// A menu button that opens the privacy-policy page (the setting "addresses.privacyPolicy").
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace game {

class PolicyBtnScript : public engine::Behaviour {
public:
    void BtnClicked();

    static void describe(engine::Describe<PolicyBtnScript>& d) { d.op("BtnClicked", &PolicyBtnScript::BtnClicked); }
};

}  // namespace game
