// The Path64 layer: exact area and point-in-polygon, the ring tree, and the
// boolean and offset fronts against the engine they wrap.

#include "geometry/Clipper.h"
#include "geometry/Clipper64.h"
#include "geometry/ClipperOffset.h"
#include "geometry/ClipperUtils.h"
#include "geometry/Path64.h"
#include "geometry/PolyTree64.h"
#include "geometry/PolygonOffsetter.h"
#include "geometry/tests/ClipperTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace ClipperLib;

namespace {

Path64 Rect(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b)
{
    return { { l, t }, { r, t }, { r, b }, { l, b } };
}

Path64 Reversed(Path64 p)
{
    std::reverse(p.begin(), p.end());
    return p;
}

Paths64 RandomPolygons(std::mt19937& rng, int count, int maxVertices, int range)
{
    std::uniform_int_distribution<int> nv(3, maxVertices);
    std::uniform_int_distribution<int> coord(0, range);
    Paths64 out;
    for (int i = 0; i < count; ++i) {
        Path64 p;
        const int n = nv(rng);
        for (int k = 0; k < n; ++k)
            p.emplace_back(coord(rng), coord(rng));
        out.push_back(p);
    }
    return out;
}

Paths ToPaths(const Paths64& in)
{
    Paths out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        ToPath(in[i], out[i]);
    return out;
}

int CountNodes(const PolyPath64& node)
{
    int n = 0;
    for (const auto& c : node)
        n += 1 + CountNodes(*c);
    return n;
}

// Vertices of ring inside less those outside of other.
int Votes(const Path64& other, const Path64& ring)
{
    int votes = 0;
    for (const Point64& p : ring) {
        const PointInPolygonResult r = PointInPolygon(p, other);
        if (r != PointInPolygonResult::IsOn) votes += r == PointInPolygonResult::IsInside ? 1 : -1;
    }
    return votes;
}

// Every ring lies inside its parent and outside its siblings (by most of its
// vertices: the clipper's rounded crossing points may put one just across), and a
// ring's level agrees with the orientation the clipper gave it (outer rings
// positive).
void ExpectNested(const PolyPath64& node)
{
    for (const auto& c : node) {
        const Path64& ring = c->Polygon();
        ASSERT_GE(ring.size(), 3u);
        EXPECT_EQ(c->IsHole(), Area(ring) < 0) << "level " << c->Level();
        if (node.Parent()) {
            EXPECT_GE(Votes(node.Polygon(), ring), 0);
        }
        for (const auto& s : node) {
            if (s.get() != c.get()) {
                EXPECT_LE(Votes(s->Polygon(), ring), 0);
            }
        }
        ExpectNested(*c);
    }
}

} // namespace

TEST(Path64, AreaIsExactSignedAndZeroBelowThreePoints)
{
    const std::int64_t big = 3'000'000'001;
    const Path64 ccw = Rect(-big, -big, big, big + 7);
    EXPECT_GT(Area(ccw), 0);
    EXPECT_EQ(Area(Reversed(ccw)), -Area(ccw));
    // the same ring from another start point has exactly the same area
    Path64 shifted(ccw.begin() + 2, ccw.end());
    shifted.insert(shifted.end(), ccw.begin(), ccw.begin() + 2);
    EXPECT_EQ(Area(shifted), Area(ccw));
    EXPECT_EQ(Area(Path64 { { 0, 0 }, { 10, 10 } }), 0);
    EXPECT_EQ(Area(Paths64 { Rect(0, 0, 10, 10), Reversed(Rect(2, 2, 4, 4)) }), 96);
}

TEST(Path64, PointInPolygonTellsOnInsideAndOutside)
{
    // An L with a horizontal edge at the test rows and a vertex on the ray.
    const Path64 ring { { 0, 0 }, { 20, 0 }, { 20, 10 }, { 10, 10 }, { 10, 20 }, { 0, 20 } };
    struct Case
    {
        Point64 p;
        PointInPolygonResult expected;
    } cases[] = {
        { { 5, 5 }, PointInPolygonResult::IsInside },
        { { 15, 5 }, PointInPolygonResult::IsInside },
        { { 15, 15 }, PointInPolygonResult::IsOutside },
        { { -1, 10 }, PointInPolygonResult::IsOutside },
        { { 21, 0 }, PointInPolygonResult::IsOutside },
        { { 5, 10 }, PointInPolygonResult::IsInside },
        { { 0, 0 }, PointInPolygonResult::IsOn },
        { { 10, 10 }, PointInPolygonResult::IsOn },
        { { 15, 10 }, PointInPolygonResult::IsOn },
        { { 10, 15 }, PointInPolygonResult::IsOn },
        { { 7, 0 }, PointInPolygonResult::IsOn },
        { { 0, 13 }, PointInPolygonResult::IsOn },
        { { 5, 20 }, PointInPolygonResult::IsOn },
        { { 25, 10 }, PointInPolygonResult::IsOutside },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PointInPolygon(c.p, ring), c.expected) << c.p.x << "," << c.p.y;
        EXPECT_EQ(PointInPolygon(c.p, Reversed(ring)), c.expected) << c.p.x << "," << c.p.y << " reversed";
    }
    // a segment has no inside, only its points
    EXPECT_EQ(PointInPolygon({ 5, 5 }, Path64 { { 0, 0 }, { 10, 10 } }), PointInPolygonResult::IsOn);
    EXPECT_EQ(PointInPolygon({ 5, 6 }, Path64 { { 0, 0 }, { 10, 10 } }), PointInPolygonResult::IsOutside);
}

