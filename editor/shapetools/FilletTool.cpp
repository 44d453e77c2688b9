/*
 * Rounds corners between path primitives and takes out existing fillets, by mouse or by the F key.
 * Each hover runs ModifiersChanged, which looks for a removable arc, then tries the plain fillet
 * between two lines, then the general round corner, and leaves the outcome in the state and
 * preview fields that Paint draws. A press stores only what was picked, as a vertex or an arc
 * primitive. The release acts on that pick using the state of the latest hover, so both have to be
 * up to date before anything is applied.
 */
#include "editor/shapetools/FilletTool.h"

#include "core/LineIntersections.h"
#include "core/ShapeSelection.h"
#include "editor/PrimitiveHits.h"
#include "editor/ToolMainWindow.h"
#include "shapes/PathShape.h"
#include "undo/UndoManager.h"
#include "undo/path/UndoFilletCorner.h"
#include "undo/path/UndoRemoveFillet.h"

#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace {

// Result of LineFillet. The centre and the angles, in radians, may be used only when state is
// CanApply.
struct VertexFillet
{
    int state = CornerTool::NothingToDo;
    Point2 centre {};
    float start = 0.0f;
    float end = 0.0f;
};

// The fillet between the two lines P-C and C-N (world points).
VertexFillet LineFillet(const Point2& P, const Point2& C, const Point2& N, float radius)
{
    VertexFillet f;
    const Point2 d1 = (P - C).Normalized();
    const Point2 d2 = (N - C).Normalized();
    const float dot = d1.Dot(d2);
    // Lines that run straight on or fold back on themselves, within about 0.8 degrees, have no
    // usable corner. The test also keeps the next steps away from a zero bisector and from a
    // division by a sine near zero.
    if (std::fabs(dot) >= 0.9999f) return f;
    const float theta = std::acos(dot);
    // The centre lies on the bisector at radius / sin(theta / 2). For a right angle and radius 5
    // that is 7.07 from the corner, which puts the touching points 5 along each line. A negative
    // radius uses the corner itself as the centre.
    const Point2 M = radius >= 0 ? C + (d1 + d2).Normalized() * (radius / std::sin(theta / 2)) : C;
    // Tells to which side the corner turns, and so which normal of each line leads from the centre
    // to the touching point. With P (10,0), C (0,0), N (0,10) and radius 5 it is false, the centre
    // is (5,5), and T1 and T2 become (5,0) and (0,5).
    const bool s = d2.x * d1.y - d2.y * d1.x >= 0;
    Point2 T1, T2;
    if (radius < 0) {
        // Subtracting a negative radius moves along the line away from the corner, so radius -5
        // gives points 5 from C.
        T1 = M - d1 * radius;
        T2 = M - d2 * radius;
        f.start = s ? std::atan2(d1.y, d1.x) : std::atan2(d2.y, d2.x);
        f.end = s ? std::atan2(d2.y, d2.x) : std::atan2(d1.y, d1.x);
    } else if (s) {
        T1 = M - Point2(d1.y, -d1.x) * radius;
        T2 = M + Point2(d2.y, -d2.x) * radius;
        f.start = std::atan2(-d2.x, d2.y);
        f.end = std::atan2(d1.x, -d1.y);
    } else {
        T1 = M + Point2(d1.y, -d1.x) * radius;
        T2 = M - Point2(d2.y, -d2.x) * radius;
        f.start = std::atan2(-d1.x, d1.y);
        f.end = std::atan2(d2.x, -d2.y);
    }
    NormaliseCornerAngles(f.start, f.end);
    // Position of q along a-b, 0 at a and 1 at b. A line without length gives -1, which fails the
    // range check below.
    const auto along = [](const Point2& q, const Point2& a, const Point2& b) {
        const Point2 ab = b - a;
        const float len2 = ab.LengthSquared();
        return len2 > 0 ? (q - a).Dot(ab) / len2 : -1.0f;
    };
    const float u1 = along(T1, P, C);
    const float u2 = along(T2, N, C);
    const float slack = 1e-5f;
    // Both touching points must lie on their lines, with a little slack for rounding. On a line of
    // 10 at a right angle, radius 12 touches 2 beyond P, u1 is -0.2 and the radius does not fit.
    if (u1 < -slack || u1 > 1 + slack || u2 < -slack || u2 > 1 + slack) {
        f.state = CornerTool::LinesTooShort;
        return f;
    }
    f.centre = M;
    f.state = CornerTool::CanApply;
    return f;
}

} // namespace

