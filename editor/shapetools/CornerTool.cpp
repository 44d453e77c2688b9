/*
 * Gives the corner tools their common steps: finding the corner near the pointer, applying or
 * removing a relief, picking shapes and drawing markers and previews. A derived tool keeps the
 * hovered shape and the state up to date, and the methods that apply, remove, preview or explain a
 * relief read them from there. Hit tests work in world coordinates with tolerances made from
 * pixels, while drawing maps to the widget first so that sizes stay constant. Changes reach the
 * history as one step each, and attempts that change nothing are not pushed.
 */
#include "editor/shapetools/CornerTool.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/CurveFlattening.h"
#include "core/ShapeSelection.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolPreferences.h"
#include "editor/ToolView.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoGroup.h"
#include "undo/UndoManager.h"
#include "undo/parametric/UndoConvertToPath.h"
#include "undo/path/UndoRemoveFillet.h"

#include <QPainter>

#include <cmath>
#include <numbers>

CornerTool::CornerTool(ToolView* view, int initialState)
    : UITool(view)
    , state(initialState)
{
    if (ToolMainWindow* window = MainWindow()) window->ShowToolOption(true);
}

CornerTool::~CornerTool()
{
    if (ToolMainWindow* window = MainWindow()) window->ShowToolOption(false);
}

bool CornerTool::IsCornerCapable(const Shape* shape)
{
    return shape && (shape->GetType() == ShapeType::Path || IsParametricCorner(shape));
}

bool CornerTool::IsParametricCorner(const Shape* shape)
{
    if (!shape) return false;
    switch (shape->GetType()) {
    case ShapeType::Rect:
    case ShapeType::Polygon:
    case ShapeType::Star:
    case ShapeType::DualStar:
        return true;
    default:
        return false;
    }
}

float CornerTool::Radius() const
{
    ToolMainWindow* window = MainWindow();
    return window ? window->ToolOptionValue() : 0.0f;
}

float CornerTool::HitTolerance() const
{
    return float(NodeMarkerSize()) * PixelSize();
}

bool CornerTool::NearestCornerVertex(
    const Point2& p, float tolerance, Shape*& shape, int& vertex, float& distance) const
{
    shape = nullptr;
    vertex = -1;
    distance = 1e26f;
    ToolMainWindow* window = MainWindow();
    if (!window) return false;
    Shape* nodeShape = nullptr;
    int nodeIndex = -1;
    bool nodeIsVertex = false;
    const auto consider = [&](Shape* s, const Point2& at, int index, bool isVertex) {
        const float d = (at - p).Length();
        // Both comparisons are strict: a node exactly at the tolerance does not count, and on a
        // tie the first one visited stays.
        if (d < tolerance && d < distance) {
            distance = d;
            nodeShape = s;
            nodeIndex = index;
            nodeIsVertex = isVertex;
        }
    };
    for (Shape* s : window->Selection().shapes) {
        if (!IsCornerCapable(s) || s->IsLocked() || s->IsHidden()) continue;
        // A cheap test on the bounds, widened by the tolerance, that spares walking the nodes of
        // shapes far from the pointer.
        if (!s->GetBounds().ContainsNear(p, tolerance)) continue;
        PathShape* path = s->GetPath();
        if (!path) continue;
        const Matrix2 world = s->GetWorldTransform();
        const QList<Vert>& V = path->verts();
        // A shape's vertices go before its control points. As ties keep the first node, a control
        // point lying exactly on its vertex does not hide that vertex.
        for (int i = 0; i < V.size(); ++i)
            consider(s, world.Map(V[i].pos), i, true);
        for (const Prim& pr : path->prims()) {
            // Only cubic primitives have control points in use: c0 of the start vertex and c1 of
            // the end vertex.
            if (pr.type != Prim::Bezier) continue;
            consider(s, world.Map(V[pr.p0].c0), pr.p0, false);
            consider(s, world.Map(V[pr.p1].c1), pr.p1, false);
        }
    }
    // The distance stays set even on this failure, so a caller can still tell how near the closest
    // node was.
    if (!nodeIsVertex) return false;
    shape = nodeShape;
    vertex = nodeIndex;
    return true;
}

bool CornerTool::ApplyRelief(const std::function<UndoNode*(Shape* shape)>& apply)
{
    if (!hovered) return false;
    UndoManager& history = UndoManager::Instance();
    if (hovered->GetType() == ShapeType::Path) {
        UndoNode* step = apply(hovered);
        if (!step) return false;
        history.Push(step);
        return true;
    }
    if (!IsParametricCorner(hovered)) return false;
    // The conversion takes effect on construction, which is why giving up below has to undo it
    // before deleting it.
    auto* conversion = new UndoConvertToPath(hovered);
    Shape* original = hovered;
    UndoNode* relief = nullptr;
    // A relief needs one definite path to work on; a conversion into none or several is taken back
    // like a failed relief. While apply runs, hovered already points at the new path, and on
    // success it stays there because the original shape has been replaced.
    if (conversion->paths.size() == 1) {
        hovered = conversion->paths.first();
        relief = apply(hovered);
    }
    if (!relief) {
        conversion->Undo();
        delete conversion;
        hovered = original;
        return false;
    }
    auto* group = new UndoGroup(conversion->DisplayName());
    group->children.InsertAfter(nullptr, conversion);
    group->children.InsertAfter(nullptr, relief);
    history.Push(group);
    return true;
}

