// No-fit and inner-fit polygons, checked against what they stand for: the reference
// clipper decides whether two placed parts overlap, or a part leaves its region.

#include "nesting/NoFitPolygon.h"

#include "nesting/ContourHelpers.h"
#include "nesting/ConvexPieces.h"
#include "nesting/PolygonKernels.h"
#include "nesting/tests/NestingOracle.h"
#include "nesting/tests/NestingTestRings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace FullNest;
using testrings::DistanceToBoundary;
using testrings::Locate;
using testrings::Rect;
using testrings::Reversed;

namespace {

// Parts that only touch have an intersection of area 0, so contact does not count as overlap.
double OverlapArea(const Contours& a, const Contours& b)
{
    return testoracle::ClipArea(0, testoracle::ToRings(a), testoracle::ToRings(b));
}

// Random positions around the NFP's box, away from its boundary (whose crossing
// points the union rounds to whole units): inside exactly when the parts overlap.
void ExpectNfpMeansOverlap(
    const Contours& a, const Contours& b, const Contours& nfp, std::mt19937& rng, int samples)
{
    const Box box = ContoursBox(nfp);
    ASSERT_FALSE(box.IsEmpty());
    // The samples reach a tenth of the box beyond each side, plus 2 units so that even a tiny box
    // has room outside.
    const std::int64_t mx = (box.right - box.left) / 10 + 2, my = (box.bottom - box.top) / 10 + 2;
    std::uniform_int_distribution<std::int64_t> x(box.left - mx, box.right + mx),
        y(box.top - my, box.bottom + my);
    int inside = 0, outside = 0;
    for (int i = 0; i < samples; ++i) {
        const Point64 t(x(rng), y(rng));
        // Nearer than 2 units, rounding could put the point on the other side. The skip also means
        // Locate cannot return -1 below, so anything but 1 is outside.
        if (DistanceToBoundary(nfp, t) < 2) continue;
        const int where = Locate(nfp, t);
        const double overlap = OverlapArea(a, TranslateContours(b, t.x, t.y));
        if (where == 1) {
            ++inside;
            EXPECT_GT(overlap, 0) << t.x << "," << t.y;
        } else {
            ++outside;
            EXPECT_EQ(overlap, 0) << t.x << "," << t.y;
        }
    }
    // Requires more than a twentieth of the samples on each side, for example over 15 of 300, so
    // the check cannot pass by missing the polygon or by skipping nearly all points.
    EXPECT_GT(inside, samples / 20);
    EXPECT_GT(outside, samples / 20);
}

// Sums the edges of outer rings and holes alike; the modulo adds the edge from the last point back
// to the first.
double Perimeter(const Contours& contours)
{
    double length = 0;
    for (const Path64& ring : ContoursToPaths(contours))
        for (std::size_t i = 0; i < ring.size(); ++i)
            length += std::hypot(static_cast<double>(ring[(i + 1) % ring.size()].x - ring[i].x),
                static_cast<double>(ring[(i + 1) % ring.size()].y - ring[i].y));
    return length;
}

// Collects the pieces of all contours in one list, the form ConvexNoFitPolygon takes. A failed
// split is reported but does not end the test.
std::vector<Path64> Pieces(const Contours& contours)
{
    std::vector<Path64> all;
    for (const Contour& c : contours) {
        std::vector<Path64> pieces;
        EXPECT_TRUE(ConvexSplit(c, pieces));
        all.insert(all.end(), pieces.begin(), pieces.end());
    }
    return all;
}

} // namespace

TEST(NoFitPolygon, TwoUnitSquaresGiveTheSquareAroundTheOrigin)
{
    const Contours unit { { Rect(0, 0, 1, 1), {} } };
    // The moved square covers t to t + 1 and overlaps 0 to 1 for t between -1 and 1 on each axis,
    // hence a 2 x 2 square of area 4. All three ways of computing must agree on it exactly,
    // without extra vertices on the sides.
    for (const Contours& nfp : { NoFitPolygon(unit, unit, false), NoFitPolygon(unit, unit, true),
             ConvexNoFitPolygon({ Rect(0, 0, 1, 1) }, { Rect(0, 0, 1, 1) }, 0, false) }) {
        ASSERT_EQ(nfp.size(), 1u);
        EXPECT_TRUE(nfp[0].holes.empty());
        EXPECT_EQ(nfp[0].outer.size(), 4u);
        EXPECT_EQ(ContourBox(nfp[0]), (Box { -1, -1, 1, 1 }));
        EXPECT_EQ(ContoursArea(nfp), 4);
    }
    // No contours on either side means no position can overlap, so the result is empty rather than
    // an error.
    EXPECT_TRUE(NoFitPolygon({}, unit, false).empty());
    EXPECT_TRUE(NoFitPolygon(unit, {}, true).empty());
}

