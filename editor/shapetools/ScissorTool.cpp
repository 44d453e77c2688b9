/*
 * Trims one shape at a time in two phases. A move with the button up searches the page for the
 * nearest primitive and leaves its result in hovered, partial and segment; a release acts on that
 * result without searching again. When partial is set, segment holds the stretch to cut; otherwise
 * the whole hovered shape is deleted or moved to another layer. Painting reads the same three
 * fields, so the highlight shows what a click would take.
 */
#include "editor/shapetools/ScissorTool.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/BezierMath.h"
#include "core/CurveFlattening.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolPreferences.h"
#include "editor/ToolView.h"
#include "editor/shapetools/PagePrimitiveSearch.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "undo/UndoChangeCutIndex.h"
#include "undo/UndoDeleteShapes.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeCommands.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr float TrimMargin = 0.05f;

Layer* SelectedLayer()
{
    const int index = theApp.currentLayerIndex;
    return index >= 0 && index < theApp.layers.size() ? theApp.layers[index] : nullptr;
}

} // namespace

ScissorTool::ScissorTool(ToolView* view)
    : UITool(view)
{
    segment.Reset();
    segment.tolerance = TrimMargin;
    // The project is looked up at each call rather than captured, and without one the search
    // simply gets no shapes.
    segment.shapesInRect = [](const Rect2& r) {
        QList<Shape*> out;
        if (theApp.project) theApp.project->ShapesCrossingRect(r, out, false);
        return out;
    };
    ShowHint();
}

ScissorTool::~ScissorTool()
{
    // The message and the cursor are not the tool's own state, so they are put back here when it
    // ends.
    if (ToolMainWindow* window = MainWindow()) window->ClearHighlitMessage_Slot();
    SetArrowCursor();
}

const char* ScissorTool::ToolName() const
{
    return "Scissor";
}

void ScissorTool::ShowHint()
{
    if (ToolMainWindow* window = MainWindow()) {
        window->ShowHighlitMessage(QCoreApplication::translate("ScissorTool",
                                       "Hold {ctrl} to prevent auto-join, hold {shift} to move trimming to "
                                       "selected layer."),
            0);
    }
}

void ScissorTool::ResetHover()
{
    segment.Reset();
    partial = false;
    hovered = nullptr;
}

void ScissorTool::MousePress(const Point2& point)
{
    pressPoint = currentPoint = point;
    pressed = true;
}

void ScissorTool::MouseMove(const Point2& point)
{
    // No search runs while the button is down, so the stretch found before the press is the one
    // that release cuts, wherever the pointer has moved since.
    if (pressed) {
        currentPoint = point;
        SetArrowCursor();
        sendLaserEvent(LE_REDRAW);
        return;
    }
    ToolMainWindow* window = MainWindow();
    PrimitiveHit hit;
    const float distance = FindNearestPrimitiveOnPage(point, hit, 0.0f, PixelSize(), true);
    // Read before the fields change: moving over empty page then asks for a redraw only once, when
    // a highlight has to go.
    const bool hadSomething = partial || hovered;
    // Dividing by the pixel size turns the scene distance into pixels for the tolerance: 0.6 at
    // 0.1 per pixel is 6 pixels.
    if (distance >= NoPrimitiveHit || distance / PixelSize() > ToolPrefs().GetClickSelTolerance()) {
        SetArrowCursor();
        if (window) window->ClearHighlitMessage_Slot();
        if (!hadSomething) return;
        ResetHover();
        sendLaserEvent(LE_REDRAW);
        return;
    }
    // A shape inside a group never becomes hovered, so a click on it does nothing but leave the
    // message standing.
    if (hit.shape->Parent) {
        if (window) {
            window->ShowHighlitMessage(QCoreApplication::translate("ScissorTool",
                                           "Indicated shape is grouped - Ungroup first to trim"),
                1);
        }
        SetArrowCursor();
        if (!hadSomething) return;
        ResetHover();
        sendLaserEvent(LE_REDRAW);
        return;
    }
    SetCursor(13);
    hovered = hit.shape;
    // When no stretch is found, partial is false while hovered stays set, which makes the click
    // take the whole shape.
    partial = segment.Find(hit.shape, hit.primitive, hit.t);
    // A stretch that is the whole path leaves nothing to keep: a click then
    // removes the shape itself.
    if (partial && segment.SpansWholePath()) partial = false;
    ShowHint();
    sendLaserEvent(LE_REDRAW);
}

