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

// The shape's world copy with extra after its world transform, as the
// copies of a shape nested as one hull: a closed loop round its points.
PathShape* HullOutline(Shape* shape, float tolerance, const Matrix2& extra, std::unique_ptr<Shape>* world)
{
    std::unique_ptr<Shape> copy(shape->MakeWorldPathCopy(tolerance, extra));
    ConvexHull hull;
    AddHullShapePoints(hull, copy.get());
    hull.ComputeConvexHull();
    if (world) *world = std::move(copy);
    return PathFromPointLoop(hull.hull);
}

// The sub-paths of the shape's world copy with extra after its world
// transform, gaps closed; owned by the caller. With allowance, the copy's.
QList<PathShape*> SubPathOutlines(Shape* shape, const Matrix2& extra, float* allowance = nullptr)
{
    QList<PathShape*> out;
    std::unique_ptr<Shape> world(shape->MakeWorldPathCopy(CopyTolerance, extra));
    if (!world || world->GetType() != ShapeType::Path) return out;
    auto* path = static_cast<PathShape*>(world.get());
    if (allowance) *allowance = CopyAllowance(shape, path, CopyTolerance);
    std::vector<std::unique_ptr<PathShape>> runs = GetSubPaths(*path);
    if (runs.empty()) {
        path->CloseGaps(0.001f, false);
        world.release();
        out.append(path);
        return out;
    }
    for (std::unique_ptr<PathShape>& run : runs) {
        run->CloseGaps(0.001f, false);
        out.append(run.release());
    }
    return out;
}

// The copies made again without the translation of the shape's world
// transform, each entered against its world copy with that translation as
// its transform; none where the translation is none, or where the copies do
// not come out as many as the world ones. make(source, extra) makes the
// copies of source with extra after its world transform.
template<typename Make>
void AddOwnFrames(Shape* shape, const QList<Shape*>& copies, Make make, NestFrameMap& frames)
{
    const Matrix2 world = shape->GetWorldTransform();
    if (copies.isEmpty() || (world.dx == 0.0f && world.dy == 0.0f)) return;
    const Point2 place(world.dx, world.dy);
    QList<PathShape*> own;
    if (shape->GetType() == ShapeType::Group) {
        // A group's children lie where their transforms compose with the
        // group's, rounded to the floats there: taking the group's move off
        // afterwards leaves each a float step of that place off. The group
        // is copied unmoved instead, its children composed with its turn
        // alone.
        const std::unique_ptr<Shape> unmoved(shape->Clone(nullptr));
        Matrix2 turn = world;
        turn.SetTranslation(Point2(0.0f, 0.0f));
        unmoved->SetTransform(turn);
        unmoved->InvalidateAll();
        own = make(unmoved.get(), Matrix2 {});
    } else {
        own = make(shape, Matrix2(Point2(-place.x, -place.y)));
    }
    if (own.size() != copies.size()) {
        qDeleteAll(own);
        return;
    }
    for (qsizetype i = 0; i < own.size(); ++i) {
        own[i]->SetTransform(Matrix2(place));
        own[i]->InvalidateAll();
        frames.insert(copies[i], own[i]);
    }
}

} // namespace

Shape* MakeHullOutline(Shape* shape, const Preferences& prefs, NestSourceMap& map,
    NestAllowanceMap* allowances, NestFrameMap* frames)
{
    // The world copy the hull is taken of also tells the allowance.
    std::unique_ptr<Shape> world;
    PathShape* path = HullOutline(shape, prefs.OutputTolerance, Matrix2 {}, &world);
    if (!path) return nullptr;
    map.insert(path, shape);
    if (allowances) allowances->insert(path, CopyAllowance(shape, world.get(), prefs.OutputTolerance));
    if (frames)
        AddOwnFrames(
            shape, { path },
            [&](Shape* source, const Matrix2& extra) {
                QList<PathShape*> own;
                if (PathShape* p = HullOutline(source, prefs.OutputTolerance, extra, nullptr)) own.append(p);
                return own;
            },
            *frames);
    return path;
}

QList<Shape*> MakeNestOutlines(const QList<Shape*>& shapes, const Preferences& prefs, NestSourceMap& map,
    NestAllowanceMap* allowances, NestFrameMap* frames)
{
    QList<Shape*> out;
    for (Shape* shape : shapes) {
        if (!shape) continue;
        if (!NestsAsHull(shape)) {
            out.append(MakeShapeOutlines(shape, map, allowances, frames));
            continue;
        }
        if (Shape* hull = MakeHullOutline(shape, prefs, map, allowances, frames)) out.append(hull);
    }
    return out;
}

QList<Shape*> MakeShapeOutlines(
    Shape* shape, NestSourceMap& map, NestAllowanceMap* allowances, NestFrameMap* frames)
{
    QList<Shape*> out;
    float allowance = 0.0f;
    const QList<PathShape*> runs = SubPathOutlines(shape, Matrix2 {}, allowances ? &allowance : nullptr);
    for (PathShape* run : runs) {
        map.insert(run, shape);
        if (allowances) allowances->insert(run, allowance);
        out.append(run);
    }
    if (frames)
        AddOwnFrames(
            shape, out, [](Shape* source, const Matrix2& extra) { return SubPathOutlines(source, extra); },
            *frames);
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

namespace {

// moved: the shape the walk has moved already (the outer node's), whose
// inner rings add nothing again.
void AppendNestMoves(const PathTree::Node* node, const DMatrix2& move, const NestSourceMap& map,
    QList<Shape*>& shapes, QList<Matrix2>& transforms, bool includeInner, const Shape* moved)
{
    Shape* source = map.value(node->shape);
    if (source && source != moved) {
        const DMatrix2 parent = source->Parent
            ? DMatrix2::Of(static_cast<const Shape*>(source->Parent)->GetWorldTransform()).Inverted()
            : DMatrix2 {};
        const DMatrix2 world = DMatrix2::Of(source->GetWorldTransform());
        shapes.append(source);
        transforms.append(DMatrix2::Multiply(DMatrix2::Multiply(world, move), parent).ToFloats());
    }
    if (!includeInner) return;
    for (const PathTree::Node* child : node->children)
        AppendNestMoves(child, move, map, shapes, transforms, includeInner, source ? source : moved);
}

} // namespace

void ApplyNestMove(const PathTree::Node* node, const DMatrix2& move, const NestSourceMap& map,
    QList<Shape*>& shapes, QList<Matrix2>& transforms, bool includeInner)
{
    if (node) AppendNestMoves(node, move, map, shapes, transforms, includeInner, nullptr);
}
