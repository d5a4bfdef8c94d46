#pragma once
// One wire of a wire panel. Its trigger box lies along the wire; another wire's box entering it means
// the two cross, shown by the wrong colour until they part.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <string>

namespace game {

class LHPanelWire : public engine::Behaviour {
public:
    std::string panelWireTag = "LHpanelWire";
    engine::Color wrongWireColor{1, 0, 0, 1};

private:
    engine::Color defaultWireColor{1, 1, 1, 1};

public:
    bool isIntersecting = false;

    void create() override;
    void triggerEnter(engine::Component& other) override;
    void triggerExit(engine::Component& other) override;

    static void describe(engine::Describe<LHPanelWire>& d) {
        d.field("panelWireTag", &LHPanelWire::panelWireTag)
            .field("wrongWireColor", &LHPanelWire::wrongWireColor)
            .field("isIntersecting", &LHPanelWire::isIntersecting);
    }

private:
    void paint(const engine::Color& c);
    int crossings_ = 0;
};

}  // namespace game
