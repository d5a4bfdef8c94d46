/*
 * Turns a blend input into one weight per child, written to `out` in child order. Each blend
 * function first sizes `out` to the child count and zeroes it, so an empty child list gives an
 * empty result. The 1D form shares the weight between the two thresholds around the input, while
 * the 2D forms work out raw influences from positions and rely on normalize() to make them sum to
 * 1. No state is kept between calls.
 */
#include "engine/anim/BlendTree.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

void normalize(std::vector<float>& w) {
    // A sum near zero cannot be divided by, so every child gets an equal share instead.
    float sum = 0;
    for (float v : w) sum += v;
    if (sum <= 1e-9f) {
        if (!w.empty()) std::fill(w.begin(), w.end(), 1.0f / static_cast<float>(w.size()));
        return;
    }
    for (float& v : w) v /= sum;
}

float cross2(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

}  // namespace

// Thresholds must ascend, because the first and last child serve as the range limits. With
// thresholds 0, 2, 6 and x = 3, w = (3 - 2) / (6 - 2) = 0.25, giving weights 0, 0.75, 0.25.
void blendWeights1D(const std::vector<BlendChild>& c, float x, std::vector<float>& out) {
    out.assign(c.size(), 0.0f);
    if (c.empty()) return;
    if (x <= c.front().threshold) {
        out.front() = 1;
        return;
    }
    if (x >= c.back().threshold) {
        out.back() = 1;
        return;
    }
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        float a = c[i].threshold, b = c[i + 1].threshold;
        if (x >= a && x <= b) {
            float w = b > a ? (x - a) / (b - a) : 0;
            out[i] = 1 - w;
            out[i + 1] = w;
            return;
        }
    }
}

void blendWeights2DFreeform(const std::vector<BlendChild>& c, Vec2 p, std::vector<float>& out) {
    out.assign(c.size(), 0.0f);
    if (c.empty()) return;
    for (size_t i = 0; i < c.size(); ++i) {
        float h = 1;
        Vec2 pi = c[i].position;
        for (size_t j = 0; j < c.size(); ++j) {
            if (j == i) continue;
            Vec2 d = c[j].position - pi;
            float len2 = glm::dot(d, d);
            // Children at the same position would divide by zero; skipped, they get equal
            // influence.
            if (len2 <= 1e-12f) continue;
            // The projection onto the line to child j lowers the influence from 1 at child i to 0
            // at j, and the strictest neighbour wins.
            h = std::min(h, 1 - glm::dot(p - pi, d) / len2);
        }
        out[i] = std::max(h, 0.0f);
    }
    normalize(out);
}

void blendWeights2DSimpleDirectional(const std::vector<BlendChild>& c, Vec2 p, std::vector<float>& out) {
    out.assign(c.size(), 0.0f);
    if (c.empty()) return;
    int centre = -1;
    std::vector<int> dirs;
    for (int i = 0; i < static_cast<int>(c.size()); ++i) {
        if (glm::length(c[i].position) < 1e-5f) centre = i;
        else dirs.push_back(i);
    }
    float mag = glm::length(p);
    if (mag < 1e-6f || dirs.empty()) {
        if (centre >= 0) out[centre] = 1;
        else normalize(out);
        return;
    }
    auto angleOf = [&](int i) { return std::atan2(c[i].position.y, c[i].position.x); };
    // Sorting by angle makes neighbours in the list neighbours around the circle.
    std::sort(dirs.begin(), dirs.end(), [&](int a, int b) { return angleOf(a) < angleOf(b); });
    float ap = std::atan2(p.y, p.x);

    if (dirs.size() == 1) {
        int a = dirs[0];
        float along = std::max(0.0f, glm::dot(p, c[a].position) / glm::dot(c[a].position, c[a].position));
        along = std::min(along, 1.0f);
        out[a] = along;
        if (centre >= 0) out[centre] = 1 - along;
        normalize(out);
        return;
    }
    // The neighbouring pair (a, b) going counter-clockwise whose wedge holds the input direction.
    int a = dirs.back(), b = dirs.front();
    // If no gap matches, the preset last-to-first pair stands, which covers the wrap at 180
    // degrees.
    for (size_t k = 0; k + 1 < dirs.size(); ++k)
        if (ap >= angleOf(dirs[k]) && ap <= angleOf(dirs[k + 1])) {
            a = dirs[k];
            b = dirs[k + 1];
            break;
        }
    Vec2 pa = c[a].position, pb = c[b].position;
    float det = cross2(pa, pb);
    float wa, wb;
    if (std::fabs(det) < 1e-6f || det < 0) {
        // Wedge of 180 degrees or more: fall back to angular interpolation.
        float span = std::atan2(cross2(pa, pb), glm::dot(pa, pb));
        // atan2 gives at most half a turn, so a 270 degree wedge arrives as -90 and needs a full
        // turn added.
        if (span <= 0) span += 2 * kPi;
        float part = std::atan2(cross2(pa, p), glm::dot(pa, p));
        if (part < 0) part += 2 * kPi;
        float t = std::clamp(part / span, 0.0f, 1.0f);
        float reach = (1 - t) * glm::length(pa) + t * glm::length(pb);
        float radial = std::min(mag / reach, 1.0f);
        wa = (1 - t) * radial;
        wb = t * radial;
    } else {
        // p = wa * pa + wb * pb, solved in the wedge; the centre takes what is left inside.
        wa = cross2(p, pb) / det;
        wb = cross2(pa, p) / det;
        wa = std::max(wa, 0.0f);
        wb = std::max(wb, 0.0f);
        float s = wa + wb;
        if (s > 1 || centre < 0) {
            wa /= s;
            wb /= s;
        }
    }
    out[a] = wa;
    out[b] = wb;
    if (centre >= 0) out[centre] = std::max(0.0f, 1 - wa - wb);
    normalize(out);
}

}  // namespace engine
