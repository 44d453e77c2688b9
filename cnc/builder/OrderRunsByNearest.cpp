/*
 * Sorts regions in place by repeatedly picking the nearest remaining one, run by run. The caller's
 * point is updated along the way, so one run continues from where the previous one left it, and
 * the caller can carry it on.
 */
#include "cnc/builder/OrderRunsByNearest.h"

#include "geometry/ShapePathTree.h"
#include "shapes/Shape.h"

#include <utility>

namespace {

Point2 OutlineCentre(ShapePathTree::Region* region)
{
    if (region->shapes.isEmpty() || !region->shapes.first()) return Point2();
    const Rect2 b = region->shapes.first()->GetBounds();
    return Point2(b.x + b.width * 0.5f, b.y + b.height * 0.5f);
}

} // namespace

void OrderRunsByNearest(ShapePathTree& tree, Point2& point)
{
    QList<ShapePathTree::Region*>& list = tree.regions;
    const qsizetype n = list.size();
    for (qsizetype s = 0; s < n;) {
        qsizetype e = s + 1;
        while (e < n && list[e]->nestedIslandCount == list[s]->nestedIslandCount)
            ++e;
        for (qsizetype j = s; j < e; ++j) {
            qsizetype best = j;
            float bestDistance = 1e29f;
            Point2 bestCentre;
            for (qsizetype k = j; k < e; ++k) {
                const Point2 c = OutlineCentre(list[k]);
                const float dy = point.y - c.y, dx = point.x - c.x;
                // Squared distance is enough for comparing. A step of 2 in Y gives 5 and one of 2
                // in X gives 4, so the horizontal neighbour wins.
                const float d = 1.25f * dy * dy + dx * dx;
                if (d < bestDistance) {
                    bestDistance = d;
                    best = k;
                    bestCentre = c;
                }
            }
            // Entries from s to j are settled; the swap never touches those before j.
            if (best != j) {
                std::swap(list[j], list[best]);
                point = bestCentre;
            }
        }
        s = e;
    }
}
