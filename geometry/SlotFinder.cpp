#include "geometry/SlotFinder.h"

#include "geometry/TrimSearch.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeCommandUndo.h"
#include "shapes/parametric/SizedShape.h"

#include <QCoreApplication>
#include <QHash>

#include <cmath>

namespace {

constexpr float MinSideLength = 1e-4f;
constexpr float AntiparallelTolerance = 0.001f;
constexpr float RightAngleTolerance = 0.05f;
constexpr float MaxShear = 0.01f;

Point2 Unit(const Point2& v)
{
    return v.Normalized();
}

bool Within(float value, float target, float tolerance)
{
    return std::fabs(value - target) <= tolerance;
}

} // namespace

int SlotFinder::BuildSelectionTree(
    const QList<Shape*>& selection, ProgressReporter* progress, int progressMin, int progressMax)
{
    tree.Reset();
    shapes.clear();
    slotRecords.clear();
    int open = 0;
    for (Shape* s : selection) {
        if (s->IsLocked()) continue;
        if (s->GetType() != ShapeType::Path && s->GetType() != ShapeType::Rect) continue;
        if (!s->IsClosed()) ++open;
        shapes.append(s);
    }
    tree.includeOpen = true;
    tree.Build(shapes, false, progress, progressMin, progressMax);
    return open;
}

void SlotFinder::SetMode(int newMode)
{
    if (newMode == mode) return;
    mode = newMode;
    Search();
}

void SlotFinder::Search()
{
    slotRecords.clear();
    for (Shape* shape : shapes) {
        // The tree takes paths only; a rectangle's outline is always closed.
        PathTree::Node* node = tree.byShape.value(shape);
        bool closed = false;
        float area = 0.0f;
        if (node) {
            closed = (node->flags & PathTree::Node::Closed) != 0;
            area = node->area;
        } else if (shape->GetType() == ShapeType::Rect && shape->GetPath()) {
            closed = true;
            area = shape->GetPath()->SignedArea(nullptr);
        }
        if (!closed || area == 0.0f) continue;
        const bool reversed = area < 0.0f;
        float orient = reversed ? -1.0f : 1.0f;
        if (mode == TabHeight) orient = -orient;
        if (CheckWholeShape(shape, reversed)) continue;
        if (shape->GetType() != ShapeType::Path) continue;

        auto* path = static_cast<PathShape*>(shape);
        const QList<Prim>& P = path->prims();
        const QList<Vert>& V = path->verts();
        const Matrix2 W = path->GetWorldTransform();
        const int n = int(P.size());
        for (int j = 0; j < n; ++j) {
            const int p = (j - 1 + n) % n;
            const int q = (j + 1) % n;
            if (P[j].p0 != P[p].p1 || P[j].p1 != P[q].p0) continue;
            if (P[p].type != Prim::Line || P[q].type != Prim::Line) continue;
            const Point2 P0 = W.Map(V[P[p].p0].pos), P1 = W.Map(V[P[j].p0].pos);
            const Point2 P2 = W.Map(V[P[j].p1].pos), P3 = W.Map(V[P[q].p1].pos);
            const float twiceArea = P0.Cross(P1) + P1.Cross(P2) + P2.Cross(P3) + P3.Cross(P0);
            if (!(twiceArea * orient < 0.0f)) continue;
            const Point2 A = P1 - P0, bottom = P2 - P1, B = P3 - P2;
            const float la = A.Length(), lb = bottom.Length(), lB = B.Length();
            if (la < MinSideLength || lb < MinSideLength || lB < MinSideLength) continue;
            if (std::fabs(Unit(A).Dot(Unit(B)) + 1.0f) > AntiparallelTolerance) continue;
            SlotRecord r { shape, j, 0, uint8_t(reversed), 0, 1.0f };
            if (mode == SlotWidth) {
                if (Within(lb, oldSize, tolerance)) slotRecords.append(r);
            } else if (Within(la, oldSize, tolerance) && Within(lB, oldSize, tolerance)) {
                r.adjustSides = 1;
                slotRecords.append(r);
            }
        }
    }
}

