#pragma once
// Registers the ad manager, its scene forwarder and the consent screen (idempotent).
namespace game {
void registerAdsComponents();
}
