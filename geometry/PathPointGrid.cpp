/*
 * Files path vertices or prims into a uniform grid of cells so that candidates near a point can be
 * found without scanning every path. Build fixes the extent and cell size from the items' united
 * bounds and has to run before a query can find anything; QueryNear then merges the cells around a
 * point. The entries hold a path pointer and an index, so they are useful only while those paths
 * live unchanged. A separate function loads a path's prims into an R-tree.
 */
#include "geometry/PathPointGrid.h"

#include "shapes/PathShape.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int MostNegative = std::numeric_limits<int32_t>::min();

// Casting a double outside the int range is undefined, so such values become MostNegative, which
// File rejects as a cell. The negated test also catches NaN, for which every comparison is false.
int ToInt(double v)
{
    if (!(v >= double(MostNegative) && v <= double(std::numeric_limits<int32_t>::max()))) return MostNegative;
    return int(v);
}

} // namespace

PathPointGrid::PathPointGrid(int n)
    : cellsPerSide(n)
{
}

int PathPointGrid::Column(float x) const
{
    return ToInt((x - originX) / cellWidth);
}

int PathPointGrid::Row(float y) const
{
    return ToInt((y - originY) / cellHeight);
}

// Cells outside the grid are dropped silently, so callers need not clip. The stride is
// cellsPerSide, and QueryNear must use the same one.
void PathPointGrid::File(int column, int row, const Entry& e)
{
    if (column < 0 || row < 0 || column >= columns || row >= rows) return;
    cells[column + row * cellsPerSide].insert(e);
}

void PathPointGrid::FilePoint(const Point2& world, const Entry& e)
{
    File(Column(world.x), Row(world.y), e);
}

void PathPointGrid::Build(const QList<Shape*>& items, int buildMode, bool bothEnds)
{
    cells.clear();
    columns = rows = 0;
    mode = buildMode;
    bothEndsForMarked = bothEnds;
    // Leaves columns and rows at zero, by which QueryNear knows the grid is empty.
    if (items.isEmpty()) return;
    bounds = items.first()->GetBounds();
    for (Shape* s : items)
        bounds.Unite(s->GetBounds());
    originX = bounds.x;
    originY = bounds.y;
    // The added unit keeps cells from having no width and puts the far edge inside the last one:
    // width 99 in 10 cells gives cells of 10, and an offset of 99 falls in column 9.
    cellWidth = (bounds.width + 1.0f) / cellsPerSide;
    cellHeight = (bounds.height + 1.0f) / cellsPerSide;
    columns = rows = cellsPerSide;
    if (squareCells) {
        columns = cellsPerSide = int(std::ceil((bounds.width + 1.0f) / cellWidth));
        rows = int(std::ceil((bounds.height + 1.0f) / cellHeight));
    }
    cells.resize(qsizetype(cellsPerSide) * rows);

    for (Shape* item : items) {
        PathShape* path = item->GetPath();
        if (!path || path->prims().isEmpty()) continue;
        const Matrix2 m = item->GetWorldTransform();
        const QList<Vert>& v = path->verts();
        const QList<Prim>& p = path->prims();
        int itemMode = mode;
        // A path with this flag has both ends filed, whatever mode was asked for.
        if ((path->TreeFlags & 0x01) && bothEndsForMarked) itemMode = BothEnds;
        switch (itemMode) {
        case OpenEnds: {
            int first = 0, last = 0;
            // A path in which no break is found files nothing in this mode.
            if (!path->FindBreak(first, last)) break;
            FilePoint(m.Map(v[p[first].p0].pos), { path, p[first].p0 });
            FilePoint(m.Map(v[p[last].p1].pos), { path, p[last].p1 });
            break;
        }
        case FirstVertex:
        case LastVertex:
        case BothEnds:
            if (itemMode & FirstVertex) FilePoint(m.Map(v[p.first().p0].pos), { path, p.first().p0 });
            if (itemMode & LastVertex) FilePoint(m.Map(v[p.last().p1].pos), { path, p.last().p1 });
            break;
        case AllVertices:
            for (int i = 0; i < v.size(); ++i)
                FilePoint(m.Map(v[i].pos), { path, i });
            break;
        // Here the entry's index is a prim, whereas the modes above store a vertex, so a reader of
        // the results has to know the mode.
        case AllPrims:
            for (int i = 0; i < p.size(); ++i)
                FileSegment(v[p[i].p0].pos, v[p[i].p1].pos, { path, i });
            break;
        default:
            break;
        }
    }
}

