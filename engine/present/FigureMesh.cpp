/*
 * Generates a figure as one skinned mesh in its bind pose, along with the materials and matrices
 * needed to draw it. buildFigureMesh describes each body part as a row of elliptical rings or an
 * ellipsoid, and MeshBuilder turns these into shared vertices and one index list per
 * FigureSection. Each vertex carries FigureJoint numbers as its bones, so figureSkinMatrices must
 * return its matrices in that same order. figureMaterials fills its list in FigureSection order,
 * matching the mesh's sections. Mesh and matrices have to come from the same figure sizes, since
 * both rely on the same bind pose.
 */
#include "engine/present/FigureMesh.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace engine {

namespace {

constexpr int kSegments = 16;  // around every tube and ellipsoid

// Up to two bones per vertex is all a figure needs: a joint blends its two neighbours.
struct Weights {
    // The bones are FigureJoint numbers. The two weights must add up to 1, or the vertex would be
    // pulled towards the origin.
    int a = 0;
    float wa = 1;
    int b = 0;
    float wb = 0;
};
Weights only(FigureJoint j) { return {static_cast<int>(j), 1, 0, 0}; }
Weights blend(FigureJoint from, FigureJoint to, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {static_cast<int>(from), 1 - t, static_cast<int>(to), t};
}
// Eases from 0 at e0 to 1 at e1 with no kink at either end. The edges may be given in falling
// order, as the coat's skirt does, but they must differ.
float smooth(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// One cross-section: an ellipse of radii rx, rz on the axes ax, az around c. `k` and `axial` bend
// the normals towards the tube's axis, for ellipsoids and rounded ends.
struct Ring {
    // The axes are expected to be unit vectors square to each other, since the normals are worked
    // out from them.
    Vec3 c, ax, az;
    // v is the texture coordinate along the surface; u runs around the ring.
    float rx, rz, v;
    float k = 1;
    Vec3 axial{0, 0, 0};
};

using WeightFn = std::function<Weights(const Vec3&)>;

// Collects vertices in one list for the whole mesh and indices in one list per section. Parts may
// be added in any order and to any section; finish() comes last, because it moves the vertices
// out.
class MeshBuilder {
public:
    // Rings joined into a surface; triangles wound to face along the normals.
    void rings(FigureSection s, const std::vector<Ring>& rs, const WeightFn& weight) {
        auto& idx = sections_[static_cast<size_t>(s)];
        // Earlier parts already fill the list, so this part's indices start from here.
        const auto first = static_cast<std::uint32_t>(vertices_.size());
        for (const Ring& r : rs) {
            // The first point is repeated at the end, 17 vertices for 16 segments, so that u can
            // reach 1 at the seam and not run back to 0 across the last segment.
            for (int i = 0; i <= kSegments; ++i) {
                float a = 2 * kPi * static_cast<float>(i) / kSegments;
                float ca = std::cos(a), sa = std::sin(a);
                SkinnedVertex v;
                v.position = r.c + r.ax * (r.rx * ca) + r.az * (r.rz * sa);
                // An ellipse's normal divides by the radii where its position multiplies by them.
                // With rx = 0.2 and rz = 0.1 at 45 degrees it leans as 5 to 10, towards the
                // flatter side, where the direction from the centre would lean the other way.
                Vec3 n = r.k * (r.ax * (ca / std::max(r.rx, 1e-4f)) + r.az * (sa / std::max(r.rz, 1e-4f))) + r.axial;
                v.normal = glm::length(n) > 1e-8f ? glm::normalize(n) : r.ax;
                v.uv = {static_cast<float>(i) / kSegments, r.v};
                // Weights are chosen from the bind-pose position, so overlapping parts that share
                // a weight function bend together.
                Weights w = weight(v.position);
                v.bones = {static_cast<float>(w.a), static_cast<float>(w.b), 0, 0};
                v.weights = {w.wa, w.wb, 0, 0};
                vertices_.push_back(v);
            }
        }
        const std::uint32_t row = kSegments + 1;
        for (std::uint32_t r = 0; r + 1 < rs.size(); ++r) {
            for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(kSegments); ++i) {
                // The four corners of one quad, a and b on this ring, c and d on the next. For the
                // second ring of the first part: 17, 18, 34, 35.
                std::uint32_t a = first + r * row + i, b = a + 1, c = a + row, d = c + 1;
                triangle(idx, a, c, b);
                triangle(idx, b, c, d);
            }
        }
    }

    // Part of an ellipsoid on the axes (ax, ay, az), between latitudes lat0 and lat1 (degrees,
    // -90 the -ay pole).
    void ellipsoid(FigureSection s, const Vec3& c, const glm::mat3& axes, const Vec3& radii, const WeightFn& weight,
                   float lat0 = -90, float lat1 = 90) {
        std::vector<Ring> rs;
        const int bands = 10;
        for (int i = 0; i <= bands; ++i) {
            float lat = glm::radians(glm::mix(lat0, lat1, static_cast<float>(i) / bands));
            // The floor keeps a tiny ring at the poles, so its radii stay above zero.
            float cl = std::max(std::cos(lat), 0.002f), sl = std::sin(lat);
            // k = cl cancels the cl that shrank the radii, which leaves the ellipsoid's true
            // normal: side parts over the side radii plus sl over the height radius. At a pole the
            // normal points along the axis.
            rs.push_back({c + axes[1] * (radii.y * sl), axes[0], axes[2], radii.x * cl, radii.z * cl,
                          0.5f + 0.5f * sl, cl, axes[1] * (sl / radii.y)});
        }
        rings(s, rs, weight);
    }

    // A tube through the rings with rounded ends where asked.
    void tube(FigureSection s, std::vector<Ring> rs, bool capStart, bool capEnd, const WeightFn& weight) {
        // One ring gives no direction for a cap and no surface to join.
        if (rs.size() < 2) return;
        auto cap = [](const Ring& end, const Vec3& out, bool before) {
            std::vector<Ring> extra;
            // A cap is a quarter round in three steps of 30 degrees. For an end of radius 0.05 it
            // is 0.045 long: the first ring sits 0.0225 out with radius 0.043, the last at the tip
            // with almost none.
            float len = std::min(end.rx, end.rz) * 0.9f;
            for (int i = 1; i <= 3; ++i) {
                float t = glm::radians(30.0f * static_cast<float>(i));
                float ct = std::max(std::cos(t), 0.002f), st = std::sin(t);
                Ring r = end;
                r.c = end.c + out * (len * st);
                r.rx = end.rx * ct;
                r.rz = end.rz * ct;
                // The same cancelling as in ellipsoid(), so the shading passes smoothly from the
                // tube's side into its cap.
                r.k = ct;
                r.axial = out * (st / len);
                extra.push_back(r);
            }
            // The rings have to run in one direction along the tube, so a start cap goes from its
            // tip inwards.
            if (before) std::reverse(extra.begin(), extra.end());
            return extra;
        };
        if (capStart) {
            auto extra = cap(rs.front(), glm::normalize(rs[0].c - rs[1].c), true);
            rs.insert(rs.begin(), extra.begin(), extra.end());
        }
        if (capEnd) {
            // Counted after the start cap went in, because that shifted the rings; the last two
            // are still the tube's own.
            size_t n = rs.size();
            auto extra = cap(rs.back(), glm::normalize(rs[n - 1].c - rs[n - 2].c), false);
            rs.insert(rs.end(), extra.begin(), extra.end());
        }
        rings(s, rs, weight);
    }

    std::shared_ptr<SkinnedMeshData> finish() {
        auto out = std::make_shared<SkinnedMeshData>();
        out->vertices = std::move(vertices_);
        // A section nobody drew into still gets an entry with zero indices, so the section numbers
        // stay in step with the materials.
        for (auto& idx : sections_) {
            SkinnedSection sec;
            sec.firstIndex = static_cast<std::uint32_t>(out->indices.size());
            sec.indexCount = static_cast<std::uint32_t>(idx.size());
            out->indices.insert(out->indices.end(), idx.begin(), idx.end());
            out->sections.push_back(sec);
        }
        return out;
    }

private:
    void triangle(std::vector<std::uint32_t>& idx, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const Vec3 pa = vertices_[a].position, pb = vertices_[b].position, pc = vertices_[c].position;
        Vec3 face = glm::cross(pb - pa, pc - pa);
        if (glm::length(face) < 1e-12f) return;  // a pole's sliver
        // The shapes need not care about winding: when the face looks away from the sum of its
        // corners' normals, two corners are swapped.
        Vec3 n = vertices_[a].normal + vertices_[b].normal + vertices_[c].normal;
        if (glm::dot(face, n) < 0) std::swap(b, c);
        idx.insert(idx.end(), {a, b, c});
    }

    std::vector<SkinnedVertex> vertices_;
    std::array<std::vector<std::uint32_t>, kFigureSectionCount> sections_;
};

Vec3 originOf(const Mat4& m) { return Vec3(m[3]); }
Vec3 axisOf(const Mat4& m, int i) { return glm::normalize(Vec3(m[i])); }
// Positive angles dip the front (+z) side, negative ones lift it and lower the back.
glm::mat3 tilted(float degX) {
    Mat4 r = glm::rotate(Mat4(1.0f), glm::radians(degX), Vec3(1, 0, 0));
    return glm::mat3(r);
}

// A limb from its upper joint through the middle one to its end, as rings at distances `at` along
// the chain (negative: back into the body it hangs from).
std::vector<Ring> limbRings(const Mat4& upper, const Mat4& lower, float upperLen, float lowerLen, float r0, float r1,
                            float r2, const std::vector<float>& at) {
    std::vector<Ring> rs;
    for (float s : at) {
        // Distances up to the middle joint follow the upper bone, later ones the lower. For a leg
        // with two 0.44 m bones, s = 0.55 lies 0.11 m below the knee, a quarter of the way from r1
        // to r2.
        const Mat4& f = s <= upperLen ? upper : lower;
        Vec3 down = -axisOf(f, 1);
        Vec3 c = s <= upperLen ? originOf(upper) + down * s : originOf(lower) + down * (s - upperLen);
        float total = upperLen + lowerLen;
        float r = s <= upperLen ? glm::mix(r0, r1, std::clamp(s / upperLen, 0.0f, 1.0f))
                                : glm::mix(r1, r2, std::clamp((s - upperLen) / lowerLen, 0.0f, 1.0f));
        // v runs from 0 to 2 over the whole limb, and slightly below 0 for rings inside the body.
        rs.push_back({c, axisOf(f, 0), axisOf(f, 2), r, r, s / total * 2.0f});
    }
    return rs;
}

// Bone weights along a limb: the body part it hangs from near the top, the two limb bones blended
// across the middle joint.
WeightFn limbWeights(FigureJoint body, FigureJoint upper, FigureJoint lower, const Vec3& top, const Vec3& down,
                     float upperLen, float blendTop, float blendMid) {
    // The point is measured along the upper bone's bind direction, which works because the bind
    // pose has straight limbs. At the top joint the body and the upper bone share it equally, and
    // so do the two limb bones at the middle joint. Both blends must be finished by the middle of
    // the upper bone, where the formula switches, or the skin would tear there. Values are
    // captured by copy because the function outlives this call.
    return [=](const Vec3& p) {
        float s = glm::dot(p - top, down);
        if (s < upperLen * 0.5f) return blend(body, upper, smooth(-blendTop, blendTop, s));
        return blend(upper, lower, smooth(upperLen - blendMid, upperLen + blendMid, s));
    };
}

}  // namespace

