// The path of EPSTranslator's interpreter: construction in user space and
// painting into path shapes.
#include "formats/postscript/EPSTranslator.h"

#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr double DegToRad = 0.01745329238474369;
constexpr double Pi = 3.14159265358979323846;

} // namespace

void EPSTranslator::MoveTo(double x, double y)
{
    if (!Spend(1)) return;
    PsSubPath sub;
    const Point2 p { float(x), float(y) };
    sub.points.push_back(p);
    sub.kinds.push_back(0);
    path.push_back(std::move(sub));
    current = subPathStart = p;
    hasCurrentPoint = true;
}

void EPSTranslator::LineTo(double x, double y)
{
    if (!hasCurrentPoint) {
        MoveTo(x, y);
        return;
    }
    if (path.empty()) MoveTo(current.x, current.y);
    if (path.empty() || !Spend(1)) return;
    const Point2 p { float(x), float(y) };
    path.back().points.push_back(p);
    path.back().kinds.push_back(1);
    current = p;
}

void EPSTranslator::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3)
{
    if (!hasCurrentPoint) MoveTo(x1, y1);
    if (path.empty()) MoveTo(current.x, current.y);
    if (path.empty() || !Spend(3)) return;
    PsSubPath& sub = path.back();
    sub.points.push_back(Point2(float(x1), float(y1)));
    sub.points.push_back(Point2(float(x2), float(y2)));
    sub.points.push_back(Point2(float(x3), float(y3)));
    sub.kinds.push_back(2);
    current = Point2(float(x3), float(y3));
}

void EPSTranslator::ClosePath()
{
    if (path.empty()) return;
    path.back().closed = true;
    current = subPathStart;
}

void EPSTranslator::Arc(double x, double y, double r, double angle1, double angle2, bool counterClockwise)
{
    const double a1 = angle1 * DegToRad, a2 = angle2 * DegToRad;
    double sweep = a2 - a1;
    if (!std::isfinite(sweep) || !std::isfinite(r) || !std::isfinite(x) || !std::isfinite(y)) return;
    // Sweeps of many turns come down to one.
    if (std::fabs(sweep) > 4 * Pi) sweep = std::fmod(sweep, 2 * Pi);
    if (counterClockwise) {
        while (sweep < 0)
            sweep += 2 * Pi;
    } else {
        while (sweep > 0)
            sweep -= 2 * Pi;
    }
    if (sweep == 0 && a1 != a2) sweep = counterClockwise ? 2 * Pi : -2 * Pi;

    const double px = x + r * std::cos(a1), py = y + r * std::sin(a1);
    if (hasCurrentPoint) {
        const double dx = px - current.x, dy = py - current.y;
        if (dx * dx + dy * dy > 1e-4) LineTo(px, py);
    } else {
        MoveTo(px, py);
    }
    double alpha = a1;
    while (std::fabs(sweep) > 1e-10) {
        const double theta = sweep > 0 ? std::min(sweep, Pi / 2) : std::max(sweep, -Pi / 2);
        const double beta = alpha + theta;
        const double k = 4.0 / 3.0 * std::tan(theta / 4);
        CurveTo(x + r * (std::cos(alpha) - k * std::sin(alpha)),
            y + r * (std::sin(alpha) + k * std::cos(alpha)), x + r * (std::cos(beta) + k * std::sin(beta)),
            y + r * (std::sin(beta) - k * std::cos(beta)), x + r * std::cos(beta), y + r * std::sin(beta));
        sweep -= theta;
        alpha = beta;
        if (stopped) return;
    }
}

Point2 EPSTranslator::Map(const Point2& p) const
{
    const Point2 q = ctm.Map(p);
    return Point2(q.x * sx + tx, q.y * sy + ty);
}

void EPSTranslator::PaintPath(bool fill)
{
    std::vector<PsSubPath> painted;
    painted.swap(path);
    hasCurrentPoint = false;
    textRun = false;
    if (!result) return;
    for (const PsSubPath& sub : painted) {
        if (sub.kinds.empty() || !Spend(64)) continue;
        auto shape = std::make_unique<PathShape>();
        QList<Vert>& verts = shape->Verts.list;
        QList<Prim>& prims = shape->Prims.list;
        const size_t count = sub.points.size();
        size_t j = 0;
        for (const int kind : sub.kinds) {
            if (kind == 0 && j < count) {
                verts.append(Vert(Map(sub.points[j])));
                j += 1;
            } else if (kind == 1 && j < count && !verts.isEmpty()) {
                verts.append(Vert(Map(sub.points[j])));
                prims.append(Prim { Prim::Line, int(verts.size()) - 2, int(verts.size()) - 1 });
                j += 1;
            } else if (kind == 2 && j + 2 < count && !verts.isEmpty()) {
                verts.last().c0 = Map(sub.points[j]);
                Vert v(Map(sub.points[j + 2]));
                v.c1 = Map(sub.points[j + 1]);
                verts.append(v);
                prims.append(Prim { Prim::Bezier, int(verts.size()) - 2, int(verts.size()) - 1 });
                j += 3;
            }
        }
        if (prims.isEmpty()) continue;
        if ((sub.closed || fill) && prims.last().p1 != 0) {
            const Point2 first = verts.first().pos;
            const Point2 last = verts[prims.last().p1].pos;
            const double dx = double(last.x) - first.x, dy = double(last.y) - first.y;
            if (dx * dx + dy * dy > 1e-4) {
                prims.append(Prim { Prim::Line, prims.last().p1, 0 });
            } else if (prims.size() > 1 || prims.last().type == Prim::Bezier) {
                // The end lies on the start: the last primitive ends there.
                const int endVertex = prims.last().p1;
                verts.first().c1 = verts[endVertex].c1;
                prims.last().p1 = 0;
                if (endVertex == int(verts.size()) - 1) verts.removeLast();
            }
        }
        layerMap.AddShape(colour, shape.get());
        result->AddChild(shape.release(), false);
    }
}