FilletTool::FilletTool(ToolView* view)
    : CornerTool(view, LinesTooShort)
{
}

const char* FilletTool::ToolName() const
{
    return "Fillet";
}

// Preview fields and hovered are written only on success; after any other result they keep their
// values, so ModifiersChanged clears them beforehand.
int FilletTool::EvaluateVertexFillet(Shape* shape, int vertex, float radius)
{
    if (!IsCornerCapable(shape) || radius == 0.0f) return NothingToDo;
    PathShape* path = shape->GetPath();
    if (!path || path->prims().size() < 2 || path->verts().size() < 3) return NothingToDo;
    int i = -1, next = -1;
    if (!CornerPrimitives(*path, vertex, i, next)) return NothingToDo;
    const QList<Prim>& P = path->prims();
    if (P[i].type != Prim::Line || P[next].type != Prim::Line) return CurveAtCorner;
    // The fillet is worked out in world coordinates, so the radius keeps its size when the shape
    // is scaled.
    const Matrix2 world = shape->GetWorldTransform();
    const QList<Vert>& V = path->verts();
    const VertexFillet f = LineFillet(
        world.Map(V[P[i].p0].pos), world.Map(V[vertex].pos), world.Map(V[P[next].p1].pos), radius);
    if (f.state != CanApply) return f.state;
    hovered = shape;
    previewCentre = f.centre;
    previewStart = f.start;
    previewEnd = f.end;
    vertexPreview = true;
    redrawRequested = true;
    return CanApply;
}

bool FilletTool::FindExistingFillet(Shape* shape, int a)
{
    if (!shape || shape->GetType() != ShapeType::Path) return false;
    PathShape* path = shape->GetPath();
    if (!path) return false;
    const Matrix2 world = shape->GetWorldTransform();
    int first = -1, count = 0;
    Point2 centre;
    float radius = 0;
    if (!FindArcRun(*path, world, a, first, count, centre, radius)) return false;
    const QList<Prim>& P = path->prims();
    const int n = int(P.size());
    // At least two primitives must remain beside the arc run. With four primitives and a run of
    // three, the one before and the one after would be the same line.
    if (count >= n - 1) return false;
    // Indices wrap round the list: with 8 primitives and a run of 2 starting at 0, the neighbours
    // are 7 and 2.
    const int before = (first - 1 + n) % n;
    const int after = (first + count) % n;
    if (P[before].type != Prim::Line || P[after].type != Prim::Line) return false;
    const QList<Vert>& V = path->verts();
    const Point2 p0 = world.Map(V[P[before].p0].pos), p1 = world.Map(V[P[before].p1].pos);
    const Point2 p2 = world.Map(V[P[after].p0].pos), p3 = world.Map(V[P[after].p1].pos);
    Point2 X;
    if (!LineIntersection(p0, p1, p2, p3, X)) return false;
    const auto along = [](const Point2& q, const Point2& s, const Point2& e) {
        const Point2 d = e - s;
        return d.LengthSquared() > 0 ? (q - s).Dot(d) / d.LengthSquared() : 0.0f;
    };
    // The lines have to meet beyond the end of the first and ahead of the start of the second.
    // Lines (0,0)-(5,0) and (10,5)-(10,10) meet at (10,0), which gives 2 and -1, so the arc
    // between them rounds a corner.
    if (along(X, p0, p1) < 1 - 1e-4f || along(X, p2, p3) > 1e-4f) return false;
    hovered = shape;
    // These are the lines on either side of the arc, not the arc's own primitives; RemoveFillet
    // passes them on.
    filletFirst = before;
    filletLast = after;
    existingFillet = true;
    restoredCorner = { p1, X, X, p2 };
    return true;
}

