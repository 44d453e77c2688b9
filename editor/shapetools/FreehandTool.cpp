/*
 * Collects pointer samples while the button is held and refits the tail of the stroke as they
 * arrive, so that Paint can show the result live. MousePress may anchor the stroke to a nearby
 * open path end, MouseMove extends points and rebuilds pieces, and MouseRelease decides between
 * closing, joining and leaving the stroke open before CreateShape turns pieces into a path. Points
 * before index leadIn are not part of the stroke itself, so code that walks the stroke starts at
 * leadIn. Reset runs at the press and again when the stroke is finished or cancelled.
 */
#include "editor/shapetools/FreehandTool.h"

#include "core/AppContext.h"
#include "core/CurveFlattening.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/LineIntersections.h"
#include "editor/ToolView.h"
#include "geometry/JoinShapes.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "undo/UndoImportShape.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeCommands.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// These lengths are multiplied by PixelSize() where they are used: at a pixel size of 0.1, a reach
// of 3 becomes 0.3 units.
constexpr float SampleSpacingPixels = 0.5f;
constexpr float StartReachPixels = 3.0f;
constexpr float EndReachPixels = 10.0f;
constexpr float CloseExtentPixels = 30.0f;
constexpr float CloseReachPixels = 15.0f;
constexpr float CrossingLookBackPixels = 60.0f;
constexpr float CornerAngle = 60.0f;

float Distance(const Point2& a, const Point2& b)
{
    return (a - b).Length();
}

} // namespace

FreehandTool::FreehandTool(ToolView* view)
    : UITool(view)
{
    Reset();
}

FreehandTool::~FreehandTool()
{
    SetArrowCursor();
}

const char* FreehandTool::ToolName() const
{
    return "Freehand";
}

void FreehandTool::Reset()
{
    drawing = false;
    tolerance = 0.0f;
    points.clear();
    pieces.clear();
    leadIn = 0;
    hasStartTarget = false;
    startTarget = PathEndTarget();
    extent = 0.0f;
    smoothClosure = false;
}

bool FreehandTool::FindOpenPathEnd(
    const Point2& point, float radius, const PathEndTarget* excluded, PathEndTarget& target) const
{
    const Project* project = theApp.project;
    if (!project) return false;
    const float reach = radius * PixelSize();
    // The squared reach is the first value to beat, so one comparison enforces the radius and
    // finds the nearest end. An end exactly at the reach still counts, and of two equally near
    // ends the later one wins.
    float best = reach * reach;
    bool found = false;
    const Layer* current = theApp.GetCurrentCutSetting();
    QList<Shape*> shapes;
    project->ListCurrentPageShapes(shapes, false);
    for (Shape* s : std::as_const(shapes)) {
        if (s->GetType() != ShapeType::Path || s->IsHidden() || s->IsLocked() || s->GetLayer() != current
            || s->IsClosed())
            continue;
        auto* path = static_cast<PathShape*>(s);
        const QList<Prim>& prims = path->prims();
        const QList<Vert>& verts = path->verts();
        if (prims.isEmpty()) continue;
        const Matrix2 world = s->GetWorldTransform();
        for (const int end : { 1, 0 }) {
            if (excluded && excluded->path == path && excluded->end == end) continue;
            // This relies on the primitives being stored in order along the path: its start is p0
            // of the first one and its end is p1 of the last.
            const Prim& prim = end ? prims.first() : prims.last();
            const Vert& node = verts[end ? prim.p0 : prim.p1];
            // The tangent comes from the node's control point unless it sits
            // on the node, then from the primitive's other end.
            Point2 neighbour = verts[end ? prim.p1 : prim.p0].pos;
            const Point2 control = end ? node.c0 : node.c1;
            if (prim.type == Prim::Bezier && (control - node.pos).LengthSquared() > 1e-8f)
                neighbour = control;
            const Point2 at = world.Map(node.pos);
            const Point2 outward = at - world.Map(neighbour);
            const float d2 = (at - point).LengthSquared();
            // A neighbour that falls on the node gives no direction to normalise, so such an end
            // is passed over even when it is the nearest.
            if (d2 > best || outward.Length() < 1e-4f) continue;
            best = d2;
            target = { path, end, at, outward.Normalized() };
            found = true;
        }
    }
    return found;
}

