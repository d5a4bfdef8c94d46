/*
 * Reads the address from the settings at each click and hands it to the platform to open; an empty
 * address is logged and nothing opens.
 */
#include "game/ads/PolicyBtnScript.h"

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

namespace game {

void PolicyBtnScript::BtnClicked() {
    engine::Platform& p = engine::platform(world());
    const std::string address = p.settings().getString("addresses.privacyPolicy", "");
    if (address.empty()) {
        engine::log::error("PolicyBtnScript: no privacy-policy address (setting \"addresses.privacyPolicy\")");
        return;
    }
    p.openUrl(address);
}

}  // namespace game
