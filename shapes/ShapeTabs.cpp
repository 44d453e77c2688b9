// Holding-tab positions of a shape: the two lists, the mode switch and the
// snapping that keeps automatic tabs on a changed outline.
#include "shapes/Shape.h"

#include "core/BezierMath.h"
#include "core/CurveFlattening.h"
#include "core/CutSettingServices.h"
#include "core/GeometryMeasures.h"
#include "core/LineIntersections.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

QList<Point2> Shape::GetTabs(bool raw)
{
    if (GetType() == ShapeType::Group) {
        // Asking every descendant brings their automatic tabs up to date.
        for (MinNode* n = static_cast<GroupShape*>(this)->Children.head; n; n = n->next)
            static_cast<Shape*>(n)->GetTabs(raw);
    }
    if (HasFlag(ManualTabMode) && !raw) return ManualTabs;
    RefreshAutomaticTabs(false, 0);
    return AutoTabs;
}

void Shape::AddTabs(const Point2& p, bool setFlag)
{
    CurrentTabs().append(p);
    if (setFlag) SetFlag(CurrentTabsSetFlag(), true);
}

void Shape::ClearTabs()
{
    SetFlag(CurrentTabsSetFlag(), true);
    CurrentTabs().clear();
}

void Shape::RemoveTabs(const Point2& p, bool setFlag)
{
    CurrentTabs().removeIf([&](const Point2& q) { return q.x == p.x && q.y == p.y; });
    if (setFlag) SetFlag(CurrentTabsSetFlag(), true);
}

void Shape::SetTabsAutomatic(bool automatic)
{
    if (HasFlag(ManualTabMode)) {
        SetFlag(ManualTabsSet, !automatic);
        if (!automatic) ManualTabs = AutoTabs;
    } else {
        SetFlag(AutoTabsSet, !automatic);
    }
    MarkModified();
}

void Shape::SetTabs(const QList<Point2>& list, bool set)
{
    CurrentTabs() = list;
    SetFlag(CurrentTabsSetFlag(), set);
}

void Shape::SetTabMode(bool manual, bool copy)
{
    SetFlag(ManualTabMode, manual);
    if (copy) {
        if (manual) {
            ManualTabs = AutoTabs;
            SetFlag(ManualTabsSet, HasFlag(AutoTabsSet));
        } else {
            AutoTabs = ManualTabs;
            SetFlag(AutoTabsSet, HasFlag(ManualTabsSet));
        }
    }
    MarkModified();
}

void Shape::RefreshAutomaticTabs(bool precise, float tolerance)
{
    if (!HasFlag(AutoTabsSet) || HasFlag(ManualTabMode)) return;
    const CutSetting* cut = GetFirstOperation();
    if (!HasFlag(OutlineChanged) && !(cut && CutSettingServices::ShapesModified(cut))) return;
    const float distance = precise ? 0.001f : (tolerance == 0 ? 80.0f : tolerance);
    QList<Point2> kept;
    kept.reserve(AutoTabs.size());
    for (Point2 p : std::as_const(AutoTabs)) {
        if (SnapToOutline(p, distance)) kept.append(p);
    }
    AutoTabs = kept;
    ClearModified();
}

bool Shape::SnapToOutline(Point2& p, float maxDistance)
{
    PathShape* path = GetPath();
    if (!path || path->Prims.list.isEmpty()) return false;
    const Matrix2 W = GetWorldTransform();
    const Point2 wp = W.Map(p);
    const QList<Vert>& V = path->Verts.list;
    const QList<Prim>& P = path->Prims.list;
    float best = maxDistance;
    int bestPrim = -1;
    float bestT = 0;
    for (qsizetype i = 0; i < P.size(); ++i) {
        const Prim& pr = P[i];
        float t = 0;
        if (pr.type == Prim::Line) {
            const float d = PointLineDistanceParam(wp, W.Map(V[pr.p0].pos), W.Map(V[pr.p1].pos), t);
            // Tabs may sit a little beyond a segment's end, where corners meet.
            if (d < best && t >= -0.075f && t <= 1.075f) {
                best = d;
                bestPrim = int(i);
                bestT = t;
            }
        } else if (pr.type == Prim::Bezier) {
            const float d = BezierPointDistance(
                wp, W.Map(V[pr.p0].pos), W.Map(V[pr.p0].c0), W.Map(V[pr.p1].c1), W.Map(V[pr.p1].pos), t);
            if (d < best) {
                best = d;
                bestPrim = int(i);
                bestT = t;
            }
        }
    }
    if (bestPrim < 0) return false;
    const Prim& pr = P[bestPrim];
    if (pr.type == Prim::Line)
        p = Point2::Lerp(V[pr.p0].pos, V[pr.p1].pos, bestT);
    else
        p = BezierPoint(V[pr.p0].pos, V[pr.p0].c0, V[pr.p1].c1, V[pr.p1].pos, bestT);
    return true;
}
