// The characters' generated meshes and their looks: well-formed for every look the game ships,
// bound so the standing pose is the mesh as built, following their bones when posed, blended at
// the joints, and dressed by the look files in data/looks.
#include "engine/core/Camera.h"
#include "engine/core/CoreComponents.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/present/Figure.h"
#include "engine/present/FigureLook.h"
#include "engine/present/FigureMesh.h"
#include "engine/present/RenderComponents.h"
#include "engine/present/RenderModule.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

using namespace engine;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> shippedLooks() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::path(IRONYARD_DATA_DIR) / "looks"))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

FigureLook shipped(const std::string& name) {
    FigureLook look;
    ErrorList errors;
    EXPECT_TRUE(loadFigureLook(IRONYARD_DATA_DIR, name, look, errors)) << errors.joined();
    return look;
}

size_t sectionSize(const SkinnedMeshData& m, FigureSection s) { return m.sections.at(static_cast<size_t>(s)).indexCount; }

Vec3 skinned(const SkinnedVertex& v, const std::vector<Mat4>& bones) {
    Vec4 p(v.position, 1);
    return Vec3((bones.at(static_cast<size_t>(v.bones.x)) * p) * v.weights.x + (bones.at(static_cast<size_t>(v.bones.y)) * p) * v.weights.y);
}

TEST(FigureLooks, EveryShippedLookLoadsAndTheCastIsThere) {
    auto names = shippedLooks();
    for (const char* wanted : {"InmateHero", "InmateOrange", "InmateStriped", "Guard", "Police", "Scientist", "Dealer"})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
    for (const std::string& n : names) shipped(n);
}

TEST(FigureLooks, MistakesInALookAreReportedWithTheirPlace) {
    const fs::path dir = fs::temp_directory_path() / "ironyard-look-test";
    fs::create_directories(dir / "looks");
    struct Case {
        const char* name;
        const char* text;  // null: no file
        const char* expected;
    };
    const Case cases[] = {
        {"Unknown", R"({"format": 1, "hat": "Cap"})", "/hat"},
        {"BadEnum", R"({"format": 1, "headwear": "Helmet"})", "/headwear"},
        {"NoFormat", R"({"topColor": [1, 0, 0, 1]})", "format"},
        {"Broken", R"({"format": 1, )", "not valid JSON"},
        {"Bulky", R"({"format": 1, "bulk": 3})", "/bulk"},
        {"Missing", nullptr, "no such look"},
        {"../prefabs/Hero", nullptr, "letters, digits"},
    };
    for (const Case& c : cases) {
        if (c.text) {
            std::ofstream(dir / "looks" / (std::string(c.name) + ".json")) << c.text;
        }
        FigureLook look;
        ErrorList errors;
        EXPECT_FALSE(loadFigureLook(dir.string(), c.name, look, errors)) << c.name;
        EXPECT_NE(errors.joined().find(c.expected), std::string::npos) << c.name << ": " << errors.joined();
    }
    FigureLook bulky;
    ErrorList errors;
    loadFigureLook(dir.string(), "Bulky", bulky, errors);
    EXPECT_FLOAT_EQ(bulky.bulk, 1.4f) << "an out-of-range bulk is brought into range";
    fs::remove_all(dir);
}

// Each look's mesh: indices in range, bones known, weights summing to one, unit normals; the
// sections a look's features need are filled and the ones it lacks are empty.
// The look a prefab's Figure wears; a Figure without one is dressed by its own colours.
FigureLook prefabLook(const std::string& prefab) {
    std::ifstream in(fs::path(IRONYARD_DATA_DIR) / "prefabs" / (prefab + ".json"));
    const auto doc = nlohmann::json::parse(in, nullptr, false);
    EXPECT_FALSE(doc.is_discarded()) << prefab;
    FigureLook look;
    for (const auto& c : doc["root"]["components"]) {
        if (c.value("type", "") != "Figure") continue;
        if (c.contains("look")) return shipped(c["look"].get<std::string>());
        if (c.contains("topColor")) {
            const auto& t = c["topColor"];
            look.topColor = {t[0].get<float>(), t[1].get<float>(), t[2].get<float>(), 1};
        }
        return look;
    }
    ADD_FAILURE() << prefab << " has no Figure";
    return look;
}

// A hostile inmate must not be taken for the hero in a brawl: another pattern on the top, or a top
// whose colour lies well away from the hero's orange.
TEST(FigureLooks, HostileInmatesAreDressedUnlikeTheHero) {
    const FigureLook hero = prefabLook("PlayerPlain");
    for (const char* prefab : {"Inmate", "InmateFemale"}) {
        const FigureLook enemy = prefabLook(prefab);
        const Color &a = enemy.topColor, &b = hero.topColor;
        const float apart = glm::distance(Vec3(a.r, a.g, a.b), Vec3(b.r, b.g, b.b));
        EXPECT_TRUE(enemy.topTexture != hero.topTexture || apart > 0.3f)
            << prefab << ": top " << enemy.topTexture << " colour distance " << apart << " from the hero's";
    }
}

