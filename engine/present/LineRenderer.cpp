/*
 * Turns a line's stored points into world space and lists its fields for data.
 */
#include "engine/present/LineRenderer.h"

#include "engine/core/Object.h"

namespace engine {

std::vector<Vec3> LineRenderer::worldPoints() const {
    // Returned as stored, so moving the object leaves them in place.
    if (useWorldSpace) return points;
    std::vector<Vec3> out;
    out.reserve(points.size());
    // With the object only moved by (1,0,0), (0,2,0) becomes (1,2,0).
    for (const Vec3& p : points) out.push_back(object().transformPoint(p));
    return out;
}

void LineRenderer::describe(Describe<LineRenderer>& d) {
    d.field("points", &LineRenderer::points)
        .field("useWorldSpace", &LineRenderer::useWorldSpace)
        .field("width", &LineRenderer::width)
        .field("color", &LineRenderer::color)
        .field("loop", &LineRenderer::loop);
}

}  // namespace engine
