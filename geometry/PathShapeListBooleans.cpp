#include "geometry/PathShapeListBooleans.h"

#include "geometry/ClipperMath.h"
#include "geometry/PolygonOffsetter.h"
#include "geometry/ShapeBoolean.h"
#include "geometry/WorldOutlines.h"
#include "shapes/PathShape.h"
#include "shapes/PathShapeList.h"

namespace {

constexpr float OutlineTolerance = 0.025f;
constexpr double OffsetArcTolerance = 4.0;
constexpr float SimplifyTolerance = 0.0025f;

QList<Shape*> AsShapes(const PathShapeList& list)
{
    QList<Shape*> shapes;
    shapes.reserve(list.Paths.size());
    for (PathShape* p : list.Paths)
        shapes.append(p);
    return shapes;
}

// Replaces the result only once everything has been made, so that a failure
// earlier leaves it alone.
void Adopt(PathShapeList& made, PathShapeList& result)
{
    result.Clear();
    result.Paths = made.Take();
    result.OwnsPaths = true;
}

} // namespace

bool PathShapeListBooleans::Boolean(const PathShapeList& a, const PathShapeList& b, int operation,
    PathShapeList& result, ClipperLib::progress_cb* progress)
{
    ShapeBoolean sb;
    sb.quiet = true;
    sb.subjectList = AsShapes(a);
    sb.clipList = AsShapes(b);
    sb.clipper.ProgressCallback = progress;
    if (!sb.MakeShapesFromPaths(operation == 1 ? 1 : 0, false, false)) return false;
    PathShapeList made;
    Shape* shape = sb.result;
    sb.result = nullptr;
    made.AppendTaking(&shape);
    Adopt(made, result);
    return true;
}

bool PathShapeListBooleans::Subtract(const PathShapeList& list, const PathShapeList& other,
    PathShapeList& result, ClipperLib::progress_cb* progress)
{
    if (list.Paths.isEmpty()) {
        result.Clear();
        return true;
    }
    if (!other.Paths.isEmpty()) return Boolean(list, other, 0, result, progress);
    PathShapeList made;
    made.CopyFrom(list);
    Adopt(made, result);
    return true;
}

bool PathShapeListBooleans::Intersect(const PathShapeList& list, const PathShapeList& other,
    PathShapeList& result, ClipperLib::progress_cb* progress)
{
    if (list.Paths.isEmpty() || other.Paths.isEmpty()) {
        result.Clear();
        return true;
    }
    return Boolean(list, other, 1, result, progress);
}

bool PathShapeListBooleans::Offset(const PathShapeList& list, float distance, PathShapeList& result)
{
    PathShapeList made;
    if (!list.Paths.isEmpty()) {
        QList<WorldOutline> closed, open;
        for (PathShape* p : list.Paths) {
            QList<WorldOutline> outlines;
            CollectWorldOutlines(p, OutlineTolerance, outlines);
            for (WorldOutline& o : outlines)
                (o.closed ? closed : open).append(std::move(o));
        }
        ClipperLib::PolygonOffsetter offsetter(2.0, OffsetArcTolerance);
        offsetter.AddPaths(OrientedClipperPaths(closed), ClipperLib::Round, ClipperLib::ClosedPolygon);
        for (const WorldOutline& o : open) {
            if (o.points.size() < 2) continue;
            ClipperLib::Path path;
            path.reserve(o.points.size());
            for (const Point2& pt : o.points)
                path.emplace_back(ClipperLib::RoundHalfAway(double(pt.x) * ShapeBoolean::Scale),
                    ClipperLib::RoundHalfAway(double(pt.y) * ShapeBoolean::Scale));
            offsetter.AddPath(path, ClipperLib::Round, ClipperLib::OpenRound);
        }
        ClipperLib::Paths solution;
        ClipperLib::Path centres;
        // a direction angle beyond 180 degrees means no direction
        offsetter.Execute(solution, centres, double(distance) * ShapeBoolean::Scale, 9.0e9);
        for (const ClipperLib::Path& ring : solution) {
            if (ring.size() < 3) continue;
            auto* path = new PathShape;
            for (const ClipperLib::IntPoint& ip : ring)
                path->AddVert(Point2(
                    float(double(ip.X) / ShapeBoolean::Scale), float(double(ip.Y) / ShapeBoolean::Scale)));
            const int n = int(ring.size());
            for (int i = 0; i < n; ++i)
                path->AddPrim(Prim::Line, i, (i + 1) % n);
            path->Simplify(SimplifyTolerance, nullptr);
            made.Paths.append(path);
        }
    }
    Adopt(made, result);
    return true;
}
