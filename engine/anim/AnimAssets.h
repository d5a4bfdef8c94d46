#pragma once
// Scene data names animation assets by file name under data/anim: "hero" is data/anim/hero.json.
// These loaders turn such names into shared, immutable assets for AssetRef fields.
#include "engine/anim/AnimatorController.h"
#include "engine/anim/LegacyClip.h"

#include <filesystem>
#include <memory>
#include <string>

namespace engine {

// Installs the AssetRef loaders for controllers and legacy clip files (idempotent).
void installAnimAssetLoaders();

// data/anim/<name>.json of the running world's data folder. Names are plain relative paths without
// ".." or a leading '/', so a scene file can never point outside data/anim.
bool animAssetPath(const std::string& name, std::filesystem::path& out, std::string& err);

// Loaded and cached by file and modification time; every loader message is joined into `err`.
std::shared_ptr<const AnimatorController> loadController(const std::string& name, std::string& err);
std::shared_ptr<const LegacyClipFile> loadLegacyClipFile(const std::string& name, std::string& err);

}  // namespace engine
