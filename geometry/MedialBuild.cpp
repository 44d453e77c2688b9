#include "geometry/MedialBuild.h"

#include "geometry/MedialContacts.h"
#include "geometry/MedialFlatSource.h"
#include "geometry/MedialGraph.h"
#include "geometry/MedialProgressCB.h"
#include "geometry/MedialPrune.h"
#include "geometry/MedialSteps.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

void report(MedialProgressCB* progress, float value)
{
    if (progress) progress->Update(value);
}

bool stopAt(MedialProgressCB* progress, float value)
{
    return progress && progress->Update(value);
}

// The diagram's grid step for sources within the given extent, as
// voro::chooseGrid picks it.
double gridStep(const voro::Quantization& q, double extent)
{
    if (q.fitToBounds != 1 || !(extent > 0.0)) return q.step;
    const int bits = std::max(8, std::min(30, q.bits));
    return std::max(q.minStep, extent / std::ldexp(1.0, bits));
}

// Whether every vertex clear of the boundary lies inside the region: a
// boundary the diagram saw with a gap lets the axis run out through it.
bool verticesInside(const MedialAxis& axis, const FlatSource& outer, const std::vector<FlatSource>& inner)
{
    for (const MedialVertex& v : axis.vertices) {
        // Vertices on the boundary (the corners, radius 0) have no side.
        if (!(v.radius > axis.tolerance)) continue;
        bool inside = outer.Contains(v.pos);
        for (size_t i = 0; inside && i < inner.size(); ++i)
            if (inner[i].Contains(v.pos)) inside = false;
        if (!inside) return false;
    }
    return true;
}

} // namespace

MedialAxis buildMedialAxis(const MedialSourcePath* outline, const QList<const MedialSourcePath*>& islands,
    voro::Quantization quantization, double discard, MedialProgressCB* progress)
{
    MedialAxis axis;
    if (!outline || outline->prims.isEmpty()) return axis;

    double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
    for (const MedialPathVert& v : outline->verts) {
        // A coordinate that is not a number has no place on the grid.
        if (!std::isfinite(v.pos.x) || !std::isfinite(v.pos.y)) return axis;
        minX = std::min(minX, v.pos.x);
        minY = std::min(minY, v.pos.y);
        maxX = std::max(maxX, v.pos.x);
        maxY = std::max(maxY, v.pos.y);
    }
    const double diagonal = std::hypot(maxX - minX, maxY - minY);
    // Written so that a non-finite extent counts as degenerate as well.
    if (!(diagonal >= 1e-10) || !std::isfinite(diagonal)) return axis;
    const double tolerance = 0.004 * diagonal;
    // Shorter segments are points to the radii, contacts and parabolas below
    // (squared lengths under 1e-10), and on a fitted grid a few steps at most:
    // a vertex whose first site is one would get no clearance.
    const double shortest = std::max(1e-4, 1e-8 * diagonal);

    // A spike narrower than the length under which points merge, or than a
    // few grid steps, is a line: on the grid its sides would meet or cross.
    const double hairline
        = std::max(shortest, 4.0 * gridStep(quantization, std::max(maxX - minX, maxY - minY)));

    // FlattenSources
    FlatSource outer = flattenSource(outline, 0, tolerance);
    dropShortSegments(outer, shortest);
    closeHairlineSpikes(outer, hairline);
    orientFlatSource(outer, false);
    indexFlatSource(outer);
    report(progress, 0.01f);
    std::vector<FlatSource> inner;
    inner.reserve(size_t(islands.size()));
    for (int i = 0; i < islands.size(); ++i) {
        inner.push_back(flattenSource(islands.at(i), i + 1, tolerance));
        dropShortSegments(inner.back(), shortest);
        closeHairlineSpikes(inner.back(), hairline);
        orientFlatSource(inner.back(), true);
        indexFlatSource(inner.back());
    }
    if (outer.points.size() < 3) return axis;
    axis.tolerance = tolerance;
    if (stopAt(progress, 0.02f)) return axis;

    // ComputeVoro
    QList<MedialSegmentRange> ranges;
    ranges.reserve(islands.size() + 1);
    auto addLoop = [&](const FlatSource& src) {
        ranges.append({ int(axis.segments.size()), int(src.points.size()) });
        appendLoopSegments(src, axis.segments);
        axis.origins.append(src.origins);
    };
    addLoop(outer);
    for (const FlatSource& src : inner)
        addLoop(src);
    {
        QList<voro::InputSegment> input;
        input.reserve(axis.segments.size());
        for (int i = 0; i < axis.segments.size(); ++i)
            input.append({ axis.segments.at(i).p0, axis.segments.at(i).p1, i });
        voro::Diagram diagram = voro::compute(input, quantization, progress, 0.02, 0.70);
        if (stopAt(progress, 0.70f)) return axis;

        // ComputeMedial
        computeMedialGraph(diagram, axis.segments, outer, inner, axis, progress, 0.70, 0.88);
        report(progress, 0.88f);
        if (!verticesInside(axis, outer, inner)) {
            // No axis rather than one that leads a tool out of the region.
            qWarning() << "Medial axis: a vertex lies outside the outline; the axis is left empty";
            return MedialAxis();
        }
        // DiscardIntervals: the diagram and the input go with this scope.
    }
    outer.releaseTree();
    for (FlatSource& src : inner)
        src.releaseTree();

    // A NaN discard runs the filter as well: only an exact 0 switches it off.
    if (discard != 0.0) filterMedial(axis, discard);
    splitMedial(axis);

    computeContacts(axis, ranges);
    report(progress, 0.93f);
    linkContacts(axis, ranges.size());
    sortJunctions(axis);

    generateSteps(axis);
    report(progress, 0.99f);
    cacheRightSides(axis);
    return axis;
}
