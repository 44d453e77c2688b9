/*
 * Finds the corner or the existing relief near the cursor and works out the geometry for cutting
 * or removing a relief. ModifiersChanged drives this: it clears the hover state, tries
 * FindExistingDogbone and, failing that, EvaluateCorner. EvaluateCorner leaves the arc, the edge
 * indices and the slot points in members, which Apply and PaintGuides read later, so Apply depends
 * on an evaluation that returned CanApply. The geometry is kept in world coordinates, and Apply
 * maps it back into the path's own.
 */
#include "editor/shapetools/DogboneTool.h"

#include "core/GeometryMeasures.h"
#include "core/LineIntersections.h"
#include "core/ShapeSelection.h"
#include "editor/PrimitiveHits.h"
#include "editor/ToolMainWindow.h"
#include "shapes/PathShape.h"
#include "undo/path/UndoDogboneCorner.h"
#include "undo/path/UndoFilletCorner.h"

#include <QCoreApplication>
#include <QPainter>

#include <cmath>

DogboneTool::DogboneTool(ToolView* view)
    : ReliefCornerTool(view, LinesTooShort)
{
}

const char* DogboneTool::ToolName() const
{
    return "Dogbone";
}

// The result is the first crossing in walking order, not the one nearest to a. Indices wrap both
// ways, so start = -1 on four primitives begins at 3, and one full lap without a hit gives 1.
int FindRayCrossing(const PathShape& path, const Matrix2& world, int start, int step, const Point2& a,
    const Point2& b, Point2& crossing, int& primitive)
{
    const QList<Prim>& P = path.prims();
    const QList<Vert>& V = path.verts();
    const int n = int(P.size());
    if (n == 0) return 1;
    int index = ((start % n) + n) % n;
    for (int k = 0; k < n; ++k) {
        const Prim& pr = P[index];
        if (pr.type != Prim::Line) return 3;
        const Point2 p0 = world.Map(V[pr.p0].pos), p1 = world.Map(V[pr.p1].pos);
        Point2 x;
        if (LineIntersection(p0, p1, a, b, x)) {
            const Rect2 box = Rect2::FromPoints(p0, p1);
            // The intersection is that of the extended lines, so it counts only if it lies on the
            // segment itself, give or take 0.001.
            if (box.ContainsNear(x, 0.001f) && PointSegmentDistance(x, p0, p1) <= 0.001f) {
                crossing = x;
                primitive = index;
                return 0;
            }
        }
        index = ((index + step) % n + n) % n;
    }
    return 1;
}

