// Recognising circles and circular arcs in paths: the tangent-circle tool,
// the corner tools and the bore operation take their circles from here.
#include "core/BezierMath.h"
#include "shapes/PathShape.h"

#include <cmath>

namespace {

constexpr float CentreTolerance = 0.01f;
constexpr double MaxSideAngle = 0.41887903; // 24 degrees
constexpr double RunTolerance = 0.001;

bool ArcOfPrimitive(const PathShape& path, const Matrix2& world, int index, DPoint2& centre, double& radius)
{
    const QList<Prim>& prims = path.prims();
    const QList<Vert>& verts = path.verts();
    if (index < 0 || index >= prims.size()) return false;
    const Prim& p = prims[index];
    if (p.type != Prim::Bezier || p.p0 < 0 || p.p1 < 0 || p.p0 >= verts.size() || p.p1 >= verts.size())
        return false;
    const Vert& a = verts[p.p0];
    const Vert& b = verts[p.p1];
    return BezierArcFit(world.Map(DPoint2(a.pos.x, a.pos.y)), world.Map(DPoint2(a.c0.x, a.c0.y)),
        world.Map(DPoint2(b.c1.x, b.c1.y)), world.Map(DPoint2(b.pos.x, b.pos.y)), centre, radius);
}

} // namespace

bool FindArcRun(const PathShape& path, int index, int& first, int& count, Point2& centre, float& radius)
{
    return FindArcRun(path, path.GetWorldTransform(), index, first, count, centre, radius);
}

bool FindArcRun(const PathShape& path, const Matrix2& world, int index, int& first, int& count,
    Point2& centre, float& radius)
{
    DPoint2 c0;
    double r0 = 0;
    if (!ArcOfPrimitive(path, world, index, c0, r0)) return false;
    const int n = int(path.prims().size());
    const auto continues = [&](int i) {
        DPoint2 c;
        double r = 0;
        return ArcOfPrimitive(path, world, i, c, r) && std::fabs(r - r0) <= RunTolerance
            && (c - c0).Length() <= RunTolerance;
    };
    int start = index;
    int length = 1;
    for (int step = 1; step < n && continues((index - step + n) % n); ++step) {
        start = (index - step + n) % n;
        ++length;
    }
    // A closed ring of arcs is found whole by the backward walk; the forward
    // walk must not count its primitives a second time.
    for (int step = 1; step < n && length < n && continues((index + step) % n); ++step)
        ++length;
    first = start;
    count = length;
    centre = Point2(float(c0.x), float(c0.y));
    radius = float(r0);
    return true;
}

bool PathShape::IsCircle()
{
    const Rect2 b = GetBounds();
    return IsCircle(GetWorldTransform(), Point2(b.x + b.width / 2, b.y + b.height / 2));
}

bool PathShape::IsCircle(const Matrix2& world, const Point2& centre) const
{
    const QList<Prim>& prims = Prims.list;
    const QList<Vert>& verts = Verts.list;
    if (prims.isEmpty()) return false;
    bool lines = false, beziers = false;
    for (const Prim& p : prims) {
        if (p.p0 < 0 || p.p1 < 0 || p.p0 >= verts.size() || p.p1 >= verts.size()) return false;
        if (p.type == Prim::Line)
            lines = true;
        else if (p.type == Prim::Bezier)
            beziers = true;
        else
            return false;
    }
    if (lines == beziers) return false;

    const DPoint2 c(centre.x, centre.y);
    if (beziers) {
        // Each arc's own circle is the one its run would report, so testing
        // every arc alone accepts what a search for the runs would.
        for (int i = 0; i < prims.size(); ++i) {
            DPoint2 arcCentre;
            double r = 0;
            if (!ArcOfPrimitive(*this, world, i, arcCentre, r)) return false;
            if ((arcCentre - c).Length() > CentreTolerance) return false;
        }
        return true;
    }
    const auto at = [&](int v) {
        const Point2 p = world.Map(verts[v].pos);
        return DPoint2(p.x, p.y);
    };
    const double radius = (at(prims.first().p0) - c).Length();
    for (const Prim& p : prims) {
        const DPoint2 a = at(p.p0) - c;
        const DPoint2 d = at(p.p1) - c;
        if (std::fabs(a.Length() - radius) > CentreTolerance) return false;
        double span = std::fabs(std::atan2(d.y, d.x) - std::atan2(a.y, a.x));
        if (span > M_PI) span = 2 * M_PI - span;
        if (span > MaxSideAngle) return false;
    }
    return true;
}
