/*
 * Records what UI bindings do to it so a test can read the effect back. The two registered
 * operations leave their argument and a trace in public fields, while the immediate-mode pass,
 * silent until drawGui is set, counts the clicks on its own button.
 */
#pragma once
// A behaviour the UI tests bind buttons to, and which draws an immediate-mode button.
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Gui.h"

#include <string>

namespace uitest {

class UiProbe : public engine::Behaviour {
public:
    int lastLevel = 0;
    int levelCalls = 0;
    std::string said;
    bool drawGui = false;
    std::string caption = "Abort";
    int guiClicks = 0;

    void LoadLevel(int n) { lastLevel = n, ++levelCalls; }
    // Calls are joined by commas, so "a" and then "b" leave "a,b" and the order stays visible.
    void Say(std::string s) { said += (said.empty() ? "" : ",") + s; }

    void gui(engine::Gui& g) override {
        if (!drawGui) return;
        engine::GuiSkin skin;
        skin.fontSize = 40;
        g.setSkin(skin);
        g.label({0, static_cast<float>(g.screenHeight() - 60), static_cast<float>(g.screenWidth()), 60}, "Hint");
        if (g.button({0, 0, 100, 50}, caption)) ++guiClicks;
    }

    static void describe(engine::Describe<UiProbe>& d) {
        d.field("lastLevel", &UiProbe::lastLevel).field("said", &UiProbe::said).field("drawGui", &UiProbe::drawGui);
        d.op("LoadLevel", &UiProbe::LoadLevel).op("Say", &UiProbe::Say);
    }
};

inline void registerProbe() { engine::TypeRegistry::add<UiProbe>("UiProbe"); }

}  // namespace uitest