void CornerTool::CornerSelectionPick(const Point2& release)
{
    ToolMainWindow* window = MainWindow();
    const Project* project = theApp.project;
    if (!window || !project) return;
    const float px = PixelSize();
    QList<Shape*> picked;
    // The distance is compared in screen pixels. Below the threshold the release is a click and
    // picks at the point; above it the press and release points span a band.
    if ((release - pressPoint).Length() / px < ToolPrefs().DragSelThreshold) {
        project->ShapesAtPoint(currentPoint, HitTolerance(), picked, false, true);
    } else {
        project->ShapesInRect(Rect2::FromPoints(pressPoint, release), picked, false);
    }
    const QList<Shape*> selection = window->Selection().shapes;
    const Qt::KeyboardModifiers m = Modifiers();
    const bool shift = m & Qt::ShiftModifier;
    const bool ctrl = m & Qt::ControlModifier;
    // With A and B selected and B and C picked, no modifier gives B and C, Shift gives A, B and C,
    // Ctrl gives A and C, and Ctrl with Shift leaves A. The early returns keep picks that change
    // nothing out of the history.
    QList<Shape*> chosen = selection;
    if ((shift || ctrl) && picked.isEmpty()) return;
    if (ctrl && shift) {
        bool removed = false;
        // removeAll stands to the left of the ||, so it runs for every picked shape; the other way
        // round, the first removal would short-circuit the rest.
        for (Shape* s : picked)
            removed = chosen.removeAll(s) > 0 || removed;
        if (!removed) return;
    } else if (ctrl) {
        for (Shape* s : picked) {
            if (chosen.removeAll(s) == 0) chosen.append(s);
        }
    } else if (shift) {
        bool added = false;
        for (Shape* s : picked) {
            if (chosen.contains(s)) continue;
            chosen.append(s);
            added = true;
        }
        if (!added) return;
    } else {
        if (picked.isEmpty() && selection.isEmpty()) return;
        if (picked.size() == 1 && selection.size() == 1 && picked.first() == selection.first()) return;
        chosen = picked;
    }
    // Runs backwards because removeAt shifts the later entries down, and a forward loop would skip
    // the one after each removal.
    for (int i = int(chosen.size()) - 1; i >= 0; --i) {
        if (!IsCornerCapable(chosen[i])) chosen.removeAt(i);
    }
    // An empty result keeps the selection: a click beside the shapes must
    // not lose the corners the user is working on.
    if (chosen.isEmpty()) return;
    UndoManager::Instance().Push(new UndoChangeSelection(chosen));
}

void CornerTool::PaintCornerVertexMarkers(QPainter* painter, const QTransform& sceneToWidget)
{
    ToolMainWindow* window = MainWindow();
    if (!window) return;
    painter->save();
    painter->setPen(Qt::NoPen);
    const QBrush pathFill(QColor(64, 0, 0, 128));
    const QBrush parametricFill(QColor(64, 0, 0, 64));
    for (Shape* s : window->Selection().shapes) {
        if (!IsCornerCapable(s) || !s->GetBounds().Intersects(visibleSceneRect)) continue;
        PathShape* path = s->GetPath();
        if (!path) continue;
        const QTransform t = s->GetWorldTransform().ToQTransform(sceneToWidget);
        // Parametric shapes get the fainter fill: their vertices come from a generated outline,
        // and a relief on them first converts the shape to a path.
        painter->setBrush(s->GetType() == ShapeType::Path ? pathFill : parametricFill);
        for (const Vert& v : path->verts()) {
            const QPointF c = t.map(QPointF(v.pos.x, v.pos.y));
            painter->drawRect(QRectF(c.x() - 3, c.y() - 3, 6, 6));
        }
    }
    painter->restore();
}

