#pragma once
// A text in the 3D world (countdown displays, signs), named "Text3D" in scene data. It sits at its
// object's position and rotation; the renderer draws what UiModule::appendTexts3D hands it.
#include "engine/core/Component.h"
#include "engine/ui/UiTypes.h"

#include <string>

namespace engine {

class WorldText : public Component {
public:
    std::string text;
    float size = 0.5f;  // height of one line in world units
    Color color{1, 1, 1, 1};
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool billboard = false;  // turn to face the camera

    static void describe(Describe<WorldText>& d) {
        d.field("text", &WorldText::text)
            .field("size", &WorldText::size)
            .field("color", &WorldText::color)
            .field("alignment", &WorldText::alignment)
            .field("billboard", &WorldText::billboard);
    }
};

}  // namespace engine
