#include "core/FloatRounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

// To 17 digits, which tells every double apart (EXPECT_EQ prints fewer).
std::string Exact(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

struct Point
{
    double x;
    double y;
};

// The shape GCC 12 at -O2 turned into nothing: both coordinates of each point
// rounded in one loop, which its vectoriser pairs into one conversion.
void RoundAll(std::vector<Point>& points)
{
    for (Point& p : points) {
        p.x = RoundToFloat(p.x);
        p.y = RoundToFloat(p.y);
    }
}

} // namespace

TEST(FloatRounding, GivesTheNearestFloatTiesToEven)
{
    const double half = std::ldexp(1.0, -24); // half a float step at 1
    struct Case
    {
        double v;
        double rounded;
    } cases[] = {
        { 0.1, double(0.1f) },
        { -1.1, double(-1.1f) },
        { 1 + half, 1 }, // a tie goes to the even neighbour
        { 1 + 3 * half, 1 + 4 * half },
        { 1 + 1.5 * half, 1 + 2 * half },
        { 16777217, 16777216 },
        { 1e-46, 0 }, // below half the smallest subnormal
        { 0, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Exact(RoundToFloat(c.v)), Exact(c.rounded)) << Exact(c.v);
}

TEST(FloatRounding, RoundsNeighbouringCoordinatesOfEveryPoint)
{
    std::vector<Point> points { { 0.1, 0.1 }, { 1.1, 0.2 }, { 0.3, 1.3 } };
    // Converted by the compiler, exactly.
    const float nearest[][2] = { { 0.1f, 0.1f }, { 1.1f, 0.2f }, { 0.3f, 1.3f } };
    for (const Point& p : points)
        EXPECT_FALSE(IsFloat(p.x) || IsFloat(p.y)) << Exact(p.x) << ", " << Exact(p.y);
    RoundAll(points);
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(Exact(points[i].x), Exact(nearest[i][0])) << i;
        EXPECT_EQ(Exact(points[i].y), Exact(nearest[i][1])) << i;
    }
}

TEST(FloatRounding, TellsFloatsFromOtherDoubles)
{
    EXPECT_TRUE(IsFloat(double(0.1f)));
    EXPECT_TRUE(IsFloat(1024));
    EXPECT_TRUE(IsFloat(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(IsFloat(0.1));
    EXPECT_FALSE(IsFloat(double(0.1f) + std::ldexp(1.0, -40)));
    EXPECT_FALSE(IsFloat(std::numeric_limits<double>::quiet_NaN()));
}
