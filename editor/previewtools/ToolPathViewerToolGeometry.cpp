/*
 * Turns one build result into the record the GUI thread draws. ComputeSequence runs on the worker
 * thread: ExtractRuns first reduces the toolpaths to runs of distinct segments, then one of the
 * two offset builders makes the cut area from the cutting runs and stores it in the first of them.
 * The builders rely on runs having one width per point, which ExtractRuns keeps by appending both
 * together. The ready flag is written after everything else, because from then on the GUI thread
 * may read the record.
 */
#include "editor/previewtools/ToolPathViewerTool.h"

#include "cnc/OP_INFO.h"
#include "core/CurveFlattening.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "geometry/PainterPathSimplify.h"

#include <QFuture>
#include <QHash>
#include <QPainterPathStroker>
#include <QSet>
#include <QUnhandledException>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <new>
#include <numbers>

namespace {

// Points are numbered by their exact coordinates, so repeated depth passes
// over one trace share their segments.
struct PointKey
{
    float x;
    float y;
    // There is no tolerance: traces that differ in the last bit of a coordinate are separate
    // points and are both drawn.
    bool operator==(const PointKey& other) const { return x == other.x && y == other.y; }
};

size_t qHash(const PointKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.x, key.y);
}

} // namespace

void ToolPathViewerTool::ComputeSequence(
    TOOLPATH& record, const OP_INFO& result, const cncToolDef& tool, float radius, bool variableDepth)
{
    // Anything leaving this thread would end the program: a record that
    // ran out of memory is shown as such instead.
    try {
        ExtractRuns(record, result, tool);
        if (variableDepth)
            BuildVariableWidthOffsets(record);
        else
            BuildConstantWidthOffsets(record, radius);
    } catch (const std::bad_alloc&) {
        record.outOfMemory.store(true);
    } catch (const QUnhandledException&) {
        // What a simplifying task threw, passed on by its future.
        record.outOfMemory.store(true);
    }
    // Whichever phase failed, its half-filled lists are dropped, so the record is either complete
    // or empty.
    if (record.outOfMemory.load()) {
        record.runs = QList<TOOLPATH_RUN>();
        record.startPoints = QList<QPointF>();
    }
    // Set after a failure too, or Paint would go on showing the generating banner. It comes before
    // the redraw event so that the repaint finds the record ready.
    record.ready.store(true, std::memory_order_seq_cst);
    postLaserEvent(LE_REDRAW);
}