QPen CornerTool::PreviewPen() const
{
    QColor colour(Qt::black);
    if (hovered && hovered->GetLayer() && hovered->GetLayer()->colour.isValid())
        colour = hovered->GetLayer()->colour;
    QPen pen(colour, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    return pen;
}

void CornerTool::PaintArcPreview(QPainter* painter, const Point2& centre, float radius, float startAngle,
    float endAngle, const QTransform& transform)
{
    QList<Point2> arc;
    const int segments = AppendArcBeziers(centre, radius, startAngle, endAngle, arc);
    if (segments <= 0) return;
    QPolygonF line;
    // The arc list holds four control points per segment. They are mapped before flattening, so
    // the 1.5 tolerance is measured in widget units and the curve stays equally smooth at any
    // zoom.
    for (int s = 0; s < segments; ++s) {
        Point2 q[4];
        for (int k = 0; k < 4; ++k) {
            const QPointF w = transform.map(QPointF(arc[4 * s + k].x, arc[4 * s + k].y));
            q[k] = Point2(float(w.x()), float(w.y()));
        }
        // Only the first segment adds its start point; each later one begins where the previous
        // one ended, and adding it again would double the point.
        if (s == 0) line << QPointF(q[0].x, q[0].y);
        QList<Point2> flat;
        FlattenBezier(q[0], q[1], q[2], q[3], 1.5f, flat);
        for (const Point2& f : flat)
            line << QPointF(f.x, f.y);
        line << QPointF(q[3].x, q[3].y);
    }
    painter->drawPolyline(line);
}

void CornerTool::SetStateCursor()
{
    switch (state) {
    case CanApply:
        SetCursor(4);
        break;
    case LinesTooShort:
        SetCursor(6);
        break;
    case CurveAtCorner:
        SetCursor(5);
        break;
    default:
        SetArrowCursor();
        break;
    }
}

QList<Point2> ArcPointsIn(
    const Matrix2& m, const Point2& centre, float radius, float startAngle, float endAngle)
{
    QList<Point2> arc;
    AppendArcBeziers(centre, radius, startAngle, endAngle, arc);
    // Mapping the control points is enough: an affine transform of a cubic segment's control
    // points gives exactly the transformed curve.
    for (Point2& p : arc)
        p = m.Map(p);
    return arc;
}

void NormaliseCornerAngles(float& start, float& end)
{
    constexpr float pi = std::numbers::pi_v<float>;
    // A start of 3.5 becomes about -2.78, and an end of 1, now above it, becomes about -5.28. The
    // sweep from start to end is then never positive. Just one turn is taken off each, so the
    // start must come in at no more than 3 pi and the end at most one turn above the adjusted
    // start.
    if (start > pi) start -= 2 * pi;
    if (end > start) end -= 2 * pi;
}

bool CornerPrimitives(const PathShape& path, int v, int& incoming, int& outgoing)
{
    const QList<Prim>& P = path.prims();
    const int n = int(P.size());
    incoming = outgoing = -1;
    for (int i = 0; i < n; ++i) {
        if (P[i].p1 != v) continue;
        // The next primitive is found with wrap-around, so the closing corner works too: with four
        // primitives in a closed run, vertex 0 is reached by primitive 3 and left by (3 + 1) % 4 =
        // 0. At the end of an open run the next primitive starts at another vertex and the answer
        // is false.
        if (P[(i + 1) % n].p0 != v) return false;
        incoming = i;
        outgoing = (i + 1) % n;
        // A single primitive closing on itself would be both incoming and outgoing, which is no
        // corner. The indices are set by then, so callers must go by the result and not by the
        // indices.
        return n > 1 && incoming != outgoing;
    }
    return false;
}

void CornerTool::RemoveHoveredRelief(int first, int count)
{
    PathShape* path = hovered ? hovered->GetPath() : nullptr;
    if (!path || first < 0 || count <= 0) return;
    const int n = int(path->prims().size());
    // The step is given the primitives on either side of the relief, wrapped round the run: with 8
    // primitives, a relief of one at index 0 lies between 7 and 1.
    auto* step = new UndoRemoveFillet(path, (first - 1 + n) % n, (first + count) % n);
    if (step->ChangedPath()) {
        UndoManager::Instance().Push(step);
    } else {
        delete step;
    }
}

PrimitiveHit CornerTool::NearestSelectedPathPrimitive(const Point2& p, float& tolerance) const
{
    PrimitiveHit best;
    if (ToolMainWindow* window = MainWindow()) {
        for (Shape* s : window->Selection().shapes) {
            if (!s || s->GetType() != ShapeType::Path || s->IsHidden() || s->IsLocked()) continue;
            PrimitiveHit hit;
            // The tolerance shrinks with each hit, so a later shape replaces the best only when it
            // is nearer. It is the caller's variable and holds the distance found on return.
            if (FindNearestPrimitive(p, s, hit, tolerance)) best = hit;
        }
    }
    return best;
}

void CornerTool::ShowStateMessage(const QString& linesTooShort, const QString& curveAtCorner)
{
    ToolMainWindow* window = MainWindow();
    if (!window) return;
    // Style 0: these explain, they do not warn.
    if (state == LinesTooShort) {
        window->ShowHighlitMessage(linesTooShort, 0);
    } else if (state == CurveAtCorner) {
        window->ShowHighlitMessage(curveAtCorner, 0);
    } else {
        window->ClearHighlitMessage_Slot();
    }
}
