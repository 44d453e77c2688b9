#include "geometry/MedialBuild.h"
#include "geometry/MedialProgressCB.h"

#include "MedialTestPaths.h"

#include <gtest/gtest.h>

using namespace medialtest;

TEST(MedialBuild, SquareSmoke)
{
    const MedialSourcePath sq = rect(0, 0, 10, 10);
    const MedialAxis axis = buildMedialAxis(&sq, {}, voro::Quantization {}, 0.03, nullptr);
    for (const MedialVertex& v : axis.vertices)
        printf("v %g %g r %g n %d kind %d\n", v.pos.x, v.pos.y, v.radius, int(v.edges.size()), v.kind);
    for (const MedialEdge& e : axis.edges)
        printf("e %d-%d kind %d sites %d %d\n", e.vertex0, e.vertex1, e.kind, e.siteA, e.siteB);
    EXPECT_FALSE(axis.vertices.isEmpty());
}
