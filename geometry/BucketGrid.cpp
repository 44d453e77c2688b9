#include "geometry/BucketGrid.h"

#include "shapes/PathShape.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

namespace {

int Clamp(int v)
{
    return std::clamp(v, 0, BucketGrid::Side - 1);
}

// Coordinates far outside the grid must not overflow the int conversion.
int Truncate(float v)
{
    if (!(v > -2e9f)) return -2000000000;
    if (v > 2e9f) return 2000000000;
    return int(v);
}

} // namespace

int BucketGrid::Column(float x) const
{
    return Truncate((x - originX) / cellWidth);
}

int BucketGrid::Row(float y) const
{
    return Truncate((y - originY) / cellHeight);
}

void BucketGrid::Build(const QList<Shape*>& items, int buildMode)
{
    cells.clear();
    floaters.clear();
    columns = rows = 0;
    mode = buildMode;
    if (items.isEmpty()) return;
    Rect2 bounds = items.first()->GetBounds();
    for (Shape* s : items)
        bounds.Unite(s->GetBounds());
    originX = bounds.x;
    originY = bounds.y;
    cellWidth = (bounds.width + 1.0f) / Side;
    cellHeight = (bounds.height + 1.0f) / Side;
    columns = rows = Side;
    cells.resize(Side * Side);
    for (Shape* s : items)
        Add(s, buildMode);
    if (verbose) qDebug().noquote() << QString::number(floaters.size()) + " floaters";
}

void BucketGrid::FileAt(Shape* item, const Point2& world)
{
    cells[Clamp(Row(world.y)) * Side + Clamp(Column(world.x))].insert(item);
}

void BucketGrid::Add(Shape* item, int addMode)
{
    if (cells.isEmpty()) return;
    PathShape* path = item->GetPath();
    if (!path || path->prims().isEmpty()) return;
    const Matrix2 m = item->GetWorldTransform();
    const QList<Vert>& v = path->verts();
    const QList<Prim>& p = path->prims();
    if (addMode == OpenEnds) {
        int first = 0, last = 0;
        if (!path->FindBreak(first, last)) return;
        FileAt(item, m.Map(v[p[first].p0].pos));
        FileAt(item, m.Map(v[p[last].p1].pos));
    } else if (addMode == Vertices) {
        for (const Vert& vert : v)
            FileAt(item, m.Map(vert.pos));
    } else if (addMode == Bounds) {
        const Rect2 b = item->GetBounds();
        if (std::isnan(b.x) || std::isnan(b.y)) return;
        const int c0 = Clamp(Column(b.x)), c1 = Clamp(Column(b.Right()));
        const int r0 = Clamp(Row(b.y)), r1 = Clamp(Row(b.Bottom()));
        if ((r1 - r0) * (c1 - c0) >= 257) {
            floaters.insert(item);
            return;
        }
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                cells[r * Side + c].insert(item);
    }
}

void BucketGrid::Insert(Shape* item)
{
    if (cells.isEmpty()) return;
    const Rect2 b = item->GetBounds();
    if (std::isnan(b.x) || std::isnan(b.y)) return;
    const float mx = cellWidth * 0.02f, my = cellHeight * 0.02f;
    const int c0 = Clamp(Column(b.x - mx)), c1 = Clamp(Column(b.Right() + mx));
    const int r0 = Clamp(Row(b.y - my)), r1 = Clamp(Row(b.Bottom() + my));
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            cells[r * Side + c].insert(item);
    floaters.insert(item);
}

void BucketGrid::RemoveShape(Shape* item)
{
    if (cells.isEmpty()) return;
    floaters.remove(item);
    if (mode == OpenEnds) {
        // Filed at its two ends only; a long path need not be looked for in
        // every cell its bounds cover.
        PathShape* path = item->GetPath();
        int first = 0, last = 0;
        if (path && !path->prims().isEmpty() && path->FindBreak(first, last)) {
            const Matrix2 m = item->GetWorldTransform();
            const QList<Vert>& v = path->verts();
            const QList<Prim>& p = path->prims();
            for (const Point2& world : { m.Map(v[p[first].p0].pos), m.Map(v[p[last].p1].pos) })
                cells[Clamp(Row(world.y)) * Side + Clamp(Column(world.x))].remove(item);
            return;
        }
    }
    const Rect2 b = item->GetBounds();
    if (std::isnan(b.x) || std::isnan(b.y)) return;
    const float mx = cellWidth * 0.02f, my = cellHeight * 0.02f;
    const int c0 = Clamp(Column(b.x - mx)), c1 = Clamp(Column(b.Right() + mx));
    const int r0 = Clamp(Row(b.y - my)), r1 = Clamp(Row(b.Bottom() + my));
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            cells[r * Side + c].remove(item);
}

void BucketGrid::CollectCells(float x0, float y0, float x1, float y1, QSet<Shape*>& out) const
{
    if (cells.isEmpty()) return;
    const int c0 = std::max(0, Column(x0)), c1 = std::min(columns - 1, Column(x1));
    const int r0 = std::max(0, Row(y0)), r1 = std::min(rows - 1, Row(y1));
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const QSet<Shape*>& cell = cells[r * Side + c];
            if (out.isEmpty())
                out = cell;
            else
                out.unite(cell);
        }
}

void BucketGrid::QueryContaining(const Rect2& rect, QSet<Shape*>& out) const
{
    out.clear();
    CollectCells(rect.x, rect.y, rect.Right(), rect.Bottom(), out);
    if (mode != Bounds) return;
    for (Shape* s : floaters)
        if (s->GetBounds().ContainsRect(rect)) out.insert(s);
}

void BucketGrid::QueryOverlapping(const Rect2& rect, QSet<Shape*>& out) const
{
    out.clear();
    CollectCells(rect.x, rect.y, rect.Right(), rect.Bottom(), out);
    if (mode != Bounds) return;
    for (Shape* s : floaters)
        if (s->GetBounds().Intersects(rect)) out.insert(s);
}

void BucketGrid::QueryNear(const Point2& p, float radius, QSet<Shape*>& out) const
{
    out.clear();
    CollectCells(p.x - radius, p.y - radius, p.x + radius, p.y + radius, out);
    if (mode != Bounds) return;
    for (Shape* s : floaters)
        if (s->GetBounds().ContainsNear(p, radius)) out.insert(s);
}