TEST(NoFitPolygon, AHoleBecomesAPocketOnlyWithHoles)
{
    const Contours ring { { Rect(0, 0, 100, 100), { Reversed(Rect(30, 30, 70, 70)) } } };
    const Contours small { { Rect(0, 0, 10, 10), {} } };
    const Contours solid = NoFitPolygon(ring, small, false);
    ASSERT_EQ(solid.size(), 1u);
    EXPECT_TRUE(solid[0].holes.empty());
    // The part reaches 10 units right and down from its origin, so overlap begins at -10 on the
    // near sides and ends at 100 on the far ones.
    EXPECT_EQ(ContourBox(solid[0]), (Box { -10, -10, 100, 100 }));

    const Contours pocketed = NoFitPolygon(ring, small, true);
    ASSERT_EQ(pocketed.size(), 1u);
    ASSERT_EQ(pocketed[0].holes.size(), 1u);
    // The hole runs from 30 to 70 and the part is 10 wide, so its origin may go from 30 to 60.
    EXPECT_EQ(ContourBox({ pocketed[0].holes[0], {} }), (Box { 30, 30, 60, 60 }));
    // a position in the pocket puts the small part inside the hole, touching nothing
    EXPECT_EQ(Locate(pocketed, { 45, 45 }), 0);
    EXPECT_EQ(OverlapArea(ring, TranslateContours(small, 45, 45)), 0);
    // The same position counts as overlapping when holes are ignored, because the ring is then
    // treated as solid.
    EXPECT_EQ(Locate(solid, { 45, 45 }), 1);

    std::mt19937 rng(4);
    ExpectNfpMeansOverlap(ring, small, pocketed, rng, 600);
    // a part too big for the hole gets no pocket
    EXPECT_TRUE(NoFitPolygon(ring, { { Rect(0, 0, 50, 10), {} } }, true)[0].holes.empty());
}

TEST(NoFitPolygon, InsideExactlyWhereRandomPartsOverlap)
{
    std::mt19937 rng(12);
    for (int round = 0; round < 6; ++round) {
        const Contours a { { testrings::RandomStar(rng, 12 + round * 3, 2000, 10000), {} } };
        // Moving b off the origin shows that a position is a shift of b's own coordinates and not
        // the place of its centre or corner.
        const Contours b {
            { testrings::Moved(testrings::RandomStar(rng, 8 + round * 2, 1000, 7000), 3000, -2000), {} }
        };
        ExpectNfpMeansOverlap(a, b, NoFitPolygon(a, b, false), rng, 300);
    }
}

TEST(ConvexNoFitPolygon, AgreesWithTheGeneralMethodOnRandomPairs)
{
    std::mt19937 rng(31);
    struct Turn
    {
        double angle;
        bool mirrored;
    } turns[] = { { 0, false }, { 90, false }, { 33.5, false }, { 0, true }, { 200, true } };
    for (int round = 0; round < 10; ++round) {
        const Contours a { { testrings::RandomStar(rng, 6 + round * 2, 20000, 100000), {} } };
        const Contours b {
            { testrings::Moved(testrings::RandomStar(rng, 5 + round, 10000, 60000), 15000, 4000), {} }
        };
        // The pieces are split once from the unturned parts, and ConvexNoFitPolygon turns those of
        // b itself, while the general method is given b already turned. The same pieces must
        // therefore serve every angle and mirroring.
        const std::vector<Path64> aPieces = Pieces(a), bPieces = Pieces(b);
        for (const Turn& t : turns) {
            const Contours general = NoFitPolygon(a, RotateContours(b, t.angle, t.mirrored), false);
            const Contours convex = ConvexNoFitPolygon(aPieces, bPieces, t.angle, t.mirrored);
            ASSERT_GT(ContoursArea(general), 0);
            // The two unions round the points where edges cross to whole units, each
            // its own way: a rounded crossing moves the two edges it joins by less
            // than a unit, a sliver of at most half their length. Anything more is a
            // real difference.
            const double slivers = 0.5 * (Perimeter(general) + Perimeter(convex));
            EXPECT_LT(testoracle::XorArea(general, convex), slivers) << round << " at " << t.angle;
            EXPECT_EQ(general.size(), convex.size()) << round << " at " << t.angle;
        }
    }
}

TEST(InnerFitPolygon, RectangleSheetsTakeTheShortcut)
{
    const Contours sheet { { Rect(0, 0, 100, 50), {} } };
    const Contours part { { { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 5, 3 } }, {} } };
    // The part's box is 10 x 10, so its origin may go from 0 to 100 - 10 = 90 across and from 0 to
    // 50 - 10 = 40 down. The notch in the part makes no difference on a rectangular sheet.
    const Contours ifp = InnerFitPolygon(sheet, part);
    ASSERT_EQ(ifp.size(), 1u);
    EXPECT_EQ(ifp[0].outer, (Path64 { { 0, 0 }, { 90, 0 }, { 90, 40 }, { 0, 40 } }));
    EXPECT_TRUE(ifp[0].holes.empty());
    // the part's box is what counts: a part away from its origin is moved back
    EXPECT_EQ(InnerFitPolygon(sheet, { { Rect(20, 5, 30, 15), {} } })[0].outer,
        (Path64 { { -20, -5 }, { 70, -5 }, { 70, 35 }, { -20, 35 } }));
    // 120 exceeds the width of 100, and 51 exceeds the height of 50 by a single unit; too large in
    // one direction is enough for an empty result.
    EXPECT_TRUE(InnerFitPolygon(sheet, { { Rect(0, 0, 120, 10), {} } }).empty());
    EXPECT_TRUE(InnerFitPolygon(sheet, { { Rect(0, 0, 10, 51), {} } }).empty());
    EXPECT_TRUE(InnerFitPolygon({}, part).empty());
    EXPECT_TRUE(InnerFitPolygon(sheet, {}).empty());
}

