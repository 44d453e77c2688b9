#include "PcbTestSupport.h"

#include "shapes/PathShape.h"

namespace {

double SignedArea(PathShape* path)
{
    const QList<Vert>& v = path->verts();
    const Matrix2 m = path->GetWorldTransform();
    double a = 0;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const Point2 p = m.Map(v[i].pos);
        const Point2 q = m.Map(v[(i + 1) % v.size()].pos);
        a += double(p.x) * q.y - double(q.x) * p.y;
    }
    return a / 2;
}

} // namespace

double OutlineArea(const ImportResult& result)
{
    double total = 0;
    for (PathShape* p : result.Paths())
        total += SignedArea(p);
    return total;
}

Rect2 LeafBounds(const ImportResult& result)
{
    return ExactBounds(result.Leaves());
}

int OuterOutlineCount(const ImportResult& result)
{
    int n = 0;
    for (PathShape* p : result.Paths())
        if (SignedArea(p) > 0) ++n;
    return n;
}