TEST(Path64, PointInPolygonAgreesWithWindingOnRandomRings)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-5, 105);
    int on = 0;
    for (const Path64& ring : RandomPolygons(rng, 40, 12, 100)) {
        Path path;
        ToPath(ring, path);
        for (int k = 0; k < 400; ++k) {
            const Point64 p(coord(rng), coord(rng));
            const PointInPolygonResult r = PointInPolygon(p, ring);
            if (r == PointInPolygonResult::IsOn) {
                ++on;
                continue;
            }
            // Crossing parity (the even-odd rule of a self-crossing ring) a hair away
            // from p: an integer point off every edge is farther than that from all
            // of them, so the nudge cannot change the answer.
            const bool odd
                = (cliptest::Winding(path, static_cast<double>(p.x) + 1e-7, static_cast<double>(p.y) + 3e-7)
                      & 1)
                != 0;
            EXPECT_EQ(r == PointInPolygonResult::IsInside, odd) << p.x << "," << p.y;
        }
        for (std::size_t i = 0; i < ring.size(); ++i)
            EXPECT_EQ(PointInPolygon(ring[i], ring), PointInPolygonResult::IsOn);
    }
    EXPECT_GT(on, 0);
}

TEST(PolyTree64, NestsHolesAndIslandsWhateverTheirOrientation)
{
    // outer, hole, island in the hole, and a second outer; all counter-clockwise
    const Paths64 rings { Rect(0, 0, 100, 100), Rect(10, 10, 90, 90), Rect(20, 20, 30, 30),
        Rect(200, 0, 210, 10) };
    PolyTree64 tree;
    BuildPolyTree(rings, tree);
    ASSERT_EQ(tree.Count(), 2u);
    const PolyPath64& outer = *tree.Child(0);
    EXPECT_EQ(outer.Polygon(), rings[0]);
    EXPECT_FALSE(outer.IsHole());
    ASSERT_EQ(outer.Count(), 1u);
    const PolyPath64& hole = *outer.Child(0);
    EXPECT_TRUE(hole.IsHole());
    EXPECT_EQ(hole.Level(), 2u);
    ASSERT_EQ(hole.Count(), 1u);
    EXPECT_EQ(hole.Child(0)->Polygon(), rings[2]);
    EXPECT_FALSE(hole.Child(0)->IsHole());
    EXPECT_EQ(tree.Child(1)->Polygon(), rings[3]);
    EXPECT_EQ(tree.Child(1)->Count(), 0u);
}

TEST(PolyTree64, RingsThatTouchAreToldApart)
{
    // A hole touching the outer ring at a vertex, and a triangle hole whose three
    // vertices all lie on the outer ring: only its edge middles are inside.
    const Paths64 rings { Rect(0, 0, 100, 100), Path64 { { 0, 0 }, { 10, 20 }, { 20, 10 } },
        Path64 { { 50, 0 }, { 100, 50 }, { 50, 100 } }, Rect(200, 0, 300, 100),
        Path64 { { 300, 50 }, { 400, 40 }, { 400, 60 } } };
    PolyTree64 tree;
    BuildPolyTree(rings, tree);
    ASSERT_EQ(tree.Count(), 3u);
    EXPECT_EQ(tree.Child(0)->Count(), 2u);
    // a ring touching another from outside is its sibling
    EXPECT_EQ(tree.Child(1)->Count(), 0u);
    EXPECT_EQ(tree.Child(2)->Polygon(), rings[4]);
}

