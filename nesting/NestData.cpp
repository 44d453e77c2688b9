#include "nesting/NestData.h"

#include "app/Preferences.h"
#include "core/FloatRounding.h"
#include "geometry/ConvexHull.h"
#include "nesting/PolygonKernels.h"
#include "nesting/StripNester.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeContext.h"

#include <QObject>
#include <QSet>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

NestData::~NestData()
{
    // The tree points into the copies: it goes first.
    tree.Reset();
    qDeleteAll(copies);
    qDeleteAll(frames);
}

QList<Shape*> NestData::OwnFrames(const QList<Shape*>& list) const
{
    QList<Shape*> out;
    out.reserve(list.size());
    for (Shape* copy : list)
        out.append(frames.value(copy, copy));
    return out;
}

DRect2 NestData::OwnBounds(Shape* copy, double* reach) const
{
    return MovedBounds(copy, DMatrix2 {}, reach);
}

namespace {

// Calls see(point, largest coordinate so far) for each point of the copy's
// outline in its shape's own frame, moved by move after the copy's
// transform, in double.
template<typename See> void WalkMovedOutline(const NestData& data, Shape* copy, const DMatrix2& move, See see)
{
    // The frame's own transform is the translation it was made without: its
    // points there, moved by it in double, are the copy as made, which the
    // copy's transform then moves (a turn Quick Nest gave it).
    Shape* frame = data.frames.value(copy);
    Shape* outline = frame ? frame : copy;
    const DMatrix2 made = frame ? DMatrix2::Of(frame->Transform) : DMatrix2 {};
    const DMatrix2 m
        = DMatrix2::Multiply(DMatrix2::Multiply(made, DMatrix2::Of(copy->GetWorldTransform())), move);
    const PathShape* path = outline->GetPath();
    if (!path) return;
    const QList<Vert>& verts = path->verts();
    for (const Prim& p : path->prims())
        for (const int v : { p.p0, p.p1 }) {
            if (v < 0 || v >= verts.size()) continue;
            const Point2& q = verts[v].pos;
            see(m.Map(DPoint2(q.x, q.y)), std::max(std::fabs(double(q.x)), std::fabs(double(q.y))),
                v == p.p0);
        }
}

} // namespace

DRect2 NestData::MovedBounds(Shape* copy, const DMatrix2& move, double* reach) const
{
    DRect2 out;
    bool first = true;
    double largest = 0;
    WalkMovedOutline(*this, copy, move, [&](const DPoint2& at, double size, bool) {
        largest = std::max(largest, size);
        if (first) {
            out.x = at.x, out.y = at.y;
            first = false;
        } else {
            out.AddPoint(at);
        }
    });
    if (reach) *reach = largest;
    return out;
}

std::vector<DPoint2> NestData::MovedOutline(Shape* copy, const DMatrix2& move) const
{
    std::vector<DPoint2> out;
    WalkMovedOutline(*this, copy, move, [&](const DPoint2& at, double, bool start) {
        if (start) out.push_back(at);
    });
    return out;
}

Point2 SheetBounds::InDesign(float x, float y) const
{
    return Point2(float(RoundToFloat(place.x + double(x))), float(RoundToFloat(place.y + double(y))));
}

double EdgeReach(const Rect2& area, bool alongY)
{
    const double low = alongY ? area.y : area.x;
    const double extent = alongY ? area.height : area.width;
    return std::max(std::fabs(low), std::fabs(low + extent));
}

SheetBounds MeasureSheet(Shape* target)
{
    SheetBounds out;
    out.own = target->GetBounds();
    const Matrix2 world = target->GetWorldTransform();
    if (world.dx == 0.0f && world.dy == 0.0f) return out;
    // Curves are flattened through their ends, where a rectangle's extremes lie.
    const std::unique_ptr<Shape> own(target->MakeWorldPathCopy(0.05f, Matrix2(Point2(-world.dx, -world.dy))));
    if (!own || own->CountPrimitives() == 0) return out;
    out.own = own->GetBounds();
    out.place = DPoint2(world.dx, world.dy);
    return out;
}

const QString& QuickNestFailureTitle()
{
    static const QString title = QObject::tr("Quick Nest Unsuccessful");
    return title;
}

