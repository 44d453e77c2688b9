/*
 * Checks how path shapes become input for the medial build. A shape's vertices are taken through
 * its transform into world coordinates, and building from shapes must match building from the
 * mapped source paths. Null shapes must yield empty results at both stages, and so must a build
 * whose outline has no primitives.
 */
#include "geometry/MedialShapeSource.h"
#include "geometry/MedialBuild.h"
#include "shapes/PathShape.h"

#include <gtest/gtest.h>

namespace {

// The outline as a path shape drawn at half size around the origin, placed by
// its transform: scaled by 2 and moved to (100, 50).
void addRect(PathShape& path, float x0, float y0, float x1, float y1)
{
    const int a = path.AddVert(Point2(x0, y0));
    const int b = path.AddVert(Point2(x1, y0));
    const int c = path.AddVert(Point2(x1, y1));
    const int d = path.AddVert(Point2(x0, y1));
    path.AddPrim(0, a, b);
    path.AddPrim(0, b, c);
    path.AddPrim(0, c, d);
    path.AddPrim(0, d, a);
}

} // namespace

TEST(MedialShapeSource, ReadsThePathInWorldCoordinates)
{
    PathShape outline;
    addRect(outline, -5, -2.5f, 5, 2.5f);
    // The corner (-5, -2.5) lands on (2 * -5 + 100, 2 * -2.5 + 50) = (90, 45). The island below
    // gets no transform and is drawn in world coordinates directly.
    outline.SetTransform(Matrix2(2, 0, 0, 2, 100, 50));
    PathShape island;
    addRect(island, 96, 48, 98, 52);

    const MedialSourcePath src = medialSourceFromShape(&outline);
    ASSERT_EQ(src.verts.size(), 4);
    ASSERT_EQ(src.prims.size(), 4);
    EXPECT_EQ(src.verts[0].pos.x, 90.0);
    EXPECT_EQ(src.verts[0].pos.y, 45.0);
    EXPECT_EQ(src.verts[2].pos.x, 110.0);

    const MedialAxis axis
        = buildMedialAxis(&outline, QList<Shape*> { &island }, voro::Quantization {}, 0.03, nullptr);
    ASSERT_EQ(axis.segments.size(), 8);
    EXPECT_EQ(axis.segments[0].p0.x, 90.0);
    // The four outline segments come first, so index 4 is the first one of the island.
    EXPECT_EQ(axis.origins[4].source, 1);
    EXPECT_FALSE(axis.edges.isEmpty());
    for (const MedialVertex& v : axis.vertices) {
        EXPECT_GE(v.pos.x, 90.0 - 1e-6);
        EXPECT_LE(v.pos.x, 110.0 + 1e-6);
        // The comparisons are strict: a vertex may touch the island's sides but not lie within it.
        EXPECT_FALSE(v.pos.x > 96 && v.pos.x < 98 && v.pos.y > 48 && v.pos.y < 52);
    }

    // The same build from the mapped source gives the same graph.
    const MedialSourcePath isl = medialSourceFromShape(&island);
    const MedialAxis direct = buildMedialAxis(&src, { &isl }, voro::Quantization {}, 0.03, nullptr);
    EXPECT_EQ(direct.vertices.size(), axis.vertices.size());
    EXPECT_EQ(direct.edges.size(), axis.edges.size());
    EXPECT_EQ(direct.contacts.size(), axis.contacts.size());
}

TEST(MedialShapeSource, NullOrEmptyShapesGiveEmptyResults)
{
    PathShape empty;
    EXPECT_TRUE(medialSourceFromShape(nullptr).prims.isEmpty());
    EXPECT_TRUE(flattenSource(static_cast<Shape*>(nullptr), 0, 0.1).points.isEmpty());
    // The cast picks the shape overload; a bare nullptr would fit the source path overload as
    // well.
    const MedialAxis a
        = buildMedialAxis(static_cast<Shape*>(nullptr), {}, voro::Quantization {}, 0.03, nullptr);
    EXPECT_TRUE(a.vertices.isEmpty());
    EXPECT_EQ(a.tolerance, 0.0);
    const MedialAxis b = buildMedialAxis(&empty, { nullptr }, voro::Quantization {}, 0.03, nullptr);
    EXPECT_TRUE(b.vertices.isEmpty());
}