TEST(PolyTree64, AVertexRoundedJustAcrossTheOuterRingKeepsTheHoleInside)
{
    // The outer ring's right edge runs from (100, 0) to (110, 100). The hole starts
    // at (106, 55), half a unit outside that edge, where a clipper rounded a
    // crossing point; (101, 10) lies on the edge and (60, 50) well inside.
    const Path64 outer { { 0, 0 }, { 100, 0 }, { 110, 100 }, { 0, 100 } };
    const Path64 hole { { 106, 55 }, { 101, 10 }, { 60, 50 } };
    ASSERT_LT(Area(hole), 0);
    ASSERT_EQ(PointInPolygon(hole[0], outer), PointInPolygonResult::IsOutside);
    PolyTree64 tree;
    BuildPolyTree({ outer, hole }, tree);
    ASSERT_EQ(tree.Count(), 1u);
    ASSERT_EQ(tree.Child(0)->Count(), 1u);
    EXPECT_EQ(tree.Child(0)->Child(0)->Polygon(), hole);
}

TEST(Clipper64, SolutionsMatchTheEngineAndNestInTheTree)
{
    std::mt19937 rng(11);
    const ClipType ops[] = { Intersection, Union, Difference, Xor };
    const FillRule rules[] = { FillRule::EvenOdd, FillRule::NonZero };
    for (int round = 0; round < 12; ++round) {
        const Paths64 subjects = RandomPolygons(rng, 3, 9, 200);
        const Paths64 clips = RandomPolygons(rng, 3, 9, 200);
        for (const ClipType op : ops) {
            for (const FillRule rule : rules) {
                Clipper engine;
                engine.AddPaths(ToPaths(subjects), Subject, true);
                engine.AddPaths(ToPaths(clips), Clip, true);
                Paths expected;
                ASSERT_TRUE(engine.Execute(op, expected, static_cast<PolyFillType>(rule)));

                Clipper64 c;
                c.AddSubject(subjects);
                c.AddClip(clips);
                Paths64 flat;
                ASSERT_TRUE(c.Execute(op, rule, flat));
                EXPECT_EQ(flat, ToPaths64(expected));

                PolyTree64 tree;
                ASSERT_TRUE(c.Execute(op, rule, tree));
                EXPECT_EQ(CountNodes(tree), static_cast<int>(expected.size()));
                ExpectNested(tree);
            }
        }
    }
}

TEST(Clipper64, EmptyInputIsAnEmptySolutionAndBadInputAFailure)
{
    Clipper64 c;
    Paths64 out { Rect(0, 0, 1, 1) };
    EXPECT_TRUE(c.Execute(Union, FillRule::NonZero, out));
    EXPECT_TRUE(out.empty());
    // rings of fewer than three points add nothing
    c.AddSubject(Path64 { { 0, 0 }, { 5, 5 } });
    EXPECT_TRUE(c.Execute(Union, FillRule::NonZero, out));
    EXPECT_TRUE(out.empty());

    const std::int64_t huge = std::int64_t { 1 } << 62;
    c.AddSubject(Rect(0, 0, huge, huge));
    c.AddSubject(Rect(0, 0, 10, 10));
    EXPECT_FALSE(c.Execute(Union, FillRule::NonZero, out));
    EXPECT_TRUE(out.empty());
    c.Clear();
    c.AddSubject(Rect(0, 0, 10, 10));
    EXPECT_TRUE(c.Execute(Union, FillRule::NonZero, out));
    EXPECT_EQ(out.size(), 1u);
}

TEST(Clipper64, CollinearVerticesAreDroppedUnlessPreserved)
{
    const Path64 withMiddle { { 0, 0 }, { 5, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    for (const bool preserve : { false, true }) {
        Clipper64 c;
        c.PreserveCollinear(preserve);
        c.AddSubject(withMiddle);
        Paths64 out;
        ASSERT_TRUE(c.Execute(Union, FillRule::NonZero, out));
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].size(), preserve ? 5u : 4u);
    }
}

TEST(ClipperOffset, MatchesTheOffsetterAndTreesItsHoles)
{
    const Paths64 frame { Rect(0, 0, 100, 100), Reversed(Rect(30, 30, 70, 70)) };
    struct Case
    {
        double delta;
        JoinType join;
    } cases[] = { { 5, Square }, { 5, Round }, { -5, Miter }, { -10, Round } };
    for (const Case& k : cases) {
        PolygonOffsetter engine(2.0, 0.5);
        engine.AddPaths(ToPaths(frame), k.join, ClosedPolygon);
        Paths expected;
        Path centres;
        engine.Execute(expected, centres, k.delta, 1000);

        ClipperOffset off(2.0, 0.5);
        off.AddPaths(frame, k.join, ClosedPolygon);
        Paths64 flat;
        off.Execute(k.delta, flat);
        EXPECT_EQ(flat, ToPaths64(expected)) << k.delta;

        PolyTree64 tree;
        off.Execute(k.delta, tree);
        ExpectNested(tree);
        // shrinking by 10 leaves 10 of the frame's 30-wide sides, and the hole
        ASSERT_EQ(tree.Count(), 1u) << k.delta;
        EXPECT_EQ(tree.Child(0)->Count(), 1u) << k.delta;
    }
}
