/*
 * Lets the user pick where a selected path starts and which way it runs, and shows the current
 * choice. A press looks for a vertex of the selected shapes: a hit is applied to the path at once
 * (state 1), while a miss (state 2) leaves the release to handle the click as a selection.
 * Selection changes go through the undo manager; start point changes are written directly and
 * announced as a project modification. Paint reads StartV and Direction back from the paths and
 * shares the sub-path test with the press.
 */
#include "editor/shapetools/StartPointsTool.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/BezierMath.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/ShapeSelection.h"
#include "editor/SelectionRules.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolPreferences.h"
#include "editor/ToolView.h"
#include "project/Project.h"
#include "shapes/PathShape.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoManager.h"

#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace {

constexpr float VertexHitPixels = 10.0f;

// Several runs: some primitive does not start where the one before ends.
bool HasSubPaths(const PathShape& path)
{
    const QList<Prim>& P = path.prims();
    for (int i = 1; i < P.size(); ++i) {
        if (P[i].p0 != P[i - 1].p1) return true;
    }
    return false;
}

} // namespace

// Interpolates in the shape's own coordinates, then maps the result to the scene. An index of -1
// is refused, so callers can pass on the result of a failed search; out is left untouched whenever
// this returns false.
bool PointOnPrimitive(Shape* shape, int primitive, float t, Point2& out)
{
    PathShape* path = shape ? shape->GetPath() : nullptr;
    if (!path || primitive < 0 || primitive >= path->prims().size() || t < 0.0f || t > 1.0f) return false;
    const Prim& pr = path->prims()[primitive];
    const QList<Vert>& V = path->verts();
    Point2 local;
    if (pr.type == Prim::Bezier) {
        local = BezierPoint(V[pr.p0].pos, V[pr.p0].c0, V[pr.p1].c1, V[pr.p1].pos, t);
    } else {
        local = Point2::Lerp(V[pr.p0].pos, V[pr.p1].pos, t);
    }
    out = shape->GetWorldTransform().Map(local);
    return true;
}

StartPointsTool::StartPointsTool(ToolView* view)
    : UITool(view)
{
}

const char* StartPointsTool::ToolName() const
{
    return "StartPoints";
}

bool StartPointsTool::NearestSelectedVertex(const Point2& p, Shape*& shape, int& vertex) const
{
    shape = nullptr;
    vertex = -1;
    ToolMainWindow* window = MainWindow();
    if (!window) return false;
    // The reach is 10 pixels converted to scene units, so it feels the same at any zoom. It
    // shrinks to the best distance so far, and a vertex at exactly the limit is not a hit.
    float best = VertexHitPixels * PixelSize();
    for (Shape* s : window->Selection().shapes) {
        PathShape* path = s ? s->GetPath() : nullptr;
        if (!path) continue;
        const Matrix2 world = s->GetWorldTransform();
        const QList<Vert>& V = path->verts();
        for (int i = 0; i < V.size(); ++i) {
            const float d = (world.Map(V[i].pos) - p).Length();
            // Of two vertices at one place (where sub-paths meet) the first
            // stays the one a click picks.
            if (d < best) {
                best = d;
                shape = s;
                vertex = i;
            }
        }
    }
    return shape != nullptr;
}

void StartPointsTool::MousePress(const Point2& point)
{
    pressPoint = currentPoint = point;
    active = true;
    Shape* shape = nullptr;
    int vertex = -1;
    if (!NearestSelectedVertex(point, shape, vertex)) {
        state = 2;
        return;
    }
    PathShape* path = shape->GetPath();
    const Qt::KeyboardModifiers m = Modifiers();
    const int oldStart = path->StartV;
    const int oldDirection = path->Direction;
    // Ctrl clears the start point but leaves Direction as it was.
    if (m & Qt::ControlModifier) {
        path->StartV = -1;
    } else if (path->IsClosed() || HasSubPaths(*path)) {
        path->StartV = vertex;
        path->Direction = (m & Qt::ShiftModifier) ? 1 : 0;
    } else {
        // An open path can start only at an end, and the end fixes the direction: of five
        // vertices, 0 gives direction 0 and 4 gives direction 1. Clicking vertex 2 changes
        // nothing, whatever Shift says.
        const int last = int(path->verts().size()) - 1;
        if (vertex == 0) {
            path->StartV = 0;
            path->Direction = 0;
        } else if (vertex == last) {
            path->StartV = vertex;
            path->Direction = 1;
        }
    }
    state = 1;
    // No undo step records the choice; without the event the change would
    // be lost at close without the save question.
    if (path->StartV != oldStart || path->Direction != oldDirection) {
        // The path can be a different object from the clicked shape; then both are marked.
        if (path != shape) shape->MarkModified();
        path->MarkModified();
        sendLaserEvent(LE_PROJECT_MODIFIED);
    }
    view->RequestRepaint();
}

// Works from the last stored point, so pressing a key without moving the mouse still refreshes the
// cursor.
void StartPointsTool::ModifiersChanged()
{
    Shape* shape = nullptr;
    int vertex = -1;
    if (NearestSelectedVertex(currentPoint, shape, vertex)) {
        SetPointCursor();
    } else {
        SetArrowCursor();
    }
}

void StartPointsTool::MouseMove(const Point2& point)
{
    if (!active) return;
    currentPoint = point;
    ModifiersChanged();
}