const QString& PackWiseFailureTitle()
{
    static const QString title = QObject::tr("Pack Wise Unsuccessful");
    return title;
}

Shape* FindNestTarget(const QList<Shape*>& selection, const QString& title)
{
    Shape* best = nullptr;
    RectCorners corners;
    float bestArea = -FLT_MAX;
    for (Shape* shape : selection) {
        if (!shape) continue;
        PathShape* path = shape->GetPath();
        if (!path) continue;
        const RectCorners found = path->GetRectangleCorners();
        if (!found.valid) continue;
        const Rect2 bounds = shape->GetBounds();
        const float area = bounds.width * bounds.height;
        if (area > bestArea) {
            bestArea = area;
            best = shape;
            corners = found;
        }
    }
    if (!best) {
        ShapeContext::ShowCritical(title, QObject::tr("Select a target rectangle to nest into"));
        return nullptr;
    }
    // A quarter turn in floats leaves the edges a hair off the axes: the
    // cosine of a right angle rounds to -4.4e-8 (a 4 x 8 ft sheet turned by
    // 90 degrees stands 1.1e-4 off), and the corners are floats where they
    // lie.
    const float dx = std::fabs(corners.B.x - corners.A.x), dy = std::fabs(corners.B.y - corners.A.y);
    const float far = std::max(
        { std::fabs(corners.A.x), std::fabs(corners.A.y), std::fabs(corners.B.x), std::fabs(corners.B.y) });
    const float slack = std::max({ 0.0001f, 1e-6f * std::max(dx, dy),
        2 * (std::nextafter(far, std::numeric_limits<float>::infinity()) - far) });
    if (dx > slack && dy > slack) {
        ShapeContext::ShowCritical(title, QObject::tr("Target rectangle must be axis aligned"));
        return nullptr;
    }
    return best;
}

namespace {

bool OnePartPerSource(const Shape* source)
{
    const ShapeType type = source->GetType();
    return type == ShapeType::Text || type == ShapeType::Group || type == ShapeType::VirtualArray;
}

float BoundsArea(Shape* shape)
{
    const Rect2 b = shape->GetBounds();
    return b.width * b.height;
}

} // namespace

namespace {

// Whether an outer node of the node's own shape holds it: a hole of the
// same path, or an island inside that hole.
bool HeldByItsOwnShape(const PathTree::Node* node, const NestSourceMap& sources)
{
    const Shape* source = sources.value(node->shape);
    for (const PathTree::Node* up = node->parent; up; up = up->parent)
        if (source && sources.value(up->shape) == source) return true;
    return false;
}

// A shape moves as a whole, by one placement: one whose outline is several
// loops side by side (no one of them holding the others) is nested as its
// convex hull, as a group is, rather than as parts that would each move it.
void JoinSeparateLoops(NestData& data, const Preferences& prefs, bool ownFrames)
{
    QHash<Shape*, QList<Shape*>> loopsOf;
    QList<Shape*> order;
    for (Shape* copy : std::as_const(data.copies)) {
        Shape* source = data.sources.value(copy);
        if (!source || OnePartPerSource(source)) continue;
        QList<Shape*>& loops = loopsOf[source];
        if (loops.isEmpty()) order.append(source);
        loops.append(copy);
    }
    for (Shape* source : std::as_const(order)) {
        const QList<Shape*>& loops = loopsOf[source];
        if (loops.size() < 2) continue;
        PathTree own;
        own.Build(loops, false, nullptr, 0, 0);
        const auto outermost = std::count_if(own.nodes.cbegin(), own.nodes.cend(),
            [](const PathTree::Node* n) { return n->shape && !n->parent; });
        own.Reset();
        if (outermost < 2) continue;
        Shape* hull = MakeHullOutline(
            source, prefs, data.sources, &data.allowances, ownFrames ? &data.frames : nullptr);
        const qsizetype at = data.copies.indexOf(loops.first());
        for (Shape* loop : loops) {
            data.copies.removeOne(loop);
            data.sources.remove(loop);
            data.allowances.remove(loop);
            delete data.frames.take(loop);
            delete loop;
        }
        if (hull) data.copies.insert(at, hull);
    }
}

} // namespace