bool SlotFinder::CheckWholeShape(Shape* shape, bool reversed)
{
    if (shape->GetType() == ShapeType::Rect) {
        if (mode != SlotWidth) return true;
        float rotation = 0.0f, shear = 0.0f;
        Point2 translation, scale;
        shape->GetWorldTransform().Decompose(rotation, translation, scale, shear);
        if (std::fabs(shear) > MaxShear) return true;
        const auto* rect = static_cast<const SizedShape*>(shape);
        const float W = scale.x * 2.0f * rect->Rx;
        const float H = scale.y * 2.0f * rect->Ry;
        if (W == 0.0f || H == 0.0f) return true;
        SlotRecord r { shape, 0, 0, uint8_t(reversed), 1, 1.0f };
        if (Within(std::fabs(W), oldSize, tolerance)) {
            r.scale = std::fabs(newSize / W);
        } else if (Within(std::fabs(H), oldSize, tolerance)) {
            r.index = 1;
            r.scale = std::fabs(newSize / H);
        } else {
            return true;
        }
        slotRecords.append(r);
        return true;
    }
    if (shape->GetType() != ShapeType::Path) return false;
    auto* path = static_cast<PathShape*>(shape);
    if (path->verts().size() != 4 || path->prims().size() != 4 || !path->IsClosed()) return false;
    const Matrix2 W = path->GetWorldTransform();
    Point2 v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = W.Map(path->verts()[i].pos);
    float L[4];
    for (int i = 0; i < 4; ++i) {
        L[i] = (v[(i + 1) % 4] - v[i]).Length();
        const Point2 next = Unit(v[(i + 1) % 4] - v[i]);
        const Point2 prev = Unit(v[(i + 3) % 4] - v[i]);
        if (std::fabs(next.Dot(prev)) > RightAngleTolerance) return true;
    }
    if (std::fabs(L[0] - L[2]) > tolerance || std::fabs(L[1] - L[3]) > tolerance) return true;
    const float mean02 = (L[0] + L[2]) * 0.5f, mean13 = (L[1] + L[3]) * 0.5f;
    const bool match02 = Within(mean02, oldSize, tolerance);
    const bool match13 = Within(mean13, oldSize, tolerance);
    if (!match02 && !match13) return false;
    if (mode != SlotWidth) return true;
    SlotRecord r { shape, match02 ? 0 : 1, 0, uint8_t(reversed), 1, newSize / (match02 ? mean02 : mean13) };
    slotRecords.append(r);
    return true;
}

bool SlotFinder::Apply(QList<Shape*>& out) const
{
    out.clear();
    QHash<Shape*, Shape*> copies;
    for (const SlotRecord& r : slotRecords) {
        Shape*& copy = copies[r.shape];
        if (!copy) copy = r.shape->Clone(nullptr);
        if (r.whole && r.shape->GetType() == ShapeType::Rect) {
            auto* rect = static_cast<SizedShape*>(copy);
            if (r.index == 0)
                rect->SetSize(Point2(rect->Rx * r.scale, rect->Ry));
            else
                rect->SetSize(Point2(rect->Rx, rect->Ry * r.scale));
            continue;
        }
        auto* path = static_cast<PathShape*>(copy);
        QList<Vert>& V = path->Verts.list;
        const QList<Prim>& P = path->prims();
        const Matrix2 W = path->GetWorldTransform();
        const Matrix2 inv = W.Inverted();
        if (r.whole) {
            Point2 v[4];
            for (int i = 0; i < 4; ++i)
                v[i] = W.Map(V[i].pos);
            auto stretch = [&](int a, int b) {
                const Point2 mid = (v[a] + v[b]) * 0.5f;
                const Point2 u = Unit(v[b] - v[a]);
                v[a] = mid - u * (newSize * 0.5f);
                v[b] = mid + u * (newSize * 0.5f);
            };
            if (r.index == 0) {
                stretch(0, 1);
                stretch(2, 3);
            } else {
                stretch(1, 2);
                stretch(3, 0);
            }
            for (int i = 0; i < 4; ++i)
                V[i].pos = inv.Map(v[i]);
            continue;
        }
        const int n = int(P.size());
        const int j = r.index;
        const int p = (j - 1 + n) % n, q = (j + 1) % n;
        const int i0 = P[p].p0, i1 = P[j].p0, i2 = P[j].p1, i3 = P[q].p1;
        Point2 P0 = W.Map(V[i0].pos), P1 = W.Map(V[i1].pos), P2 = W.Map(V[i2].pos), P3 = W.Map(V[i3].pos);
        if (r.adjustSides) {
            P1 = P0 + Unit(P1 - P0) * newSize;
            P2 = P3 + Unit(P2 - P3) * newSize;
        } else {
            const Point2 dir = Unit(P3 - P2);
            const float w = std::fabs((P1 - P2).Cross(dir));
            float d = (w - newSize) * 0.5f;
            if (r.reversed) d = -d;
            const Point2 u = Unit(P1 - P0), v = Unit(P3 - P2);
            const Point2 na(u.y, -u.x), nb(v.y, -v.x);
            P0 += na * d;
            P1 += na * d;
            P2 += nb * d;
            P3 += nb * d;
        }
        V[i0].pos = inv.Map(P0);
        V[i1].pos = inv.Map(P1);
        V[i2].pos = inv.Map(P2);
        V[i3].pos = inv.Map(P3);
    }
    for (Shape* s : shapes) {
        Shape* copy = copies.value(s);
        if (copy) {
            copy->InvalidateAll();
            copy->GeometryChanged();
        }
        out.append(copy ? copy : s);
    }
    return !copies.isEmpty();
}

bool SlotFinder::ApplyAndRecord(ShapeCommandUndo& undo)
{
    QList<Shape*> list;
    if (!Apply(list)) return false;
    QList<Shape*> changed, replaced;
    for (int i = 0; i < shapes.size(); ++i) {
        if (list[i] == shapes[i]) continue;
        changed.append(list[i]);
        replaced.append(shapes[i]);
    }
    undo.BeginGroup(QCoreApplication::translate("SlotFinder", "Resize Slots"));
    undo.AddNewShapes(changed, nullptr);
    undo.ChangeSelection(list);
    undo.DeleteShapes(replaced);
    undo.EndGroup();
    BuildSelectionTree(list, nullptr, 0, 0);
    Search();
    return true;
}
