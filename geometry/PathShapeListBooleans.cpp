#include "geometry/PathShapeListBooleans.h"

#include "geometry/ShapeOffsetter.h"

#include "geometry/ClipperMath.h"
#include "geometry/PolygonOffsetter.h"
#include "geometry/ShapeBoolean.h"
#include "geometry/ThinKeepingClear.h"
#include "shapes/PathShape.h"
#include "shapes/PathShapeList.h"

namespace {

constexpr double OffsetArcTolerance = 4.0;
constexpr float SimplifyTolerance = 0.0025f;
// Vertices this near the chord past them add nothing to an outline.
constexpr float CollinearTolerance = 0.001f;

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
        ShapeOffsetter offsetter;
        offsetter.delta = distance;
        offsetter.arcTolerance = OffsetArcTolerance;
        for (PathShape* p : list.Paths)
            offsetter.inputs.append(p);
        offsetter.Offset(false, false);
        QList<Shape*> shapes;
        offsetter.TakeResultShapes(shapes);
        for (Shape* shape : shapes) {
            auto* path = dynamic_cast<PathShape*>(shape);
            if (!path) {
                delete shape;
                continue;
            }
            // The offset's region lies on the left of each outline: what a
            // grown outline keeps clear of lies on its left, a shrunk one's on
            // its right, and the thinning keeps that distance.
            ThinKeepingClear(*path, SimplifyTolerance, CollinearTolerance, distance > 0);
            made.Paths.append(path);
        }
    }
    Adopt(made, result);
    return true;
}