// The guard and the policeman wear their uniforms, told apart from each other by the cap and from
// every inmate by the cap and the long sleeves; the guard carries a baton, the policeman a holster.
TEST(FigureLooks, GuardsAndPolicemenWearTheirUniforms) {
    struct Case {
        const char* prefab;
        FigureHeadwear headwear;
        bool baton, holster;
    };
    const Case cases[] = {{"Guard", FigureHeadwear::Cap, true, false}, {"Policeman", FigureHeadwear::Peaked, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefab);
        const FigureLook look = prefabLook(c.prefab);
        EXPECT_EQ(look.headwear, c.headwear);
        EXPECT_EQ(look.sleeves, FigureSleeves::Long);
        EXPECT_TRUE(look.belt);
        EXPECT_EQ(look.baton, c.baton);
        EXPECT_EQ(look.holster, c.holster);
        // A uniform is blue: its top and trousers lean to blue, never to the inmates' orange.
        for (const Color& part : {look.topColor, look.bottomColor}) EXPECT_GT(part.b, part.r + 0.05f);
    }
    for (const char* inmate : {"Inmate", "InmateFemale", "PlayerPlain"})
        EXPECT_NE(prefabLook(inmate).headwear, FigureHeadwear::Cap) << inmate;
}

TEST(FigureMesh, EveryLookBuildsAWellFormedMeshWithItsFeatures) {
    Figure figure;
    std::vector<std::pair<std::string, FigureLook>> looks{{"(figure's own)", lookFromFigure(figure)}};
    for (const std::string& n : shippedLooks()) looks.emplace_back(n, shipped(n));
    for (const auto& [name, look] : looks) {
        SCOPED_TRACE(name);
        auto mesh = buildFigureMesh(figure, look);
        ASSERT_EQ(mesh->sections.size(), static_cast<size_t>(kFigureSectionCount));
        size_t covered = 0;
        for (const SkinnedSection& s : mesh->sections) {
            EXPECT_EQ(s.firstIndex, covered) << "sections follow each other";
            covered += s.indexCount;
        }
        EXPECT_EQ(covered, mesh->indices.size());
        EXPECT_EQ(mesh->indices.size() % 3, 0u);
        for (std::uint32_t i : mesh->indices) ASSERT_LT(i, mesh->vertices.size());
        for (const SkinnedVertex& v : mesh->vertices) {
            ASSERT_NEAR(v.weights.x + v.weights.y + v.weights.z + v.weights.w, 1.0f, 1e-4f);
            ASSERT_LT(v.bones.x, static_cast<float>(kFigureJointCount));
            ASSERT_LT(v.bones.y, static_cast<float>(kFigureJointCount));
            ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
        }
        for (FigureSection s : {FigureSection::Skin, FigureSection::Top, FigureSection::Shoes, FigureSection::Hair,
                                FigureSection::EyeWhite, FigureSection::Eye, FigureSection::Mouth})
            EXPECT_GT(sectionSize(*mesh, s), 0u) << "section " << static_cast<int>(s);
        EXPECT_GT(sectionSize(*mesh, FigureSection::Bottom), 0u);
        // A coat's top reaches down over the thighs.
        const float hipY = Vec3(figureJointFrames(figure, Mat4(1.0f), {})[static_cast<size_t>(FigureJoint::Hips)][3]).y;
        const SkinnedSection& top = mesh->sections[static_cast<size_t>(FigureSection::Top)];
        float lowestTop = 1e9f;
        for (std::uint32_t t = top.firstIndex; t < top.firstIndex + top.indexCount; ++t)
            lowestTop = std::min(lowestTop, mesh->vertices[mesh->indices[t]].position.y);
        EXPECT_EQ(lowestTop < hipY - 0.2f, look.coat);
        EXPECT_EQ(sectionSize(*mesh, FigureSection::Headwear) > 0, look.headwear != FigureHeadwear::None);
        EXPECT_EQ(sectionSize(*mesh, FigureSection::Lens) > 0, look.glasses == FigureGlasses::Dark);
        bool gear = look.belt || look.baton || look.holster || look.glasses != FigureGlasses::None ||
                    look.headwear == FigureHeadwear::Peaked;
        EXPECT_EQ(sectionSize(*mesh, FigureSection::Gear) > 0, gear);
        // Outward faces: the triangles on the skull face away from its middle.
        const Vec3 headCentre = Vec3(figureJointFrames(figure, Mat4(1.0f), {})[static_cast<size_t>(FigureJoint::Head)][3]) +
                                Vec3(0, figure.headSize * 0.5f + 0.03f, 0);
        const SkinnedSection& skin = mesh->sections[static_cast<size_t>(FigureSection::Skin)];
        // By area, so the small inner sides of the ears do not count as much as the skull.
        float outward = 0, near = 0;
        for (std::uint32_t t = skin.firstIndex; t < skin.firstIndex + skin.indexCount; t += 3) {
            Vec3 a = mesh->vertices[mesh->indices[t]].position, b = mesh->vertices[mesh->indices[t + 1]].position,
                 c = mesh->vertices[mesh->indices[t + 2]].position;
            Vec3 mid = (a + b + c) / 3.0f;
            float d = glm::length(mid - headCentre);
            if (d < figure.headSize * 0.38f || d > figure.headSize * 0.56f || mid.y < headCentre.y) continue;
            Vec3 face = glm::cross(b - a, c - a);
            near += glm::length(face);
            if (glm::dot(face, mid - headCentre) > 0) outward += glm::length(face);
        }
        EXPECT_GT(near, 0.05f) << "the skull's upper half has its area";
        EXPECT_GT(outward, near * 0.95f);
    }
}

