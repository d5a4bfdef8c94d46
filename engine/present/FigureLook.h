#pragma once
// How a character looks: clothes, hair, headwear, glasses and gear. Kept as data in
// data/looks/NAME.json and chosen per figure by the Figure's `look` field, so every guard, policeman
// or inmate prefab that names the same look is dressed alike.
#include "engine/core/ErrorList.h"
#include "engine/core/Reflection.h"

#include <string>

namespace engine {

IRONYARD_ENUM(FigureHair, Short, None, Long)
IRONYARD_ENUM(FigureHeadwear, None, Cap, Peaked, Beanie)
IRONYARD_ENUM(FigureGlasses, None, Clear, Dark)
IRONYARD_ENUM(FigureSleeves, Short, Long)

struct FigureLook {
    Color skinColor{0.87f, 0.69f, 0.56f, 1};
    Color topColor{0.9f, 0.45f, 0.1f, 1};
    Color bottomColor{0.85f, 0.42f, 0.1f, 1};
    Color shoesColor{0.12f, 0.1f, 0.1f, 1};
    Color hairColor{0.23f, 0.15f, 0.09f, 1};
    Color eyeColor{0.2f, 0.25f, 0.3f, 1};
    Color mouthColor{0.6f, 0.3f, 0.28f, 1};
    Color headwearColor{0.1f, 0.12f, 0.2f, 1};
    Color gearColor{0.08f, 0.08f, 0.08f, 1};  // belt, baton, holster, glasses frame
    // Texture names in data/textures; a texture set on the Figure itself (the shop's) wins.
    std::string skinTexture, topTexture, bottomTexture, shoesTexture;
    FigureHair hair = FigureHair::Short;
    FigureHeadwear headwear = FigureHeadwear::None;
    FigureGlasses glasses = FigureGlasses::None;
    FigureSleeves sleeves = FigureSleeves::Short;
    bool coat = false;  // a long top reaching the knees
    bool belt = false;
    bool baton = false;    // on the right hip
    bool holster = false;  // on the left hip
    float bulk = 1.0f;     // widens torso and limbs; 0.7 to 1.4

    static void describe(Describe<FigureLook>& d) {
        d.field("skinColor", &FigureLook::skinColor)
            .field("topColor", &FigureLook::topColor)
            .field("bottomColor", &FigureLook::bottomColor)
            .field("shoesColor", &FigureLook::shoesColor)
            .field("hairColor", &FigureLook::hairColor)
            .field("eyeColor", &FigureLook::eyeColor)
            .field("mouthColor", &FigureLook::mouthColor)
            .field("headwearColor", &FigureLook::headwearColor)
            .field("gearColor", &FigureLook::gearColor)
            .field("skinTexture", &FigureLook::skinTexture)
            .field("topTexture", &FigureLook::topTexture)
            .field("bottomTexture", &FigureLook::bottomTexture)
            .field("shoesTexture", &FigureLook::shoesTexture)
            .field("hair", &FigureLook::hair)
            .field("headwear", &FigureLook::headwear)
            .field("glasses", &FigureLook::glasses)
            .field("sleeves", &FigureLook::sleeves)
            .field("coat", &FigureLook::coat)
            .field("belt", &FigureLook::belt)
            .field("baton", &FigureLook::baton)
            .field("holster", &FigureLook::holster)
            .field("bulk", &FigureLook::bulk);
    }
};

// Reads data/looks/NAME.json below `dataDir`. False with the file's mistakes in `errors` when the
// name is unsafe, the file is missing or malformed; `out` then keeps what could be read.
bool loadFigureLook(const std::string& dataDir, const std::string& name, FigureLook& out, ErrorList& errors);

}  // namespace engine
