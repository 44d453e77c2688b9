/*
 * Checks the clipping engine through small integer inputs whose results can be worked out
 * independently. Most tests add paths to a Clipper, call Execute and compare ring counts, signed
 * areas or winding numbers at sample points with the expected ones. Others cover turned-down
 * input, reuse after Clear, the tags carried in Z, and cancelling or re-entering a run from its
 * progress callback. The sweep tests go below Execute: a subclass of Clipper builds an active edge
 * list by hand and compares the ways of finding crossings, and the list of sweep stops is compared
 * with a plain sort.
 */
#include "geometry/Clipper.h"
#include "geometry/ClipperUtils.h"
#include "geometry/tests/ClipperTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <set>

using namespace ClipperLib;
using namespace cliptest;

namespace {

// With l < r and t < b the default order has a positive area and gives winding number +1 inside;
// ccw = false reverses the points and negates both. Rect(0, 0, 10, 10) has area 100, its reverse
// -100.
Path Rect(cInt l, cInt t, cInt r, cInt b, bool ccw = true)
{
    Path p { { l, t }, { r, t }, { r, b }, { l, b } };
    if (!ccw) std::reverse(p.begin(), p.end());
    return p;
}

// Gives vertex i the source tag firstTag + i and the arc index 7. The arc index is the same
// everywhere and differs from -1, so a new vertex with arc index -1 can be told from a copied one.
Path Tagged(Path p, std::int32_t firstTag)
{
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i].Z = IntPoint::MakeZ(firstTag + static_cast<int>(i), 7);
    return p;
}

// The sum is signed, so a hole, which runs opposite to its outer ring, is subtracted and the total
// is the covered area.
double TotalArea(const Paths& ps)
{
    double a = 0;
    for (const Path& p : ps)
        a += Area(p);
    return a;
}

// Records each reported fraction before passing it to the given function, whose result goes back
// to the clipper: true cancels the run, false lets it go on. The clipper is given a plain pointer,
// so the object has to outlive the runs that use it.
class Callback : public progress_cb
{
public:
    explicit Callback(std::function<bool(double)> f)
        : m_f(std::move(f))
    {
    }
    bool Report(double fraction) override
    {
        ++calls;
        fractions.push_back(fraction);
        return m_f(fraction);
    }
    int calls = 0;
    std::vector<double> fractions;

private:
    std::function<bool(double)> m_f;
};

} // namespace

// Every op under every fill rule, checked cell by cell against winding numbers of the
// inputs. The subject overlaps itself (so EvenOdd and NonZero differ) and contains a
// reversed square (so Positive and Negative differ).
TEST(ClipperBoolean, MatchesWindingRulesCellByCell)
{
    // The first two rectangles overlap for x 5 to 10 and y 2 to 8, where the winding number is 2:
    // filled under NonZero, empty under EvenOdd. Inside the reversed square it is 1 - 1 = 0.
    const Paths subj { Rect(0, 0, 10, 10), Rect(5, 2, 14, 8), Rect(1, 1, 3, 3, false) };
    const Paths clip { Rect(6, -3, 9, 12), Rect(-2, 6, 4, 9) };
    for (int op = 0; op < 4; ++op) {
        for (int fs = 0; fs < 4; ++fs) {
            for (int fc = 0; fc < 4; ++fc) {
                Clipper c;
                c.AddPaths(subj, Subject, true);
                c.AddPaths(clip, Clip, true);
                Paths out;
                // The loop counters are cast straight to the enums, so the loops rely on the four
                // values of each being 0 to 3.
                const auto ct = static_cast<ClipType>(op);
                const auto sf = static_cast<PolyFillType>(fs);
                const auto cf = static_cast<PolyFillType>(fc);
                const bool ok = c.Execute(ct, out, sf, cf);
                SCOPED_TRACE(testing::Message() << "op " << op << " subj fill " << fs << " clip fill " << fc);
                // A false return is accepted only together with an empty solution; the cell checks
                // below then still demand that nothing was to be filled.
                ASSERT_TRUE(ok || out.empty());
                double expectedArea = 0;
                // The inputs lie within x -2 to 14 and y -3 to 12, so the grid leaves at least one
                // empty cell on each side. All edges are axis-parallel at integer positions, so a
                // cell is wholly in or out and its centre never lies on an edge.
                for (int y = -4; y < 13; ++y) {
                    for (int x = -3; x < 16; ++x) {
                        const double px = x + 0.5, py = y + 0.5;
                        const bool want = Combine(
                            ct, Filled(Winding(subj, px, py), sf), Filled(Winding(clip, px, py), cf));
                        // The winding number of the output must be exactly 1 or 0. Overlapping
                        // output rings would give 2 and fail, even though the cell counts as
                        // filled.
                        const int got = Winding(out, px, py);
                        ASSERT_EQ(want ? 1 : 0, got) << "cell " << x << "," << y;
                        expectedArea += want ? 1 : 0;
                    }
                }
                // Each wanted cell adds 1, so the count is the exact area. This also catches
                // output beyond the sampled grid.
                EXPECT_DOUBLE_EQ(expectedArea, TotalArea(out));
            }
        }
    }
}

