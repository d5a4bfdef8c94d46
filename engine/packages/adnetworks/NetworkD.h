#pragma once
// Stand-in for the NetworkD SDK: an SDK key, initialisation, a plug-in object, the user's consent
// as text, and one preloaded interstitial at a time.
#include <string>

namespace engine {

class World;
class Object;

class NetworkD {
public:
    static void setSdkKey(World& w, const std::string& key);
    static void initializeSdk(World& w);
    static bool initialized(World& w);
    // The SDK's object in the scene (kept across scenes; made once).
    static Object* createPluginObject(World& w);
    // "True" or "False".
    static void setHasUserConsent(World& w, const std::string& consent);
    static std::string userConsent(World& w);
    static void preloadInterstitial(World& w);
    static bool hasPreloadedInterstitial(World& w);
    static void showInterstitial(World& w);
};

}  // namespace engine
