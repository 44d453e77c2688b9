// The engine against the reference clipper on seeded random polygon sets.

#include "geometry/Clipper.h"
#include "geometry/ClipperUtils.h"
#include "geometry/PolygonOffsetter.h"
#include "geometry/tests/ClipperOracle.h"
#include "geometry/tests/ClipperTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace ClipperLib;

namespace {

oracle::Rings ToRings(const Paths& ps)
{
    oracle::Rings out;
    for (const Path& p : ps) {
        oracle::Ring r;
        for (const IntPoint& q : p)
            r.push_back({ q.X, q.Y });
        out.push_back(r);
    }
    return out;
}

double SumArea(const Paths& ps)
{
    double a = 0;
    for (const Path& p : ps)
        a += Area(p);
    return a;
}

double SumArea(const oracle::Rings& rs)
{
    double a = 0;
    for (const oracle::Ring& r : rs)
        a += oracle::Area(r);
    return a;
}

// Random polygons; many of them cross themselves. Small coordinate ranges give
// plenty of shared vertices, collinear and horizontal edges.
Paths RandomPolygons(std::mt19937& rng, int count, int maxVertices, int range)
{
    std::uniform_int_distribution<int> nv(3, maxVertices);
    std::uniform_int_distribution<int> coord(0, range);
    Paths out;
    for (int i = 0; i < count; ++i) {
        Path p;
        const int n = nv(rng);
        for (int k = 0; k < n; ++k)
            p.emplace_back(coord(rng), coord(rng));
        out.push_back(p);
    }
    return out;
}

struct DiffCase
{
    int count;
    int maxVertices;
    int range;
};

} // namespace

class ClipperDifferential : public testing::TestWithParam<DiffCase>
{
};