int DogboneTool::EvaluateCorner(Shape* shape, int v, float radius)
{
    if (!IsCornerCapable(shape) || radius == 0.0f) return NothingToDo;
    PathShape* path = shape->GetPath();
    if (!path || path->prims().size() < 2 || path->verts().size() < 3) return NothingToDo;
    int i = -1, next = -1;
    if (!CornerPrimitives(*path, v, i, next)) return NothingToDo;
    const QList<Prim>& P = path->prims();
    const QList<Vert>& V = path->verts();
    const Matrix2 world = shape->GetWorldTransform();
    if (P[i].type == Prim::Bezier) {
        if (P[next].type == Prim::Bezier) {
            const Point2 corner = world.Map(V[v].pos);
            const Point2 in = (corner - world.Map(V[v].c1)).Normalized();
            const Point2 out = (world.Map(V[v].c0) - corner).Normalized();
            // Two curves whose tangents run on in the same direction join smoothly, so there is no
            // corner to relieve. A visible kink between them is reported as CurveAtCorner instead.
            if (in.Dot(out) >= 0.9999f) return NothingToDo;
        }
        return CurveAtCorner;
    }
    if (P[next].type != Prim::Line) return CurveAtCorner;
    const Point2 Pp = world.Map(V[P[i].p0].pos), C = world.Map(V[v].pos), N = world.Map(V[P[next].p1].pos);
    const Point2 d1 = (Pp - C).Normalized(), d2 = (N - C).Normalized();
    const float dot = d1.Dot(d2);
    // d1 and d2 both point away from the corner, so dot is the cosine of the angle between the
    // lines. Near -1 the lines run straight on and near +1 they fold back on each other; neither
    // leaves a usable corner.
    if (std::fabs(dot) >= 0.9999f) return NothingToDo;
    const Point2 b = (d1 + d2).Normalized();
    const float R = std::fabs(radius) + 0.001f;
    const Point2 M = C + b * R;
    // This is the sign of the cross product of d1 and N - C. With C at the origin, Pp = (10, 0)
    // and N = (0, 10) it is +10, so clockwise is true.
    clockwise = d1.y * (C.x - N.x) - d1.x * (C.y - N.y) >= 0;
    Point2 A, B;
    slot = false;
    fourPointsValid = false;
    // Right and obtuse corners; the small margin keeps a right angle with rounding error in this
    // branch. At 90 degrees with R = 3, t1 = t2 = 2 * 3 * 0.7071 = 4.243, and both lines must be
    // at least that long.
    if (dot <= 0.0004f) {
        // The circle through C meets each line again 2 R cos(half angle)
        // from the corner.
        const float t1 = 2 * R * d1.Dot(b), t2 = 2 * R * d2.Dot(b);
        if (t1 <= 1e-5f || t2 <= 1e-5f) return LinesTooShort;
        if (t1 > (Pp - C).Length() || t2 > (N - C).Length()) return LinesTooShort;
        A = C + d1 * t1;
        B = C + d2 * t2;
        incoming = i;
    } else {
        const Point2 side(b.y, -b.x);
        Point2 S1 = M - side * R, S2 = M + side * R;
        // After the swap S1 lies on the incoming line's side of the bisector and S2 on the
        // outgoing line's side, whichever way the corner turns. The two walks below rely on that.
        if (clockwise) std::swap(S1, S2);
        const Rect2 bounds = shape->GetBounds();
        const float L = std::hypot(bounds.width, bounds.height) + 1.0f;
        Point2 X1, X2;
        int c1 = -1, c2 = -1;
        // Each side of the slot is searched outwards from the corner, forwards for S2 and
        // backwards for S1. The edge it meets may lie beyond the corner's own two lines, hence the
        // separate indices c1 and c2.
        const int r2 = FindRayCrossing(*path, world, next, +1, S2, S2 + b * L, X2, c2);
        const int r1 = FindRayCrossing(*path, world, i, -1, S1, S1 + b * L, X1, c1);
        if (r1 == 3 || r2 == 3) return CurveAtCorner;
        if (r1 != 0 || r2 != 0) return NothingToDo;
        // The sides shrink to nothing as the corner nears 90 degrees. At 60 degrees with R = 3
        // they cross the edges 3 / tan(30) = 5.196 along the bisector, which leaves sides of 2.196
        // beyond the circle's centre. Sides of 0.01 or less are dropped, and the half circle alone
        // replaces the corner.
        if ((X1 - S1).Length() > 0.01f && (X2 - S2).Length() > 0.01f) {
            points = { S1, X1, S2, X2 };
            incoming = c1;
            outgoing = c2;
            slot = true;
            fourPointsValid = true;
        } else {
            incoming = i;
        }
        A = S1;
        B = S2;
    }
    // Start and end swap with the turning direction. Apply swaps them back, so that its points
    // always run from A on the incoming side to B on the outgoing side.
    startAngle = clockwise ? std::atan2(A.y - M.y, A.x - M.x) : std::atan2(B.y - M.y, B.x - M.x);
    endAngle = clockwise ? std::atan2(B.y - M.y, B.x - M.x) : std::atan2(A.y - M.y, A.x - M.x);
    NormaliseCornerAngles(startAngle, endAngle);
    arcCentre = M;
    arcPreview = true;
    return CanApply;
}

bool DogboneTool::FindExistingDogbone(Shape* shape, int a)
{
    if (!shape || shape->GetType() != ShapeType::Path) return false;
    PathShape* path = shape->GetPath();
    const Matrix2 world = shape->GetWorldTransform();
    int f = -1, k = 0;
    Point2 centre;
    float r = 0;
    if (!FindArcRun(*path, world, a, f, k, centre, r)) return false;
    const QList<Prim>& P = path->prims();
    const QList<Vert>& V = path->verts();
    const int n = int(P.size());
    // Besides the arc's own k primitives, the path needs a line on either side of it.
    if (k + 2 > n) return false;
    auto lineEnds = [&](int index, Point2& s, Point2& e) {
        const Prim& pr = P[(index % n + n) % n];
        if (pr.type != Prim::Line) return false;
        s = world.Map(V[pr.p0].pos);
        e = world.Map(V[pr.p1].pos);
        return true;
    };
    Point2 p0, p1, p2, p3;
    if (!lineEnds(f - 1, p0, p1) || !lineEnds(f + k, p2, p3)) return false;
    // Parallel neighbours cannot meet in a corner, so they are taken as slot sides. The run then
    // grows by one primitive at each end, and the next lines out are tested instead.
    if (std::fabs((p1 - p0).Normalized().Dot((p3 - p2).Normalized())) > 0.9999f) {
        // The slot's sides: the corner lies between the edges they cut.
        f -= 1;
        k += 2;
        if (k + 2 > n || !lineEnds(f - 1, p0, p1) || !lineEnds(f + k, p2, p3)) {
            reliefCount = 0;
            return false;
        }
    }
    Point2 X;
    const auto along = [](const Point2& q, const Point2& s, const Point2& e) {
        const Point2 d = e - s;
        return d.LengthSquared() > 0 ? (q - s).Dot(d) / d.LengthSquared() : 0.0f;
    };
    // The corner must lie at or past the end of the first line and at or before the start of the
    // second. For (0,0)-(6,0) and (10,4)-(10,10) the lines meet at (10,0), where along gives 1.67
    // and -0.67, so it is accepted.
    if (!LineIntersection(p0, p1, p2, p3, X) || along(X, p0, p1) < 1 - 1e-4f || along(X, p2, p3) > 1e-4f) {
        reliefCount = 0;
        return false;
    }
    // f may have dropped below zero when the run was widened, so it is wrapped into range before
    // it is stored.
    reliefFirst = (f % n + n) % n;
    reliefCount = k;
    // PaintGuides joins points 0-1 and 2-3, so repeating X draws both lines up to the corner that
    // would come back.
    points = { p1, X, X, p2 };
    fourPointsValid = true;
    hovered = shape;
    redrawRequested = true;
    return true;
}