// Copies colours only. The figure's textures need no copy, because figureMaterials looks at them
// before the look's; hair and the rest keep FigureLook's defaults.
FigureLook lookFromFigure(const Figure& f) {
    FigureLook l;
    l.skinColor = f.skinColor;
    l.topColor = f.topColor;
    l.bottomColor = f.bottomColor;
    l.shoesColor = f.shoesColor;
    return l;
}

std::vector<Material> figureMaterials(const Figure& f, const FigureLook& look,
                                      const std::function<int(const std::string&)>& texture) {
    std::vector<Material> out(kFigureSectionCount);
    auto set = [&](FigureSection s, const Color& c, int tex = 0) {
        Material& m = out[static_cast<size_t>(s)];
        // The tint is mixed in after the choice between figure and look, so it reaches every
        // section, hair and gear included. A red of 0.2 under a tint red of 1 with alpha 0.25
        // becomes 0.4.
        const float w = std::clamp(f.tint.a, 0.0f, 1.0f);
        m.color = Color(c.r + (f.tint.r - c.r) * w, c.g + (f.tint.g - c.g) * w, c.b + (f.tint.b - c.b) * w,
                        1);  // figures draw opaque
        m.mainTexture = tex;
        m.emission = f.emission;
        m.highlight = f.highlight;
    };
    // A part whose texture is set on the figure (the shop's outfit) is dressed by the figure: its
    // colour tints its texture; otherwise the look's colour and texture.
    auto cloth = [&](FigureSection s, const std::string& ownTex, const Color& ownColor, const std::string& lookTex,
                     const Color& lookColor) {
        // The figure's colour goes with its own texture; using the look's here would tint a chosen
        // outfit with the colour it replaces.
        if (!ownTex.empty()) return set(s, ownColor, texture(ownTex));
        set(s, lookColor, lookTex.empty() ? 0 : texture(lookTex));
    };
    cloth(FigureSection::Skin, f.skinTexture, f.skinColor, look.skinTexture, look.skinColor);
    cloth(FigureSection::Top, f.topTexture, f.topColor, look.topTexture, look.topColor);
    cloth(FigureSection::Bottom, f.bottomTexture, f.bottomColor, look.bottomTexture, look.bottomColor);
    cloth(FigureSection::Shoes, f.shoesTexture, f.shoesColor, look.shoesTexture, look.shoesColor);
    set(FigureSection::Hair, look.hairColor);
    set(FigureSection::EyeWhite, Color(0.95f, 0.94f, 0.9f, 1));
    set(FigureSection::Eye, look.eyeColor);
    set(FigureSection::Mouth, look.mouthColor);
    set(FigureSection::Headwear, look.headwearColor);
    set(FigureSection::Gear, look.gearColor);
    set(FigureSection::Lens, Color(0.04f, 0.05f, 0.07f, 1));
    return out;
}

