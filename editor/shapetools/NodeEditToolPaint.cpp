// The node tool's overlay: the nodes and control points of the selected
// shapes, the node selection, the rubber band, the guide of a constrained
// drag and the handles of a multi-node selection. Marker sizes are pixels.
#include "editor/shapetools/NodeEditTool.h"

#include "app/Preferences.h"
#include "editor/ToolCursors.h"
#include "editor/ToolHandles.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolPreferences.h"
#include "shapes/PathShape.h"

#include <QPainter>
#include <QVarLengthArray>

#include <cmath>

namespace {

// Counts vertices, not control points; exactly 2000 are still drawn with antialiasing.
constexpr qsizetype ManyMarkers = 2000;

QRectF Box(const QPointF& p, qreal half)
{
    return QRectF(p.x() - half, p.y() - half, 2 * half, 2 * half);
}

QPointF MapPoint(const QTransform& t, const Point2& p)
{
    return t.map(QPointF(p.x, p.y));
}

// Much stricter than a pixel: qFuzzyCompare accepts a difference of about one part in 10^12, so
// this finds control points lying on their node. The 1 is added because the comparison is relative
// and would match a zero only with an exact zero.
bool SamePixel(const QPointF& a, const QPointF& b)
{
    return qFuzzyCompare(a.x() + 1.0, b.x() + 1.0) && qFuzzyCompare(a.y() + 1.0, b.y() + 1.0);
}

// Eight rays, 45 degrees apart, in the directions that ConstrainAxisOrDiagonal can produce. Their
// length is in widget pixels.
void PaintGuide(QPainter* painter, const QPointF& c)
{
    static const int Offsets[8][2] = { { 0, 2000 }, { 2000, 2000 }, { 2000, 0 }, { 2000, -2000 },
        { 0, -2000 }, { -2000, -2000 }, { -2000, 0 }, { -2000, 2000 } };
    painter->setPen(QPen(QColor(64, 0, 255, 64), 0));
    for (const auto& o : Offsets)
        painter->drawLine(c, c + QPointF(o[0], o[1]));
}

} // namespace

// Paints from back to front: guide, nodes of the shapes, selected nodes, rubber band, handles.
// markerHalf is set first because PaintShapeNodes takes its sizes from it.
void NodeEditTool::Paint(QPainter* painter, const QTransform& sceneToWidget)
{
    const Preferences& prefs = ToolPrefs();
    markerHalf = NodeMarkerHalfSizeFor(prefs.NodeCursorSize);
    ToolMainWindow* window = MainWindow();
    if (!painter || !window) return;
    const int d = markerHalf;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const NodeSelection& nodes = window->Selection().nodeSelections;

    if (mouseDown && axisConstrained) {
        Point2 c = currentPoint;
        // When a single control point is dragged, the guide is centred on its node, using the
        // position stored in the reference, and not on the pointer.
        if (nodes.size() == 1 && !(nodes.first().parts & NodeRef::Position) && nodes.first().shape)
            c = nodes.first().shape->GetWorldTransform().Map(nodes.first().pos);
        PaintGuide(painter, MapPoint(sceneToWidget, c));
    }

    // Shapes are collected and their vertices counted before any drawing, since the total decides
    // about antialiasing for all of them.
    QVarLengthArray<Shape*, 64> shown;
    qsizetype markers = 0;
    for (Shape* shape : window->Selection().shapes) {
        if (!shape || shape->IsHidden() || shape->IsLocked()) continue;
        if (!shape->GetBounds().Intersects(visibleSceneRect)) continue;
        PathShape* path = shape->GetPath();
        if (!path) continue;
        shown.append(shape);
        markers += path->verts().size();
    }
    // Thousands of markers in view are drawn without antialiasing: at a few
    // pixels each the difference does not show, and the frame stays fast.
    if (markers > ManyMarkers) painter->setRenderHint(QPainter::Antialiasing, false);
    for (Shape* shape : shown)
        PaintShapeNodes(painter, sceneToWidget, shape);
    painter->setRenderHint(QPainter::Antialiasing);

    painter->setPen(Qt::NoPen);
    for (const NodeRef& n : nodes) {
        PathShape* path = n.shape ? n.shape->GetPath() : nullptr;
        if (!path || n.vertex < 0 || n.vertex >= path->verts().size()) continue;
        const bool isPath = n.shape->GetType() == ShapeType::Path;
        // Shapes that have an outline but are not of type Path get a fainter mark; AsPath rejects
        // them for the key edits.
        painter->setBrush(QColor(255, 0, 0, isPath ? 128 : 64));
        const QTransform t = n.shape->GetWorldTransform().ToQTransform(sceneToWidget);
        const Vert& v = path->verts()[n.vertex];
        if (n.parts & NodeRef::Position) {
            const QPointF p = MapPoint(t, v.pos);
            if (v.flags)
                painter->drawEllipse(Box(p, d + 1));
            else
                painter->drawRect(Box(p, d));
        }
        // A control point is marked only when its node's position is not selected too. Parts
        // holding Position and FirstControl show the node mark alone, while FirstControl by itself
        // shows this circle.
        if ((n.parts & (NodeRef::Position | NodeRef::FirstControl)) == NodeRef::FirstControl)
            painter->drawEllipse(Box(MapPoint(t, v.c0), d));
        if ((n.parts & (NodeRef::Position | NodeRef::SecondControl)) == NodeRef::SecondControl)
            painter->drawEllipse(Box(MapPoint(t, v.c1), d));
    }

    if (dragKind == DragBand && mouseDown) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(QColor(255, 0, 0, prefs.DarkBackground ? 192 : 128), 0));
        painter->drawRect(QRectF(MapPoint(sceneToWidget, pressPoint), MapPoint(sceneToWidget, currentPoint)));
    }
    painter->restore();

    if (!mouseDown && mode == ModeSelect) {
        // Rebuilt at each paint in this state, so that the handles fit the nodes as they are now.
        // This runs after restore and therefore with the caller's painter settings.
        RebuildHandles();
        PaintHandleMarkers(painter, sceneToWidget, handles);
    }
}