std::unique_ptr<NestData> PrepareNestData(
    const QList<Shape*>& selection, const Preferences& prefs, Shape* target, bool ownFrames)
{
    auto data = std::make_unique<NestData>();
    QList<Shape*> candidates;
    for (Shape* shape : selection)
        if (shape && shape != target && shape->CountPrimitives() > 0) candidates.append(shape);
    data->copies = MakeNestOutlines(
        candidates, prefs, data->sources, &data->allowances, ownFrames ? &data->frames : nullptr);
    JoinSeparateLoops(*data, prefs, ownFrames);
    data->tree.Build(data->copies, false, nullptr, 0, 0);

    QHash<Shape*, Shape*> keptOfSource;
    for (const PathTree::Node* node : std::as_const(data->tree.nodes)) {
        if (!node->shape) continue;
        if (prefs.DockLockInner && node->depth != 0) continue;
        // The rings a shape's outer ring holds move with it, the shape once.
        if (HeldByItsOwnShape(node, data->sources)) continue;
        Shape* source = data->sources.value(node->shape);
        if (source && OnePartPerSource(source)) {
            Shape* kept = keptOfSource.value(source);
            if (kept && !(BoundsArea(node->shape) > BoundsArea(kept))) continue;
            if (kept) data->parts.removeOne(kept);
            keptOfSource.insert(source, node->shape);
        }
        data->parts.append(node->shape);
    }
    return data;
}