std::vector<Mat4> figureSkinMatrices(const Figure& figure, const Mat4& root, const FigurePoseInput& pose) {
    // This must be the same bind pose buildFigureMesh uses, or the figure would be distorted even
    // at rest.
    const std::vector<Mat4> bind = figureJointFrames(figure, Mat4(1.0f), FigurePoseInput{});
    std::vector<Mat4> posed = figureJointFrames(figure, root, pose);
    // Read from the right: from the bind pose into the joint's own space, out again at the posed
    // joint, then to the world. For a standing figure the first two cancel and only `root`
    // remains.
    for (size_t i = 0; i < posed.size(); ++i) posed[i] = root * posed[i] * glm::inverse(bind[i]);
    return posed;
}

// The sizes and the look's shapes (bulk, sleeves, coat, hair, headwear, glasses, gear) are baked
// into the vertices, so changing any of them needs a new mesh. Colours, textures and the pose do
// not. Parts overlap on purpose: each begins or ends inside its neighbour, so that no joint shows
// a gap.
std::shared_ptr<SkinnedMeshData> buildFigureMesh(const Figure& fg, const FigureLook& look) {
    using J = FigureJoint;
    using S = FigureSection;
    const std::vector<Mat4> F = figureJointFrames(fg, Mat4(1.0f), FigurePoseInput{});
    auto frame = [&](J j) -> const Mat4& { return F[static_cast<size_t>(j)]; };
    // Clamped here too, because a look need not have come through loadFigureLook.
    const float bulk = std::clamp(look.bulk, 0.7f, 1.4f);
    MeshBuilder mb;

    const Vec3 hips = originOf(frame(J::Hips)), spine = originOf(frame(J::Spine)), head = originOf(frame(J::Head));
    // Half sizes, since rings take radii. Bulk widens the body but leaves its height alone, so the
    // joints stay where the skeleton has them.
    const float tx = fg.torsoSize.x * 0.5f * bulk, tz = fg.torsoSize.z * 0.5f * bulk, ty = fg.torsoSize.y;
    const float px = fg.pelvisSize.x * 0.5f * bulk, pz = fg.pelvisSize.z * 0.5f * bulk;
    const glm::mat3 upright(1.0f);

    // Torso: hips below the waist, spine above, blended across it.
    auto torsoWeights = [=](const Vec3& p) { return blend(J::Hips, J::Spine, smooth(spine.y - 0.08f, spine.y + 0.06f, p.y)); };
    auto level = [&](float y, float rx, float rz, float v) {
        return Ring{Vec3(0, y, 0), Vec3(1, 0, 0), Vec3(0, 0, 1), rx, rz, v};
    };
    std::vector<Ring> torso;
    const int ul = static_cast<int>(J::UpperLegL), ur = static_cast<int>(J::UpperLegR);
    const Vec3 kneeL = originOf(frame(J::LowerLegL));
    // The coat adds its rings first, since rings run from the bottom up. By default its hem is at
    // 0.58 m, 6 cm above the knee.
    if (look.coat) {
        torso.push_back(level(kneeL.y + 0.06f, px * 1.18f, pz * 1.3f, -0.5f));
        torso.push_back(level(hips.y - 0.12f, px * 1.08f, pz * 1.15f, -0.2f));
    }
    // Each triple is a height as a share of the torso, then the width and depth as shares of its
    // half sizes. {0.5, 0.95, 1.0} gives a ring at 1.05 + 0.26 = 1.31 m with a half width of 0.2.
    // The last ring narrows sharply to form the shoulders' slope to the neck.
    for (auto [f, sx, sz] : {std::array<float, 3>{-0.05f, 0.86f, 0.86f}, {0.2f, 0.88f, 0.9f}, {0.5f, 0.95f, 1.0f},
                             {0.75f, 1.02f, 1.0f}, {0.9f, 1.04f, 0.88f}, {0.98f, 0.7f, 0.62f}})
        torso.push_back(level(spine.y + f * ty, tx * sx, tz * sz, f));
    WeightFn topWeights = torsoWeights;
    if (look.coat) {
        // The coat's skirt goes partly with the leg on its side, so a stride does not pierce it.
        topWeights = [=](const Vec3& p) {
            // Both formulas give the hips alone at this height with the default sizes, because the
            // torso's blend starts 1 cm higher, so the skirt joins without a step. Below it the
            // leg's share grows to one half at 0.3 m down.
            if (p.y >= hips.y) return torsoWeights(p);
            return Weights{static_cast<int>(J::Hips), 1 - 0.5f * smooth(hips.y, hips.y - 0.3f, p.y), p.x < 0 ? ul : ur,
                           0.5f * smooth(hips.y, hips.y - 0.3f, p.y)};
        };
    }
    mb.tube(S::Top, torso, false, true, topWeights);
    // Under a coat the pelvis would be covered, so it is not built.
    if (!look.coat) {
        // The top ring takes at most 0.85 of the torso's half size, just under the 0.86 of the
        // shirt's lowest ring, so the trousers end inside the shirt.
        std::vector<Ring> pelvis{level(hips.y - 0.1f, px * 0.72f, pz * 0.8f, 0), level(hips.y, px * 0.97f, pz * 0.97f, 0.3f),
                                 level(spine.y - 0.01f, std::min(px, tx * 0.85f), std::min(pz, tz * 0.85f), 0.6f)};
        mb.tube(S::Bottom, pelvis, true, false, torsoWeights);
    }

    // Legs from inside the pelvis to the ankle; shoes.
    for (int side = 0; side < 2; ++side) {
        J up = side == 0 ? J::UpperLegL : J::UpperLegR, low = side == 0 ? J::LowerLegL : J::LowerLegR;
        const float L1 = fg.upperLeg.x, L2 = fg.lowerLeg.x;
        const float r0 = fg.upperLeg.y * 0.55f * bulk, r2 = fg.lowerLeg.y * 0.42f * bulk;
        const float r1 = (r0 + r2) * 0.5f;
        // Half the limb's thickness sets both the spacing of the extra rings around the knee and
        // the width of the weight blend, so there are enough rings where the skin bends.
        const float j = fg.upperLeg.y * 0.5f;
        // Distances must rise. The first lies inside the pelvis and closes the gap there when the
        // leg swings.
        std::vector<float> at{-0.07f, 0, 0.25f * L1, 0.5f * L1, 0.75f * L1, L1 - j, L1 - j / 3, L1 + j / 3, L1 + j,
                              L1 + 0.4f * L2, L1 + 0.75f * L2, L1 + L2};
        auto rs = limbRings(frame(up), frame(low), L1, L2, r0, r1, r2, at);
        mb.tube(S::Bottom, rs, false, true,
                limbWeights(J::Hips, up, low, originOf(frame(up)), -axisOf(frame(up), 1), L1, 0.08f, j));
        const Mat4& lf = frame(low);
        Vec3 ankle = originOf(lf) - axisOf(lf, 1) * L2;
        Vec3 shoe = ankle + Vec3(0, -fg.shoeSize.y * 0.45f, fg.shoeSize.z * 0.22f);
        // The skeleton has no foot joint, so the shoe is fixed to the lower leg.
        mb.ellipsoid(S::Shoes, shoe, upright, Vec3(fg.shoeSize.x * 0.58f, fg.shoeSize.y * 0.62f, fg.shoeSize.z * 0.56f),
                     [=](const Vec3&) { return only(low); });
    }

    // Arms: the sleeve from inside the shoulder, bare forearm (or a long sleeve) to the wrist, a hand.
    for (int side = 0; side < 2; ++side) {
        J up = side == 0 ? J::UpperArmL : J::UpperArmR, low = side == 0 ? J::LowerArmL : J::LowerArmR;
        const float L1 = fg.upperArm.x, L2 = fg.lowerArm.x;
        const float r0 = fg.upperArm.y * 0.6f * bulk, r2 = fg.lowerArm.y * 0.4f * bulk;
        const float r1 = (r0 + r2) * 0.5f;
        const float j = fg.upperArm.y * 0.5f;
        const Vec3 top = originOf(frame(up)), down = -axisOf(frame(up), 1);
        // Sleeve and bare forearm share these weights; with different ones the skin would come
        // through the cloth at a bent elbow.
        WeightFn w = limbWeights(J::Spine, up, low, top, down, L1, 0.07f, j);
        // A coat has long sleeves whatever `sleeves` says.
        const bool longSleeve = look.sleeves == FigureSleeves::Long || look.coat;
        std::vector<float> sleeve{-0.06f, 0, 0.3f * L1, 0.6f * L1, L1 - j, L1 - j / 3};
        if (longSleeve) {
            // A long sleeve stops 2 cm short of the wrist; a short one ends 3 cm past the elbow.
            for (float s : {L1 + j / 3, L1 + j, L1 + 0.5f * L2, L1 + L2 - 0.02f}) sleeve.push_back(s);
        } else {
            sleeve.push_back(L1 + 0.03f);
        }
        // The cloth is 8 to 15 percent wider than the arm, so it stays outside the skin.
        auto rs = limbRings(frame(up), frame(low), L1, L2, r0 * 1.08f, r1 * 1.12f, r2 * 1.15f, sleeve);
        mb.tube(S::Top, rs, true, false, w);  // the rounded start is the shoulder
        if (!longSleeve) {
            // The bare arm begins above the elbow, inside the sleeve: with default sizes it starts
            // at 0.25 m and the sleeve ends at 0.33 m.
            std::vector<float> bare{L1 - j, L1 - j / 3, L1 + j / 3, L1 + j, L1 + 0.5f * L2, L1 + L2};
            mb.tube(S::Skin, limbRings(frame(up), frame(low), L1, L2, r0, r1, r2, bare), false, false, w);
        }
        const Mat4& lf = frame(low);
        Vec3 wrist = originOf(lf) - axisOf(lf, 1) * L2;
        glm::mat3 handAxes(axisOf(lf, 0), axisOf(lf, 1), axisOf(lf, 2));
        // The centre is 6 cm past the wrist and the half length 7.5 cm, so at normal bulk the hand
        // overlaps the arm by 1.5 cm. The square root lets hands grow less than limbs: bulk 1.4
        // makes them 1.18 times as large.
        mb.ellipsoid(S::Skin, wrist - axisOf(lf, 1) * 0.06f, handAxes, Vec3(0.028f, 0.075f, 0.045f) * std::sqrt(bulk),
                     [=](const Vec3&) { return only(low); });
    }

    // Neck and head.
    const float hs = fg.headSize, q = hs / 0.25f;
    // The centre matches the head sphere in buildFigure. q scales the features, whose sizes are
    // given for a head of 0.25 m; a head of 0.3 m makes them 1.2 times as large.
    const Vec3 hc = head + Vec3(0, hs * 0.5f + 0.03f, 0);
    const Vec3 hr(hs * 0.42f, hs * 0.52f, hs * 0.46f);
    // The neck starts inside the torso and ends inside the head, so its open ends do not show.
    std::vector<Ring> neck{level(spine.y + ty * 0.9f, 0.055f * q, 0.055f * q, 0), level(head.y, 0.052f * q, 0.05f * q, 0.5f),
                           level(hc.y - hr.y * 0.3f, 0.05f * q, 0.05f * q, 1)};
    mb.tube(S::Skin, neck, false, false, [=](const Vec3& p) { return blend(J::Spine, J::Head, smooth(head.y - 0.05f, head.y + 0.03f, p.y)); });
    WeightFn onHead = [](const Vec3&) { return only(J::Head); };
    mb.ellipsoid(S::Skin, hc, upright, hr, onHead);
    // Depth of the face at (x, y) relative to the head's centre, so features sit on the skin.
    auto face = [&](float x, float y) {
        // Solves the head's ellipsoid for z. At x = 0.042, y = 0.012 on a default head t is 0.83,
        // which puts the eye 0.105 m in front of the centre. Points outside the head's outline get
        // depth 0 and not the root of a negative number.
        float t = 1 - (x * x) / (hr.x * hr.x) - (y * y) / (hr.y * hr.y);
        return hc + Vec3(x, y, hr.z * std::sqrt(std::max(t, 0.0f)));
    };
    for (float sx : {-1.0f, 1.0f}) {
        Vec3 eye = face(sx * 0.042f * q, 0.012f * q) - Vec3(0, 0, 0.004f * q);
        mb.ellipsoid(S::EyeWhite, eye, upright, Vec3(0.021f, 0.016f, 0.01f) * q, onHead);
        // The iris reaches 3 mm beyond the white, so it is not swallowed by it.
        mb.ellipsoid(S::Eye, eye + Vec3(0, 0, 0.008f * q), upright, Vec3(0.011f, 0.012f, 0.005f) * q, onHead);
        // Eyebrows belong to the hair section and so take the hair colour.
        mb.ellipsoid(S::Hair, face(sx * 0.045f * q, 0.043f * q), tilted(0), Vec3(0.027f, 0.0065f, 0.008f) * q, onHead);
        mb.ellipsoid(S::Skin, hc + Vec3(sx * hr.x * 0.97f, 0, -0.005f * q), upright, Vec3(0.013f, 0.03f, 0.02f) * q, onHead);
    }
    mb.ellipsoid(S::Skin, face(0, -0.012f * q) - Vec3(0, 0, 0.005f * q), upright, Vec3(0.015f, 0.026f, 0.02f) * q, onHead);
    mb.ellipsoid(S::Mouth, face(0, -0.058f * q) - Vec3(0, 0, 0.004f * q), upright, Vec3(0.031f, 0.0075f, 0.01f) * q, onHead);

    // An open shell 8 percent larger than the head. Tilting it back by 35 degrees lifts its edge
    // over the forehead and lowers it at the nape. A beanie covers this area, so the shell is left
    // out.
    if (look.hair == FigureHair::Short && look.headwear != FigureHeadwear::Beanie)
        mb.ellipsoid(S::Hair, hc + Vec3(0, 0.008f * q, -0.004f * q), tilted(-35), hr * 1.08f, onHead, -12, 90);
    switch (look.headwear) {
        case FigureHeadwear::None: break;
        case FigureHeadwear::Cap:
            // The cap is worn over the hair, so its sides are 1.12 of the head against the hair's
            // 1.08.
            mb.ellipsoid(S::Headwear, hc + Vec3(0, 0.02f * q, 0), tilted(-12), Vec3(hr.x * 1.12f, hr.y * 1.02f, hr.z * 1.12f),
                         onHead, 8, 90);
            mb.ellipsoid(S::Headwear, hc + Vec3(0, hr.y * 0.42f, hr.z * 1.0f), tilted(-8), Vec3(hr.x * 0.82f, 0.008f * q, hr.z * 0.55f),
                         onHead);
            break;
        case FigureHeadwear::Peaked: {
            std::vector<Ring> band{level(hc.y + hr.y * 0.2f, hr.x * 1.1f, hr.z * 1.1f, 0),
                                   level(hc.y + hr.y * 0.75f, hr.x * 1.3f, hr.z * 1.32f, 1)};
            // level() centres rings on the figure's axis; this puts them on the head's centre and
            // keeps their height.
            for (Ring& r : band) r.c = Vec3(hc.x, r.c.y, hc.z);
            mb.tube(S::Headwear, band, false, false, onHead);
            // The band is an open tube, so this flat ellipsoid, slightly wider than the band's
            // top, closes the crown.
            mb.ellipsoid(S::Headwear, Vec3(hc.x, hc.y + hr.y * 0.78f, hc.z), upright, Vec3(hr.x * 1.32f, 0.025f * q, hr.z * 1.34f), onHead);
            mb.ellipsoid(S::Gear, hc + Vec3(0, hr.y * 0.28f, hr.z * 1.05f), tilted(12), Vec3(hr.x * 0.85f, 0.008f * q, hr.z * 0.5f), onHead);
            // The badge borrows the eye-white section, so it shares that material's colour.
            mb.ellipsoid(S::EyeWhite, face(0, hr.y * 0.52f) + Vec3(0, 0, 0.03f * q), upright, Vec3(0.018f, 0.02f, 0.008f) * q, onHead);
            break;
        }
        case FigureHeadwear::Beanie:
            mb.ellipsoid(S::Headwear, hc + Vec3(0, 0.015f * q, -0.005f * q), tilted(-10), hr * 1.1f, onHead, 10, 90);
            break;
    }

    if (look.glasses != FigureGlasses::None) {
        const float lens = 0.026f * q, wire = 0.0045f * q;
        Vec3 centres[2];
        for (int side = 0; side < 2; ++side) {
            float sx = side == 0 ? -1.0f : 1.0f;
            Vec3 c = face(sx * 0.043f * q, 0.012f * q) + Vec3(0, 0, 0.014f * q);
            centres[side] = c;
            std::vector<Ring> rim;
            // The last ring falls on the first to close the loop, since rings() does not join the
            // end back to the start.
            for (int i = 0; i <= 14; ++i) {
                float a = 2 * kPi * static_cast<float>(i) / 14;
                Vec3 out(std::cos(a), std::sin(a), 0);
                rim.push_back({c + out * lens, out, Vec3(0, 0, 1), wire, wire, 0});
            }
            mb.rings(S::Gear, rim, onHead);
            // Clear glasses are a frame only.
            if (look.glasses == FigureGlasses::Dark)
                mb.ellipsoid(S::Lens, c, upright, Vec3(lens, lens * 0.95f, 0.003f * q), onHead);
            // The side arm runs from the rim's outer edge to just outside the ear.
            Vec3 hinge = c + Vec3(sx * lens, 0, 0);
            Vec3 ear = hc + Vec3(sx * hr.x * 1.02f, 0.01f * q, -0.01f * q);
            Vec3 along = glm::normalize(ear - hinge);
            Vec3 side2 = glm::normalize(glm::cross(along, Vec3(0, 1, 0)));
            mb.tube(S::Gear, {{hinge, side2, Vec3(0, 1, 0), wire, wire, 0}, {ear, side2, Vec3(0, 1, 0), wire, wire, 1}}, false,
                    false, onHead);
        }
        // The bridge spans the rims' inner edges, from -0.017 to 0.017 m on a default head.
        Vec3 a = centres[0] + Vec3(lens, 0, 0), b = centres[1] - Vec3(lens, 0, 0);
        mb.tube(S::Gear, {{a, Vec3(0, 1, 0), Vec3(0, 0, 1), wire, wire, 0}, {b, Vec3(0, 1, 0), Vec3(0, 0, 1), wire, wire, 1}},
                false, false, onHead);
    }

    // Gear at the waist: a belt round it, the baton on the right hip, the holster on the left.
    const float beltY = spine.y - 0.02f;
    // Half width and depth of the waist plus 12 mm to stand clear of the cloth: 0.21 * 0.88 +
    // 0.012 = 0.197 m wide by default. The baton and holster are placed from it too, with or
    // without a belt.
    const float bx = std::max(tx * 0.88f, std::min(px, tx * 0.85f)) + 0.012f, bz = std::max(tz * 0.88f, std::min(pz, tz * 0.85f)) + 0.012f;
    if (look.belt) {
        std::vector<Ring> belt;
        for (int i = 0; i <= 20; ++i) {
            float a = 2 * kPi * static_cast<float>(i) / 20;
            Vec3 out(std::cos(a), 0, std::sin(a));
            // Each ring is a flat section, 16 mm thick and 56 mm high, turned along the waist's
            // normal. The torso's weights make the belt follow the cloth beneath it.
            belt.push_back({Vec3(bx * out.x, beltY, bz * out.z), glm::normalize(Vec3(out.x / bx, 0, out.z / bz)), Vec3(0, 1, 0),
                            0.008f, 0.028f, 0});
        }
        mb.rings(S::Gear, belt, torsoWeights);
    }
    if (look.baton) {
        Vec3 top(bx + 0.025f, beltY + 0.03f, 0.04f), bottom(bx + 0.05f, beltY - 0.42f, 0.1f);
        Vec3 along = glm::normalize(bottom - top);
        // Two axes square to the baton, so its section stays round although it slants outwards and
        // forwards.
        Vec3 ax = glm::normalize(glm::cross(along, Vec3(0, 0, 1))), az = glm::normalize(glm::cross(ax, along));
        mb.tube(S::Gear, {{top, ax, az, 0.017f, 0.017f, 0}, {bottom, ax, az, 0.017f, 0.017f, 1}}, true, true,
                [](const Vec3&) { return only(J::Hips); });
    }
    // Its negative x puts the holster on the left; like the baton it follows the hips alone.
    if (look.holster)
        mb.ellipsoid(S::Gear, Vec3(-(bx + 0.03f), beltY - 0.09f, 0.0f), upright, Vec3(0.03f, 0.085f, 0.055f),
                     [](const Vec3&) { return only(J::Hips); });

    return mb.finish();
}

}  // namespace engine
