#include "geometry/MedialPathAppend.h"
#include "shapes/PathShape.h"

#include <gtest/gtest.h>

TEST(MedialPathAppend, LinesAndCubicsChainFromTheLastVertex)
{
    PathShape path;
    appendLineVert(path, Point2(0, 0));
    EXPECT_EQ(path.verts().size(), 1);
    EXPECT_TRUE(path.prims().isEmpty()); // nothing to join yet
    appendLineVert(path, Point2(10, 0));
    appendCubicVert(path, Point2(12, 2), Point2(12, 8), Point2(10, 10), true);
    appendCubicVert(path, Point2(8, 12), Point2(2, 12), Point2(0, 10), false);

    const QList<Vert>& v = path.verts();
    const QList<Prim>& p = path.prims();
    ASSERT_EQ(v.size(), 4);
    ASSERT_EQ(p.size(), 3);
    EXPECT_EQ(p[0], (Prim { 0, 0, 1 }));
    EXPECT_EQ(p[1], (Prim { 1, 1, 2 }));
    EXPECT_EQ(p[2], (Prim { 1, 2, 3 }));
    // Plain vertices carry (1, 0) controls and no flags.
    EXPECT_EQ(v[0].c0, Point2(1, 0));
    EXPECT_EQ(v[0].c1, Point2(1, 0));
    EXPECT_EQ(v[0].flags, 0);
    // A cubic's first control goes to its start vertex, the second to its end.
    EXPECT_EQ(v[1].c0, Point2(12, 2));
    EXPECT_EQ(v[1].flags, 1);
    EXPECT_EQ(v[2].c1, Point2(12, 8));
    EXPECT_EQ(v[2].c0, Point2(8, 12));
    EXPECT_EQ(v[2].flags, 0);
    EXPECT_EQ(v[3].c1, Point2(2, 12));
    EXPECT_EQ(v[3].c0, Point2(1, 0));
    EXPECT_EQ(v[1].c1, Point2(1, 0));
}