void ToolPathViewerTool::ExtractRuns(TOOLPATH& record, const OP_INFO& result, const cncToolDef& tool)
{
    const float stockTop = result.stockTopZ;
    // The depth of the tip below the stock's top is also the height on the cutter where the
    // surface meets it. With the top at 0 and z at -2, the radius is taken 2 above the tip.
    const auto widthAt = [&](float z) { return tool.RadiusAtHeight(stockTop - z); };

    TOOLPATH_RUN current;
    QHash<PointKey, int> numbers;
    QSet<QPair<int, int>> visited;
    const auto numberOf = [&](float x, float y) {
        const auto found = numbers.constFind(PointKey { x, y });
        if (found != numbers.constEnd()) return found.value();
        const int next = int(numbers.size());
        numbers.insert(PointKey { x, y }, next);
        return next;
    };
    // A run of a single point has no segment and is dropped. The rapid flag is left alone, so the
    // next run is of the same kind unless the caller changes it.
    const auto flush = [&] {
        if (current.points.size() > 1) record.runs.append(current);
        current.points.clear();
        current.widths.clear();
        current.outline = QPainterPath();
    };

    ToolpathVert previous;
    previous.x = -100000.0f;
    previous.y = -100000.0f;
    previous.z = 0.0f;
    previous.feed = 1.0f;

    for (const Toolpath& path : result.toolpaths) {
        if (path.verts.size() < 2) continue;
        bool startRecorded = false;
        // Previous keeps its value from one toolpath to the next, so this flag is what prevents a
        // segment across the gap.
        bool hasPrevious = false;
        for (const ToolpathVert& v : path.verts) {
            // A vertex that gives neither coordinate makes no XY move, and previous stays as it
            // was.
            if (v.x == Toolpath::NotGiven && v.y == Toolpath::NotGiven) continue;
            // A plunge or lift on the spot adds no segment, but its z must be remembered. For (0,
            // 0, 5), (0, 0, -2), (10, 0, -2) the segment then starts with the width at z -2, not
            // at 5.
            if (v.x == previous.x && v.y == previous.y) {
                previous = v;
                hasPrevious = true;
                continue;
            }
            // A feed of 0 marks a rapid move, and the feed of the end vertex decides for the
            // segment leading to it.
            const bool rapid = v.feed == 0.0f;
            if (rapid != current.rapid) {
                flush();
                current.rapid = rapid;
            }
            const QPointF here(v.x, v.y);
            if (!startRecorded && !current.rapid) {
                // At most one start per toolpath, and passes that start again at the same point
                // add no second circle.
                if (!record.startPoints.contains(here)) record.startPoints.append(here);
                startRecorded = true;
            }
            const int number = numberOf(v.x, v.y);
            if (hasPrevious) {
                const int previousNumber = numberOf(previous.x, previous.y);
                // The pair is ordered, end before start. With A numbered 0 and B numbered 1, A to
                // B is (1, 0) and B to A is (0, 1), so a way back counts as a segment of its own.
                // The set spans all toolpaths of the result.
                const QPair<int, int> segment(number, previousNumber);
                if (!visited.contains(segment)) {
                    const QPointF from(previous.x, previous.y);
                    // After a skipped segment the run no longer ends where this one begins. If A
                    // to B was added and B to C skipped, C to D finds B as the last point, so the
                    // run is closed and a new one opens at C.
                    if (!current.points.isEmpty() && current.points.last() != from) {
                        flush();
                        current.points.append(from);
                        current.widths.append(widthAt(previous.z));
                    } else if (current.points.isEmpty()) {
                        current.points.append(from);
                        current.widths.append(widthAt(previous.z));
                    }
                    current.points.append(here);
                    current.widths.append(widthAt(v.z));
                    visited.insert(segment);
                }
            }
            previous = v;
            hasPrevious = true;
        }
        // The next toolpath never joins this one; the kind carries over.
        flush();
    }
}

