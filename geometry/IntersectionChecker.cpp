#include "geometry/IntersectionChecker.h"

#include "core/LineIntersections.h"
#include "core/TaskFailure.h"
#include "shapes/PathShape.h"

#include <algorithm>
#include <thread>

IntersectionChecker::~IntersectionChecker()
{
    Clear();
}

void IntersectionChecker::Clear()
{
    if (ownsShapes) qDeleteAll(m_shapes);
    m_shapes.clear();
    m_paths.clear();
    m_haveShapeBounds = false;
    selfPoints.clear();
    crossPoints.clear();
}

void IntersectionChecker::SetShapes(const QList<Shape*>& list)
{
    Clear();
    ownsShapes = false;
    m_shapes = list;
    for (Shape* s : list) {
        SegmentGridPath p;
        if (PathShape* path = s ? s->GetPath() : nullptr) {
            p.vertices.reserve(path->verts().size());
            for (const Vert& v : path->verts())
                p.vertices.push_back(v.pos);
            for (const Prim& prim : path->prims())
                p.primitives.emplace_back(prim.p0, prim.p1);
            const Rect2 b = s->GetBounds();
            if (m_haveShapeBounds)
                m_shapeBounds.Unite(b);
            else
                m_shapeBounds = b;
            m_haveShapeBounds = true;
        }
        m_paths.push_back(std::move(p));
    }
}

void IntersectionChecker::SetPaths(std::vector<SegmentGridPath> paths)
{
    selfPoints.clear();
    crossPoints.clear();
    ownsShapes = false;
    m_haveShapeBounds = false;
    m_paths = std::move(paths);
}

int IntersectionChecker::DefaultWorkerCount()
{
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency() / 2));
}

void IntersectionChecker::Run()
{
    Run(DefaultWorkerCount());
}

void IntersectionChecker::Run(int workers)
{
    SegmentGrid grid(128);
    if (m_haveShapeBounds)
        grid.Build(m_paths, m_shapeBounds);
    else
        grid.Build(m_paths, SegmentGrid::SegmentMode, 0);
    if (grid.Columns() == 0) return;

    const int n = std::max(1, workers);
    std::vector<PointSet> self(n), cross(n);
    TaskFailure failure;
    {
        // joined in start order when the block ends, also if starting one fails
        std::vector<std::jthread> threads;
        threads.reserve(n - 1);
        for (int k = 1; k < n; ++k)
            threads.emplace_back(
                [&, k]() { failure.Run([&] { CheckRows(k, n, grid, self[k], cross[k]); }); });
        failure.Run([&] { CheckRows(0, n, grid, self[0], cross[0]); });
        for (std::jthread& t : threads)
            t.join();
    }
    // What a worker ran out of memory for ends the check on this thread.
    failure.Rethrow();

    for (int k = 0; k < n; ++k) {
        selfPoints.insert(self[k].begin(), self[k].end());
        crossPoints.insert(cross[k].begin(), cross[k].end());
    }
}

void IntersectionChecker::CheckRows(
    int worker, int workers, const SegmentGrid& grid, PointSet& self, PointSet& cross) const
{
    const int columns = grid.Columns();
    for (int r = worker; r < columns - 1; r += workers) {
        for (int c = 0; c < columns - 1; ++c) {
            const std::vector<SegmentGrid::Entry> entries = grid.CollectBlock(c, r, 2);
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const std::uint32_t pi = SegmentGrid::PathOf(entries[i]);
                const auto [ia, ib] = m_paths[pi].primitives[SegmentGrid::PrimitiveOf(entries[i])];
                const Point2& a0 = m_paths[pi].vertices[ia];
                const Point2& a1 = m_paths[pi].vertices[ib];
                const float minX = std::min(a0.x, a1.x), maxX = std::max(a0.x, a1.x);
                const float minY = std::min(a0.y, a1.y), maxY = std::max(a0.y, a1.y);
                for (std::size_t j = i + 1; j < entries.size(); ++j) {
                    const std::uint32_t pj = SegmentGrid::PathOf(entries[j]);
                    const auto [ja, jb] = m_paths[pj].primitives[SegmentGrid::PrimitiveOf(entries[j])];
                    // neighbours on one path meet at their shared vertex, which is no crossing
                    if (pi == pj && (ia == ja || ia == jb || ib == ja || ib == jb)) continue;
                    const Point2& b0 = m_paths[pj].vertices[ja];
                    const Point2& b1 = m_paths[pj].vertices[jb];
                    if ((b0.x < minX && b1.x < minX) || (b0.x > maxX && b1.x > maxX)
                        || (b0.y < minY && b1.y < minY) || (b0.y > maxY && b1.y > maxY))
                        continue;
                    Point2 p;
                    if (!SegmentIntersection(a0, a1, b0, b1, p)) continue;
                    if (pi == pj)
                        self.insert(p);
                    else
                        cross.insert(p);
                }
            }
        }
    }
}
