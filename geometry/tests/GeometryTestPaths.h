#pragma once

#include "geometry/ProgressReporter.h"
#include "shapes/PathShape.h"

#include <deque>
#include <initializer_list>

namespace geotest {

// Owns the test paths; the list holds them as shapes in creation order.
struct PathSet
{
    PathShape* Polyline(std::initializer_list<Point2> pts, bool closed)
    {
        PathShape& p = store.emplace_back();
        for (const Point2& q : pts)
            p.AddVert(q);
        const int n = int(pts.size());
        for (int i = 0; i + 1 < n; ++i)
            p.AddPrim(Prim::Line, i, i + 1);
        if (closed) p.AddPrim(Prim::Line, n - 1, 0);
        list.append(&p);
        return &p;
    }
    // Counter-clockwise unless reversed.
    PathShape* Square(float x0, float y0, float side, bool reversed = false)
    {
        const float x1 = x0 + side, y1 = y0 + side;
        if (reversed)
            return Polyline({ Point2(x0, y0), Point2(x0, y1), Point2(x1, y1), Point2(x1, y0) }, true);
        return Polyline({ Point2(x0, y0), Point2(x1, y0), Point2(x1, y1), Point2(x0, y1) }, true);
    }
    std::deque<PathShape> store;
    QList<Shape*> list;
};

// Counts updates and cancels after a given number of them.
struct CountingProgress : ProgressReporter
{
    void SetValue(int v) override
    {
        ++updates;
        last = v;
    }
    bool WasCanceled() override { return cancelAfter >= 0 && updates >= cancelAfter; }
    int updates = 0;
    int last = -1;
    int cancelAfter = -1;
};

} // namespace geotest