TEST_P(ClipperDifferential, AreasAndRingCountsMatchReference)
{
    const DiffCase k = GetParam();
    std::mt19937 rng(1234 + k.count * 7 + k.range);
    for (int round = 0; round < 12; ++round) {
        const Paths subj = RandomPolygons(rng, k.count, k.maxVertices, k.range);
        const Paths clip = RandomPolygons(rng, k.count, k.maxVertices, k.range);
        for (int op = 0; op < 4; ++op) {
            for (int fill = 0; fill < 4; ++fill) {
                Clipper c;
                c.AddPaths(subj, Subject, true);
                c.AddPaths(clip, Clip, true);
                Paths mine;
                const bool ok = c.Execute(static_cast<ClipType>(op), mine, static_cast<PolyFillType>(fill));
                oracle::Rings ref;
                const bool refOk = oracle::Clip(op, ToRings(subj), ToRings(clip), fill, fill, ref);
                SCOPED_TRACE(testing::Message() << "round " << round << " op " << op << " fill " << fill);
                ASSERT_EQ(refOk, ok);
                EXPECT_EQ(ref.size(), mine.size());
                EXPECT_DOUBLE_EQ(SumArea(ref), SumArea(mine));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, ClipperDifferential,
    testing::Values(DiffCase { 1, 8, 20 }, DiffCase { 3, 6, 10 }, DiffCase { 4, 12, 1000 },
        DiffCase { 10, 5, 100000 }, DiffCase { 25, 4, 60 }, DiffCase { 40, 10, 5000 }));

// One long polygon crossing itself everywhere: rings nest deep inside each other and
// open and close all over a long active list, which is where finding the ring a new
// ring starts in can go wrong. The last round makes rings large enough to be copied
// into ring order before they are finished.
TEST(ClipperDifferential, SelfCrossingPolygonUnionMatchesReference)
{
    std::mt19937 rng(2024);
    for (int round = 0; round < 9; ++round) {
        const int range = round % 2 ? 60 : 1 << 20;
        std::uniform_int_distribution<int> coord(0, range);
        Path p;
        for (int k = 0; k < (round == 8 ? 700 : 160); ++k)
            p.emplace_back(coord(rng), coord(rng));
        const Paths in { p };
        for (PolyFillType fill : { EvenOdd, NonZero, Positive }) {
            Clipper c;
            c.AddPaths(in, Subject, true);
            Paths mine;
            ASSERT_TRUE(c.Execute(Union, mine, fill));
            oracle::Rings ref;
            ASSERT_TRUE(oracle::Clip(Union, ToRings(in), {}, fill, fill, ref));
            SCOPED_TRACE(testing::Message() << "round " << round << " fill " << fill);
            EXPECT_GT(mine.size(), 5u);
            EXPECT_EQ(ref.size(), mine.size());
            EXPECT_DOUBLE_EQ(SumArea(ref), SumArea(mine));
        }
    }
}

// A self-crossing subject ring against a self-crossing clip ring: every crossing of
// the two cuts the output into small rings side by side on a long active list, and
// the rings open, merge and close all over it, so each new ring's enclosing ring and
// hole state must come out as the full walk of the list gives them. Each ring's signed
// area is compared, so a ring built the wrong way round shows.
TEST(ClipperDifferential, TwoSelfCrossingRingsMatchReferenceRingByRing)
{
    const auto sorted = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    const auto signedAreas = [&](const Paths& rings) {
        std::vector<double> out;
        for (const Path& r : rings)
            out.push_back(Area(r));
        return sorted(out);
    };
    const auto refSignedAreas = [&](const oracle::Rings& rings) {
        std::vector<double> out;
        for (const oracle::Ring& r : rings)
            out.push_back(oracle::Area(r));
        return sorted(out);
    };
    std::mt19937 rng(77);
    for (int round = 0; round < 6; ++round) {
        const int range = round % 3 == 2 ? 40 : 100 * 2048;
        std::uniform_int_distribution<int> coord(0, range);
        Path subj, clip;
        for (int k = 0; k < 120; ++k)
            subj.emplace_back(coord(rng), coord(rng));
        for (int k = 0; k < 120; ++k)
            clip.emplace_back(coord(rng), coord(rng));
        for (int op = 0; op < 4; ++op) {
            for (PolyFillType fill : { EvenOdd, NonZero }) {
                Clipper c;
                c.AddPath(subj, Subject, true);
                c.AddPath(clip, Clip, true);
                Paths mine;
                ASSERT_TRUE(c.Execute(static_cast<ClipType>(op), mine, fill));
                oracle::Rings ref;
                ASSERT_TRUE(oracle::Clip(op, ToRings({ subj }), ToRings({ clip }), fill, fill, ref));
                SCOPED_TRACE(testing::Message() << "round " << round << " op " << op << " fill " << fill);
                EXPECT_GT(mine.size(), 20u);
                EXPECT_EQ(refSignedAreas(ref), signedAreas(mine));
            }
        }
    }
}

TEST(ClipperDifferential, StrictlySimpleMatchesReference)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 60; ++round) {
        const Paths in = RandomPolygons(rng, 3, 7, 12);
        const PolyFillType fill = round % 2 ? EvenOdd : NonZero;
        Paths mine;
        SimplifyPolygons(in, mine, fill);
        oracle::Rings ref;
        oracle::Simplify(ToRings(in), fill, ref);
        EXPECT_EQ(ref.size(), mine.size()) << round;
        EXPECT_DOUBLE_EQ(SumArea(ref), SumArea(mine)) << round;
        // no ring of a strictly simple result visits a position twice
        for (const Path& p : mine) {
            for (std::size_t i = 0; i < p.size(); ++i)
                for (std::size_t j = i + 1; j < p.size(); ++j)
                    EXPECT_FALSE(p[i] == p[j]) << round;
        }
    }
}

TEST(ClipperDifferential, OffsetAreasAgreeWithReference)
{
    // This offsetter squares corners differently, moves on to the next segment after an
    // almost straight vertex and bounds its arc tolerance by a twentieth of delta, so it
    // is compared with the reference only where those rules cannot differ much: round
    // joins with a delta of at least 5 (the same arc steps) and mitres with a limit
    // high enough that no corner is squared.
    std::mt19937 rng(5);
    struct OffCase
    {
        JoinType join;
        EndType end;
        double delta;
        double miterLimit;
    };
    const OffCase cases[] = { { Round, ClosedPolygon, 9, 2 }, { Round, ClosedPolygon, -6, 2 },
        { Round, ClosedLine, 5, 2 }, { Round, OpenRound, 5, 2 }, { Round, OpenButt, 7, 2 },
        { Miter, ClosedPolygon, 4, 1e6 }, { Miter, ClosedPolygon, -3, 1e6 } };
    for (const OffCase& oc : cases) {
        for (int round = 0; round < 20; ++round) {
            const Paths in = RandomPolygons(rng, 2, 8, 200);
            PolygonOffsetter off(oc.miterLimit, 0.25);
            off.AddPaths(in, oc.join, oc.end);
            Paths mine;
            Path centres;
            off.Execute(mine, centres, oc.delta, 9.0e9);
            oracle::Rings ref;
            oracle::Offset(ToRings(in), oc.join, oc.end, oc.delta, oc.miterLimit, 0.25, ref);
            SCOPED_TRACE(testing::Message() << "join " << oc.join << " end " << oc.end << " round " << round);
            EXPECT_NEAR(SumArea(ref), SumArea(mine), 0.01 * std::fabs(SumArea(ref)) + 20);
        }
    }
}

namespace {

double DistanceToRings(const Paths& rings, double x, double y)
{
    double best = 1e300;
    for (const Path& p : rings) {
        for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
            const double ax = double(p[j].X), ay = double(p[j].Y);
            const double dx = double(p[i].X) - ax, dy = double(p[i].Y) - ay;
            const double l2 = dx * dx + dy * dy;
            const double t = l2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / l2, 0.0, 1.0) : 0.0;
            best = std::min(best, std::hypot(ax + t * dx - x, ay + t * dy - y));
        }
    }
    return best;
}

