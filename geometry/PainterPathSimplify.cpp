/*
 * Rounds the straight subpaths of a painter path to an integer grid, lets Clipper resolve their
 * overlaps under the path's own fill rule, and scales the resulting polygons back into a new path.
 */
#include "geometry/PainterPathSimplify.h"

#include "geometry/ClipperUtils.h"

#include <cmath>

namespace {

// Grid steps per unit: 0.3 becomes 19.2, is rounded to 19 and comes back as 0.296875.
constexpr double GridScale = 64.0;

} // namespace

QPainterPath SimplifyPainterPath(const QPainterPath& in)
{
    using namespace ClipperLib;
    const Qt::FillRule rule = in.fillRule();
    Paths polygons;
    Path current;
    auto close = [&]() {
        if (!current.empty()) polygons.push_back(std::move(current));
        // A moved-from vector has no guaranteed content, so it is cleared before reuse.
        current.clear();
    };
    for (int i = 0; i < in.elementCount(); ++i) {
        const QPainterPath::Element e = in.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) close();
        if (e.type == QPainterPath::MoveToElement || e.type == QPainterPath::LineToElement)
            current.emplace_back(cInt(std::llround(e.x * GridScale)), cInt(std::llround(e.y * GridScale)));
    }
    // No move follows the last subpath, so it has to be stored here.
    close();

    Paths simple;
    SimplifyPolygons(polygons, simple, rule == Qt::WindingFill ? NonZero : EvenOdd);

    QPainterPath out;
    out.setFillRule(rule);
    for (const Path& poly : simple) {
        if (poly.empty()) continue;
        out.moveTo(double(poly[0].X) / GridScale, double(poly[0].Y) / GridScale);
        for (size_t i = 1; i < poly.size(); ++i)
            out.lineTo(double(poly[i].X) / GridScale, double(poly[i].Y) / GridScale);
        out.closeSubpath();
    }
    return out;
}