TEST(ClipperBoolean, OverlappingSquaresUnderEachOp)
{
    struct Case
    {
        ClipType op;
        std::size_t rings;
        double area;
    };
    // The squares share a 5 by 5 corner: the union is 100 + 100 - 25 = 175, the difference 100 -
    // 25 = 75 and the exclusive or 175 - 25 = 150. The last consists of two L shapes that meet
    // only at points, hence two rings.
    const Case cases[]
        = { { Union, 1, 175 }, { Intersection, 1, 25 }, { Difference, 1, 75 }, { Xor, 2, 150 } };
    for (const Case& k : cases) {
        Clipper c;
        c.AddPath(Rect(0, 0, 10, 10), Subject, true);
        c.AddPath(Rect(5, 5, 15, 15), Clip, true);
        Paths out;
        ASSERT_TRUE(c.Execute(k.op, out, NonZero));
        EXPECT_EQ(k.rings, out.size()) << k.op;
        EXPECT_DOUBLE_EQ(k.area, TotalArea(out)) << k.op;
    }
}

TEST(ClipperBoolean, OneInputServesSeveralExecutions)
{
    Clipper c;
    c.AddPath(Rect(0, 0, 10, 10), Subject, true);
    c.AddPath(Rect(5, 5, 15, 15), Clip, true);
    Paths out;
    ASSERT_TRUE(c.Execute(Union, out, NonZero));
    EXPECT_DOUBLE_EQ(175, TotalArea(out));
    // Execute must leave the input as it was, since the same paths are used again without being
    // added again.
    ASSERT_TRUE(c.Execute(Intersection, out, NonZero));
    EXPECT_DOUBLE_EQ(25, TotalArea(out));
    c.Clear();
    // Here out still holds the intersection, so this also shows that a run without input empties
    // the solution it is given.
    EXPECT_FALSE(c.Execute(Union, out, NonZero));
    EXPECT_TRUE(out.empty());
}

TEST(ClipperBoolean, SharedEdgeUnionJoinsIntoOneRectangle)
{
    Clipper c;
    c.AddPath(Rect(0, 0, 10, 10), Subject, true);
    c.AddPath(Rect(10, 0, 20, 10), Subject, true);
    Paths out;
    ASSERT_TRUE(c.Execute(Union, out, NonZero));
    ASSERT_EQ(1u, out.size());
    // Four vertices mean that the shared edge at x 10 is gone and that its ends, now in the middle
    // of straight sides, were removed too.
    EXPECT_EQ(4u, out[0].size());
    EXPECT_DOUBLE_EQ(200, Area(out[0]));
}

TEST(ClipperBoolean, HoleOrientationFollowsReverseSolution)
{
    for (bool reverse : { false, true }) {
        Clipper c(reverse ? ReverseSolutionOption : 0);
        c.AddPath(Rect(0, 0, 10, 10), Subject, true);
        // The reversed square brings the winding number down to 0 inside it, which leaves a 3 by 3
        // hole under NonZero.
        c.AddPath(Rect(3, 3, 6, 6, false), Subject, true);
        Paths out;
        ASSERT_TRUE(c.Execute(Union, out, NonZero));
        ASSERT_EQ(2u, out.size());
        std::vector<double> areas { Area(out[0]), Area(out[1]) };
        // Sorting makes the check independent of the order in which the outer ring and the hole
        // come out. Reversing the solution flips both signs: -9 and 100 become -100 and 9.
        std::sort(areas.begin(), areas.end());
        if (!reverse) {
            EXPECT_DOUBLE_EQ(-9, areas[0]);
            EXPECT_DOUBLE_EQ(100, areas[1]);
        } else {
            EXPECT_DOUBLE_EQ(-100, areas[0]);
            EXPECT_DOUBLE_EQ(9, areas[1]);
        }
    }
}