// Decides what a release will act on. Exactly one of vertexIndex and filletPrimitive is set when
// something was hit, and both stay -1 otherwise.
void FilletTool::PressPick(const Point2& point)
{
    currentPoint = pressPoint = point;
    hovered = nullptr;
    vertexIndex = filletPrimitive = filletFirst = filletLast = -1;
    const float tolerance = HitTolerance();
    Shape* nodeShape = nullptr;
    int node = -1;
    float dn = 1e26f;
    NearestCornerVertex(point, tolerance, nodeShape, node, dn);
    float dp = tolerance;
    const PrimitiveHit best = NearestSelectedPathPrimitive(point, dp);
    // The arc wins only when it is strictly nearer than the vertex, so at equal distance the
    // corner is picked. ModifiersChanged uses the same rule, which keeps the preview and the pick
    // in step.
    if (best.shape && dn > dp && FindExistingFillet(best.shape, best.primitive)) {
        hovered = best.shape;
        filletPrimitive = best.primitive;
        return;
    }
    existingFillet = false;
    if (nodeShape) {
        hovered = nodeShape;
        vertexIndex = node;
    }
}

void FilletTool::MousePress(const Point2& point)
{
    PressPick(point);
}

// Evaluates the tool again at the last known point, so a changed modifier takes effect without a
// mouse movement. Old previews are cleared first, because the checks below fill them only when
// they succeed.
void FilletTool::ModifiersChanged()
{
    vertexPreview = false;
    existingFillet = false;
    roundPreview = QPainterPath();
    Shape* keep = hovered;
    hovered = nullptr;
    const float tolerance = HitTolerance();
    Shape* nodeShape = nullptr;
    int node = -1;
    float dn = 1e26f;
    NearestCornerVertex(currentPoint, tolerance, nodeShape, node, dn);
    float dp = tolerance;
    const PrimitiveHit best = NearestSelectedPathPrimitive(currentPoint, dp);
    if (best.shape && dn > dp && FindExistingFillet(best.shape, best.primitive)) {
        state = CanApply;
        SetCornerPointCursor();
        redrawRequested = true;
        return;
    }
    state = NothingToDo;
    roundForward = roundBackward = -1;
    simpleFillet = true;
    if (nodeShape) {
        state = EvaluateVertexFillet(nodeShape, node, Radius());
        if (state != CanApply) {
            // The plain fillet failed, so the general one gets its turn. The flag makes
            // ApplyVertexFillet follow the same route later.
            simpleFillet = false;
            state = EvaluateRoundCorner(nodeShape, node, Radius());
            if (state == CanApply) {
                if (PathShape* preview = BuildRoundCorner(nodeShape)) {
                    // BuildRoundCorner returns a path in the shape's own coordinates, hence the
                    // mapping to the scene. Only the outline is kept, and the temporary shape is
                    // freed here.
                    roundPreview
                        = nodeShape->GetWorldTransform().ToQTransform().map(preview->ToPainterPath());
                    delete preview;
                }
            }
        }
    }
    // The press pick survives the hover so that a release over it acts.
    if (!hovered && vertexIndex >= 0) hovered = keep;
    SetStateCursor();
    if (state == CanApply) redrawRequested = true;
}

void FilletTool::MouseMove(const Point2& point)
{
    currentPoint = point;
    ModifiersChanged();
}