TEST(FigureMesh, StandingPoseLeavesTheMeshAsBuiltAndTheRootCarriesIt) {
    Figure figure;
    for (const Mat4& m : figureSkinMatrices(figure, Mat4(1.0f), FigurePoseInput{}))
        for (int c = 0; c < 4; ++c) EXPECT_LT(glm::length(m[c] - Mat4(1.0f)[c]), 1e-4f);
    Mat4 root = glm::translate(Mat4(1.0f), {2, 0, -3}) * glm::mat4_cast(fromEuler({0, 90, 0}));
    auto mesh = buildFigureMesh(figure, lookFromFigure(figure));
    auto bones = figureSkinMatrices(figure, root, FigurePoseInput{});
    const SkinnedVertex& v = mesh->vertices.front();
    Vec3 moved = skinned(v, bones);
    EXPECT_LT(glm::length(moved - Vec3(root * Vec4(v.position, 1))), 1e-4f);
}

// Posed, the forearm's and hand's vertices go with the hand; near each bending joint some vertices
// follow both bones, so the joint bends smoothly instead of splitting.
TEST(FigureMesh, VerticesFollowTheirBonesAndJointsBlend) {
    Figure figure;
    auto mesh = buildFigureMesh(figure, lookFromFigure(figure));
    FigurePoseInput pose;
    pose.bones["RightUpperArm"] = fromEuler({-80, 0, 20});
    pose.bones["RightLowerArm"] = fromEuler({-70, 0, 0});
    pose.bones["LeftUpperLeg"] = fromEuler({-40, 0, 0});
    pose.bones["LeftLowerLeg"] = fromEuler({60, 0, 0});
    auto bones = figureSkinMatrices(figure, Mat4(1.0f), pose);
    Vec3 hand = figureBoneMatrices(figure, Mat4(1.0f), pose).at("RightHand")[3];
    Vec3 standingHand = figureBoneMatrices(figure, Mat4(1.0f), {}).at("RightHand")[3];
    float farthest = 0;
    int handVertices = 0;
    for (const SkinnedVertex& v : mesh->vertices) {
        if (glm::length(v.position - standingHand) > 0.12f) continue;  // the hand and the wrist
        ++handVertices;
        farthest = std::max(farthest, glm::length(skinned(v, bones) - hand));
    }
    EXPECT_GT(handVertices, 50);
    EXPECT_LT(farthest, 0.13f) << "the hand stays on the posed wrist";

    const std::pair<FigureJoint, FigureJoint> joints[] = {{FigureJoint::UpperArmR, FigureJoint::LowerArmR},
                                                          {FigureJoint::UpperLegL, FigureJoint::LowerLegL},
                                                          {FigureJoint::Hips, FigureJoint::Spine},
                                                          {FigureJoint::Spine, FigureJoint::Head},
                                                          {FigureJoint::Hips, FigureJoint::UpperLegR}};
    for (auto [a, b] : joints) {
        int blended = 0;
        for (const SkinnedVertex& v : mesh->vertices) {
            bool pair = (v.bones.x == static_cast<float>(a) && v.bones.y == static_cast<float>(b)) ||
                        (v.bones.x == static_cast<float>(b) && v.bones.y == static_cast<float>(a));
            if (pair && v.weights.x > 0.15f && v.weights.x < 0.85f) ++blended;
        }
        EXPECT_GE(blended, kFigureSectionCount) << "joint " << static_cast<int>(a) << "-" << static_cast<int>(b);
    }
}