bool FreehandTool::FindStrokeEndTarget(const Point2& point, PathEndTarget& target, bool& closesSelf) const
{
    closesSelf = false;
    PathEndTarget other;
    // The end the stroke grew from is excluded, because coming back to it is handled below as
    // closing the stroke. The opposite end of the same path stays available.
    const bool found = FindOpenPathEnd(point, EndReachPixels, hasStartTarget ? &startTarget : nullptr, other);
    const float px = PixelSize();
    if (leadIn < points.size()) {
        const Point2 first = points[leadIn];
        const float toFirst = Distance(point, first);
        // The extent test keeps a short stroke, which is still near its start, from closing at
        // once. The stroke's own start must be strictly nearer than another path's end; at equal
        // distance the other path wins.
        if (extent > CloseExtentPixels * px && toFirst <= CloseReachPixels * px
            && (!found || toFirst < Distance(point, other.position))) {
            // Without a start target the path here is null, so callers must look at closesSelf
            // before using it.
            target = { startTarget.path, startTarget.end, first, startTarget.direction };
            closesSelf = true;
            return true;
        }
    }
    if (found) target = other;
    return found;
}

void FreehandTool::MousePress(const Point2& point)
{
    Reset();
    lastPointer = point;
    drawing = true;
    // The tolerance is fixed at the press, so zooming during the stroke does not change it, while
    // the reaches follow the current pixel size.
    tolerance = 2.0f * PixelSize();
    Point2 p = point;
    PathEndTarget start;
    if (FindOpenPathEnd(point, StartReachPixels, nullptr, start)) {
        startTarget = start;
        hasStartTarget = true;
        // Eight pixels back along the path, so the fit leaves its end tangentially.
        points.append(start.position - start.direction * (4.0f * tolerance));
        leadIn = 1;
        p = start.position;
    }
    points.append(p);
    redrawRequested = true;
    View()->RequestRepaint();
    endIndicator = false;
}

void FreehandTool::MouseMove(const Point2& point)
{
    lastPointer = point;
    if (drawing) {
        // Samples closer than half a pixel to the last one are dropped, together with the refit
        // and redraw. This also absorbs the repeated position sent by ModifiersChanged.
        if (!points.isEmpty() && Distance(point, points.last()) < SampleSpacingPixels * PixelSize()) return;
        points.append(point);
        // This is the greatest distance reached from the start, not the length drawn, so it does
        // not fall when the pointer comes back.
        extent = std::max(extent, Distance(point, points[std::min<int>(leadIn, int(points.size()) - 1)]));
        FitOpenStroke();
        PathEndTarget target;
        bool self = false;
        endIndicator = FindStrokeEndTarget(points.last(), target, self);
        if (endIndicator) endTarget = target;
        redrawRequested = true;
        return;
    }
    const bool before = endIndicator;
    PathEndTarget target;
    endIndicator = FindOpenPathEnd(point, StartReachPixels, nullptr, target);
    if (endIndicator) {
        endTarget = target;
        SetPointCursor();
    } else {
        SetArrowCursor();
    }
    if (endIndicator || before) redrawRequested = true;
}

void FreehandTool::FitOpenStroke()
{
    const int n = int(pieces.size());
    // The last three pieces are refitted and earlier ones stay frozen, which limits the work per
    // sample. With 5 pieces k is 2: pieces 0 and 1 stay, and fitting restarts at the first sample
    // of piece 2 in the direction of piece 1. With 3 or fewer, everything is refitted.
    const int k = n >= 4 ? n - 3 : 0;
    const int first = pieces.isEmpty() ? leadIn : pieces[k].startIndex;
    Point2 direction;
    const Point2* startTangent = nullptr;
    if (k >= 1) {
        direction = SegmentDirection(pieces[k - 1]);
        startTangent = &direction;
    } else if (hasStartTarget) {
        direction = startTarget.direction;
        startTangent = &direction;
    }
    pieces.resize(k);
    const int last = int(points.size()) - 1;
    if (first < last)
        FitCurvesWith(points, first, last, tolerance, CurveFitParams::AllKinds, CornerAngle, pieces,
            startTangent, nullptr);
}

