#include "nesting/StripNester.h"

#include "app/Preferences.h"
#include "core/FloatRounding.h"
#include "geometry/ShapeOffsetter.h"
#include "nesting/NestData.h"
#include "nesting/PlacedOutline.h"
#include "nesting/StripOptimizer.h"
#include "shapes/PathShape.h"
#include "shapes/Shape.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// The items' point arrays are the outlines' points read as float pairs.
static_assert(sizeof(Point2) == 2 * sizeof(float));
// Narrower outlines than this are widened to it: the optimiser wants area.
constexpr float Thinnest = 0.5f;

// The start points of the path's segments in world space.
std::vector<Point2> StartPoints(PathShape* path)
{
    std::vector<Point2> points;
    const Matrix2 world = path->GetWorldTransform();
    for (const Prim& p : path->prims())
        points.push_back(world.Map(path->verts()[p.p0].pos));
    return points;
}

// The offsetter's own grid: its default, and how fine the grid of an
// outline's offset is made, in steps of the floats where the outline lies.
constexpr double OffsetGrid = 2048;
constexpr double GridStepsPerFloatStep = 4;
constexpr double FinestGrid = double(1 << 24);

// The path grown by d (open paths around both sides); empty when the grown
// outline is not one path of more than two segments.
std::vector<Point2> OffsetOutline(PathShape* path, float d)
{
    ShapeOffsetter offsetter;
    offsetter.inputs = { path };
    offsetter.delta = d;
    // The offsetter rounds its points to a grid of its own, a 2048th by
    // default: coarser than floats hold a part a metre long, so that a panel
    // as high as the sheet, grown by half the spacing, stood a grid step
    // higher than the sheet grown by the spacing. A grid a few times finer
    // than the floats where the grown outline reaches keeps it as exact as
    // its floats; the arc tolerance, in grid units, follows, so that arcs
    // keep their steps.
    const Rect2 b = path->GetBounds();
    const double reach = std::max({ std::fabs(double(b.x)), std::fabs(double(b.y)),
                             std::fabs(double(b.Right())), std::fabs(double(b.Bottom())) })
        + double(d);
    const double fine = std::min(GridStepsPerFloatStep / StripOpt::FloatStepAt(reach), FinestGrid);
    offsetter.scale = std::max(OffsetGrid, std::exp2(std::floor(std::log2(fine))));
    offsetter.arcTolerance = (d < 0.2f ? 0.8 : 2.0) * offsetter.scale / OffsetGrid;
    offsetter.Offset(false, false);
    QList<Shape*> taken;
    offsetter.TakeResultShapes(taken);
    std::vector<Point2> points;
    if (taken.size() == 1 && taken[0]->GetType() == ShapeType::Path) {
        auto* grown = static_cast<PathShape*>(taken[0]);
        if (grown->prims().size() > 2) points = StartPoints(grown);
    }
    qDeleteAll(taken);
    return points;
}

// The start points less each one that lies within a small tolerance of one
// already kept; dropped says whether any was left out.
std::vector<Point2> DistinctStartPoints(PathShape* path, bool& dropped)
{
    std::vector<Point2> kept;
    dropped = false;
    for (const Point2& p : StartPoints(path)) {
        const float t = std::max(std::max(std::fabs(p.x), std::fabs(p.y)) * 0.00001f, 0.0001f);
        const bool near = std::any_of(kept.begin(), kept.end(),
            [&](const Point2& q) { return std::fabs(q.x - p.x) <= t && std::fabs(q.y - p.y) <= t; });
        if (near)
            dropped = true;
        else
            kept.push_back(p);
    }
    return kept;
}

bool Usable(const std::vector<Point2>& points)
{
    if (points.size() < 3) return false;
    float minX = std::numeric_limits<float>::max(), minY = minX, maxX = -minX, maxY = -minX;
    for (const Point2& p : points) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    return maxX - minX >= Thinnest && maxY - minY >= Thinnest;
}

// The shape's oriented bounding rectangle, each side at least the thinnest
// size, padded by the whole padding; empty when the shape is a mere speck.
std::vector<Point2> FallbackRectangle(Shape* shape, const Preferences& prefs)
{
    const Rect2 bounds = shape->GetBounds();
    if (bounds.width < Thinnest && bounds.height < Thinnest) return {};
    const OrientedRect r = OrientedBoundingRect(shape, prefs);
    const float g = prefs.DockPadding > 0 ? prefs.DockPadding : 0.0f;
    const float hx = (std::max(Thinnest, r.w) + g) / 2, hy = (std::max(Thinnest, r.h) + g) / 2;
    const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    const double c = std::cos(r.phi), s = std::sin(r.phi);
    std::vector<Point2> corners;
    for (const auto& [u, v] :
        { std::pair { cx - hx, cy - hy }, { cx + hx, cy - hy }, { cx + hx, cy + hy }, { cx - hx, cy + hy } })
        corners.emplace_back(float(u * c - v * s), float(u * s + v * c));
    return corners;
}

