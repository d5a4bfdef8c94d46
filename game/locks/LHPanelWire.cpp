#include "game/locks/LHPanelWire.h"

#include "engine/core/Object.h"
#include "engine/present/LineRenderer.h"

namespace game {

// A wire drawn as an unlit line shows its colour as it glows: that colour is the wire's emission.
void LHPanelWire::create() {
    if (auto* line = object().getComponent<engine::LineRenderer>()) defaultWireColor = line->color;
}

void LHPanelWire::paint(const engine::Color& c) {
    if (auto* line = object().getComponent<engine::LineRenderer>()) line->color = c;
}

void LHPanelWire::triggerEnter(engine::Component& other) {
    if (!other.object().compareTag(panelWireTag)) return;
    ++crossings_;
    paint(wrongWireColor);
    isIntersecting = true;
}

void LHPanelWire::triggerExit(engine::Component& other) {
    if (!other.object().compareTag(panelWireTag)) return;
    // A wire crossing two others stays wrong until it is clear of both.
    if (crossings_ > 0) --crossings_;
    if (crossings_ > 0) return;
    paint(defaultWireColor);
    isIntersecting = false;
}

}  // namespace game
