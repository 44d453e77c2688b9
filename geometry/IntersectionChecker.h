#pragma once

// Finds where the paths of a set cross themselves and each other, over a segment grid,
// on half of the hardware threads.

#include "core/Point2.h"
#include "geometry/SegmentGrid.h"

#include <QList>

#include <set>
#include <vector>

class Shape;

class IntersectionChecker
{
public:
    IntersectionChecker() = default;
    ~IntersectionChecker();
    IntersectionChecker(const IntersectionChecker&) = delete;
    IntersectionChecker& operator=(const IntersectionChecker&) = delete;

    // Clears the checker (deleting the shapes it owns), then takes the shapes, whose
    // paths must already be in world coordinates; they are not owned.
    void SetShapes(const QList<Shape*>& list);
    void Clear();
    const QList<Shape*>& Shapes() const { return m_shapes; }

    // Exact comparison: a crossing found twice is kept once.
    struct PointLess
    {
        bool operator()(const Point2& a, const Point2& b) const
        {
            return a.x < b.x || (a.x == b.x && a.y < b.y);
        }
    };
    using PointSet = std::set<Point2, PointLess>;

    // Empties both point sets and takes the paths to check, already in world
    // coordinates.
    void SetPaths(std::vector<SegmentGridPath> paths);
    const std::vector<SegmentGridPath>& Paths() const { return m_paths; }

    // Adds the crossings of the current paths to selfPoints and crossPoints; the sets
    // are not emptied first.
    void Run();
    // The same with a given number of workers (at least 1), the calling thread being
    // worker 0.
    void Run(int workers);
    static int DefaultWorkerCount();

    PointSet selfPoints;
    PointSet crossPoints;
    bool ownsShapes = false;

private:
    void CheckRows(int worker, int workers, const SegmentGrid& grid, PointSet& self, PointSet& cross) const;

    std::vector<SegmentGridPath> m_paths;
    QList<Shape*> m_shapes;
    // Taken from the shapes themselves when they are given as shapes.
    Rect2 m_shapeBounds;
    bool m_haveShapeBounds = false;
};
