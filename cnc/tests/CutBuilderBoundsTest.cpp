/*
 * Checks that path bounds come from real coordinates alone: x from -2 to 8 and y from 1 to 4 give
 * 10 by 3, with markers and null results adding nothing.
 */
#include "cnc/builder/CutBuilder.h"

#include <gtest/gtest.h>

TEST(CutBuilder, PathBoundsSkipMarkerPoints)
{
    CutBuilder builder;
    EXPECT_TRUE(builder.GetPathBounds().isNull());
    auto info = std::make_shared<OP_INFO>();
    Toolpath marker;
    marker.AddVert({ Toolpath::NotGiven, Toolpath::NotGiven, 0, 5, 0 });
    Toolpath path;
    path.AddLine(path.AddVert({ -2, 1, 0, 0, 10 }), path.AddVert({ 8, 4, 0, 0, 10 }));
    info->toolpaths = { marker, path };
    builder.results.append(info);
    builder.results.append(nullptr);
    EXPECT_EQ(builder.GetPathBounds(), QRectF(-2, 1, 10, 3));
}
