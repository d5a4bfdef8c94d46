/*
 * Connects the UI components to scene data: registerUiComponents ties each type to its data name
 * and installs the texture loader, and the describe functions list the fields and operations
 * reachable by name. The loader checks a texture name, builds its path under the data directory
 * and returns a record only if the file exists; otherwise it returns null with the reason in err.
 */
#include "engine/ui/UiComponents.h"

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/WorldText.h"

#include <cctype>
#include <filesystem>

namespace engine {

namespace {
// Texture names come from data files: keep them to plain relative names inside data/textures.
bool safeName(const std::string& n) {
    // A leading slash would make the joined path absolute and drop the data/textures part.
    // Subfolders such as icons/heart pass, while two dots in a row are refused anywhere, even
    // inside a name like a..b.
    if (n.empty() || n.front() == '/' || n.find("..") != std::string::npos || n.find('\\') != std::string::npos) return false;
    // The cast matters because isalnum is undefined for negative char values.
    for (char c : n)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ' || c == '/' || c == '.')) return false;
    return true;
}

std::shared_ptr<UiTexture> loadUiTexture(const std::string& name, std::string& err) {
    if (!safeName(name)) {
        err = "\"" + name + "\" is not a texture name (letters, digits, _ - . / and spaces, inside data/textures)";
        return nullptr;
    }
    std::string dataDir;
    // Without a current world, or with an empty dataDir, the path falls back to data under the
    // working directory.
    if (World* w = World::current()) dataDir = w->env().dataDir;
    std::filesystem::path file = std::filesystem::path(dataDir.empty() ? "data" : dataDir) / "textures" / (name + ".png");
    std::error_code ec;
    // The error_code overload does not throw, so an unreadable path is reported like a missing
    // file.
    if (!std::filesystem::is_regular_file(file, ec)) {
        err = "no texture \"" + name + "\" (looked for " + file.string() + ")";
        return nullptr;
    }
    auto t = std::make_shared<UiTexture>();
    t->name = name;
    // Only the path is kept; the image itself is not opened here.
    t->file = file.string();
    return t;
}
}  // namespace

void registerUiComponents() {
    TypeRegistry::add<UiRect>("UiRect");
    TypeRegistry::add<Canvas>("Canvas");
    TypeRegistry::add<Image>("Image");
    TypeRegistry::add<Text>("Text");
    TypeRegistry::add<Button>("Button");
    TypeRegistry::add<Slider>("Slider");
    // The data name differs from the class name, so scene files must say Text3D.
    TypeRegistry::add<WorldText>("Text3D");
    setAssetLoader<UiTexture>(loadUiTexture);
}

void Image::describe(Describe<Image>& d) {
    d.field("color", &Image::color)
        .field("texture", &Image::texture)
        .field("fillAmount", &Image::fillAmount)
        .field("fillOrigin", &Image::fillOrigin)
        .field("raycastTarget", &Image::raycastTarget);
    d.op("SetFillAmount", &Image::setFillAmount);
}

void ScreenRect::describe(Describe<ScreenRect>& d) {
    d.field("x", &ScreenRect::x).field("y", &ScreenRect::y).field("width", &ScreenRect::width).field("height", &ScreenRect::height);
}

void Text::describe(Describe<Text>& d) {
    d.field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("color", &Text::color)
        .field("alignment", &Text::alignment)
        .field("wordWrap", &Text::wordWrap)
        .field("raycastTarget", &Text::raycastTarget);
    d.op("SetText", &Text::setText);
}

}  // namespace engine