// How many vertices of an inward offset by d lie outside the region or nearer than d
// (less the arc tolerance and rounding) to its boundary.
int MisplacedVertices(const Paths& region, const Paths& offset, double d, double tolerance)
{
    int wrong = 0;
    for (const Path& p : offset)
        for (const IntPoint& q : p) {
            const double x = double(q.X) + 0.25, y = double(q.Y) + 0.25;
            if (cliptest::Winding(region, x, y) != 1 || DistanceToRings(region, x, y) < d - tolerance)
                ++wrong;
        }
    return wrong;
}

} // namespace

// The two loops the even-odd union makes of a self-crossing outline: an outer one and
// a hole that touches the outer at four vertices and itself at two. Shrinking the
// region grows the hole, and nothing of the result comes nearer the boundary than
// the offset distance.
TEST(ClipperDifferential, InwardOffsetOfHoleTouchingItsOutline)
{
    const Path outer { { -12616, -198105 }, { 209509, -36592 }, { -147298, -11010 }, { -379505, 400059 },
        { -169131, -1889 }, { -195885, -7526 }, { -166984, -9598 }, { -105627, -317644 },
        { 99340, -329529 } };
    const Path hole { { -165022, -9739 }, { -166984, -9598 }, { -168144, -3774 }, { -169131, -1889 },
        { -168544, -1765 }, { -168144, -3774 }, { -165022, -9739 }, { -147298, -11010 }, { -98680, -97076 },
        { -12616, -198105 }, { -19935, -203427 }, { -47204, -234845 } };
    ASSERT_GT(Area(outer), 0);
    ASSERT_LT(Area(hole), 0);
    const double delta = -1024, arcTolerance = 4;
    const Paths in { outer, hole };
    PolygonOffsetter off(10, arcTolerance);
    off.AddPaths(in, Round, ClosedPolygon);
    Paths mine;
    Path centres;
    off.Execute(mine, centres, delta, 9.0e9);
    oracle::Rings ref;
    oracle::Offset(ToRings(in), Round, ClosedPolygon, delta, 10, arcTolerance, ref);
    EXPECT_EQ(ref.size(), mine.size());
    EXPECT_NEAR(SumArea(ref), SumArea(mine), 1e-3 * std::fabs(SumArea(ref)));
    ASSERT_FALSE(mine.empty());
    EXPECT_EQ(MisplacedVertices(in, mine, -delta, arcTolerance + 2), 0);
}
