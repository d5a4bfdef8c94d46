#pragma once
// A character: one smooth skinned mesh generated from its skeleton (see FigureMesh.h), dressed by
// its look. The skeleton: pelvis, spine (torso), head, two-part arms and legs, shoes.
// The object's origin is between the feet, facing +z. It is posed from the object's Animator
// when there is one (bone rotations, foot IK goals, look-at), else from `pose` (a designer's
// still pose), else it stands. While `ragdoll` is on the figure draws nothing itself: the
// physics-driven child bodies show through their own MeshRenderers.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <string>
#include <vector>

namespace engine {

// A still rotation for one of the standard bones ("Hips", "LeftUpperArm", ...), in degrees,
// relative to the standing pose and to the bone's parent.
struct FigureBone {
    std::string bone;
    Vec3 rotation{0, 0, 0};

    static void describe(Describe<FigureBone>& d);
};

class Figure : public Component {
public:
    // Sizes in metres. Limbs are {length, thickness}.
    Vec3 pelvisSize{0.34f, 0.18f, 0.2f};
    Vec3 torsoSize{0.42f, 0.52f, 0.24f};
    float headSize = 0.25f;
    Vec2 upperArm{0.3f, 0.1f};
    Vec2 lowerArm{0.28f, 0.085f};
    Vec2 upperLeg{0.44f, 0.15f};
    Vec2 lowerLeg{0.44f, 0.12f};
    Vec3 shoeSize{0.12f, 0.08f, 0.26f};

    // Skin: head and forearms. Top: torso and upper arms. Bottom: pelvis and legs.
    Color skinColor{0.87f, 0.69f, 0.56f, 1};
    Color topColor{0.9f, 0.45f, 0.1f, 1};
    Color bottomColor{0.85f, 0.42f, 0.1f, 1};
    Color shoesColor{0.12f, 0.1f, 0.1f, 1};
    // Texture names in data/textures; the shop swaps these.
    std::string skinTexture, topTexture, bottomTexture, shoesTexture;
    Color emission{0, 0, 0, 1};
    // Mixed over every part's colour by its alpha, over the look too: a glow that must show
    // whatever the figure wears. Alpha 0 leaves the figure as dressed.
    Color tint{1, 1, 1, 0};
    bool highlight = false;
    // A look in data/looks ("Guard", "Police", ...): its colours, hair, headwear, glasses and gear
    // dress the figure; a part whose texture is set above (the shop's outfit) keeps that texture
    // and its colour above. Empty: the colours above, short hair.
    std::string look;

    std::vector<FigureBone> pose;
    bool ragdoll = false;

    static void describe(Describe<Figure>& d);
};

}  // namespace engine