std::vector<std::array<float, 2>> AsPairs(const std::vector<Point2>& outline)
{
    std::vector<std::array<float, 2>> points;
    points.reserve(outline.size());
    for (const Point2& p : outline)
        points.push_back({ p.x, p.y });
    return points;
}

// Whether the optimiser places the outline, its points rounded out to reach,
// at some turn of the list: the test it makes itself, so that what passes
// here never fails its run.
bool FitsSomeTurn(
    const std::vector<Point2>& outline, const std::vector<float>& rotations, float stripHeight, float reach)
{
    const std::vector<std::array<float, 2>> points = AsPairs(outline);
    return std::any_of(rotations.begin(), rotations.end(),
        [&](float angle) { return StripOpt::FitsStrip(points, angle, stripHeight, reach); });
}

// The path as the nester measures it: where its world transform only moves
// it, a copy without that move (owned), the move going to place; else the
// path itself, measured in the world. Floats far from the origin hold a
// part's size less exactly than its own do.
PathShape* InOwnFrame(PathShape* path, std::unique_ptr<PathShape>& owned, DPoint2& place)
{
    const Matrix2 world = path->GetWorldTransform();
    place = DPoint2(0, 0);
    if (!world.IsTranslationOnly() || (world.dx == 0.0f && world.dy == 0.0f)) return path;
    owned.reset(static_cast<PathShape*>(path->Clone(nullptr)));
    owned->SetTransform(Matrix2 {});
    owned->InvalidateAll();
    place = DPoint2(world.dx, world.dy);
    return owned.get();
}

// The outline's own corner (its smallest x and y) where every point's offset
// from it is a float exactly, so that the outline handed over from there is
// the one measured; else (0, 0).
Point2 OwnCorner(const std::vector<Point2>& outline)
{
    float x = std::numeric_limits<float>::max(), y = x;
    for (const Point2& p : outline)
        x = std::min(x, p.x), y = std::min(y, p.y);
    for (const Point2& p : outline)
        if (!IsFloat(double(p.x) - double(x)) || !IsFloat(double(p.y) - double(y))) return Point2(0, 0);
    return Point2(x, y);
}

// What the placement does to the shape's points, in double: back by offset
// (from where its outline was measured), the turn as the optimiser maps it,
// then the translation.
DMatrix2 PlacementMove(const StripNestPlacement& p, const DPoint2& offset)
{
    double c = 1, s = 0;
    StripOpt::Turn(p.rotation_deg, c, s);
    const double tx = double(p.x) - (c * offset.x - s * offset.y);
    const double ty = double(p.y) - (s * offset.x + c * offset.y);
    // 0 - s: a turn of none keeps its zeros positive.
    return DMatrix2(c, s, 0.0 - s, c, tx, ty);
}

} // namespace

DMatrix2 StripNestPartTransform::Then(const Point2& origin) const
{
    DMatrix2 m = precise.value_or(DMatrix2::Of(transform));
    m.dx += double(origin.x);
    m.dy += double(origin.y);
    return m;
}

StripNester::StripNester(const Preferences& prefs, float stripHeight, const QList<Shape*>& shapes,
    float rotationStep, double sheetReach)
    : shapeCount(int(shapes.size()))
    , handle(stripnest_create())
{
    if (prefs.DockQuickNestLockRotation) {
        rotations = { 0.0f };
    } else if (rotationStep > 0) {
        const int n = int(360.0f / rotationStep);
        for (int i = 0; i < n; ++i)
            rotations.push_back(float(i) * rotationStep);
    }

    for (int i = 0; i < shapeCount; ++i) {
        Shape* shape = shapes[i];
        if (!shape || shape->GetType() != ShapeType::Path) continue;
        if (static_cast<PathShape*>(shape)->prims().isEmpty()) {
            skipped.insert(i);
            continue;
        }
        std::unique_ptr<PathShape> owned;
        DPoint2 place;
        PathShape* path = InOwnFrame(static_cast<PathShape*>(shape), owned, place);
        float d = prefs.DockPadding > 0 ? prefs.DockPadding / 2 : 0.0f;
        if (!path->IsClosed()) d = std::max(d, Thinnest);
        std::vector<Point2> outline;
        if (d > 0) {
            outline = OffsetOutline(path, d);
            if (!Usable(outline)) outline.clear();
        } else {
            bool dropped = false;
            outline = DistinctStartPoints(path, dropped);
            if (dropped || !Usable(outline)) outline.clear();
        }
        if (outline.empty()) outline = FallbackRectangle(path, prefs);
        if (outline.empty() || rotations.empty()) {
            skipped.insert(i);
            continue;
        }
        // Points measured where the part is drawn (a file's points lie
        // there) hold its size only to the float step there, whether or not
        // they go over from its corner, and a sheet's edges drawn farther
        // out hold its height only to the step there: the optimiser allows
        // for the larger.
        const float reach = float(std::max(StripOpt::Reach(AsPairs(outline)), sheetReach));
        const Point2 corner = OwnCorner(outline);
        for (Point2& p : outline)
            p = Point2(p.x - corner.x, p.y - corner.y);
        if (!FitsSomeTurn(outline, rotations, stripHeight, reach)) {
            skipped.insert(i);
            continue;
        }
        outlines.push_back(std::move(outline));
        offsets.emplace_back(place.x + double(corner.x), place.y + double(corner.y));
        reaches.push_back(reach);
        itemShapes.push_back(i);
    }
    // The records point into the vectors, which no longer grow.
    items.reserve(outlines.size());
    for (std::size_t k = 0; k < outlines.size(); ++k) {
        StripNestItem item {};
        item.id = k;
        item.demand = 1;
        item.rotations = rotations.data();
        item.rotation_count = std::uint32_t(rotations.size());
        item.points = &outlines[k].front().x;
        item.point_count = std::uint32_t(outlines[k].size());
        item.drawn_reach = reaches[k];
        items.push_back(item);
    }
    instance.name = "packwise";
    instance.strip_height = stripHeight;
    instance.items = items.data();
    instance.item_count = std::uint32_t(items.size());
}