// Builds the step from the picked vertex and the current radius and not from the drawn preview,
// repeating the checks because the shape passed in need not be the one last hovered.
UndoNode* FilletTool::ApplyVertexFillet(Shape* shape)
{
    const float radius = Radius();
    if (radius == 0.0f || !shape) return nullptr;
    if (!simpleFillet) return ApplyRoundCorner(shape);
    PathShape* path = shape->GetPath();
    if (!path) return nullptr;
    int i = -1, next = -1;
    if (!CornerPrimitives(*path, vertexIndex, i, next)) return nullptr;
    const QList<Prim>& P = path->prims();
    if (P[i].type != Prim::Line || P[next].type != Prim::Line) return nullptr;
    const Matrix2 world = shape->GetWorldTransform();
    const QList<Vert>& V = path->verts();
    const VertexFillet f = LineFillet(
        world.Map(V[P[i].p0].pos), world.Map(V[vertexIndex].pos), world.Map(V[P[next].p1].pos), radius);
    if (f.state != CanApply) return nullptr;
    QList<Point2> arc = ArcPointsIn(world.Inverted(), f.centre, std::fabs(radius), f.start, f.end);
    if (arc.isEmpty()) return nullptr;
    // The arc must run from the line before to the line after the corner.
    const Point2 from = world.Map(V[P[i].p0].pos);
    // The angles do not follow the direction of the path, so the end nearer to the start of the
    // incoming line has to come first. Coming from (10,0) to a corner at (0,0), touching point
    // (5,0) is 5 away and (0,5) is 11.2, so the arc begins at (5,0).
    if ((world.Map(arc.first()) - from).Length() > (world.Map(arc.last()) - from).Length())
        std::reverse(arc.begin(), arc.end());
    return new UndoFilletCorner(path, i, arc);
}

bool FilletTool::RemoveFillet()
{
    if (!hovered || filletFirst < 0 || filletLast < 0) return false;
    PathShape* path = hovered->GetPath();
    if (!path) return false;
    auto* step = new UndoRemoveFillet(path, filletFirst, filletLast);
    // Only a step that really changed the path enters the undo history.
    if (!step->ChangedPath()) {
        delete step;
        return false;
    }
    UndoManager::Instance().Push(step);
    return true;
}

void FilletTool::MouseRelease(const Point2& point)
{
    if (hovered && filletPrimitive >= 0) {
        RemoveFillet();
    } else if (hovered && vertexIndex >= 0 && state == CanApply) {
        ApplyRelief([this](Shape* s) { return ApplyVertexFillet(s); });
    } else {
        // A click that neither removes a fillet nor makes one counts as an ordinary selection
        // click.
        CornerSelectionPick(point);
    }
    // The pick is forgotten so that a later release cannot act on it again.
    hovered = nullptr;
    vertexIndex = filletPrimitive = -1;
    vertexPreview = existingFillet = false;
    roundPreview = QPainterPath();
}

bool FilletTool::KeyPress(QKeyEvent* event)
{
    if (!event) return false;
    // D and T belong to the other corner tools; here they do nothing, and
    // they must not reach the window's shortcuts either.
    if (event->key() == Qt::Key_D || event->key() == Qt::Key_T) return true;
    if (event->key() != Qt::Key_F) return false;
    // F does press, hover and release in one go at the last mouse position. The pick has to come
    // first, as ModifiersChanged works out the state but does not set vertexIndex. An arc under
    // the cursor is not removed this way.
    PressPick(currentPoint);
    ModifiersChanged();
    if (hovered && vertexIndex >= 0 && state == CanApply)
        ApplyRelief([this](Shape* s) { return ApplyVertexFillet(s); });
    hovered = nullptr;
    vertexIndex = -1;
    return true;
}

void FilletTool::Paint(QPainter* painter, const QTransform& sceneToWidget)
{
    if (!painter) return;
    PaintCornerVertexMarkers(painter, sceneToWidget);
    if (!vertexPreview && !existingFillet && roundPreview.isEmpty()) return;
    painter->save();
    painter->setBrush(Qt::NoBrush);
    painter->setPen(PreviewPen());
    // A concave fillet has a negative radius, but the drawn circle needs its size.
    if (vertexPreview)
        PaintArcPreview(painter, previewCentre, std::fabs(Radius()), previewStart, previewEnd, sceneToWidget);
    if (!roundPreview.isEmpty()) painter->drawPath(sceneToWidget.map(roundPreview));
    if (existingFillet) {
        painter->drawLine(sceneToWidget.map(QPointF(restoredCorner[0].x, restoredCorner[0].y)),
            sceneToWidget.map(QPointF(restoredCorner[1].x, restoredCorner[1].y)));
        painter->drawLine(sceneToWidget.map(QPointF(restoredCorner[2].x, restoredCorner[2].y)),
            sceneToWidget.map(QPointF(restoredCorner[3].x, restoredCorner[3].y)));
    }
    painter->restore();
}