TEST(ClipperBoolean, StrictlySimpleSplitsRingAtTouchingVertex)
{
    // Two squares meeting at one corner: their union is one ring through the corner
    // twice unless strictly simple output is asked for.
    for (bool strict : { false, true }) {
        Clipper c;
        c.StrictlySimple(strict);
        c.AddPath(Rect(0, 0, 10, 10), Subject, true);
        c.AddPath(Rect(10, 10, 20, 20), Subject, true);
        Paths out;
        ASSERT_TRUE(c.Execute(Union, out, NonZero));
        // The area does not depend on how the rings are split, so it is checked for both settings;
        // only the strict one fixes the number of rings.
        EXPECT_DOUBLE_EQ(200, TotalArea(out));
        if (strict) {
            ASSERT_EQ(2u, out.size());
            for (const Path& p : out)
                EXPECT_EQ(4u, p.size());
        } else {
            EXPECT_GE(out.size(), 1u);
        }
    }
    // a single ring that passes twice through the same point
    Clipper c;
    c.StrictlySimple(true);
    c.AddPath(
        Path { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 20, 10 }, { 20, 20 }, { 10, 20 }, { 10, 10 }, { 0, 10 } },
        Subject, true);
    Paths out;
    ASSERT_TRUE(c.Execute(Union, out, NonZero));
    // The ring visits (10, 10) at its third and seventh vertex. Splitting it there leaves two 10
    // by 10 squares, with the total area unchanged.
    EXPECT_EQ(2u, out.size());
    EXPECT_DOUBLE_EQ(200, TotalArea(out));
}

TEST(ClipperInput, DegeneratePathsAreRejected)
{
    const Path cases[] = {
        {}, { { 1, 1 } }, { { 0, 0 }, { 5, 5 } }, { { 0, 0 }, { 5, 5 }, { 10, 10 } }, // collinear
        { { 0, 0 }, { 5, 0 }, { 10, 0 }, { 3, 0 } }, // flat
        { { 0, 0 }, { 5, 5 }, { 0, 0 }, { 5, 5 } }, // two distinct points repeated
    };
    for (const Path& p : cases) {
        Clipper c;
        // A path with no area makes AddPath return false and adds nothing, so the clipper stays
        // without input and the run below must fail as well.
        EXPECT_FALSE(c.AddPath(p, Subject, true)) << p.size();
        Paths out;
        EXPECT_FALSE(c.Execute(Union, out, NonZero));
        EXPECT_TRUE(out.empty());
    }
}

TEST(ClipperInput, RepeatedClosingPointIsDropped)
{
    Clipper c;
    Path p = Rect(0, 0, 10, 10);
    // The path now has five points, the last equal to the first, and must behave like the
    // four-point square.
    p.push_back(p.front());
    ASSERT_TRUE(c.AddPath(p, Subject, true));
    Paths out;
    ASSERT_TRUE(c.Execute(Union, out, NonZero));
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(4u, out[0].size());
}

TEST(ClipperInput, OpenPathsAreSubjectOnlyAndCannotBeClipped)
{
    Clipper c;
    const Path line { { 0, 0 }, { 10, 10 } };
    EXPECT_THROW(
        {
            try {
                c.AddPath(line, Clip, false);
            } catch (const clipperException& e) {
                // EXPECT_THROW checks only the type, so the message is compared here and the
                // exception is thrown on for the outer check.
                EXPECT_STREQ("AddPath: Open paths must be subject.", e.what());
                throw;
            }
        },
        clipperException);
    c.AddPath(Rect(0, 0, 10, 10), Subject, true);
    // Adding an open subject is allowed; it is Execute into plain paths that throws.
    c.AddPath(line, Subject, false);
    Paths out;
    EXPECT_THROW(c.Execute(Union, out, NonZero), clipperException);
    // Clear drops the open line together with the square, so the square must be added again. The
    // run after it shows that the exception did not leave the clipper locked.
    c.Clear();
    c.AddPath(Rect(0, 0, 10, 10), Subject, true);
    EXPECT_TRUE(c.Execute(Union, out, NonZero));
}

TEST(ClipperInput, FullRangeSwitchAndRangeError)
{
    const cInt big = 1073741824; // one past the small range
    Clipper c;
    // The base is 2^30 long and the height 1000, so the expected area is 536870912000, which a
    // double holds exactly.
    ASSERT_TRUE(c.AddPath(Path { { 0, 0 }, { big, 0 }, { 0, 1000 } }, Subject, true));
    Paths out;
    ASSERT_TRUE(c.Execute(Union, out, NonZero));
    ASSERT_EQ(1u, out.size());
    EXPECT_DOUBLE_EQ(static_cast<double>(big) * 1000 / 2, Area(out[0]));

    // an earlier path survives the failed one
    const cInt huge = 4611686018427387904LL;
    try {
        c.AddPath(Path { { 0, 0 }, { huge, 0 }, { 0, 10 } }, Subject, true);
        // Reached only if AddPath did not throw for 2^62, which is one more than the largest
        // coordinate used by the sweep-stop test below.
        FAIL() << "no exception";
    } catch (const clipperException& e) {
        EXPECT_STREQ("Coordinate outside allowed range", e.what());
    }
    ASSERT_TRUE(c.Execute(Union, out, NonZero));
    EXPECT_EQ(1u, out.size());

    // large coordinates that stay in the large range still clip exactly
    const cInt far = cInt(1) << 50;
    Clipper c2;
    c2.AddPath(Rect(0, 0, far, far), Subject, true);
    // The overlap runs from 2^49 to 2^50 on both axes. Products of such coordinate differences go
    // up to about 2^100, far beyond 64 bits, so the comparisons of the sweep need wider arithmetic
    // here.
    c2.AddPath(Rect(far / 2, far / 2, far + far / 2, far + far / 2), Clip, true);
    ASSERT_TRUE(c2.Execute(Intersection, out, NonZero));
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(4u, out[0].size());
}

