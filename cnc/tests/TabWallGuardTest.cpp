#include "cnc/trochoid/TabWallGuard.h"
#include "cnc/Toolpath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

ToolpathVert At(float x, float y, float z, float feed = 10.0f)
{
    ToolpathVert v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.feed = feed;
    return v;
}

Toolpath Chain(const QList<ToolpathVert>& points)
{
    Toolpath t;
    for (const ToolpathVert& v : points) {
        const int i = t.AddVert(v);
        if (i > 0) t.AddLine(i - 1, i);
    }
    return t;
}

// A tab standing along the x axis from -2 to 2, kept 3 mm from every point.
TabWallGuard OneTab()
{
    QList<Point2> edge;
    QList<double> reach;
    for (int k = -40; k <= 40; ++k) {
        edge.append(Point2(float(k) * 0.05f, 0.0f));
        reach.append(3.0);
    }
    TabWallGuard guard;
    guard.AddTab(edge, reach);
    return guard;
}

double ToTab(const ToolpathVert& v)
{
    const double x = std::clamp(double(v.x), -2.0, 2.0);
    return std::hypot(v.x - x, double(v.y));
}

} // namespace

// Moves below the top that come within a tab's reach run at the top, from
// a rise just before they come to it to a plunge just after they leave it;
// where they go stays as it was, and moves above the top or beyond the
// reach are left alone.
TEST(TabWallGuard, LiftsWhatCutsIntoATabAndNothingElse)
{
    const TabWallGuard guard = OneTab();
    constexpr float Top = -1.0f, Plunge = 2.0f;
    struct Case
    {
        const char* name;
        QList<ToolpathVert> points;
        bool lifted;
        float endZ;
    };
    const Case cases[] = {
        { "through the tab at the final depth", { At(-8, 1, -2), At(8, 1, -2) }, true, -2 },
        { "a plunge beside the tab", { At(1, 2, 0), At(1, 2, -2, Plunge) }, true, Top },
        { "a ramp down into the tab", { At(-8, 2, 0), At(0, 2, -2) }, true, Top },
        { "over the tab at its top", { At(-8, 1, Top), At(8, 1, Top) }, false, Top },
        { "beside the tab beyond its reach", { At(-8, 3.1f, -2), At(8, 3.1f, -2) }, false, -2 },
        { "past its end beyond its reach", { At(5.2f, -5, -2), At(5.2f, 5, -2) }, false, -2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Toolpath path = Chain(c.points);
        EXPECT_EQ(guard.Lift(path, Top, Plunge), c.lifted);
        EXPECT_EQ(path.verts.last().z, c.endZ);
        if (!c.lifted) {
            EXPECT_EQ(path.verts.size(), c.points.size());
            continue;
        }
        ASSERT_EQ(path.lines.size(), path.verts.size() - 1);
        const ToolpathVert& a = c.points.first();
        const ToolpathVert& b = c.points.last();
        for (qsizetype i = 0; i < path.verts.size(); ++i) {
            const ToolpathVert& v = path.verts[i];
            // Nothing below the top within the reach, and every point on
            // the moves as they were.
            if (v.z < Top - 1e-4f) {
                EXPECT_GE(ToTab(v), 3.0 - 1e-6) << "point " << i;
            }
            const double cross
                = (double(b.x) - a.x) * (double(v.y) - a.y) - (double(b.y) - a.y) * (double(v.x) - a.x);
            EXPECT_NEAR(cross, 0.0, 1e-3) << "point " << i;
            if (i == 0) continue;
            const ToolpathVert& p = path.verts[i - 1];
            const bool inPlace = v.x == p.x && v.y == p.y;
            // The lift comes within a step of where the tab's reach begins,
            // and the tool comes down from it at the plunge feed.
            if (inPlace && p.z < Top - 1e-4f && v.z >= Top - 1e-4f) {
                EXPECT_LT(ToTab(v), 3.0 + TabWallGuard::Spacing + 1e-4);
            }
            if (inPlace && p.z == Top && v.z < p.z) {
                EXPECT_EQ(v.feed, Plunge);
            }
        }
    }
}
