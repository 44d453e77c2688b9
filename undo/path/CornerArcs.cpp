/*
 * Supplies the corner steps with arc nodes built from flat point lists, a path's composed
 * transform, and a way to replace both arrays at once. The segment count has to fit the list,
 * since the node builder reads four points per segment without checking the length.
 */
#include "undo/path/CornerArcs.h"

#include "core/DMatrix2.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/VertList.h"

namespace CornerArcs {

int SegmentCount(const QList<Point2>& points, int first)
{
    // Ten points from index 1 leave nine, so two whole segments; the ninth is ignored. An index
    // past the end gives 0.
    return std::max(0, int(points.size()) - first) / 4;
}

MinNode* InsertArcNodes(VertList& list, MinNode* after, const QList<Point2>& points, int first, int segments)
{
    if (segments <= 0) return after;
    VertNode* node = NewVertNode(list, after, Vert(points[first]), Prim::Bezier);
    for (int s = 0; s < segments; ++s) {
        const int at = first + 4 * s;
        // The first control goes on the segment's start node, the second on its end node. A later
        // segment's own start point is not read, as the previous end serves.
        node->v.c0 = points[at + 1];
        const bool last = s == segments - 1;
        Vert end(points[at + 3]);
        end.c1 = points[at + 2];
        end.flags = last ? 0 : 1;
        node = NewVertNode(list, node, end, last ? Prim::Line : Prim::Bezier);
    }
    return node;
}

DMatrix2 WorldTransform(const PathShape& path)
{
    auto toDouble = [](const Matrix2& m) { return DMatrix2(m.m11, m.m12, m.m21, m.m22, m.dx, m.dy); };
    DMatrix2 world = toDouble(path.Transform);
    for (const Shape* group = path.Parent; group; group = group->Parent)
        world = DMatrix2::Multiply(world, toDouble(group->Transform));
    return world;
}

void SetArrays(PathShape& path, const QList<Prim>& prims, const QList<Vert>& verts)
{
    path.Prims.list = prims;
    path.Verts.list = verts;
    path.UpdateBounds(path.Flags);
    path.GeometryChanged();
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}

} // namespace CornerArcs