OrientedRect OrientedBoundingRect(Shape* shape, const Preferences& prefs)
{
    ConvexHull collector;
    collector.addShape(shape, prefs.OutputTolerance);
    collector.ComputeConvexHull();
    const QList<Point2>& hull = collector.hull;
    const qsizetype n = hull.size();
    constexpr double epsilon = 2.220446049250313e-16;

    double bestArea = std::numeric_limits<double>::max();
    double theta = 0.0;
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    bool kept = false;
    for (qsizetype i = 0; i < n; ++i) {
        const Point2& a = hull[i];
        const Point2& b = hull[(i + 1) % n];
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        if (dx * dx + dy * dy < epsilon) continue;
        double t = -std::atan2(dy, dx);
        if (std::fabs(dx) < epsilon) t = dy > 0 ? -double(1.5707963705062866) : double(1.5707963705062866);
        const double c = std::cos(t), s = std::sin(t);
        float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
        for (const Point2& p : hull) {
            const float x = float(p.x * c - p.y * s);
            const float y = float(p.x * s + p.y * c);
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
        const double area = (double(y1) - y0) * (double(x1) - x0);
        if (bestArea > area) {
            bestArea = area;
            theta = t;
            minX = x0;
            minY = y0;
            maxX = x1;
            maxY = y1;
            kept = true;
        }
    }
    if (!kept && n > 0) {
        minX = maxX = hull[0].x;
        minY = maxY = hull[0].y;
        for (const Point2& p : hull) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    OrientedRect out;
    out.x = minX;
    out.y = minY;
    out.w = maxX - minX;
    out.h = maxY - minY;
    out.phi = -theta;
    return out;
}

void CollectSources(const PathTree::Node* node, const NestData& data, bool lockInner, QList<Shape*>& out)
{
    if (!node) return;
    if (Shape* source = data.sources.value(node->shape)) out.append(source);
    if (!lockInner) return;
    for (const PathTree::Node* child : node->children)
        CollectSources(child, data, lockInner, out);
}

QList<Shape*> SourcesOfParts(const QList<Shape*>& parts, const NestData& data, bool lockInner)
{
    QList<Shape*> out;
    for (Shape* part : parts)
        if (const PathTree::Node* node = data.NodeOf(part)) CollectSources(node, data, lockInner, out);
    return out;
}

void TransformsForResult(const StripNestResult& result, const QList<Shape*>& parts, const NestData& data,
    const Point2& origin, bool lockInner, QList<Shape*>& shapes, QList<Matrix2>& transforms)
{
    for (qsizetype i = 0; i < result.transforms.size() && i < parts.size(); ++i) {
        const StripNestPartTransform& entry = result.transforms[i];
        if (!entry.placed) continue;
        const PathTree::Node* node = data.NodeOf(parts[i]);
        if (!node) continue;
        ApplyNestMove(node, entry.Then(origin), data.sources, shapes, transforms, lockInner);
    }
}

namespace {

// The units the overlap of two placed outlines is decided in, per
// millimetre from the sheet's corner: far finer than the float steps of
// any sheet a design holds.
constexpr double CheckUnits = 1 << 20;

// A placed part's outline, its ring made only once a box meets another's.
struct Footprint
{
    Shape* part = nullptr;
    DMatrix2 move;
    DRect2 box;
    double tolerance = 0;
    mutable FullNest::Contours ring;

    const FullNest::Contours& Ring(const NestData& data, const DRect2& sheet) const
    {
        if (!ring.empty()) return ring;
        FullNest::Path64 points;
        for (const DPoint2& q : data.MovedOutline(part, move))
            points.push_back(
                { std::llround((q.x - sheet.x) * CheckUnits), std::llround((q.y - sheet.y) * CheckUnits) });
        ring = { FullNest::Contour { points, {} } };
        return ring;
    }
};

bool BoxesMeet(const DRect2& a, const DRect2& b, double inset)
{
    return a.x + inset < b.x + b.width - inset && b.x + inset < a.x + a.width - inset
        && a.y + inset < b.y + b.height - inset && b.y + inset < a.y + a.height - inset;
}

// Whether the two outlines share an area that still holds a disc of the
// given radius: more than the float rounding of outlines that touch.
bool ShareDeeperThan(
    const Footprint& a, const Footprint& b, double depth, const NestData& data, const DRect2& sheet)
{
    if (!BoxesMeet(a.box, b.box, depth)) return false;
    const FullNest::Contours shared = FullNest::ClipContours(a.Ring(data, sheet), 1, b.Ring(data, sheet));
    if (shared.empty()) return false;
    return !FullNest::OffsetContours(
        shared, -depth * CheckUnits, 0.25 * depth * CheckUnits, ClipperLib::Miter)
                .empty();
}

} // namespace

std::vector<char> ApplicablePlacements(
    const NestData& data, const std::vector<NestPlacement>& placements, const DRect2& sheet, bool lockInner)
{
    std::vector<char> kept(placements.size(), 0);
    // Kept in the order of their left edges, so that a part is tried only
    // against those whose boxes may reach it.
    std::vector<Footprint> accepted;
    double widest = 0;
    QSet<Shape*> moved;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const NestPlacement& p = placements[i];
        const PathTree::Node* node = p.part ? data.NodeOf(p.part) : nullptr;
        if (!node) continue;
        QList<Shape*> shapes;
        CollectSources(node, data, lockInner, shapes);
        if (std::any_of(shapes.cbegin(), shapes.cend(), [&](Shape* s) { return moved.contains(s); }))
            continue;
        Footprint f;
        f.part = p.part;
        f.move = p.move;
        f.box = data.MovedBounds(p.part, p.move);
        // A source may lie outside its copy by the copy's allowance (a curve
        // by its chords): a layout that keeps the copy inside keeps the
        // source that close.
        const double allowance = double(data.AllowanceOf(p.part));
        const double gx = p.toleranceX + allowance, gy = p.toleranceY + allowance;
        if (!(f.box.x >= sheet.x - gx && f.box.y >= sheet.y - gy
                && f.box.x + f.box.width <= sheet.x + sheet.width + gx
                && f.box.y + f.box.height <= sheet.y + sheet.height + gy))
            continue;
        f.tolerance = std::max(p.toleranceX, p.toleranceY);
        const auto byLeft = [](const Footprint& o, double x) { return o.box.x < x; };
        const auto from = std::lower_bound(accepted.cbegin(), accepted.cend(), f.box.x - widest, byLeft);
        const auto to = std::lower_bound(from, accepted.cend(), f.box.x + f.box.width, byLeft);
        if (std::any_of(from, to, [&](const Footprint& o) {
                return ShareDeeperThan(f, o, std::max(f.tolerance, o.tolerance), data, sheet);
            }))
            continue;
        kept[i] = 1;
        widest = std::max(widest, f.box.width);
        accepted.insert(std::lower_bound(accepted.cbegin(), accepted.cend(), f.box.x, byLeft), std::move(f));
        for (Shape* s : std::as_const(shapes))
            moved.insert(s);
    }
    return kept;
}