// Draws one shape's nodes, then its two ends, then the Bezier arms with their control points on
// top. Markers of one kind are gathered and drawn together to keep pen and brush changes few.
void NodeEditTool::PaintShapeNodes(QPainter* painter, const QTransform& sceneToWidget, Shape* shape) const
{
    PathShape* path = shape->GetPath();
    if (!path) return;
    const Preferences& prefs = ToolPrefs();
    const bool isPath = shape->GetType() == ShapeType::Path;
    const int alpha = isPath ? 128 : 48;
    const int outlineAlpha = isPath ? 255 : 96;
    const int d = markerHalf;
    // Ends are drawn larger, in whole pixels: d = 4 gives 4 + 8 / 3 = 6.
    const int endSize = d + (2 * d) / 3;
    // Goes from the path's own coordinates straight to widget pixels. Boxes are built after this
    // mapping, so markers keep their size at any zoom.
    const QTransform t = shape->GetWorldTransform().ToQTransform(sceneToWidget);
    const QList<Vert>& V = path->verts();
    const QList<Prim>& P = path->prims();
    // The ends come from the order of the primitives, not from vertex 0. Without primitives both
    // are -1: the vertices are then drawn as plain nodes and the end lambda returns at once.
    const int first = P.isEmpty() ? -1 : P.first().p0;
    const int last = P.isEmpty() ? -1 : P.last().p1;
    const bool closed = path->IsClosed();

    // Plain nodes in two batches, the ends one by one over them.
    QVarLengthArray<QRectF, 256> smooth;
    QVarLengthArray<QRectF, 256> corner;
    for (int i = 0; i < V.size(); ++i) {
        if (i == first || i == last) continue;
        const QPointF p = MapPoint(t, V[i].pos);
        if (V[i].flags)
            smooth.append(Box(p, d + 1));
        else
            corner.append(Box(p, d));
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 64, 64, alpha));
    for (const QRectF& r : smooth)
        painter->drawEllipse(r);
    painter->setBrush(QColor(64, 0, 0, alpha));
    painter->drawRects(corner.constData(), int(corner.size()));

    auto end = [&](int i, const QColor& fill, const QColor& outline) {
        if (i < 0 || i >= V.size()) return;
        const QPointF p = MapPoint(t, V[i].pos);
        painter->setPen(QPen(outline, 0));
        painter->setBrush(fill);
        if (V[i].flags)
            painter->drawEllipse(Box(p, endSize));
        else
            painter->drawRect(Box(p, endSize - 1));
    };
    // The start is painted after the other end and so stays visible where they overlap. If both
    // are the same vertex it is drawn once, as the start; a closed path shows it in brighter
    // green.
    if (last != first) end(last, QColor(0, 96, 0, alpha), QColor(128, 128, 128, outlineAlpha));
    end(first, closed ? QColor(0, 255, 0, alpha) : QColor(0, 128, 0, alpha), QColor(0, 0, 0, outlineAlpha));

    const bool dark = prefs.DarkBackground;
    const QPen arm(dark ? QColor(0, 0, 192, alpha) : QColor(0, 64, 255, alpha), 0);
    const QColor controlFill = dark ? QColor(0, 0, 96, alpha) : QColor(0, 0, 128, alpha);
    QVarLengthArray<QLineF, 128> arms;
    QVarLengthArray<QRectF, 128> controls;
    for (const Prim& pr : P) {
        // A segment is shaped by c0 of its first vertex and c1 of its second, so just those two
        // are shown. Vertices that only touch lines show no control points.
        if (pr.type != Prim::Bezier || pr.p0 >= V.size() || pr.p1 >= V.size()) continue;
        const QPointF a = MapPoint(t, V[pr.p0].pos);
        const QPointF c0 = MapPoint(t, V[pr.p0].c0);
        const QPointF b = MapPoint(t, V[pr.p1].pos);
        const QPointF c1 = MapPoint(t, V[pr.p1].c1);
        // A control point lying on its node has no arm to show, and its square would only cover
        // the node.
        if (!SamePixel(a, c0)) {
            arms.append(QLineF(a, c0));
            controls.append(Box(c0, d));
        }
        if (!SamePixel(b, c1)) {
            arms.append(QLineF(b, c1));
            controls.append(Box(c1, d));
        }
    }
    if (!arms.isEmpty()) {
        painter->setPen(arm);
        painter->setBrush(Qt::NoBrush);
        painter->drawLines(arms.constData(), int(arms.size()));
        painter->setPen(Qt::NoPen);
        painter->setBrush(controlFill);
        painter->drawRects(controls.constData(), int(controls.size()));
    }
}