// Path sets in turn on one clipper, cleared between them: its kept edge storage serves
// small and large paths and paths it turns down, and every run gives what a new
// clipper gives.
TEST(ClipperInput, ClearedClipperServesEveryNextInputAsANewOne)
{
    Path ring; // 3000 vertices, more than an edge block holds
    for (int i = 0; i < 3000; ++i) {
        const double a = 6.283185307179586 * i / 3000;
        // The radius swings between 31000 and 49000 in nine lobes, so the ring has many local
        // minima. The band of the last input, from -50000 to 50000, reaches past it on both sides.
        const double r = 40000 + 9000 * std::sin(9 * a);
        ring.emplace_back(static_cast<cInt>(r * std::cos(a)), static_cast<cInt>(r * std::sin(a)));
    }
    const Path flat { { 0, 5 }, { 10, 5 }, { 20, 5 } };
    const Path collinear { { 0, 0 }, { 10, 10 }, { 20, 20 }, { 5, 5 } };
    // The order matters: small input follows large, and paths that get turned down stand before,
    // between and after good ones, so edges left over from an earlier path or input would show up
    // in the result.
    const std::vector<Paths> inputs {
        { Rect(0, 0, 10, 10), Rect(5, 5, 15, 15) },
        { ring, Rect(-1000, -1000, 1000, 1000) },
        { flat, Rect(0, 0, 10, 10), collinear, Rect(20, 0, 30, 10), flat },
        { Rect(0, 0, 4, 4) },
        { ring, flat, ring, Rect(-50000, -20, 50000, 20) },
    };
    Clipper reused;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        Clipper fresh;
        fresh.AddPaths(inputs[i], Subject, true);
        reused.AddPaths(inputs[i], Subject, true);
        Paths want, got;
        ASSERT_TRUE(fresh.Execute(Xor, want, NonZero)) << i;
        ASSERT_TRUE(reused.Execute(Xor, got, NonZero)) << i;
        // Compares the rings in order and point by point, starting vertices included, and not just
        // the covered area. Equality of points ignores Z.
        EXPECT_EQ(want, got) << i;
        reused.Clear();
    }
}

TEST(ClipperInput, BoundsOverLocalMinima)
{
    Clipper c;
    // Without input the bounds are zero instead of extreme start values.
    IntRect r = c.GetBounds();
    EXPECT_EQ(0, r.Left);
    EXPECT_EQ(0, r.Right);
    c.AddPath(Path { { -5, 3 }, { 7, -2 }, { 4, 9 } }, Subject, true);
    c.AddPath(Rect(10, 20, 12, 30), Clip, true);
    r = c.GetBounds();
    // Left and top come from the triangle, right and bottom from the clip rectangle, so both kinds
    // of path must count. Top is the smallest Y.
    EXPECT_EQ(-5, r.Left);
    EXPECT_EQ(-2, r.Top);
    EXPECT_EQ(12, r.Right);
    EXPECT_EQ(30, r.Bottom);
}

TEST(ClipperTags, InputVerticesKeepZAndCrossingsCarryEdgeTag)
{
    // diamonds: no horizontal edges
    const Path a = Tagged(Path { { 10, 0 }, { 20, 10 }, { 10, 20 }, { 0, 10 } }, 100);
    const Path b = Tagged(Path { { 20, 0 }, { 30, 10 }, { 20, 20 }, { 10, 10 } }, 200);
    Clipper c;
    c.AddPath(a, Subject, true);
    c.AddPath(b, Subject, true);
    Paths out;
    ASSERT_TRUE(c.Execute(Union, out, NonZero));
    ASSERT_EQ(1u, out.size());
    int crossings = 0;
    for (const IntPoint& p : out[0]) {
        // Points compare equal by position alone, so this finds the input vertex under an output
        // vertex and leaves Z to be checked separately. The two diamonds have no vertex in common,
        // so at most one search succeeds.
        auto match = [&](const Path& src) {
            return std::find_if(src.begin(), src.end(), [&](const IntPoint& q) { return q == p; });
        };
        auto ia = match(a);
        auto ib = match(b);
        if (ia != a.end()) {
            EXPECT_EQ(ia->Z, p.Z);
        } else if (ib != b.end()) {
            EXPECT_EQ(ib->Z, p.Z);
        } else {
            ++crossings;
            // The sweep goes from large Y to small. For the crossing at (15, 5) the scanbeam
            // starts at y 10, where the edge of b is at x 10 and that of a at x 20; the former
            // starts at b's fourth vertex, tag 203. For (15, 15) it starts at y 20, where a's edge
            // from its third vertex, tag 102, is further left.
            EXPECT_EQ(-1, p.ArcIndex());
            // the tag of the bottom vertex of the edge that lay further left at the
            // bottom of the crossing's scanbeam
            if (p == IntPoint(15, 5))
                EXPECT_EQ(203, p.SourceTag());
            else if (p == IntPoint(15, 15))
                EXPECT_EQ(102, p.SourceTag());
            else
                ADD_FAILURE() << "unexpected vertex " << p.X << "," << p.Y;
        }
    }
    EXPECT_EQ(2, crossings);
}