void ScissorTool::MouseRelease(const Point2& point)
{
    // Both conditions count: pressed rules out a release without a press in this tool, and hovered
    // rules out a click on nothing.
    if (pressed && hovered) {
        const Qt::KeyboardModifiers modifiers = Modifiers();
        const bool ctrl = modifiers & Qt::ControlModifier;
        const bool shift = modifiers & Qt::ShiftModifier;
        UndoManager& history = UndoManager::Instance();
        if (partial) {
            QList<Shape*> page;
            if (theApp.project) theApp.project->ListCurrentPageShapes(page, false);
            UndoShapeCommands undo(history);
            ToolMainWindow* window = MainWindow();
            // Ctrl is passed negated because the argument stands for joining. The question is a
            // callback, asked only if Apply calls it, and without a window the answer is no.
            segment.Apply(!ctrl, shift, undo, page, SelectedLayer(), [window] {
                return window
                    && window->AskWarningQuestion(
                        QCoreApplication::translate("ScissorTool", "Cut segment to new layer"),
                        QCoreApplication::translate("ScissorTool",
                            "The selected layer is the same as the layer for the segment being cut.\nAre you "
                            "sure "
                            "you want to do this?"));
            });
            segment.Reset();
        } else {
            Layer* target = SelectedLayer();
            const int from = hovered->GetLayer() ? hovered->GetLayer()->index : -1;
            // Moving needs a selected layer that differs from the shape's own. If there is none,
            // or the two are the same, the shape is deleted even with Shift held.
            if (shift && target && target->index != from) {
                history.Push(new UndoChangeCutIndex(from, target->index, { hovered }, target->type == 2));
            } else {
                history.Push(new UndoDeleteShapes(QList<Shape*> { hovered }, false));
            }
        }
        // The shape may just have left the document, so its pointer is not kept; the next move
        // searches afresh.
        partial = false;
        hovered = nullptr;
        sendLaserEvent(LE_REDRAW);
    }
    pressed = false;
    currentPoint = point;
}

void ScissorTool::Paint(QPainter* painter, const QTransform& sceneToWidget)
{
    if (!hovered || hovered->IsHidden()) return;
    // The indices in segment.run refer to the primitives of segment.path, so a partial highlight
    // has to be drawn from that path.
    PathShape* path = partial ? segment.path : hovered->GetPath();
    if (!path || path->prims().isEmpty()) return;
    // The search's points are world millimetres; the path sits in its shape's.
    const Matrix2 world = PathWorldTransform(hovered, path);
    const QTransform toWidget = world.ToQTransform(sceneToWidget);
    const QList<Prim>& P = path->prims();
    const QList<Vert>& V = path->verts();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(QColor(255, 0, 0, 96), 3));
    // Draws the part of one primitive between two parameters, 0 being its first vertex and 1 its
    // second.
    auto drawPart = [&](int primIndex, float t0, float t1) {
        const Prim& pr = P[primIndex];
        const Vert& a = V[pr.p0];
        const Vert& b = V[pr.p1];
        if (pr.type == Prim::Bezier) {
            BezierCurve curve { a.pos, a.c0, b.c1, b.pos };
            SplitBezier first;
            SplitCubicBezier(curve, t1, first);
            BezierCurve head { first[0], first[1], first[2], first[3] };
            SplitBezier second;
            // The first split kept the curve up to t1, whose parameter runs from 0 to 1 again, so
            // t0 is rescaled: 0.25 to 0.5 of the curve splits the head at 0.5 and draws its second
            // half. A t1 of zero would divide by zero.
            const float t = t1 > 0.0f ? t0 / t1 : 0.0f;
            SplitCubicBezier(head, t, second);
            QPainterPath piece;
            piece.moveTo(second[3].x, second[3].y);
            piece.cubicTo(second[4].x, second[4].y, second[5].x, second[5].y, second[6].x, second[6].y);
            painter->drawPath(toWidget.map(piece));
        } else {
            const Point2 p0 = Point2::Lerp(a.pos, b.pos, t0);
            const Point2 p1 = Point2::Lerp(a.pos, b.pos, t1);
            painter->drawLine(toWidget.map(QPointF(p0.x, p0.y)), toWidget.map(QPointF(p1.x, p1.y)));
        }
    };
    if (!partial) {
        for (int i = 0; i < P.size(); ++i)
            drawPart(i, 0.0f, 1.0f);
    } else {
        const QList<int>& run = segment.run;
        const int n = int(run.size());
        int s = segment.startIndex;
        int e = segment.endIndex;
        float ts = segment.startT;
        float te = segment.endT;
        // Brings the crossing points into the path's own coordinates, where they can be compared
        // with its vertices.
        const Matrix2 inverse = world.Inverted();
        // Crossings on a vertex start or end there.
        if (s >= 0 && s < n && (inverse.Map(segment.startPoint) - V[P[run[s]].p0].pos).Length() < 1e-5f)
            ts = 0.0f;
        if (e >= 0 && e < n && (inverse.Map(segment.endPoint) - V[P[run[e]].p1].pos).Length() < 1e-5f)
            te = 1.0f;
        if (s >= 0 && e >= 0 && s < n && e < n) {
            // Within one primitive a single piece is enough. Otherwise the stretch runs from s to
            // e and may wrap past the end of the run: with n = 4, s = 3 and e = 1 it paints the
            // end of 3, all of 0 and the start of 1. If s equals e but ts is not below te, it goes
            // all the way round.
            if (s == e && ts < te) {
                drawPart(run[s], ts, te);
            } else {
                drawPart(run[s], ts, 1.0f);
                for (int k = (s + 1) % n; k != e; k = (k + 1) % n)
                    drawPart(run[k], 0.0f, 1.0f);
                drawPart(run[e], 0.0f, te);
            }
        }
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(255, 0, 0, 128));
        for (const Point2& c : { segment.startPoint, segment.endPoint }) {
            // The crossing points are already in world coordinates, so the path's transform is
            // left out here.
            const QPointF w = sceneToWidget.map(QPointF(c.x, c.y));
            painter->drawEllipse(w, 3.0, 3.0);
        }
    }
    painter->restore();
}
