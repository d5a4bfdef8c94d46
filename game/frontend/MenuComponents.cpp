/*
 * Registers the tween package's components first, then puts the six menu behaviours into the type
 * registry, each under a text name.
 */
#include "game/frontend/MenuComponents.h"

#include "engine/core/TypeRegistry.h"
#include "engine/packages/PackagesComponents.h"
#include "game/frontend/LevelSelectManager.h"
#include "game/frontend/LoadingTimer.h"
#include "game/frontend/MainMenuManager.h"
#include "game/frontend/QuitApp.h"
#include "game/frontend/SoundManager.h"
#include "game/frontend/TweenedRect.h"

namespace game {

void registerMenuComponents() {
    // The menu's slide-in elements carry position tweens.
    engine::registerPackagesComponents();
    // The string is the name the registry receives, separate from the C++ name, so renaming a
    // class does not by itself change it.
    engine::TypeRegistry::add<MainMenuManager>("MainMenuManager");
    engine::TypeRegistry::add<LevelSelectManager>("LevelSelectManager");
    engine::TypeRegistry::add<LoadingTimer>("LoadingTimer");
    engine::TypeRegistry::add<SoundManager>("SoundManager");
    engine::TypeRegistry::add<QuitApp>("QuitApp");
    engine::TypeRegistry::add<TweenedRect>("TweenedRect");
}

}  // namespace game