TEST(ClipperTags, ZHalvesAreIndependent)
{
    IntPoint p(1, 2);
    EXPECT_EQ(-1, p.Z);
    EXPECT_EQ(-1, p.ArcIndex());
    EXPECT_EQ(-1, p.SourceTag());
    // The source tag is the upper 32 bits of Z and the arc index the lower. Both start as -1, all
    // bits set, so setting the tag to 5 must leave 0xFFFFFFFF below it.
    p.SetSourceTag(5);
    EXPECT_EQ(-1, p.ArcIndex());
    EXPECT_EQ(5, p.SourceTag());
    EXPECT_EQ((std::int64_t(5) << 32) + 0xFFFFFFFFLL, p.Z);
    p.SetArcIndex(3);
    EXPECT_EQ(3, p.ArcIndex());
    EXPECT_EQ(5, p.SourceTag());
    // Z takes no part in comparing points.
    EXPECT_EQ(IntPoint(1, 2, 99), IntPoint(1, 2, -7));
}

TEST(ClipperProgress, CancelGivesFalseAndEmptySolutionThenRerunSucceeds)
{
    Clipper c;
    c.AddPath(Rect(0, 0, 10, 10), Subject, true);
    c.AddPath(Rect(5, 5, 15, 15), Clip, true);
    Callback cancel([](double) { return true; });
    c.ProgressCallback = &cancel;
    // Filled beforehand, so that the check for an empty solution proves that the cancelled run
    // cleared it.
    Paths out { Rect(0, 0, 1, 1) };
    EXPECT_FALSE(c.Execute(Union, out, NonZero));
    EXPECT_TRUE(out.empty());
    // The first true ends the run; the callback is not asked again.
    EXPECT_EQ(1, cancel.calls);

    Callback go([](double) { return false; });
    c.ProgressCallback = &go;
    // No path is added again: a cancelled run must keep the input and leave the clipper ready to
    // execute.
    ASSERT_TRUE(c.Execute(Union, out, NonZero));
    EXPECT_DOUBLE_EQ(175, TotalArea(out));
    ASSERT_FALSE(go.fractions.empty());
    EXPECT_TRUE(std::is_sorted(go.fractions.begin(), go.fractions.end()));
    EXPECT_GT(go.fractions.front(), 0.0);
    // the topmost local minimum is at y 0 (the span runs from y 15 to y 0)
    EXPECT_NE(go.fractions.end(), std::find(go.fractions.begin(), go.fractions.end(), 1.0));
}

// A cancelled run leaves no heights behind: cleared, the clipper has no input, and
// an execution says so.
TEST(ClipperProgress, ClearAfterACancelLeavesNoInput)
{
    Clipper c;
    c.AddPath(Rect(0, 0, 10, 10), Subject, true);
    c.AddPath(Rect(5, 5, 15, 15), Clip, true);
    Callback cancel([](double) { return true; });
    c.ProgressCallback = &cancel;
    Paths out;
    EXPECT_FALSE(c.Execute(Union, out, NonZero));
    c.Clear();
    // With the callback gone, a false return can come only from the lack of input and not from
    // another cancel.
    c.ProgressCallback = nullptr;
    EXPECT_FALSE(c.Execute(Union, out, NonZero));
    EXPECT_TRUE(out.empty());
}

TEST(ClipperProgress, MinimaOnOneLineNeverCallBack)
{
    Clipper c;
    c.AddPath(Rect(0, 0, 10, 10), Subject, true);
    c.AddPath(Rect(20, 0, 30, 10), Subject, true);
    // Both squares span y 0 to 10, so their minima share one height. The callback would cancel if
    // it were ever asked, so the true return below confirms the count of 0.
    Callback cb([](double) { return true; });
    c.ProgressCallback = &cb;
    Paths out;
    EXPECT_TRUE(c.Execute(Union, out, NonZero));
    EXPECT_EQ(0, cb.calls);
    EXPECT_EQ(2u, out.size());
}