// The look dresses the figure; a part textured on the figure itself (the shop's outfit) keeps the
// figure's texture and tint.
TEST(FigureMesh, MaterialsComeFromTheLookAndTheShopsTexturesWin) {
    Figure figure;
    FigureLook look = shipped("InmateStriped");
    std::vector<std::string> asked;
    auto texture = [&](const std::string& n) {
        asked.push_back(n);
        return static_cast<int>(asked.size());
    };
    figure.bottomTexture = "BottomDenim";
    figure.highlight = true;
    auto m = figureMaterials(figure, look, texture);
    ASSERT_EQ(m.size(), static_cast<size_t>(kFigureSectionCount));
    auto at = [&](FigureSection s) { return m[static_cast<size_t>(s)]; };
    EXPECT_EQ(asked.at(static_cast<size_t>(at(FigureSection::Top).mainTexture - 1)), "TopStripes");
    EXPECT_EQ(asked.at(static_cast<size_t>(at(FigureSection::Bottom).mainTexture - 1)), "BottomDenim");
    EXPECT_EQ(at(FigureSection::Bottom).color, figure.bottomColor) << "the shop's part keeps the figure's tint";
    EXPECT_EQ(at(FigureSection::Top).color, look.topColor);
    EXPECT_EQ(at(FigureSection::Headwear).color, look.headwearColor);
    EXPECT_EQ(at(FigureSection::Skin).color, look.skinColor);
    EXPECT_EQ(at(FigureSection::Shoes).mainTexture, 0);
    for (const Material& mat : m) EXPECT_TRUE(mat.highlight);
}

// The tint lies over every part, the look's and the shop's alike, by its alpha.
TEST(FigureMesh, TintMixesOverEveryPartByItsAlpha) {
    Figure figure;
    const FigureLook look = shipped("Scientist");
    figure.topTexture = "TopStripes";
    auto texture = [](const std::string&) { return 1; };
    const auto plain = figureMaterials(figure, look, texture);
    struct Case {
        float alpha, expectedWeight;
    };
    const Case cases[] = {{0, 0}, {0.5f, 0.5f}, {1, 1}, {2, 1}};
    for (const Case& c : cases) {
        figure.tint = Color(0.2f, 1, 0.3f, c.alpha);
        const auto tinted = figureMaterials(figure, look, texture);
        for (size_t i = 0; i < tinted.size(); ++i) {
            const Color& was = plain[i].color;
            EXPECT_NEAR(tinted[i].color.r, was.r + (0.2f - was.r) * c.expectedWeight, 1e-5) << "part " << i << " alpha " << c.alpha;
            EXPECT_NEAR(tinted[i].color.g, was.g + (1 - was.g) * c.expectedWeight, 1e-5) << "part " << i << " alpha " << c.alpha;
            EXPECT_FLOAT_EQ(tinted[i].color.a, 1) << "figures stay opaque";
            EXPECT_EQ(tinted[i].mainTexture, plain[i].mainTexture);
        }
    }
}

class FigureInScene : public testing::Test {
protected:
    void SetUp() override {
        registerCoreComponents();
        registerRenderComponents();
        world.env().dataDir = IRONYARD_DATA_DIR;
        render = world.addModule(std::make_unique<RenderModule>());
        world.createObject("Eye")->addComponent<Camera>();
        figure = world.createObject("Guard")->addComponent<Figure>();
    }
    FrameView build() {
        FrameView v;
        render->buildFrameView(world, v);
        return v;
    }
    World world;
    RenderModule* render = nullptr;
    Figure* figure = nullptr;
};

// The look is picked by the figure's field; changing it or the sizes gives a new mesh, an unknown
// look is reported once and the figure's own colours are drawn.
TEST_F(FigureInScene, TheLookFieldPicksTheLookAndABadOneFallsBack) {
    figure->look = "Guard";
    FrameView v = build();
    ASSERT_EQ(v.skinned.size(), 1u);
    EXPECT_EQ(v.skinned[0].materials[static_cast<size_t>(FigureSection::Top)].color, shipped("Guard").topColor);
    auto guardMesh = v.skinned[0].mesh;
    EXPECT_EQ(build().skinned[0].mesh, guardMesh) << "kept while nothing changes";
    figure->headSize = 0.3f;
    EXPECT_NE(build().skinned[0].mesh, guardMesh);
    figure->look = "Police";
    v = build();
    EXPECT_GT(sectionSize(*v.skinned[0].mesh, FigureSection::Headwear), 0u);
    EXPECT_EQ(v.skinned[0].materials[static_cast<size_t>(FigureSection::Top)].color, shipped("Police").topColor);
    figure->look = "Astronaut";
    v = build();
    EXPECT_TRUE(log::tailContains("look 'Astronaut' cannot be used"));
    EXPECT_EQ(v.skinned[0].materials[static_cast<size_t>(FigureSection::Top)].color, figure->topColor);
}

}  // namespace
