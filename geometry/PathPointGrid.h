#pragma once

#include "core/Point2.h"
#include "core/Rect2.h"
#include "geometry/PathRTree.h"

#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <cstdint>

class PathShape;
class Shape;

// A uniform grid of path vertices or primitives, filed as (path, index)
// entries, for finding the pieces of paths next to a point.
class PathPointGrid
{
public:
    enum Mode : int32_t
    {
        OpenEnds = 0,
        FirstVertex = 1,
        LastVertex = 2,
        BothEnds = 3,
        AllVertices = 4,
        AllPrims = 5
    };

    struct Entry
    {
        PathShape* path = nullptr;
        int32_t index = 0;
        bool operator==(const Entry& o) const { return path == o.path && index == o.index; }
    };

    explicit PathPointGrid(int n);

    void Build(const QList<Shape*>& items, int buildMode, bool bothEnds);
    // False only when nothing was found and the window already covered the whole grid.
    bool QueryNear(const Point2& p, float radius, QSet<Entry>& out) const;

    Rect2 bounds {};
    float cellWidth = 0.0f;
    float cellHeight = 0.0f;
    float originX = 0.0f;
    float originY = 0.0f;
    int32_t mode = OpenEnds;
    bool bothEndsForMarked = false;
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t cellsPerSide = 0;
    bool squareCells = false;
    QList<QSet<Entry>> cells;

private:
    int Column(float x) const;
    int Row(float y) const;
    void File(int column, int row, const Entry& e);
    void FilePoint(const Point2& world, const Entry& e);
    void FileSegment(const Point2& a, const Point2& b, const Entry& e);
};

inline size_t qHash(const PathPointGrid::Entry& e, size_t seed = 0) noexcept
{
    return qHashMulti(seed, e.path, e.index);
}

// One entry per primitive box, the primitive's index as its id; a Bezier adds
// the three legs of its control polygon.
PathRTree BuildPathRTree(const PathShape& path, int capacity);