void StartPointsTool::MouseRelease(const Point2& point)
{
    releasePoint = point;
    ToolMainWindow* window = MainWindow();
    const Project* project = theApp.project;
    if (state == 2 && window && project) {
        const float px = PixelSize();
        QList<Shape*> picked;
        // The distance is compared in pixels. A longer drag picks nothing, but the empty pick
        // still goes through the modifier rules below.
        if ((releasePoint - pressPoint).Length() / px < ToolPrefs().DragSelThreshold)
            project->ShapesAtPoint(pressPoint, VertexHitPixels * px, picked, false, true);
        QList<Shape*> chosen;
        if (ApplySelectionModifiers(picked, window->Selection().shapes, Modifiers(), chosen)) {
            // Runs backwards so that removeAt does not shift entries still to be checked. If
            // nothing remains, no step is pushed and the selection stays as it is.
            for (int i = int(chosen.size()) - 1; i >= 0; --i) {
                const ShapeType type = chosen[i]->GetType();
                if (type == ShapeType::Bitmap || type == ShapeType::Group) chosen.removeAt(i);
            }
            if (!chosen.isEmpty()) UndoManager::Instance().Push(new UndoChangeSelection(chosen));
        }
    }
    state = 0;
}

void StartPointsTool::Paint(QPainter* painter, const QTransform& sceneToWidget)
{
    ToolMainWindow* window = MainWindow();
    if (!painter || !window) return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QBrush green(QColor(0, 128, 0, 128));
    const QBrush red(QColor(128, 0, 0, 128));
    const QBrush plain(QColor(64, 0, 0, 128));
    const auto square = [&](const QPointF& c, qreal side, const QBrush& brush) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(brush);
        painter->drawRect(QRectF(c.x() - side / 2, c.y() - side / 2, side, side));
    };
    // Loaded on the first paint and kept, since a pixmap needs the running GUI application.
    static const QPixmap arrowIcon(QStringLiteral(":/res/icons/direction-e-blue.png"));
    const auto arrow = [&](const QPointF& at, const Point2& towards) {
        const QPointF to = sceneToWidget.map(QPointF(towards.x, towards.y));
        // The angle is measured between widget points, so any flip or rotation in the view is
        // already included. The first argument is in widget coordinates, the second in scene
        // coordinates.
        const qreal angle = std::atan2(to.y() - at.y(), to.x() - at.x()) * 180.0 / M_PI;
        painter->save();
        painter->translate(at);
        painter->rotate(angle);
        painter->scale(2, 2);
        painter->drawPixmap(QPointF(-arrowIcon.width() / 2.0, -arrowIcon.height() / 2.0), arrowIcon);
        painter->restore();
    };
    for (Shape* s : window->Selection().shapes) {
        if (!s || !s->GetBounds().Intersects(visibleSceneRect)) continue;
        PathShape* path = s->GetPath();
        if (!path || path->verts().isEmpty()) continue;
        const Matrix2 world = s->GetWorldTransform();
        const QList<Vert>& V = path->verts();
        const QList<Prim>& P = path->prims();
        const auto widget = [&](int v) {
            const Point2 w = world.Map(V[v].pos);
            return sceneToWidget.map(QPointF(w.x, w.y));
        };
        const int start = path->StartV;
        // S is a vertex that can be drawn even when StartV is unset or out of range; start keeps
        // the raw value, so -1 still shows as a square and not an arrow.
        const int S = start < 0 || start >= V.size() ? 0 : start;
        if (HasSubPaths(*path)) {
            const int n = int(P.size());
            for (int i = 0; i < n; ++i) {
                // With several runs just their ends are marked, and StartV is not shown.
                // Primitives 0-1, 1-2, 3-4 give green at 0 and red at 2, 3 and 4.
                const bool runStart = i == 0 || P[i - 1].p1 != P[i].p0;
                if (runStart) square(widget(P[i].p0), 8, i == 0 ? green : red);
                const bool runEnd = i + 1 == n || P[i + 1].p0 != P[i].p1;
                if (runEnd) square(widget(P[i].p1), 8, red);
            }
            continue;
        }
        Point2 direction;
        bool haveDirection = false;
        int startPrim = -1, endPrim = -1;
        for (int i = 0; i < P.size(); ++i) {
            // The first match wins; -1 remains if no primitive starts or ends at S, and then no
            // direction is found.
            if (P[i].p0 == S && startPrim < 0) startPrim = i;
            if (P[i].p1 == S && endPrim < 0) endPrim = i;
        }
        if (path->IsClosed()) {
            // The target lies close to S on the side the path will run to: 5% into the primitive
            // leaving S, or, for direction 1, 95% along the one arriving there, so the arrow
            // points backwards.
            haveDirection = path->Direction == 1 ? PointOnPrimitive(s, endPrim, 0.95f, direction)
                                                 : PointOnPrimitive(s, startPrim, 0.05f, direction);
            for (int v = 0; v < V.size(); ++v) {
                if (v == S) continue;
                square(widget(v), 6, plain);
            }
            if (start >= 0 && haveDirection) {
                arrow(widget(S), direction);
            } else if (S == 0) {
                square(widget(S), 10, green);
            } else {
                square(widget(S), 6, plain);
            }
        } else {
            const int last = int(V.size()) - 1;
            // Here the arrow follows from which end S is, not from Direction; the press handler
            // sets the two together. The opposite end gets a plain square and inner vertices get
            // no mark.
            haveDirection = S == 0 ? PointOnPrimitive(s, 0, 0.05f, direction)
                                   : PointOnPrimitive(s, endPrim, 0.95f, direction);
            square(widget(S == 0 ? last : 0), 6, plain);
            if (start >= 0 && haveDirection) {
                arrow(widget(S), direction);
            } else {
                square(widget(S), 10, green);
            }
        }
    }
    painter->restore();
}
