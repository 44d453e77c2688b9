/*
 * Turns project shapes into integer contours for nesting. ShapesToContours and ContainerOutline
 * set the curve tolerance, flatten groups into leaves, outline each leaf with ShapeOutline and
 * then solve the results together. CombineOutlines groups overlapping shapes before an even-odd
 * solve, while the merged mode unites all rings under the non-zero rule. MergeOutlines works on
 * finished contours and bridges their gaps. The flattening tolerance is global state, so it has to
 * be in place before a leaf is outlined.
 */
#include "nesting/ShapeOutlines.h"

#include "geometry/ClipperOffset.h"
#include "nesting/ContourHelpers.h"
#include "nesting/PolygonKernels.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/PathShapeList.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace FullNest {

namespace {

// Gives the part's shapes their real extent: rings dropped below these counts carry
// no area (closed) or no length (open).
constexpr std::size_t MinClosedPoints = 3;
constexpr std::size_t MinOpenPoints = 2;

// Boxes that share just an edge or corner count as touching. This is a cheap filter ahead of the
// polygon clip, so it may pass pairs that have no common area.
bool BoxesTouch(const Box& a, const Box& b)
{
    return !(a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top);
}

// Disjoint sets with path halving.
int Find(std::vector<int>& parent, int i)
{
    while (parent[static_cast<std::size_t>(i)] != i) {
        // Points i at its grandparent and continues from there, which shortens the chain for later
        // lookups. A root is its own parent, so the step is harmless next to the root.
        int& p = parent[static_cast<std::size_t>(i)];
        p = parent[static_cast<std::size_t>(p)];
        i = p;
    }
    return i;
}

} // namespace

CurveToleranceScope::CurveToleranceScope(double tolerance)
    : m_previous(ShapeListTolerance)
{
    ShapeListTolerance = static_cast<float>(tolerance);
}

CurveToleranceScope::~CurveToleranceScope()
{
    ShapeListTolerance = m_previous;
}

void CollectLeafShapes(Shape* shape, QList<Shape*>& leaves)
{
    if (!shape) return;
    if (shape->GetType() != ShapeType::Group) {
        leaves.append(shape);
        return;
    }
    for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
        CollectLeafShapes(static_cast<Shape*>(n), leaves);
}

Path64 SubPathToRing(const PathShape& subPath, bool closed, double scale)
{
    const QList<Prim>& prims = subPath.prims();
    const QList<Vert>& verts = subPath.verts();
    Path64 ring;
    ring.reserve(static_cast<std::size_t>(prims.size()) + 1);
    const auto add = [&](int v) {
        // An index outside the vertex list is skipped, so the ring can hold fewer points than the
        // run has segments. Callers therefore check the ring's size, not the segment count.
        if (v < 0 || v >= verts.size()) return;
        const Point2& p = verts[v].pos;
        ring.push_back(ScalePoint(p.x, p.y, scale));
    };
    for (const Prim& p : prims)
        add(p.p0);
    // A closed run ends where it began, so its last end point would only repeat the first vertex.
    if (!closed && !prims.isEmpty()) add(prims.last().p1);
    return ring;
}

Contours ShapeOutline(Shape* shape, const EngineOptions& options, OpenRuns open)
{
    if (!shape) return {};
    QList<PathShape*> runs;
    if (shape->GetType() == ShapeType::Bitmap) {
        // The frame through the bitmap's own transform and its groups'.
        if (shape->GetPath())
            if (PathShape* frame = shape->ToWorldPathShape(ShapeListTolerance, Matrix2 {})) {
                // Has to come before the loop below asks IsClosed, because a frame still counted
                // as open would become a thin strip instead of a solid area.
                frame->CloseGaps(0.0001f, false);
                runs.append(frame);
            }
    } else {
        PathShapeList::AppendWorldPaths(shape, runs, false);
    }

    Paths64 closedRings, openRings;
    for (PathShape* run : runs) {
        if (!run->prims().isEmpty()) {
            const bool closed = run->IsClosed();
            Path64 ring = SubPathToRing(*run, closed, options.scale);
            if (closed && ring.size() >= MinClosedPoints)
                closedRings.push_back(std::move(ring));
            else if (!closed && ring.size() >= MinOpenPoints)
                openRings.push_back(std::move(ring));
        }
        // The runs are owned here, so empty ones and those with too few points are deleted as
        // well.
        delete run;
    }

    Contours solid = UnionToContours(closedRings, FillRule::EvenOdd);
    if (open == OpenRuns::Dropped || openRings.empty()) return solid;
    // The tolerance in integer units. The offset below grows by half of it on each side: 10 units
    // give a radius of 5 and a strip 10 wide. The radius never drops below 1 unit, so very small
    // tolerances still leave a strip with area.
    const double units = options.tolerance * options.scale;
    ClipperLib::ClipperOffset offset(2.0, std::max(1.0, units));
    offset.AddPaths(openRings, ClipperLib::Round, ClipperLib::OpenRound);
    Paths64 strips;
    offset.Execute(std::max(1.0, 0.5 * units), strips);
    // Non-zero keeps places where strips cross solid; even-odd could cut them out.
    const Contours stripContours = UnionToContours(strips, FillRule::NonZero);
    if (solid.empty()) return stripContours;
    return ClipContours(solid, 2, stripContours);
}

