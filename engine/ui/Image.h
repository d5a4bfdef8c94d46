#pragma once
// A coloured or textured rectangle (panels, icons, health and loading bars). The fill amount keeps
// only part of it, measured from fillOrigin: a loading bar is a Left-filled image.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <string>

namespace engine {

IRONYARD_ENUM(ImageFillOrigin, Left, Right, Bottom, Top)

// A texture named in data: data/textures/<name>.png. The renderer turns `file` into its texture id.
struct UiTexture {
    std::string name;
    std::string file;
};

class Image : public Component {
public:
    Color color{1, 1, 1, 1};
    AssetRef<UiTexture> texture;
    float fillAmount = 1;  // 0..1; the UI pass clamps what code writes
    ImageFillOrigin fillOrigin = ImageFillOrigin::Left;
    bool raycastTarget = true;  // takes pointer presses (and so blocks what lies under it)

    void setFillAmount(float f) { fillAmount = f < 0 ? 0 : (f > 1 ? 1 : f); }

    static void describe(Describe<Image>& d);
};

}  // namespace engine