TEST(ClipperProgress, NestedExecuteReturnsFalseWithoutDisturbingTheRun)
{
    Clipper c;
    c.AddPath(Rect(0, 0, 10, 10), Subject, true);
    c.AddPath(Rect(5, 5, 15, 15), Clip, true);
    int nestedFalse = 0;
    Paths inner { Rect(0, 0, 1, 1) };
    Callback cb([&](double) {
        // Calls Execute on the clipper that is already running. The nested call has to be refused
        // each time, and the outer run must still reach the full union of 175.
        if (!c.Execute(Intersection, inner, NonZero)) ++nestedFalse;
        return false;
    });
    c.ProgressCallback = &cb;
    Paths out;
    ASSERT_TRUE(c.Execute(Union, out, NonZero));
    EXPECT_GT(cb.calls, 0);
    EXPECT_EQ(cb.calls, nestedFalse);
    EXPECT_DOUBLE_EQ(175, TotalArea(out));
}

// Gives the tests access to the two ways of finding the crossings of a scanbeam.
class CrossingProbe : public Clipper
{
public:
    using Record = std::pair<std::pair<cInt, cInt>, std::pair<int, int>>;

    // Edges i run from (bottom[i], 0) up to (top[i], -100).
    enum class Search
    {
        Swaps,
        MergeSort,
        // Goes through FindIntersections, the entry that picks the search itself, while the other
        // two values force one.
        AsRun
    };
    std::vector<Record> Find(const std::vector<cInt>& bottom, const std::vector<cInt>& top, bool merge)
    {
        return Find(bottom, top, merge ? Search::MergeSort : Search::Swaps);
    }
    // Builds an active edge list without running a sweep and returns each crossing as its point
    // and the indices of its two edges. The bottoms have to be in ascending order, because the
    // list is linked in index order and stands for the edges from left to right.
    std::vector<Record> Find(const std::vector<cInt>& bottom, const std::vector<cInt>& top, Search search)
    {
        std::vector<Edge> edges(bottom.size());
        for (std::size_t i = 0; i < edges.size(); ++i) {
            Edge& e = edges[i];
            e.Bottom = IntPoint(bottom[i], 0, IntPoint::MakeZ(static_cast<int>(i), -1));
            e.Top = IntPoint(top[i], -100);
            e.Current = e.Bottom;
            // Dx is the change of X per unit of Y, and Y falls by 100 from bottom to top. From 10
            // to 30 it is 20 / -100 = -0.2, and 10 + -0.2 * -100 gives 30 again.
            e.Dx = static_cast<double>(top[i] - bottom[i]) / -100.0;
            e.PrevInAEL = i ? &edges[i - 1] : nullptr;
            e.NextInAEL = i + 1 < edges.size() ? &edges[i + 1] : nullptr;
        }
        m_ActiveEdges = edges.data();
        m_IntersectList.clear();
        if (search == Search::MergeSort)
            FindIntersectionsByMergeSort(-100);
        else if (search == Search::Swaps)
            FindIntersectionsBySwaps(-100);
        else
            FindIntersections(-100);
        std::vector<Record> out;
        // Edge pointers differ from call to call, so they are turned into indices, which can be
        // compared between searches.
        for (const IntersectionRecord& r : m_IntersectList)
            out.push_back({ { r.Pt.X, r.Pt.Y },
                { static_cast<int>(r.Edge1 - edges.data()), static_cast<int>(r.Edge2 - edges.data()) } });
        m_IntersectList.clear();
        // The edges live in a local vector, so the list head must not keep pointing at them after
        // the return.
        m_ActiveEdges = nullptr;
        return out;
    }
};

// Both searches must give the same records and, once put in processing order (by
// height, records at one height kept in the order found), the same order, so that
// results never depend on the length of the active edge list.
TEST(ClipperSweep, SwapAndMergeSortFindTheSameCrossingsInOneProcessingOrder)
{
    std::srand(7);
    // The sizes include 32 and 33, the two sides of the length at which a run changes its search.
    for (std::size_t n : { 2u, 5u, 32u, 33u, 64u, 100u, 300u }) {
        std::vector<cInt> bottom(n), top(n);
        for (std::size_t i = 0; i < n; ++i) {
            bottom[i] = static_cast<cInt>(i * 10);
            // few distinct values: many equal X at the top
            top[i] = (std::rand() % static_cast<int>(n)) * 10 * (n % 2 ? 1 : 3) / 3;
        }
        CrossingProbe probe;
        auto a = probe.Find(bottom, top, false);
        auto b = probe.Find(bottom, top, true);
        // Larger Y comes first, as in the sweep. Records at one height compare equal, so the
        // stable sort keeps them in the order found, and that order is part of what is compared.
        const auto byHeight = [](const CrossingProbe::Record& x, const CrossingProbe::Record& y) {
            return y.first.second < x.first.second;
        };
        std::stable_sort(a.begin(), a.end(), byHeight);
        std::stable_sort(b.begin(), b.end(), byHeight);
        EXPECT_EQ(a, b) << n;
        // A set drops repeats, so equal sizes mean that no crossing was recorded twice.
        EXPECT_EQ(std::set<CrossingProbe::Record>(a.begin(), a.end()).size(), a.size()) << n;
        // The bottoms ascend, so two edges cross exactly when their tops are in the opposite
        // order; equal tops do not count. Tops 30, 10, 20 give two crossings, 30 with 10 and 30
        // with 20.
        std::size_t inversions = 0;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j)
                if (top[i] > top[j]) ++inversions;
        EXPECT_EQ(inversions, a.size()) << n;
    }
    // already ordered: nothing
    CrossingProbe probe;
    std::vector<cInt> ordered(40);
    for (std::size_t i = 0; i < ordered.size(); ++i)
        ordered[i] = static_cast<cInt>(i * 3);
    EXPECT_TRUE(probe.Find(ordered, ordered, true).empty());
}