bool FreehandTool::CloseOnSelfCrossing()
{
    const float px = PixelSize();
    if (extent <= CloseExtentPixels * px) return false;
    const int last = int(points.size()) - 1;
    // The walk stops once 30 pixels of drawn length have been passed. The search below keeps i
    // above j and l below it, so the two segments compared never share a point.
    int j = leadIn;
    float forward = 0.0f;
    while (j < last - 1 && forward < CloseExtentPixels * px) {
        forward += Distance(points[j], points[j + 1]);
        ++j;
    }
    float backward = 0.0f;
    for (int i = last - 2; i > j && backward <= CrossingLookBackPixels * px; --i) {
        for (int l = leadIn; l < j; ++l) {
            Point2 crossing;
            if (!SegmentIntersection(points[i], points[i + 1], points[l], points[l + 1], crossing)) continue;
            // The loop keeps the samples between the two segments, puts the crossing at both ends
            // and cuts off the tails outside. With l = 2 and i = 10 it holds the crossing, samples
            // 3 to 10 and the crossing again, 10 points in all.
            QList<Point2> loop;
            loop.reserve(i - l + 2);
            loop.append(crossing);
            for (int m = l + 1; m <= i; ++m)
                loop.append(points[m]);
            loop.append(crossing);
            points = loop;
            leadIn = 0;
            return true;
        }
        backward += Distance(points[i], points[i + 1]);
    }
    return false;
}

QList<Point2> FreehandTool::SimplifyPolyline(const QList<Point2>& input, float e)
{
    if (input.size() < 3) return input;
    // With e = 1 and points at 0, 0.4, 1.2, 1.9 and 2.1 on a line, the loop keeps 0 and 1.2. The
    // final point lies 0.9 from 1.2, so 1.2 is removed again and the result is 0 and 2.1.
    QList<Point2> kept { input.first() };
    for (int i = 1; i + 1 < input.size(); ++i)
        if (Distance(input[i], kept.last()) >= e) kept.append(input[i]);
    while (kept.size() > 1 && Distance(kept.last(), input.last()) < e)
        kept.removeLast();
    kept.append(input.last());
    return kept;
}

bool FreehandTool::FitClosedStroke()
{
    // The lead-in would otherwise become part of the loop. After CloseOnSelfCrossing leadIn is
    // already 0 and nothing is removed.
    points.remove(0, std::min<int>(leadIn, int(points.size())));
    leadIn = 0;
    points = SimplifyPolyline(points, SampleSpacingPixels * PixelSize());
    pieces.clear();
    CurveFitParams params;
    params.tolerance = tolerance;
    params.kinds = CurveFitParams::AllKinds;
    params.cornerAngle = CornerAngle;
    params.spanFactor = 3.0f;
    params.bulgeFactor = 0.5f;
    smoothClosure = PathEndDirections(points, params, pieces);
    return smoothClosure;
}

void FreehandTool::MouseRelease(const Point2& point)
{
    if (!drawing) return;
    MouseMove(point);
    const int n = int(points.size());
    bool closed = false;
    bool joinEnd = false;
    PathEndTarget target;
    if (leadIn >= n - 1) {
        // Nothing of the stroke's own beyond its start.
    } else if (CloseOnSelfCrossing()) {
        FitClosedStroke();
        closed = true;
    } else {
        bool self = false;
        if (FindStrokeEndTarget(points.last(), target, self)) {
            points.last() = target.position;
            const float spacing = SampleSpacingPixels * PixelSize();
            // Moving the last sample onto the target can leave earlier samples almost on top of
            // it, where they would distort the direction of the final segment. They are removed as
            // long as the stroke keeps its first point and its end.
            while (
                points.size() > leadIn + 2 && Distance(points[points.size() - 2], target.position) < spacing)
                points.removeAt(points.size() - 2);
            if (self) {
                FitClosedStroke();
                closed = true;
            } else {
                // Clearing first makes FitOpenStroke start at leadIn, so the whole stroke is
                // refitted to the moved end point.
                pieces.clear();
                FitOpenStroke();
                joinEnd = true;
            }
        }
    }
    CreateShape(joinEnd ? &target : nullptr, closed);
    Reset();
    endIndicator = false;
    redrawRequested = true;
    View()->RequestRepaint();
}

