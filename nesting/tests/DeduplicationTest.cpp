/*
 * Checks how parts of the same shape come to share one geometry, and how two rings are compared
 * for it. Deduplicated puts the reference shape and a variant of it into a new session and returns
 * what was stored for the variant; tests with more parts build their session themselves. An owner
 * is an index into the session's parts, and a part that owns itself is unique. The angle and
 * offset lead from the copy back to its owner: turn by minus the angle first, then move.
 */
#include "NestingTestRings.h"

#include "nesting/ContourHelpers.h"
#include "nesting/FullNestSession.h"
#include "nesting/PreparationHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>

using FullNest::Contour;
using FullNest::Contours;
using FullNest::Path64;
using testrings::Rect;
using testrings::Reversed;

namespace {

constexpr std::int64_t Tolerance = 1000; // 0.1 mm at the default scale

// An L with a hole, sized in units of 0.1 mm, so rotations round off.
Contours Part()
{
    // The sides are 300000 and 250000 long and the hole sits in one corner, so no turn short of a
    // full one maps the shape onto itself and the angle found is unambiguous.
    const Path64 outer { { 0, 0 }, { 300000, 0 }, { 300000, 100000 }, { 100000, 100000 }, { 100000, 250000 },
        { 0, 250000 } };
    return { { outer, { Reversed(Rect(20000, 20000, 80000, 70000)) } } };
}

Path64 Rotated(const Path64& ring, int by)
{
    Path64 r = ring;
    // The vertex at index `by` becomes the first and the cyclic order stays; `by` must not exceed
    // the ring's size.
    std::rotate(r.begin(), r.begin() + by, r.end());
    return r;
}

FullNest::NestPart MakePart(Contours contours, double step, bool mirror = false)
{
    FullNest::NestPart p;
    p.contours = std::move(contours);
    p.rotationStep = step;
    p.mirrorAllowed = mirror;
    return p;
}

struct Owner
{
    int owner;
    double angle;
    std::int64_t dx, dy;
};

// Only the second part can be given mirroring, so passing true makes the two differ in that
// setting.
Owner Deduplicated(const Contours& second, double firstStep, double secondStep, bool secondMirror = false)
{
    FullNestSession session;
    session.parts.push_back(MakePart(Part(), firstStep));
    session.parts.push_back(MakePart(second, secondStep, secondMirror));
    session.DeduplicateParts(Tolerance);
    EXPECT_EQ(session.parts[0].geometryOwner, 0);
    const FullNest::NestPart& p = session.parts[1];
    return { p.geometryOwner, p.ownerAngle, p.ownerOffsetX, p.ownerOffsetY };
}

} // namespace

TEST(DeduplicateParts, AMovedCopySharesTheGeometryWithTheOffsetBetweenTheBoxes)
{
    const Owner o = Deduplicated(FullNest::TranslateContours(Part(), 5000000, -123456), 90, 90);
    EXPECT_EQ(o.owner, 0);
    EXPECT_EQ(o.angle, 0);
    // The offset leads from the copy to the owner, so it is the opposite of the move that made the
    // copy.
    EXPECT_EQ(o.dx, -5000000);
    EXPECT_EQ(o.dy, 123456);

    // Within the tolerance still; beyond it not.
    Contours nudged = FullNest::TranslateContours(Part(), 7, 7);
    // The tolerance is inclusive: 1000 still matches and 1001 does not. Vertex 2 also pushes out
    // the right side of the box, but the left side stays, and so the whole shift counts as a
    // deviation.
    nudged[0].outer[2].x += Tolerance;
    EXPECT_EQ(Deduplicated(nudged, 90, 90).owner, 0);
    nudged[0].outer[2].x += 1;
    EXPECT_EQ(Deduplicated(nudged, 90, 90).owner, 1);
}

TEST(DeduplicateParts, ATurnedCopyMatchesOnlyAtAnAngleItsStepAllows)
{
    struct Row
    {
        double turn, step;
        int owner;
        double angle;
    };
    // A turn is found only if it is a multiple of the step below 360: 270 is 6 x 45, but 90 is no
    // multiple of 180. Steps of 0, 360 and 400 leave the angle 0 alone. A part without a match
    // owns itself at the angle 0.
    const Row rows[] = {
        { 90, 90, 0, 90 },
        { 90, 0, 1, 0 },
        { 90, 180, 1, 0 },
        { 180, 180, 0, 180 },
        { 270, 90, 0, 270 },
        { 270, 45, 0, 270 },
        { 180, 30, 0, 180 },
        { 90, 360, 1, 0 },
        { 90, 400, 1, 0 },
        { 0, 0, 0, 0 },
    };
    for (const Row& r : rows) {
        const Contours turned
            = FullNest::TranslateContours(FullNest::RotateContours(Part(), r.turn, false), 800000, 0);
        const Owner o = Deduplicated(turned, r.step, r.step);
        EXPECT_EQ(o.owner, r.owner) << "turn " << r.turn << " step " << r.step;
        EXPECT_EQ(o.angle, r.angle) << "turn " << r.turn << " step " << r.step;
        if (o.owner != 0) continue;
        // Turned back by the angle and moved by the offset, the copy is its owner.
        const Contours back
            = FullNest::TranslateContours(FullNest::RotateContours(turned, -o.angle, false), o.dx, o.dy);
        EXPECT_EQ(FullNest::ContoursBox(back), FullNest::ContoursBox(Part()));
    }
}