Contours CombineOutlines(const std::vector<Contours>& outlines)
{
    const int n = static_cast<int>(outlines.size());
    if (n == 0) return {};
    if (n == 1) return outlines.front();
    std::vector<Box> boxes(static_cast<std::size_t>(n));
    std::vector<double> areas(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        boxes[static_cast<std::size_t>(i)] = ContoursBox(outlines[static_cast<std::size_t>(i)]);
        areas[static_cast<std::size_t>(i)] = std::fabs(ContoursArea(outlines[static_cast<std::size_t>(i)]));
    }
    std::vector<int> parent(static_cast<std::size_t>(n));
    std::iota(parent.begin(), parent.end(), 0);
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (!BoxesTouch(boxes[static_cast<std::size_t>(i)], boxes[static_cast<std::size_t>(j)])) continue;
            const int ri = Find(parent, i), rj = Find(parent, j);
            // Already in one group through other shapes, so the costly clip is spared.
            if (ri == rj) continue;
            const double g = std::min(areas[static_cast<std::size_t>(i)], areas[static_cast<std::size_t>(j)]);
            // With areas of 1,000,000 and 4,000,000, g is 1,000,000 and the margin 2, so the
            // shapes join only if their common area lies between 2 and 999,998. A contained shape
            // shares its full 1,000,000 and stays apart. An empty outline has g = 0 and can never
            // join.
            const double margin = 1 + 0.000001 * g;
            const double common = std::fabs(ContoursArea(ClipContours(
                outlines[static_cast<std::size_t>(i)], 1, outlines[static_cast<std::size_t>(j)])));
            // Shapes that only touch stay apart, and so does a shape lying inside
            // another: the even-odd solve below makes it a hole.
            if (margin < common && common < g - margin) parent[static_cast<std::size_t>(rj)] = ri;
        }
    }
    std::vector<Contours> groups(static_cast<std::size_t>(n));
    std::vector<bool> filled(static_cast<std::size_t>(n), false);
    for (int i = 0; i < n; ++i) {
        // Each group gathers in its root's slot; the other slots stay empty and add no rings
        // below.
        const std::size_t r = static_cast<std::size_t>(Find(parent, i));
        if (!filled[r]) {
            groups[r] = outlines[static_cast<std::size_t>(i)];
            filled[r] = true;
        } else {
            groups[r] = ClipContours(groups[r], 2, outlines[static_cast<std::size_t>(i)]);
        }
    }
    Paths64 rings;
    for (const Contours& g : groups) {
        for (const Contour& c : g) {
            rings.push_back(c.outer);
            rings.insert(rings.end(), c.holes.begin(), c.holes.end());
        }
    }
    return UnionToContours(rings, FillRule::EvenOdd);
}

Contours MergeOutlines(const Contours& contours, const EngineOptions& options)
{
    const Box box = ContoursBox(contours);
    // A box of 200 by 100 units gives d = 15, so gaps up to about 30 wide are bridged. An empty or
    // flat box gives 0 and the input comes back unchanged.
    const double d = box.IsEmpty()
        ? 0
        : 0.15 * static_cast<double>(std::min(box.right - box.left, box.bottom - box.top));
    if (d <= 0) return contours;
    const double arc = 4 * std::max(1.0, options.scale * options.tolerance);
    const Contours closed
        = OffsetContours(OffsetContours(contours, d, arc, ClipperLib::Round), -d, arc, ClipperLib::Round);
    // Uniting with the input restores any detail lost in growing and shrinking; taking the outer
    // shells then fills every hole.
    const Contours filled = OuterShells(ClipContours(closed, 2, contours));
    if (!options.partsInHoles) return filled;
    // Shells minus the input leaves exactly the input's own holes. Cutting these out again reopens
    // them, while the bridged gaps stay filled.
    const Contours holes = ClipContours(OuterShells(contours), 3, contours);
    if (holes.empty()) return filled;
    return ClipContours(filled, 3, holes);
}

Contours ShapesToContours(const QList<Shape*>& shapes, const EngineOptions& options, ContourMode mode)
{
    // Must outlive the loop over the leaves, since ShapeOutline flattens at the global tolerance.
    const CurveToleranceScope tolerance(options.tolerance);
    QList<Shape*> leaves;
    for (Shape* s : shapes)
        CollectLeafShapes(s, leaves);
    std::vector<Contours> outlines;
    outlines.reserve(static_cast<std::size_t>(leaves.size()));
    for (Shape* leaf : leaves)
        outlines.push_back(ShapeOutline(leaf, options));
    if (mode == ContourMode::Combined) return CombineOutlines(outlines);
    Paths64 rings;
    for (const Contours& o : outlines) {
        const Paths64 r = ContoursToPaths(o);
        rings.insert(rings.end(), r.begin(), r.end());
    }
    return UnionToContours(rings, FillRule::NonZero);
}

Contours ContainerOutline(Shape* container, const EngineOptions& options)
{
    const CurveToleranceScope tolerance(options.tolerance);
    QList<Shape*> leaves;
    CollectLeafShapes(container, leaves);
    std::vector<Contours> outlines;
    outlines.reserve(static_cast<std::size_t>(leaves.size()));
    for (Shape* leaf : leaves)
        outlines.push_back(ShapeOutline(leaf, options, OpenRuns::Dropped));
    // Leaves with only open runs contribute empty outlines, and a null container has no leaves, so
    // both give an empty result.
    return CombineOutlines(outlines);
}

} // namespace FullNest
