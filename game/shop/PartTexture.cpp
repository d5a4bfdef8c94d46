/*
 * Finds where a body part keeps its texture name and writes or reads it there. Both functions look
 * in the same order, a MeshRenderer on the object first and then a Figure on it or above it, so a
 * read finds what a write stored.
 */
#include "game/shop/PartTexture.h"

#include "engine/present/Figure.h"
#include "engine/present/MeshRenderer.h"

namespace game {

namespace {
// Returns a pointer into the Figure itself, so one lookup serves both writing and reading; null
// means the word names no Figure part.
std::string* figureSlot(engine::Figure& f, const std::string& category) {
    if (category == "Top") return &f.topTexture;
    if (category == "Bottom") return &f.bottomTexture;
    if (category == "Shoes") return &f.shoesTexture;
    return nullptr;
}
}  // namespace

bool setPartTexture(engine::Object& part, const std::string& category, const std::string& texture, std::string& err) {
    // An object with its own mesh has just one texture, so the category word is not checked on
    // this path.
    if (auto* mesh = part.getComponent<engine::MeshRenderer>()) {
        mesh->materialCopy().texture = texture;
        return true;
    }
    auto* figure = part.getComponentInParent<engine::Figure>();
    if (!figure) {
        err = "\"" + part.path() + "\" has neither a MeshRenderer nor a Figure";
        return false;
    }
    std::string* slot = figureSlot(*figure, category);
    if (!slot) {
        err = "a Figure has no \"" + category + "\" part (Top, Bottom or Shoes)";
        return false;
    }
    *slot = texture;
    return true;
}

std::string partTexture(const engine::Object& part, const std::string& category) {
    if (auto* mesh = part.getComponent<engine::MeshRenderer>()) return mesh->materialCopy().texture;
    auto* figure = part.getComponentInParent<engine::Figure>();
    if (!figure) return {};
    std::string* slot = figureSlot(*figure, category);
    return slot ? *slot : std::string{};
}

}  // namespace game