// The sweep's stops: every vertex height once, highest first, whatever the span of
// the heights (narrow ones are marked in a bitmap, wide ones sorted) and however many
// there are.
TEST(ClipperSweep, StopsAreTheDistinctHeightsHighestFirstOverEverySpan)
{
    std::mt19937_64 rng(5);
    const auto spread = [&](std::size_t n, cInt low, cInt high) {
        std::uniform_int_distribution<cInt> d(low, high);
        std::vector<cInt> v(n);
        for (cInt& x : v)
            x = d(rng);
        // both ends present, so that the span is the one named
        if (n >= 2) {
            // For 20 values the ends go to positions 6 and 10, inside the list and not at its
            // edges, so a search for the extremes has to look through all of it.
            v[n / 3] = low;
            v[n / 2] = high;
        }
        return v;
    };
    // This is 2^62 - 1. The span from -Large to Large is 2^63 - 2, which still fits a signed
    // 64-bit integer.
    constexpr cInt Large = 0x3FFFFFFFFFFFFFFFLL;
    // The limit for the bitmap grows with the number of heights: the two cases named after it have
    // 100 heights each and spans of 25599 and 25600, one on either side.
    const std::vector<std::pair<const char*, std::vector<cInt>>> cases {
        { "none", {} },
        { "one", { -7 } },
        { "few", spread(20, -1000, 1000) },
        { "few, far apart", spread(20, -1000000, 1000000) },
        { "repeats in a narrow band", spread(400, 7, 70) },
        { "just narrow enough for the bitmap", spread(100, 0, 100 * 256 - 1) },
        { "just too wide for it", spread(100, 0, 100 * 256) },
        { "all equal", std::vector<cInt>(500, -42) },
        { "one byte of span", spread(300, 1000, 1255) },
        { "two bytes, either sign", spread(1200, -30000, 30000) },
        { "three bytes", spread(5000, -(1 << 22), 1 << 22) },
        { "the whole large range", spread(2000, -Large, Large) },
        { "two values far apart",
            [] {
                std::vector<cInt> v;
                for (int i = 0; i < 100; ++i)
                    v.push_back(i % 2 ? Large : -Large);
                return v;
            }() },
    };
    for (const auto& [name, heights] : cases) {
        // Both buffers start with old content, so a height or a marked bit that is not cleared
        // would appear as an extra stop.
        std::vector<cInt> got { 99 };
        std::vector<std::uint64_t> bits { 1, 2, 3 };
        DistinctHeightsDescending(heights, got, bits);
        std::vector<cInt> want = heights;
        std::sort(want.begin(), want.end(), std::greater<>());
        want.erase(std::unique(want.begin(), want.end()), want.end());
        EXPECT_EQ(got, want) << name;
    }
}

