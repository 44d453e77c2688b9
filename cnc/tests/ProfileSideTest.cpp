/*
 * Builds outside and inside profile toolpaths around closed outlines and measures the generated
 * vertices against the outline they came from. Outlines() supplies fixed and pseudo-random corner
 * lists, GenerateProfileOp turns them into toolpaths, and two small geometry functions,
 * independent of the builder, judge side and distance. One CutBuilder serves the whole sweep, so
 * its current point goes back to the origin before every build, while the operation and its info
 * are made afresh.
 */
#include "cnc/Cut_Profile.h"
#include "cnc/ToolKind.h"
#include "cnc/builder/CutBuilder.h"
#include "shapes/PathShape.h"

#include "GeneratorTestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace {

// Even-odd, as the design fills an outline that crosses itself.
bool Inside(const QList<Point2>& ring, double x, double y)
{
    bool in = false;
    // j trails i and starts at the last corner, which brings in the closing edge without repeating
    // the first corner in the list. An empty ring skips the loop and counts as outside.
    for (qsizetype i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const double ax = ring[i].x, ay = ring[i].y, bx = ring[j].x, by = ring[j].y;
        // The paired comparisons skip horizontal edges, so by - ay is never zero in the division.
        // For the 40 square and the point (10, 20), the left edge asks 10 < 0 and the right edge
        // 10 < 40: one flip, so inside.
        if ((ay > y) != (by > y) && x < (bx - ax) * (y - ay) / (by - ay) + ax) in = !in;
    }
    return in;
}

double DistanceToOutline(const QList<Point2>& ring, double x, double y)
{
    double best = 1e300;
    for (qsizetype i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const double ax = ring[j].x, ay = ring[j].y, dx = ring[i].x - ax, dy = ring[i].y - ay;
        const double l2 = dx * dx + dy * dy;
        // Clamping keeps the nearest point on the segment, and a repeated corner (l2 = 0) is
        // treated as a point. For the edge (0,0)-(40,0) and the point (43,-4), t = 1720 / 1600 is
        // cut to 1 and the distance is 5.
        const double t = l2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / l2, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(ax + t * dx - x, ay + t * dy - y));
    }
    return best;
}

struct Outline
{
    std::string label;
    QList<Point2> corners;
};

// Corners thrown into a box, as a careless drawing or a fuzzer makes them:
// the outlines are free to cross themselves.
QList<Outline> Outlines()
{
    QList<Outline> out {
        { "concave corner, crossing",
            { { 74.2689209f, 163.591019f }, { 17.4498005f, 82.8889236f }, { -24.7374516f, 144.584717f },
                { -70.8801651f, 170.855057f }, { -85.2714462f, 77.4598694f } } },
        { "seven corners, crossing",
            { { 105.723518f, 160.976608f }, { -17.4309902f, 155.447769f }, { -85.7607346f, 139.919052f },
                { -146.952652f, 121.742645f }, { -130.2444f, 71.0280228f }, { -88.1651001f, 26.6248665f },
                { -199.318634f, -12.7670736f } } },
        { "square", { { 0, 0 }, { 40, 0 }, { 40, 40 }, { 0, 40 } } },
    };
    // The random outlines share this one fixed-seed engine, so an extra draw shifts the outlines
    // that follow. The number in a label is a position in the sequence, not a seed.
    std::mt19937 random(20261227);
    std::uniform_real_distribution<float> coordinate(-200.0f, 200.0f);
    std::uniform_int_distribution<int> count(3, 9);
    for (int seed = 0; seed < 30; ++seed) {
        Outline o { "random " + std::to_string(seed), {} };
        for (int n = count(random); n > 0; --n)
            o.corners.append({ coordinate(random), coordinate(random) });
        out.append(o);
    }
    return out;
}

// An outside profile never enters the outline, an inside one never leaves
// it, and both keep the tool's radius from it: checked for every point of
// every entry type, both sides, two tools and both directions.
TEST(ProfileSide, EveryPointStaysOnItsSideOfTheOutline)
{
    CutBuilder builder;
    // Chord vertices lie on the offset circle; points between them (ramps
    // running along a chord) may come as close as the arc tolerance.
    const double tolerance = builder.arcTolerance / 2048.0 + 2e-3;
    int checked = 0;
    for (const Outline& outline : Outlines()) {
        for (int side : { 1, 2 }) {
            for (float diameter : { 1.0f, 6.0f }) {
                for (int entry = 0; entry < 4; ++entry) {
                    for (int direction : { 0, 1 }) {
                        SCOPED_TRACE(testing::Message()
                            << outline.label << ", side " << side << ", tool " << diameter << ", entry "
                            << entry << ", direction " << direction);
                        Cut_Profile op;
                        op.whichSide = side;
                        op.ToolDef.type = ToolKind_EndMill;
                        op.ToolDef.diameter = diameter;
                        op.startDepth = 0;
                        op.finalDepth = 2;
                        op.passDepth = 1;
                        op.cutDirection = direction;
                        op.cutEntryType = entry;
                        op.feedRate = 10;
                        op.plungeRate = 2;
                        op.rampRate = 3;
                        op.spindleSpeed = 1000;
                        op.stockToLeave = 0;
                        op.reliefPass = false;
                        op.tabs = CNCTabs {};
                        auto info = std::make_shared<OP_INFO>();
                        info->operation = &op;
                        info->stockTopZ = 0;
                        info->retractZ = 5;
                        info->safeZ = 20;
                        info->liftHeight = 1;
                        info->workingShapes = { MakePolyline(outline.corners, true) };
                        builder.currentPoint = Point2(0, 0);
                        builder.GenerateProfileOp(info, false);
                        // A narrow outline may leave no room for the tool inside, so an empty
                        // result is accepted there.
                        if (side == 2) {
                            ASSERT_FALSE(info->toolpaths.isEmpty());
                        }

                        const double radius = diameter * 0.5;
                        int wrong = 0;
                        for (const ToolpathVert& v : AllPoints(*info)) {
                            if (v.x == Toolpath::NotGiven || v.y == Toolpath::NotGiven) continue;
                            ++checked;
                            const bool inside = Inside(outline.corners, v.x, v.y);
                            const double distance = DistanceToOutline(outline.corners, v.x, v.y);
                            // Side alone is not enough: a centre just inside the line would still
                            // cut across it. With the 6 mm tool the centre must keep 3 mm away,
                            // less the tolerance.
                            if (inside != (side == 1) || distance < radius - tolerance) {
                                if (++wrong <= 3)
                                    ADD_FAILURE() << "(" << v.x << ", " << v.y << ", z " << v.z << ") "
                                                  << (inside ? "inside" : "outside") << ", " << distance
                                                  << " from the outline";
                            }
                        }
                        EXPECT_EQ(wrong, 0);
                    }
                }
            }
        }
    }
    // 33 outlines times 32 settings make 1056 builds; this minimum keeps the test from passing on
    // empty or skipped paths.
    EXPECT_GT(checked, 10000);
}

} // namespace