void ToolPathViewerTool::AddCirclePolygon(QPainterPath& path, const QPointF& centre, float radius)
{
    if (radius <= 0.0f) return;
    path.moveTo(centre.x() + radius, centre.y());
    constexpr double step = 2.0 * std::numbers::pi / 24.0;
    for (int i = 1; i < 24; ++i) {
        const double angle = -i * step;
        path.lineTo(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
    }
    path.closeSubpath();
}

void ToolPathViewerTool::BuildVariableWidthOffsets(TOOLPATH& record)
{
    QPainterPath working;
    working.setFillRule(Qt::WindingFill);
    QList<QFuture<QPainterPath>> futures;
    const auto handOff = [&] {
        // Each task owns its copy; the chunks share nothing.
        QPainterPath chunk = working;
        // A new QPainterPath starts with the odd-even rule, so the winding rule has to be set
        // again for each chunk.
        working = QPainterPath();
        working.setFillRule(Qt::WindingFill);
        futures.append(QtConcurrent::run([chunk] { return SimplifyPainterPath(chunk); }));
    };

    TOOLPATH_RUN* first = nullptr;
    for (TOOLPATH_RUN& run : record.runs) {
        if (run.rapid || run.points.isEmpty()) continue;
        if (!first) first = &run;
        AddCirclePolygon(working, run.points[0], run.widths[0]);
        for (qsizetype i = 1; i < run.points.size(); ++i) {
            AddCirclePolygon(working, run.points[i], run.widths[i]);
            const QPointF p0 = run.points[i - 1];
            const QPointF p1 = run.points[i];
            const double r0 = run.widths[i - 1];
            const double r1 = run.widths[i];
            const QPointF delta = p1 - p0;
            const double h = std::hypot(delta.x(), delta.y());
            // If the distance is no more than the difference of the radii, one circle lies inside
            // the other and covers the segment: radii 1 and 4 at a distance of 2 need no quad. The
            // test also keeps the division and the square root below valid.
            if (h >= 1e-9 && h > std::abs(r1 - r0)) {
                // The two outer tangents of the circles at both ends.
                const QPointF d = delta / h;
                const double o = (r1 - r0) / h;
                const double u = std::sqrt(1.0 - o * o);
                const QPointF normal(-d.y(), d.x());
                const QPointF e = -o * d + u * normal;
                const QPointF f = -o * d - u * normal;
                working.moveTo(p0 + r0 * e);
                working.lineTo(p1 + r1 * e);
                working.lineTo(p1 + r1 * f);
                working.lineTo(p0 + r0 * f);
                working.closeSubpath();
            }
            // Tested after the circle and quad are finished, so no subpath is split between
            // chunks. A circle has about 25 elements and a quad 5, so a chunk holds some 33
            // segments.
            if (working.elementCount() > 999) handOff();
        }
    }
    if (!working.isEmpty()) handOff();

    QPainterPath collected;
    collected.setFillRule(Qt::WindingFill);
    // Waits for the tasks in the order they were handed off. A task's exception is thrown again by
    // result() and ends up in the handlers of ComputeSequence.
    for (QFuture<QPainterPath>& future : futures)
        collected.addPath(future.result());
    // A lone chunk is already simplified. Several chunks can overlap each other, so their union is
    // simplified once more.
    if (first) first->outline = futures.size() == 1 ? collected : SimplifyPainterPath(collected);
}

void ToolPathViewerTool::BuildConstantWidthOffsets(TOOLPATH& record, float radius)
{
    QPainterPath centre;
    TOOLPATH_RUN* first = nullptr;
    for (TOOLPATH_RUN& run : record.runs) {
        if (run.rapid || run.points.isEmpty()) continue;
        if (!first) first = &run;
        // Starting each run with a moveTo keeps separate runs from being joined, while a single
        // stroke covers them all.
        centre.moveTo(run.points[0]);
        for (qsizetype i = 1; i < run.points.size(); ++i)
            centre.lineTo(run.points[i]);
    }
    if (!first) return;

    QPainterPathStroker stroker;
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCurveThreshold(50);
    stroker.setWidth(2.0 * radius);
    const QPainterPath stroke = stroker.createStroke(centre);

    // The simplifier takes straight segments only: flatten the round caps
    // and joins.
    QPainterPath straight;
    straight.setFillRule(stroke.fillRule());
    QList<DPoint2> flat;
    for (int i = 0; i < stroke.elementCount(); ++i) {
        const QPainterPath::Element element = stroke.elementAt(i);
        if (element.isMoveTo()) {
            straight.moveTo(element.x, element.y);
        } else if (element.isLineTo()) {
            straight.lineTo(element.x, element.y);
        } else if (element.isCurveTo() && i + 2 < stroke.elementCount()) {
            // A cubic takes three elements: the first control point, the second and the end. Its
            // start is the position reached so far, so this is read before any line is added.
            const QPointF from = straight.currentPosition();
            const QPainterPath::Element c2 = stroke.elementAt(i + 1);
            const QPainterPath::Element end = stroke.elementAt(i + 2);
            flat.clear();
            FlattenBezier(DPoint2(from.x(), from.y()), DPoint2(element.x, element.y), DPoint2(c2.x, c2.y),
                DPoint2(end.x, end.y), 0.125, flat);
            // Begins at 1 because the curve's start is already the path's current position.
            for (qsizetype k = 1; k < flat.size(); ++k)
                straight.lineTo(flat[k].x, flat[k].y);
            // Steps over the two elements just read; the loop's own increment then moves past the
            // curve.
            i += 2;
        }
    }
    first->outline = SimplifyPainterPath(straight);
}
