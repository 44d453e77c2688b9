#include "cnc/builder/TabGaps.h"
#include "shapes/PathShape.h"

#include <gtest/gtest.h>

namespace {

struct GapCase
{
    const char* name;
    QList<Point2> path; // open polyline
    QList<Point2> tabs;
    float width;
    QList<float> gaps;
};

class TabGapsTest : public ::testing::TestWithParam<GapCase>
{
};

TEST_P(TabGapsTest, GapsAlongThePath)
{
    const GapCase& c = GetParam();
    PathShape shape;
    for (qsizetype i = 0; i < c.path.size(); ++i) {
        shape.AddVert(c.path[i]);
        if (i > 0) shape.AddPrim(Prim::Line, int(i - 1), int(i));
    }
    shape.SetFlag(Shape::ManualTabMode, true);
    shape.ManualTabs = c.tabs;
    QList<float> gaps { 99.0f }; // stale content is replaced
    TabGapsAlongPath(shape, gaps, c.width);
    ASSERT_EQ(gaps.size(), c.gaps.size());
    for (qsizetype i = 0; i < gaps.size(); ++i)
        EXPECT_NEAR(gaps[i], c.gaps[i], 1e-3f) << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, TabGapsTest,
    ::testing::Values(
        GapCase { "two_tabs", { { 0, 0 }, { 100, 0 } }, { { 25, 1 }, { 75, -1 } }, 6, { 25, 50 } },
        GapCase {
            "order_on_segment_not_list", { { 0, 0 }, { 100, 0 } }, { { 75, 0 }, { 25, 0 } }, 6, { 25, 50 } },
        GapCase { "carry_over_segments", { { 0, 0 }, { 50, 0 }, { 50, 50 } }, { { 50, 10 } }, 6, { 60 } },
        GapCase { "gap_after_tab_carried", { { 0, 0 }, { 50, 0 }, { 50, 50 } }, { { 20, 0 }, { 50, 30 } }, 6,
            { 20, 60 } },
        GapCase { "just_beyond_end", { { 0, 0 }, { 100, 0 } }, { { 102, 0 } }, 6, { 102 } },
        GapCase { "too_far_beyond_end", { { 0, 0 }, { 100, 0 } }, { { 106, 0 } }, 6, {} },
        GapCase { "farther_than_width", { { 0, 0 }, { 100, 0 } }, { { 50, 5 }, { 60, 0 } }, 4, { 60 } },
        GapCase { "within_wide_width", { { 0, 0 }, { 100, 0 } }, { { 50, 5 } }, 12, { 50 } },
        GapCase { "no_tabs", { { 0, 0 }, { 100, 0 } }, {}, 6, {} },
        GapCase { "no_segments", {}, { { 0, 0 } }, 6, {} }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
