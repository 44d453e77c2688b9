#pragma once

#include "cnc/OP_INFO.h"
#include "cnc/Toolpath.h"
#include "shapes/PathShape.h"

#include <QList>

#include <initializer_list>
#include <ostream>

// Lines through the points, closed back to the first one when asked. The
// caller owns the path (usually by handing it to a record's working shapes).
inline PathShape* MakePolyline(const QList<Point2>& pts, bool closed)
{
    auto* p = new PathShape;
    for (const Point2& pt : pts)
        p->AddVert(pt);
    const int n = int(pts.size());
    for (int i = 0; i + 1 < n; ++i)
        p->AddPrim(Prim::Line, i, i + 1);
    if (closed && n > 1) p->AddPrim(Prim::Line, n - 1, 0);
    return p;
}

inline PathShape* MakePolyline(std::initializer_list<Point2> pts, bool closed)
{
    return MakePolyline(QList<Point2>(pts), closed);
}

// The closed axis-aligned rectangle, counter-clockwise from (x0, y0).
inline PathShape* MakeRectangle(float x0, float y0, float x1, float y1)
{
    return MakePolyline({ { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 } }, true);
}

// Every point of every toolpath of the record, in order.
inline QList<ToolpathVert> AllPoints(const OP_INFO& info)
{
    QList<ToolpathVert> out;
    for (const Toolpath& t : info.toolpaths)
        out += t.verts;
    return out;
}

// A point as the tests spell it: position, height and feed.
struct XYZF
{
    float x, y, z, feed;
};

inline QList<XYZF> Points(const Toolpath& path)
{
    QList<XYZF> out;
    for (const ToolpathVert& v : path.verts)
        out.append({ v.x, v.y, v.z, v.feed });
    return out;
}

inline bool operator==(const XYZF& a, const XYZF& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.feed == b.feed;
}

inline std::ostream& operator<<(std::ostream& os, const XYZF& p)
{
    return os << "(" << p.x << ", " << p.y << ", z " << p.z << ", f " << p.feed << ")";
}