void DogboneTool::ResetHover()
{
    state = NothingToDo;
    hovered = nullptr;
    vertexIndex = incoming = outgoing = reliefFirst = -1;
    reliefCount = 0;
    arcPreview = fourPointsValid = slot = false;
}

void DogboneTool::ModifiersChanged()
{
    ResetHover();
    ToolMainWindow* window = MainWindow();
    const float tolerance = HitTolerance();
    Shape* nodeShape = nullptr;
    int node = -1;
    float dn = 1e26f;
    NearestCornerVertex(currentPoint, tolerance, nodeShape, node, dn);
    float dp = tolerance;
    const PrimitiveHit best = NearestSelectedPathPrimitive(currentPoint, dp);
    // An existing relief is tried first only when a path primitive is nearer than the nearest
    // corner vertex.
    bool found = best.shape && dn > dp && FindExistingDogbone(best.shape, best.primitive);
    if (!found && nodeShape && nodeShape->GetType() == ShapeType::Path) {
        // A vertex inside the relief's arc stands for the relief.
        int in = -1, out = -1;
        PathShape* path = nodeShape->GetPath();
        if (CornerPrimitives(*path, node, in, out) && path->prims()[in].type == Prim::Bezier
            && path->prims()[out].type == Prim::Bezier) {
            int f = -1, k = 0;
            Point2 c;
            float r = 0;
            found = FindArcRun(*path, nodeShape->GetWorldTransform(), in, f, k, c, r) && k > 1
                && FindExistingDogbone(nodeShape, in);
        }
    }
    if (found) {
        // vertexIndex stays -1 here, which makes NewReliefChosen false and marks the click as a
        // removal rather than a new cut.
        state = CanApply;
        SetCornerPointCursor();
        if (window) window->ClearHighlitMessage_Slot();
        return;
    }
    if (nodeShape) {
        state = EvaluateCorner(nodeShape, node, Radius());
        if (state == CanApply) {
            hovered = nodeShape;
            vertexIndex = node;
            redrawRequested = true;
        } else {
            arcPreview = fourPointsValid = false;
        }
    }
    SetStateCursor();
    ShowStateMessage(
        QCoreApplication::translate("DogBone", "At least one line is not long enough to insert the curve"),
        QCoreApplication::translate("DogBone", "Cannot insert a dog-bone corner into curved shapes"));
}

UndoNode* DogboneTool::Apply(Shape* shape)
{
    const float radius = Radius();
    if (!shape || !arcPreview || radius == 0.0f) return nullptr;
    PathShape* path = shape->GetPath();
    if (!path) return nullptr;
    const Matrix2 inverse = shape->GetWorldTransform().Inverted();
    QList<Point2> arc = clockwise ? ArcPointsIn(inverse, arcCentre, std::fabs(radius), startAngle, endAngle)
                                  : ArcPointsIn(inverse, arcCentre, std::fabs(radius), endAngle, startAngle);
    if (arc.isEmpty()) return nullptr;
    if (slot) {
        // The crossing points X1 and X2 go on the ends of the arc, so the inserted run is X1, the
        // arc from S1 to S2, then X2. It replaces the stretch between the incoming and outgoing
        // edges.
        arc.prepend(inverse.Map(points[1]));
        arc.append(inverse.Map(points[3]));
        return ValidOrNull(new UndoDogboneCorner(path, incoming, outgoing, arc));
    }
    return new UndoFilletCorner(path, incoming, arc);
}

void DogboneTool::PaintGuides(QPainter* painter, const QTransform& sceneToWidget)
{
    if (!fourPointsValid) return;
    const auto at = [&](int k) { return sceneToWidget.map(QPointF(points[k].x, points[k].y)); };
    painter->drawLine(at(0), at(1));
    painter->drawLine(at(2), at(3));
}