TEST(InnerFitPolygon, AnLShapedRegionExcludesTheNotch)
{
    Path64 l = testrings::LHexagon();
    // Scaled by ten, the L is 200 long on each side with arms 100 wide, so a 50 unit square has 50
    // units of play across an arm and 150 along it.
    for (Point64& p : l)
        p = Point64(p.x * 10, p.y * 10);
    const Contours region { { l, {} } };
    const Contours part { { Rect(0, 0, 50, 50), {} } };
    const Contours ifp = InnerFitPolygon(region, part);
    ASSERT_EQ(ifp.size(), 1u);
    EXPECT_TRUE(ifp[0].holes.empty());
    EXPECT_EQ(ifp[0].outer.size(), 6u);
    // Two strips of 150 x 50, less the 50 x 50 corner they share, make 12500.
    EXPECT_EQ(ContoursArea(ifp), 150 * 50 + 50 * 150 - 50 * 50);
    // At (120, 80) the part would reach down to 130, past the arm's edge at 100 and into the
    // notch. At (150, 50) it ends exactly at the corner (200, 100), which lies on the boundary.
    EXPECT_EQ(Locate(ifp, { 120, 80 }), 0);
    EXPECT_EQ(Locate(ifp, { 120, 30 }), 1);
    EXPECT_EQ(Locate(ifp, { 30, 120 }), 1);
    EXPECT_EQ(Locate(ifp, { 150, 50 }), -1);
}

TEST(InnerFitPolygon, PositionsOverAHoleAreExcluded)
{
    const Contours region { { Rect(0, 0, 100, 100), { Reversed(Rect(40, 40, 60, 60)) } } };
    const Contours part { { Rect(0, 0, 10, 10), {} } };
    const Contours ifp = InnerFitPolygon(region, part);
    // at (32, 45) the part overlaps the hole while its inner point (37, 50) is not in
    // it; at (29, 45) it clears the hole
    EXPECT_EQ(Locate(ifp, { 32, 45 }), 0);
    EXPECT_EQ(Locate(ifp, { 29, 45 }), 1);
    // At x = 30 the part ends at 40 and just touches the hole.
    EXPECT_EQ(Locate(ifp, { 30, 45 }), -1);
    // The sheet alone leaves 90 x 90 positions. The 20 unit hole blocks 20 + 10 = 30 in each
    // direction, so 8100 - 900 = 7200 remain.
    EXPECT_EQ(ContoursArea(ifp), 90.0 * 90.0 - 30.0 * 30.0);
}

TEST(InnerFitPolygon, InsideExactlyWherePartsStayInRandomRegions)
{
    std::mt19937 rng(23);
    for (int round = 0; round < 4; ++round) {
        // The hole must be reversed for the clipper too: under its non-zero rule a ring of the
        // outer's sense would leave the hole filled, and parts lying over it would seem to be
        // inside.
        const Contours region { { testrings::RandomStar(rng, 40, 30000, 60000),
            { Reversed(testrings::Moved(testrings::RandomStar(rng, 8, 3000, 6000), 12000, 0)) } } };
        const Contours part { { testrings::RandomStar(rng, 9, 3000, 9000), {} } };
        const Contours ifp = InnerFitPolygon(region, part);
        ASSERT_FALSE(ifp.empty()) << round;
        const Box box = ContoursBox(ifp);
        std::uniform_int_distribution<std::int64_t> x(box.left - 2000, box.right + 2000),
            y(box.top - 2000, box.bottom + 2000);
        const oracle::Rings regionRings = testoracle::ToRings(region);
        int inside = 0;
        for (int i = 0; i < 300; ++i) {
            const Point64 t(x(rng), y(rng));
            if (DistanceToBoundary(ifp, t) < 2) continue;
            // The area of the part left after subtracting the region: 0 when the part lies wholly
            // within it, more when it sticks out over the edge or over the hole.
            const double outsideArea = testoracle::ClipArea(
                2, testoracle::ToRings(TranslateContours(part, t.x, t.y)), regionRings);
            if (Locate(ifp, t) == 1) {
                ++inside;
                EXPECT_EQ(outsideArea, 0) << round << ": " << t.x << "," << t.y;
            } else {
                EXPECT_GT(outsideArea, 0) << round << ": " << t.x << "," << t.y;
            }
        }
        // Guards against a round in which hardly any sample landed inside, where the first
        // expectation would have tested next to nothing.
        EXPECT_GT(inside, 10) << round;
    }
}