// A run's swap search covers only the edges out of order; it must make the swaps of
// the search over the whole list, in the same order, wherever the disorder lies.
TEST(ClipperSweep, SwapsOverTheEdgesOutOfOrderMatchSwapsOverAll)
{
    std::mt19937 rng(11);
    struct Layout
    {
        const char* name;
        // The random layouts draw from the shared generator, so each round gets new tops; the
        // fixed ones return the same list each time.
        std::function<std::vector<cInt>(std::size_t)> tops;
    };
    // Starts in order and shuffles only positions from up to, but not including, to. With two
    // edges, half the list is a single element, so nothing is out of order and both searches must
    // find nothing.
    const auto shuffledWindow = [&](std::size_t n, std::size_t from, std::size_t to) {
        std::vector<cInt> top(n);
        for (std::size_t i = 0; i < n; ++i)
            top[i] = static_cast<cInt>(i * 10);
        std::shuffle(top.begin() + static_cast<std::ptrdiff_t>(from),
            top.begin() + static_cast<std::ptrdiff_t>(to), rng);
        return top;
    };
    const std::vector<Layout> layouts {
        { "random",
            [&](std::size_t n) {
                std::vector<cInt> top(n);
                for (cInt& t : top)
                    t = static_cast<cInt>(rng() % (n * 10));
                return top;
            } },
        { "few values, many ties",
            [&](std::size_t n) {
                std::vector<cInt> top(n);
                for (cInt& t : top)
                    t = static_cast<cInt>(rng() % 4) * 10;
                return top;
            } },
        { "disorder in the middle", [&](std::size_t n) { return shuffledWindow(n, n / 3, n - n / 3); } },
        { "disorder at the start", [&](std::size_t n) { return shuffledWindow(n, 0, n / 2); } },
        { "disorder at the end", [&](std::size_t n) { return shuffledWindow(n, n / 2, n); } },
        // the last edge crosses everything before it, the first everything after it
        { "last edge leftmost",
            [&](std::size_t n) {
                std::vector<cInt> top(n);
                for (std::size_t i = 0; i < n; ++i)
                    top[i] = static_cast<cInt>(i * 10 + 10);
                top[n - 1] = 0;
                return top;
            } },
        { "first edge rightmost",
            [&](std::size_t n) {
                std::vector<cInt> top(n);
                for (std::size_t i = 0; i < n; ++i)
                    top[i] = static_cast<cInt>(i * 10);
                top[0] = static_cast<cInt>(n * 10);
                return top;
            } },
        // an edge equal to the least X out of order stays put before the window
        { "tie with the least out of order",
            [&](std::size_t n) {
                std::vector<cInt> top(n);
                for (std::size_t i = 0; i < n; ++i)
                    top[i] = static_cast<cInt>(i * 10);
                // With 7 edges the tops are 0, 10, 20, 30, 40, 20, 60. Edge 5 crosses edges 3 and
                // 4 but only ties with edge 2, so edge 2 must not be drawn into a swap.
                top[n - 2] = 20;
                return top;
            } },
    };
    for (const Layout& layout : layouts) {
        for (std::size_t n : { 2u, 3u, 7u, 20u, 32u }) {
            for (int round = 0; round < 20; ++round) {
                std::vector<cInt> bottom(n);
                for (std::size_t i = 0; i < n; ++i)
                    bottom[i] = static_cast<cInt>(i * 10);
                const std::vector<cInt> top = layout.tops(n);
                CrossingProbe probe;
                const auto all = probe.Find(bottom, top, CrossingProbe::Search::Swaps);
                const auto asRun = probe.Find(bottom, top, CrossingProbe::Search::AsRun);
                // The records are compared exactly as found, without sorting by height first, so
                // the order of the swaps counts too.
                ASSERT_EQ(all, asRun) << layout.name << ", " << n << " edges";
            }
        }
    }
}

TEST(ClipperSweep, ThirtyTwoAndThirtyThreeCrossingEdgesGiveTheSameResult)
{
    // n thin slanted bars crossing one wide bar: 2n + 2 active edges in the scanbeams
    // where they all cross; with 15 and 16 bars the lists straddle the sort threshold.
    for (int bars : { 15, 16, 17 }) {
        // The bars are 5 wide, 20 apart and all slanted alike, so they never meet each other; the
        // crossings come from the band alone. Each bar adds two edges and the band two, which
        // makes 32, 34 and 36.
        Paths subj, clip;
        for (int i = 0; i < bars; ++i)
            subj.push_back(
                Path { { i * 20, 0 }, { i * 20 + 5, 0 }, { i * 20 + 45, 200 }, { i * 20 + 40, 200 } });
        clip.push_back(Path { { -50, 80 }, { 1000, 90 }, { 1000, 120 }, { -50, 110 } });
        Clipper c;
        c.AddPaths(subj, Subject, true);
        c.AddPaths(clip, Clip, true);
        for (int op = 0; op < 4; ++op) {
            Paths out;
            ASSERT_TRUE(c.Execute(static_cast<ClipType>(op), out, NonZero));
            for (int y = -5; y < 205; y += 3) {
                for (int x = -60; x < 1010; x += 3) {
                    const double px = x + 0.5, py = y + 0.5;
                    const bool want = Combine(
                        static_cast<ClipType>(op), Winding(subj, px, py) != 0, Winding(clip, px, py) != 0);
                    // skip samples within a unit of a rounded crossing
                    if ((Winding(out, px, py) != 0) != want) {
                        // Crossings are rounded to integers, which can shift an output edge
                        // slightly. A sample that disagrees is accepted if one of its four
                        // diagonal neighbours, one unit away on each axis, has the wanted state.
                        bool nearEdge = false;
                        for (double dx : { -1.0, 1.0 })
                            for (double dy : { -1.0, 1.0 })
                                if ((Winding(out, px + dx, py + dy) != 0) == want) nearEdge = true;
                        ASSERT_TRUE(nearEdge) << bars << " bars, op " << op << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}