void FreehandTool::CreateShape(const PathEndTarget* end, bool closed)
{
    if (pieces.isEmpty()) return;
    Project* project = theApp.project;
    if (!project) return;
    auto* path = new PathShape;
    path->SetLayer(theApp.GetCurrentCutSetting());
    appendFreehandPieces(*path, pieces, closed, smoothClosure);
    path->InvalidateAll();
    const QString name = QCoreApplication::translate("QObject", "Freehand");
    UndoManager& history = UndoManager::Instance();
    history.BeginGroup();
    history.SetGroupName(name);
    history.Push(new UndoImportShape(QList<Shape*> { path }, name, false));
    if (!closed) {
        QList<Shape*> join;
        if (hasStartTarget && startTarget.path && project->HasShape(startTarget.path))
            join.append(startTarget.path);
        // A stroke that links both ends of one path must list that path once.
        if (end && end->path && end->path != startTarget.path && project->HasShape(end->path))
            join.append(end->path);
        if (!join.isEmpty()) {
            join.append(path);
            UndoShapeCommands undo(history);
            JoinShapes joiner;
            joiner.showProgress = false;
            joiner.undo = &undo;
            joiner.setShapes(join);
            joiner.Run();
        }
    }
    history.EndGroup();
}

bool FreehandTool::Cancel()
{
    if (!drawing) return false;
    Reset();
    redrawRequested = true;
    View()->RequestRepaint();
    sendLaserEvent(LE_REDRAW);
    return true;
}

void FreehandTool::Paint(QPainter* painter, const QTransform& sceneToWidget)
{
    painter->save();
    if (endIndicator) {
        QPen pen(QColor(0, 128, 255, 192), 0);
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::BevelJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(
            sceneToWidget.map(QPointF(endTarget.position.x, endTarget.position.y)), 5.0, 5.0);
    }
    if (drawing && !pieces.isEmpty()) {
        const auto map = [&sceneToWidget](const Point2& p) { return sceneToWidget.map(QPointF(p.x, p.y)); };
        QPainterPath stroke;
        stroke.moveTo(map(pieces.first().start));
        QList<Point2> arc;
        for (const FreehandPiece& piece : std::as_const(pieces)) {
            switch (piece.kind) {
            case FittedPiece::Arc: {
                arc.clear();
                const int count = AppendArcBeziers(
                    piece.centre, piece.radius, piece.startAngle, piece.startAngle + piece.sweep, arc);
                if (count == 0) {
                    stroke.lineTo(map(piece.end));
                    break;
                }
                for (int c = 0; c < count; ++c) {
                    const bool lastCubic = c == count - 1;
                    // Each cubic takes four entries in arc, its start included, so cubic 1 uses
                    // entries 5, 6 and 7. The last one ends on piece.end itself, so rounding in
                    // the arc leaves no gap before the next piece.
                    stroke.cubicTo(map(arc[4 * c + 1]), map(arc[4 * c + 2]),
                        map(lastCubic ? piece.end : arc[4 * c + 3]));
                }
                break;
            }
            case FittedPiece::Cubic:
                stroke.cubicTo(map(piece.control1), map(piece.control2), map(piece.end));
                break;
            default:
                stroke.lineTo(map(piece.end));
                break;
            }
        }
        const Layer* layer = theApp.GetCurrentCutSetting();
        painter->setPen(QPen(layer && layer->colour.isValid() ? layer->colour : QColor(Qt::black), 0));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(stroke);
    }
    painter->restore();
}
