/*
 * Finds, previews and builds a corner relief whose circle touches one line at the corner and cuts
 * into the other. ModifiersChanged clears the hover state, picks the primitive under the pointer,
 * then tries FindExistingTbone and after it EvaluateCorner. Both leave their results in fields
 * that PaintGuides and Apply read later, so Apply depends on an evaluation that returned CanApply.
 * The geometry is held in world coordinates until Apply maps it back into the path's own.
 */
#include "editor/shapetools/TboneTool.h"

#include "core/LineIntersections.h"
#include "core/ShapeSelection.h"
#include "editor/PrimitiveHits.h"
#include "editor/ToolMainWindow.h"
#include "shapes/PathShape.h"
#include "undo/path/UndoTboneCorner.h"

#include <QCoreApplication>
#include <QPainter>

#include <cmath>
#include <numbers>

TboneTool::TboneTool(ToolView* view)
    : ReliefCornerTool(view, NothingToDo)
{
}

const char* TboneTool::ToolName() const
{
    return "Dogbone";
}

int TboneTool::EvaluateCorner(Shape* shape, int a, float t, float radius)
{
    if (!IsCornerCapable(shape) || radius == 0.0f || t < 0.0f || t > 1.0f) return NothingToDo;
    PathShape* path = shape->GetPath();
    if (!path || path->prims().size() < 2 || path->verts().size() < 3) return NothingToDo;
    const QList<Prim>& P = path->prims();
    const QList<Vert>& V = path->verts();
    const int n = int(P.size());
    if (a < 0 || a >= n) return NothingToDo;
    if (P[a].type != Prim::Line) return CurveAtCorner;
    const Matrix2 world = shape->GetWorldTransform();
    const double d = path->PrimitiveLength(a, &world);
    // The half of the line pointed at picks the corner: t = 0.7 takes the p1 end and the next
    // primitive, t = 0.5 the p0 end and the previous one.
    const int end = t > 0.5f ? 1 : 0;
    const int other = end ? (a + 1) % n : (a - 1 + n) % n;
    const int cornerVertex = end ? P[a].p1 : P[a].p0;
    if (other == a || P[other].type != Prim::Line) return NothingToDo;
    // The neighbour's index wraps, so on an open path it need not join the line here.
    if ((end ? P[other].p0 : P[other].p1) != cornerVertex) return NothingToDo;
    const int first = end ? a : other;
    const int second = end ? other : a;
    const Point2 C = world.Map(V[cornerVertex].pos);
    const Point2 O1 = world.Map(V[P[first].p0].pos);
    const Point2 O2 = world.Map(V[P[second].p1].pos);
    const Point2 u1 = (O1 - C).Normalized(), u2 = (O2 - C).Normalized();
    const float dot = u1.Dot(u2);
    if (std::fabs(dot) >= 0.9999f) return NothingToDo;
    const bool orient = (C.x - O2.x) * u1.y - (C.y - O2.y) * u1.x >= 0;
    // The offset is perpendicular to the line not pointed at, so the circle touches that line at
    // C. F is its centre and H the far end of the diameter; orient puts both on the pointed line's
    // side.
    const Point2 q = end == 0 ? Point2(-u1.y, u1.x) * radius : Point2(u2.y, -u2.x) * radius;
    const Point2 F = orient ? C + q : C - q;
    const Point2 H = orient ? C + q * 2 : C - q * 2;
    const double phi = std::numbers::pi - std::acos(double(dot));
    // Along the pointed line away from the corner.
    const Point2 along = end ? u1 : u2;
    float a0 = 0, a1 = 0;
    bool withReturn = false;
    Point2 from, to, x;
    // Right and obtuse corners: the circle meets the pointed line again 2 * sin(phi) * radius from
    // C, and N is that chord's share of the line. A right angle with radius 3 and length 20 gives
    // N = 0.3, so t must be at most 0.3 or at least 0.7.
    if (phi <= std::numbers::pi / 2 + 1e-9) {
        const double N = 2 * std::sin(phi) * radius / d;
        if (N >= 0.99) return LinesTooShort;
        // A hair of slack so that the pointer exactly at the share's edge
        // still counts, whatever the rounding of the corner's angle.
        if (N + 1e-6 < t && t < 1 - N - 1e-6) return NothingToDo;
        from = C;
        to = C + along * float(N * d);
        a0 = std::atan2(C.y - F.y, C.x - F.x);
        a1 = std::atan2(to.y - F.y, to.x - F.x);
    } else {
        // Acute corners: the cut is the half circle from C to H, then a line from H parallel to
        // the other line. With that line along x, the pointed one at 45 degrees and radius 1, H is
        // (0, 2) and the crossing (2, 2).
        const Rect2 bounds = shape->GetBounds();
        const float L = std::hypot(bounds.width, bounds.height) + 1.0f;
        const Point2 direction = end == 0 ? u1 : u2;
        const Point2 lineA = world.Map(V[P[a].p0].pos), lineB = world.Map(V[P[a].p1].pos);
        if (!LineIntersection(H, H + direction * L, lineA, lineB, x)) return LinesTooShort;
        if (!Rect2::FromPoints(lineA, lineB).ContainsNear(x, 1e-5f)) return LinesTooShort;
        withReturn = true;
        from = H;
        to = x;
        a0 = std::atan2(C.y - F.y, C.x - F.x);
        a1 = std::atan2(H.y - F.y, H.x - F.x);
    }
    if (end == int(orient)) std::swap(a0, a1);
    NormaliseCornerAngles(a0, a1);
    // The fields are written only after the last check, so a refused corner leaves them unchanged.
    arcCentre = F;
    startAngle = a0;
    endAngle = a1;
    orientation = orient;
    arcPreview = true;
    returnLine = withReturn;
    lineStart = from;
    lineEnd = to;
    crossing = x;
    hovered = shape;
    chosenLine = a;
    atEnd = end;
    return CanApply;
}