TEST(DeduplicateParts, RingsMayStartElsewhereButMustRunTheSameWay)
{
    Contours shifted = Part();
    // The outer ring and the hole are shifted by different amounts, as each ring is matched with a
    // starting point of its own.
    shifted[0].outer = Rotated(shifted[0].outer, 2);
    shifted[0].holes[0] = Rotated(shifted[0].holes[0], 3);
    EXPECT_EQ(Deduplicated(shifted, 90, 90).owner, 0);

    Contours reversed = Part();
    reversed[0].outer = Reversed(reversed[0].outer);
    EXPECT_EQ(Deduplicated(reversed, 90, 90).owner, 1);
}

TEST(DeduplicateParts, PartsMustAgreeInStepMirroringHolesAndVertices)
{
    // A difference of 1e-7 degrees in the step is enough to keep two parts apart.
    EXPECT_EQ(Deduplicated(Part(), 90, 90.0000001).owner, 1);
    EXPECT_EQ(Deduplicated(Part(), 90, 90, true).owner, 1);
    Contours noHole = Part();
    noHole[0].holes.clear();
    EXPECT_EQ(Deduplicated(noHole, 90, 90).owner, 1);
    Contours twoHoles = Part();
    twoHoles[0].holes.push_back(Reversed(Rect(150000, 20000, 250000, 80000)));
    Contours swapped = twoHoles;
    // Holes are compared by their position in the list, so the same two holes in another order do
    // not match. The third part still finds owner 0, whose order it shares.
    std::swap(swapped[0].holes[0], swapped[0].holes[1]);

    FullNestSession session;
    session.parts.push_back(MakePart(twoHoles, 90));
    session.parts.push_back(MakePart(swapped, 90));
    session.parts.push_back(MakePart(FullNest::TranslateContours(twoHoles, 1, 1), 90));
    session.DeduplicateParts(Tolerance);
    EXPECT_EQ(session.parts[1].geometryOwner, 1); // the holes listed in another order
    EXPECT_EQ(session.parts[2].geometryOwner, 0);
}

TEST(DeduplicateParts, TheFirstUniqueGeometryWins)
{
    // A square matches at 0 already, whatever its copy's turn.
    const Contours square { { Rect(0, 0, 100000, 100000), {} } };
    FullNestSession session;
    for (int k = 0; k < 3; ++k)
        session.parts.push_back(MakePart(
            FullNest::TranslateContours(FullNest::RotateContours(square, 90.0 * k, false), 0, 0), 90));
    session.parts.push_back(MakePart(Part(), 90));
    session.parts.push_back(MakePart(FullNest::RotateContours(Part(), 180, false), 90));
    session.DeduplicateParts(Tolerance);
    // The first L owns itself as part 3, and the second refers to that index rather than to a
    // running number of the distinct shapes.
    const std::vector<std::pair<int, double>> expected { { 0, 0 }, { 0, 0 }, { 0, 0 }, { 3, 0 }, { 3, 180 } };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(session.parts[i].geometryOwner, expected[i].first) << i;
        EXPECT_EQ(session.parts[i].ownerAngle, expected[i].second) << i;
    }
}

TEST(RingsMatch, CyclicShiftsWithinTheToleranceOnly)
{
    const Path64 a = testrings::LHexagon();
    // Here the offset leads from `a` to `b`, and `b` starts at another of the six vertices.
    const Path64 b = Rotated(testrings::Moved(a, 5, -3), 4);
    EXPECT_TRUE(FullNest::RingsMatch(a, b, 5, -3, 0));
    EXPECT_FALSE(FullNest::RingsMatch(a, b, 6, -3, 0));
    // An offset wrong by 1 in x is made up for by a tolerance of 1.
    EXPECT_TRUE(FullNest::RingsMatch(a, b, 6, -3, 1));
    EXPECT_FALSE(FullNest::RingsMatch(a, Reversed(b), 5, -3, 0));
    // Rings of different vertex counts do not match, however wide the tolerance; two empty rings
    // do.
    EXPECT_FALSE(FullNest::RingsMatch(a, Path64(b.begin(), b.end() - 1), 5, -3, 100));
    EXPECT_TRUE(FullNest::RingsMatch({}, {}, 5, 5, 0));
}