// Files e in the cells a segment passes through, stepping along the axis on which it spans more
// cells and working out the other from the slope. Cells are sets, so filing one twice does no
// harm.
void PathPointGrid::FileSegment(const Point2& a, const Point2& b, const Entry& e)
{
    int ca = Column(a.x), ra = Row(a.y);
    int cb = Column(b.x), rb = Row(b.y);
    if (ca == cb) {
        for (int r = std::min(ra, rb); r <= std::max(ra, rb); ++r)
            File(ca, r, e);
        return;
    }
    if (ra == rb) {
        for (int c = std::min(ca, cb); c <= std::max(ca, cb); ++c)
            File(c, ra, e);
        return;
    }
    // The loops below stop short of the last row or column, so the end cells are filed here.
    File(ca, ra, e);
    File(cb, rb, e);
    if (std::abs(cb - ca) < std::abs(rb - ra)) {
        Point2 lo = a, hi = b;
        if (rb < ra) {
            std::swap(lo, hi);
            std::swap(ca, cb);
            std::swap(ra, rb);
        }
        // The rows differ at this point, so the divisor is not zero.
        const float slope = (hi.x - lo.x) / (hi.y - lo.y);
        int c = ca;
        for (int r = ra; r < rb; ++r) {
            File(c, r, e);
            // The line between this row and the next; where the segment crosses it tells the
            // column it leaves by. With cells of 10 from origin 0, (5,5) to (15,45) crosses y = 30
            // at x = 11.25, so row 2 gets columns 0 and 1.
            const float gridY = originY + float(r + 1) * cellHeight;
            const int next = Column(lo.x + (gridY - lo.y) * slope);
            if (next != c) File(next, r, e);
            c = next;
        }
    } else {
        Point2 lo = a, hi = b;
        if (cb < ca) {
            std::swap(lo, hi);
            std::swap(ca, cb);
            std::swap(ra, rb);
        }
        const float slope = (hi.y - lo.y) / (hi.x - lo.x);
        int r = ra;
        for (int c = ca; c < cb; ++c) {
            File(c, r, e);
            const float gridX = originX + float(c + 1) * cellWidth;
            const int next = Row(lo.y + (gridX - lo.x) * slope);
            if (next != r) File(c, next, e);
            r = next;
        }
    }
}

// Collects whole cells, so out may hold entries farther away than radius. False means that nothing
// was found and a larger radius would not help, because the grid is empty or wholly searched; true
// with an empty out means that a wider search may still succeed.
bool PathPointGrid::QueryNear(const Point2& p, float radius, QSet<Entry>& out) const
{
    out.clear();
    if (columns == 0 || rows == 0) return false;
    const int c0 = std::max(0, ToInt(std::trunc((p.x - radius - originX) / cellWidth)));
    const int c1 = std::min(columns - 1, ToInt(std::ceil((p.x + radius - originX) / cellWidth)));
    const int r0 = std::max(0, ToInt(std::trunc((p.y - radius - originY) / cellHeight)));
    const int r1 = std::min(rows - 1, ToInt(std::ceil((p.y + radius - originY) / cellHeight)));
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            out.unite(cells[c + r * cellsPerSide]);
    if (!out.isEmpty()) return true;
    const bool coversAll = c0 == 0 && r0 == 0 && c1 == columns - 1 && r1 == rows - 1;
    return !coversAll;
}

// Entries carry the prim index. A Bezier goes in as the three legs of its control polygon under
// one index, so a lookup can meet the same prim more than once; other prim types are left out.
PathRTree BuildPathRTree(const PathShape& path, int capacity)
{
    PathRTree tree(capacity);
    const QList<Vert>& v = path.verts();
    const QList<Prim>& prims = path.prims();
    for (int i = 0; i < prims.size(); ++i) {
        const Prim& p = prims[i];
        const Vert& a = v[p.p0];
        const Vert& b = v[p.p1];
        if (p.type == Prim::Line) {
            tree.Insert(a.pos, b.pos, i);
        } else if (p.type == Prim::Bezier) {
            tree.Insert(a.pos, a.c0, i);
            tree.Insert(a.c0, b.c1, i);
            tree.Insert(b.c1, b.pos, i);
        }
    }
    return tree;
}
