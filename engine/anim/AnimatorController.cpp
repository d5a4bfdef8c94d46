/*
 * Answers name lookups on a loaded controller: a state by any of its suffixes, a parameter or clip
 * through its index map.
 */
#include "engine/anim/AnimatorController.h"

namespace engine {

bool StateDef::isName(std::string_view name) const {
    for (const auto& s : nameSuffixes)
        if (s == name) return true;
    return false;
}

int LayerDef::findState(std::string_view name) const {
    for (int i = 0; i < static_cast<int>(states.size()); ++i)
        if (states[i].isName(name)) return i;
    return -1;
}

int AnimatorController::parameterIndex(std::string_view name) const {
    // The map is keyed by std::string, so the view is copied for the lookup.
    auto it = parameterIndex_.find(std::string(name));
    return it == parameterIndex_.end() ? -1 : it->second;
}

int AnimatorController::clipIndex(std::string_view name) const {
    auto it = clipIndex_.find(std::string(name));
    return it == clipIndex_.end() ? -1 : it->second;
}

}  // namespace engine
