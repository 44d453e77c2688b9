#pragma once

#include "core/Point2.h"
#include "core/Rect2.h"

#include <QList>
#include <QSet>
#include <cstdint>

class Shape;

// A fixed 64 by 64 grid of shapes filed by their open ends, their vertices or
// their bounds. Shapes too large for the cells are kept aside as floaters and
// tested one by one. The grid does not own its shapes.
class BucketGrid
{
public:
    enum Mode : int32_t
    {
        OpenEnds = 0,
        Vertices = 1,
        Bounds = 2
    };
    static constexpr int Side = 64;

    BucketGrid() = default;

    void Build(const QList<Shape*>& items, int buildMode);
    void Add(Shape* item, int addMode);
    void Insert(Shape* item);
    // Takes the item out of every cell its bounds cover (an end-point grid
    // looks only in the cells of its ends) and out of the floaters. The item
    // must not have changed since it was filed.
    void RemoveShape(Shape* item);
    void QueryContaining(const Rect2& rect, QSet<Shape*>& out) const;
    void QueryOverlapping(const Rect2& rect, QSet<Shape*>& out) const;
    void QueryNear(const Point2& p, float radius, QSet<Shape*>& out) const;

    bool verbose = true;
    float cellWidth = 0.0f;
    float cellHeight = 0.0f;
    float originX = 0.0f;
    float originY = 0.0f;
    int32_t mode = OpenEnds;
    int32_t columns = 0;
    int32_t rows = 0;
    QList<QSet<Shape*>> cells;
    QSet<Shape*> floaters;

private:
    int Column(float x) const;
    int Row(float y) const;
    void FileAt(Shape* item, const Point2& world);
    void CollectCells(float x0, float y0, float x1, float y1, QSet<Shape*>& out) const;
};
