#include "nesting/NestOutlines.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "geometry/ConvexHull.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/WriterShapes.h"

#include <cmath>
#include <memory>

namespace {

// Nested as a whole: their members or cells cannot be moved one by one.
bool NestsAsHull(const Shape* shape)
{
    const ShapeType type = shape->GetType();
    return type == ShapeType::Text || type == ShapeType::Group || type == ShapeType::VirtualArray;
}

// The curve tolerance of the shape outline copies, and the deviation the
// world copies' simplification allows itself.
constexpr float CopyTolerance = 0.05f;
constexpr float SimplifyTolerance = 0.0025f;

bool HasCurves(Shape* shape)
{
    switch (shape->GetType()) {
    case ShapeType::Text:
        return true;
    case ShapeType::Group:
        for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
            if (HasCurves(static_cast<Shape*>(n))) return true;
        return false;
    case ShapeType::VirtualArray:
        for (Shape* source : std::as_const(static_cast<ArrayShape*>(shape)->Sources))
            if (source && HasCurves(source)) return true;
        return false;
    default: {
        const PathShape* path = shape->GetPath();
        return path && !path->IsAllLines();
    }
    }
}

// How far the shape's outline may lie outside a world copy made of it at
// tolerance: a curve by its chords, a straight outline by the segments its
// simplification merged.
float CopyAllowance(Shape* shape, Shape* world, float tolerance)
{
    if (HasCurves(shape)) return tolerance + SimplifyTolerance;
    return world && world->CountPrimitives() < shape->CountPrimitives() ? SimplifyTolerance : 0.0f;
}

} // namespace

QList<Shape*> MakeNestOutlines(
    const QList<Shape*>& shapes, const Preferences& prefs, NestSourceMap& map, NestAllowanceMap* allowances)
{
    QList<Shape*> out;
    ConvexHull hull;
    for (Shape* shape : shapes) {
        if (!shape) continue;
        if (!NestsAsHull(shape)) {
            out.append(MakeShapeOutlines(shape, map, allowances));
            continue;
        }
        // The world copy the hull is taken of also tells the allowance.
        const std::unique_ptr<Shape> world(shape->MakeWorldPathCopy(prefs.OutputTolerance));
        hull.clear();
        AddHullShapePoints(hull, world.get());
        hull.ComputeConvexHull();
        if (PathShape* path = PathFromPointLoop(hull.hull)) {
            map.insert(path, shape);
            if (allowances)
                allowances->insert(path, CopyAllowance(shape, world.get(), prefs.OutputTolerance));
            out.append(path);
        }
    }
    return out;
}

QList<Shape*> MakeShapeOutlines(Shape* shape, NestSourceMap& map, NestAllowanceMap* allowances)
{
    QList<Shape*> out;
    std::unique_ptr<Shape> world(shape->MakeWorldPathCopy(CopyTolerance));
    if (!world || world->GetType() != ShapeType::Path) return out;
    auto* path = static_cast<PathShape*>(world.get());
    const float allowance = allowances ? CopyAllowance(shape, path, CopyTolerance) : 0.0f;
    std::vector<std::unique_ptr<PathShape>> runs = GetSubPaths(*path);
    if (runs.empty()) {
        path->CloseGaps(0.001f, false);
        map.insert(path, shape);
        if (allowances) allowances->insert(path, allowance);
        out.append(world.release());
        return out;
    }
    for (std::unique_ptr<PathShape>& run : runs) {
        run->CloseGaps(0.001f, false);
        map.insert(run.get(), shape);
        if (allowances) allowances->insert(run.get(), allowance);
        out.append(run.release());
    }
    return out;
}

PathShape* PathFromPointLoop(const QList<Point2>& points)
{
    const int n = int(points.size());
    if (n < 2) return nullptr;
    const Point2& first = points.first();
    const Point2& last = points.last();
    // A last point that repeats the first closes the loop on vertex 0.
    const bool repeats = std::hypot(double(last.x) - first.x, double(last.y) - first.y) <= 1e-4;
    const int count = repeats ? n - 1 : n;
    auto* path = new PathShape;
    path->SetLayer(theApp.GetCutSetting(0));
    const Point2 control(1.0f, 0.0f);
    for (int i = 0; i < count; ++i)
        path->AddVert(Vert(points[i], control, control));
    for (int i = 0; i + 1 < count; ++i)
        path->AddPrim(Prim::Line, i, i + 1);
    path->AddPrim(Prim::Line, count - 1, 0);
    return path;
}

void ApplyNestMove(const PathTree::Node* node, const Matrix2& move, const NestSourceMap& map,
    QList<Shape*>& shapes, QList<Matrix2>& transforms, bool includeInner)
{
    if (!node) return;
    if (Shape* source = map.value(node->shape)) {
        const Matrix2 parent = source->Parent ? static_cast<const Shape*>(source->Parent)->GetWorldTransform()
                                              : Matrix2::Identity;
        const Matrix2 world = source->GetWorldTransform();
        shapes.append(source);
        transforms.append(Matrix2::Multiply(Matrix2::Multiply(world, move), parent.Inverted()));
    }
    if (!includeInner) return;
    for (const PathTree::Node* child : node->children)
        ApplyNestMove(child, move, map, shapes, transforms, includeInner);
}
