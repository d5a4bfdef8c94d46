#pragma once
// A text block in its rect. Game code writes `text` directly; '\n' breaks lines and wordWrap breaks
// at the rect's width.
#include "engine/core/Component.h"
#include "engine/ui/UiTypes.h"

#include <string>
#include <utility>

namespace engine {

class Text : public Component {
public:
    std::string text;
    int fontSize = 14;  // reference pixels; scales with the canvas
    Color color{0.2f, 0.2f, 0.2f, 1};
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wordWrap = true;
    // Off by default so that a caption never steals the press from the button under it.
    bool raycastTarget = false;

    // For button bindings in data ("SetText" with the text as argument).
    void setText(std::string t) { text = std::move(t); }

    static void describe(Describe<Text>& d);
};

}  // namespace engine