// Tests whether the two lines cross at the end of the first or the start of the second. Callers
// may pass indexes just outside the path, as they are wrapped here.
bool TboneTool::MatchTboneLines(const PathShape& path, const Matrix2& world, int before, int after)
{
    const QList<Prim>& P = path.prims();
    const QList<Vert>& V = path.verts();
    const int n = int(P.size());
    const Prim& A = P[(before % n + n) % n];
    const Prim& B = P[(after % n + n) % n];
    if (A.type != Prim::Line || B.type != Prim::Line) return false;
    const Point2 a0 = world.Map(V[A.p0].pos), a1 = world.Map(V[A.p1].pos);
    const Point2 b0 = world.Map(V[B.p0].pos), b1 = world.Map(V[B.p1].pos);
    Point2 x;
    if (!LineIntersection(a0, a1, b0, b1, x)) return false;
    // The relief cuts into one edge only: the corner is one of the ends.
    if ((x - a1).LengthSquared() > 0.001f && (x - b0).LengthSquared() > 0.001f) return false;
    lineStart = a1;
    lineEnd = b0;
    returnLine = true;
    return true;
}

bool TboneTool::FindExistingTbone(Shape* shape, int a)
{
    if (!shape || shape->GetType() != ShapeType::Path) return false;
    PathShape* path = shape->GetPath();
    const Matrix2 world = shape->GetWorldTransform();
    int f = -1, k = 0;
    Point2 c;
    float r = 0;
    if (!FindArcRun(*path, world, a, f, k, c, r)) return false;
    const QList<Prim>& P = path->prims();
    const int n = int(P.size());
    // Two different lines must remain outside the run; counting a return line into it takes one
    // more primitive, hence k + 3 below.
    if (k + 2 > n) return false;
    const int before = f - 1, after = f + k;
    bool ok = P[(before + n) % n].type == Prim::Line && P[after % n].type == Prim::Line;
    if (ok) {
        // If the direct neighbours do not match, the line on one side of the arc is tried as a
        // return line and joins the run: f = 3, k = 2 becomes f = 2, k = 3 when it comes first.
        if (MatchTboneLines(*path, world, before, after)) {
        } else if (k + 3 <= n && MatchTboneLines(*path, world, before - 1, after)) {
            f -= 1;
            k += 1;
        } else if (k + 3 <= n && MatchTboneLines(*path, world, before, after + 1)) {
            k += 1;
        } else {
            ok = false;
        }
    }
    if (!ok) {
        reliefCount = 0;
        state = NothingToDo;
        return false;
    }
    // Taking in a return line can leave f at -1, which wraps to the last primitive.
    reliefFirst = (f % n + n) % n;
    reliefCount = k;
    hovered = shape;
    state = CanApply;
    redrawRequested = true;
    return true;
}

void TboneTool::ResetHover()
{
    state = NothingToDo;
    hovered = nullptr;
    chosenLine = reliefFirst = -1;
    reliefCount = 0;
    arcPreview = returnLine = false;
}

void TboneTool::ModifiersChanged()
{
    ResetHover();
    ToolMainWindow* window = MainWindow();
    if (!window) return;
    float tolerance = HitTolerance();
    PrimitiveHit best;
    for (Shape* s : window->Selection().shapes) {
        if (!IsCornerCapable(s) || s->IsHidden() || s->IsLocked()) continue;
        PrimitiveHit hit;
        if (FindNearestPrimitive(currentPoint, s, hit, tolerance)) best = hit;
    }
    // On a match chosenLine and arcPreview stay reset, so NewReliefChosen is false and Apply makes
    // no step.
    if (best.shape && FindExistingTbone(best.shape, best.primitive)) {
        SetCornerPointCursor();
        window->ClearHighlitMessage_Slot();
        return;
    }
    if (best.shape) state = EvaluateCorner(best.shape, best.primitive, best.t, Radius());
    if (state != CanApply) {
        hovered = nullptr;
        arcPreview = returnLine = false;
    } else {
        redrawRequested = true;
    }
    SetStateCursor();
    ShowStateMessage(
        QCoreApplication::translate("Tbone", "The selected line is not long enough to insert the curve"),
        QCoreApplication::translate("Tbone", "Cannot insert a T bone corner into curved shapes"));
}

UndoNode* TboneTool::Apply(Shape* shape)
{
    const float radius = Radius();
    if (!shape || !arcPreview || radius == 0.0f || chosenLine < 0) return nullptr;
    PathShape* path = shape->GetPath();
    if (!path) return nullptr;
    const Matrix2 inverse = shape->GetWorldTransform().Inverted();
    QList<Point2> arc = ArcPointsIn(inverse, arcCentre, std::fabs(radius), startAngle, endAngle);
    if (arc.isEmpty()) return nullptr;
    if (!orientation) std::reverse(arc.begin(), arc.end());
    return ValidOrNull(
        new UndoTboneCorner(path, chosenLine, atEnd != 0, arc, returnLine, inverse.Map(crossing)));
}

void TboneTool::PaintGuides(QPainter* painter, const QTransform& sceneToWidget)
{
    if (!returnLine) return;
    painter->drawLine(sceneToWidget.map(QPointF(lineStart.x, lineStart.y)),
        sceneToWidget.map(QPointF(lineEnd.x, lineEnd.y)));
}