StripNester::~StripNester()
{
    {
        std::lock_guard lock(progressLock);
        progress = nullptr;
    }
    stripnest_free(handle);
}

StripNestResult StripNester::Run(Progress report, int seconds)
{
    {
        std::lock_guard lock(progressLock);
        progress = std::move(report);
    }
    StripNestResult result;
    if (items.empty()) {
        result.status = StripNestFailed;
        result.message = QStringLiteral("No valid shapes to nest");
    } else {
        const auto [explore, compress] = SplitSeconds(seconds);
        StripNestSolution solution {};
        if (stripnest_run(handle, &instance, std::uint64_t(std::max(0, explore)),
                std::uint64_t(std::max(0, compress)), 0, 1, &StripNester::OnProgress, this, &solution)
            != 0) {
            const char* error = stripnest_last_error();
            result.status = StripNestFailed;
            result.message = error ? QString::fromUtf8(error) : QStringLiteral("Unknown optimizer error");
            stripnest_free_error(error);
        } else {
            result = Convert(solution);
        }
        stripnest_free_result(&solution);
    }
    std::lock_guard lock(progressLock);
    progress = nullptr;
    return result;
}

std::pair<int, int> StripNester::SplitSeconds(int seconds)
{
    const std::int32_t explore = std::int32_t(seconds) * 80 / 100;
    return { explore, std::int32_t(seconds) - explore };
}

void StripNester::Stop()
{
    if (handle) stripnest_request_stop(handle);
}

StripNestResult StripNester::Convert(const StripNestSolution& solution) const
{
    StripNestResult result;
    result.status = StripNestDone;
    result.stripWidth = solution.strip_width;
    result.density = solution.density;
    result.transforms.resize(shapeCount);
    result.skipped = skipped;
    for (std::uint32_t k = 0; solution.placements && k < solution.placement_count; ++k) {
        const StripNestPlacement& p = solution.placements[k];
        const std::int32_t item = std::int32_t(std::uint32_t(p.item_id & 0xffffffffu));
        if (item < 0 || item >= ItemCount()) continue;
        const std::int64_t shape = itemShapes[std::size_t(item)];
        if (shape < 0 || shape >= shapeCount) continue;
        const DMatrix2 move = PlacementMove(p, offsets[std::size_t(item)]);
        result.transforms[qsizetype(shape)]
            = { move.ToFloats(), true, move, StripOpt::HeightToleranceAt(reaches[std::size_t(item)]) };
    }
    return result;
}

void StripNester::OnProgress(const StripNestSolution* solution, int32_t phase, void* userData)
{
    auto* self = static_cast<StripNester*>(userData);
    if (!self || !solution) return;
    std::lock_guard lock(self->progressLock);
    if (self->progress) self->progress(self->Convert(*solution), phase);
}

void ShowPackWiseLayout(const StripNestResult& result, const QList<Shape*>& parts, const NestData& data,
    const Point2& origin, float spacing, bool lockInner)
{
    QList<Shape*> shapes;
    QList<Matrix2> transforms;
    TransformsForResult(result, parts, data, origin, lockInner, shapes, transforms);
    QSet<Shape*> moved;
    for (qsizetype i = 0; i < shapes.size(); ++i) {
        shapes[i]->SetTransform(transforms[i]);
        shapes[i]->InvalidateAll();
        moved.insert(shapes[i]);
    }
    // Parts the layout left out wait at the left of the strip, out of the way.
    const float x0 = origin.x - spacing / 2;
    for (Shape* part : parts) {
        if (!data.NodeOf(part)) continue;
        Shape* source = data.sources.value(part);
        if (!source || moved.contains(source)) continue;
        source->InvalidateAll();
        const Rect2 bounds = source->GetBounds();
        source->Translate(Point2(x0 - bounds.Right(), 0.0f));
        source->InvalidateAll();
        moved.insert(source);
    }
}
