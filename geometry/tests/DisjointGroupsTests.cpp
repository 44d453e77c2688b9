#include "geometry/DisjointGroups.h"

#include "geometry/Clipper.h"
#include "geometry/ClipperUtils.h"
#include "geometry/PolygonOffsetter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

using namespace ClipperLib;

namespace {

IntRect Box(cInt l, cInt t, cInt r, cInt b)
{
    IntRect x;
    x.Left = l;
    x.Top = t;
    x.Right = r;
    x.Bottom = b;
    return x;
}

Path Star(cInt cx, cInt cy, int points, double turn, double outer = 2000, double inner = 900)
{
    Path p;
    for (int k = 0; k < 2 * points; ++k) {
        const double a = turn + 3.141592653589793 * k / points;
        const double r = k % 2 ? inner : outer;
        p.emplace_back(cx + static_cast<cInt>(std::lround(r * std::cos(a))),
            cy + static_cast<cInt>(std::lround(r * std::sin(a))), IntPoint::MakeZ(k, -1));
    }
    return p;
}

// Far-apart stars with, here and there, a second star overlapping the first or
// touching its box, and holes cut into some.
Paths StarField(int across)
{
    Paths out;
    for (int i = 0; i < across * across; ++i) {
        const cInt x = (i % across) * 6000, y = (i / across) * 6000;
        out.push_back(Star(x, y, 5 + i % 4, 0.1 * i));
        if (i % 3 == 0) out.push_back(Star(x + 700, y + 300, 4, 0.3 * i, 1500, 700));
        if (i % 5 == 0) {
            Path hole = Star(x, y, 3, 0.2, 500, 300);
            ReversePath(hole);
            out.push_back(hole);
        }
    }
    return out;
}

class CancelAfter : public progress_cb
{
public:
    explicit CancelAfter(int n)
        : m_n(n)
    {
    }
    bool Report(double) override { return ++calls > m_n; }
    int calls = 0;

private:
    int m_n;
};

} // namespace

TEST(DisjointGroups, BoxesThatOverlapOrTouchShareAGroup)
{
    const std::vector<IntRect> boxes = {
        Box(0, 0, 10, 10), // 0
        Box(20, 0, 30, 10), // 1: apart from 0
        Box(10, 10, 15, 15), // 2: touches 0 at a corner
        Box(5, 40, 8, 45), // 3: below 0, same columns, apart
        Box(29, 9, 40, 12), // 4: overlaps 1
        Box(1, 0, 0, 0), // 5: empty
        Box(38, 12, 50, 50), // 6: touches 4 along an edge
        Box(-100, 60, 100, 70), // 7: spans every column, apart from all
    };
    const auto groups = DisjointGroups::Find(boxes);
    const std::vector<std::vector<std::size_t>> want = { { 0, 2 }, { 1, 4, 6 }, { 3 }, { 7 } };
    EXPECT_EQ(want, groups);
    EXPECT_TRUE(DisjointGroups::Find({}).empty());
}

// Each group gives exactly the rings of a run over that group alone, whether the groups
// run in turn or in parallel. Against one run over everything, only crossings that
// round onto the height of another group's vertex may move (that run clamps them to
// its finer scanbeams): the same number of rings and all but the same area.
TEST(DisjointGroups, ClippingByGroupsGivesTheRingsOfEachGroupAlone)
{
    const Paths subjects = StarField(12);
    Paths clips;
    for (int i = 0; i < 12; i += 2)
        clips.push_back(Star(i * 6000 + 1200, 3 * 6000, 6, 0.5, 2500, 1500));
    std::vector<IntRect> boxes;
    for (const Path& p : subjects)
        boxes.push_back(PathBounds(p));
    for (const Path& p : clips)
        boxes.push_back(PathBounds(p));
    const auto groups = DisjointGroups::Find(boxes);
    ASSERT_GT(groups.size(), 100u);
    for (int op = 0; op < 4; ++op) {
        for (PolyFillType fill : { NonZero, EvenOdd }) {
            SCOPED_TRACE(testing::Message() << "op " << op << " fill " << fill);
            Paths alone;
            for (const auto& g : groups) {
                Clipper c;
                for (const std::size_t i : g)
                    c.AddPath(i < subjects.size() ? subjects[i] : clips[i - subjects.size()],
                        i < subjects.size() ? Subject : Clip, true);
                Paths r;
                c.Execute(static_cast<ClipType>(op), r, fill);
                alone.insert(alone.end(), r.begin(), r.end());
            }
            Clipper one;
            one.AddPaths(subjects, Subject, true);
            one.AddPaths(clips, Clip, true);
            Paths all;
            ASSERT_TRUE(one.Execute(static_cast<ClipType>(op), all, fill));
            for (bool parallel : { false, true }) {
                Paths got;
                ASSERT_TRUE(
                    ExecuteDisjoint(static_cast<ClipType>(op), subjects, clips, got, fill, fill, parallel));
                EXPECT_EQ(alone, got) << "parallel " << parallel;
                EXPECT_EQ(all.size(), got.size());
                double a = 0, b = 0;
                for (const Path& p : all)
                    a += Area(p);
                for (const Path& p : got)
                    b += Area(p);
                EXPECT_NEAR(a, b, 1e-4 * std::fabs(a));
            }
        }
    }
}

TEST(DisjointGroups, OffsettingByGroupsGivesTheRingsOfOneRun)
{
    const Paths in = StarField(10);
    // 350 leaves the stars of the field apart, 1400 grows neighbours into each other;
    // -250 shrinks the small ones away.
    for (double delta : { 350.0, 1400.0, -250.0, 0.0 }) {
        for (JoinType join : { Round, Miter, Square }) {
            SCOPED_TRACE(testing::Message() << "delta " << delta << " join " << join);
            PolygonOffsetter one(10, 2);
            one.AddPaths(in, join, ClosedPolygon);
            Paths want;
            Path wantCentres;
            one.Execute(want, wantCentres, delta, 9.0e9);
            double wantArea = 0;
            for (const Path& p : want)
                wantArea += Area(p);
            Paths first;
            for (bool parallel : { false, true }) {
                PolygonOffsetter grouped(10, 2);
                grouped.GroupDisjoint = true;
                grouped.ParallelGroups = parallel;
                grouped.AddPaths(in, join, ClosedPolygon);
                Paths got;
                Path gotCentres;
                grouped.Execute(got, gotCentres, delta, 9.0e9);
                if (!parallel) first = got;
                EXPECT_EQ(first, got) << "in turn and in parallel alike";
                ASSERT_EQ(want.size(), got.size());
                // Ring by ring in the same order: the same place, and an area
                // that differs by no more than a band one unit wide round the
                // ring, which a crossing a unit apart can make. Where two such
                // crossings meet in a remnant a few units across, its corner
                // may move two.
                for (std::size_t i = 0; i < want.size(); ++i) {
                    double perimeter = 0;
                    for (std::size_t k = 0; k < want[i].size(); ++k) {
                        const IntPoint& p = want[i][k];
                        const IntPoint& q = want[i][(k + 1) % want[i].size()];
                        perimeter += std::hypot(double(q.X - p.X), double(q.Y - p.Y));
                    }
                    const IntRect a = PathBounds(want[i]), b = PathBounds(got[i]);
                    EXPECT_LE(std::max({ std::llabs(a.Left - b.Left), std::llabs(a.Top - b.Top),
                                  std::llabs(a.Right - b.Right), std::llabs(a.Bottom - b.Bottom) }),
                        2)
                        << "ring " << i;
                    EXPECT_NEAR(Area(want[i]), Area(got[i]), perimeter) << "ring " << i;
                }
                double gotArea = 0;
                for (const Path& p : got)
                    gotArea += Area(p);
                EXPECT_NEAR(wantArea, gotArea, 1e-4 * std::fabs(wantArea));
                EXPECT_EQ(wantCentres, gotCentres);
            }
        }
    }
}

// The rings come by their bounds, top edge first, then left, bottom and
// right; rings with equal bounds keep the order they came in.
TEST(DisjointGroups, RingsSortByTheirBounds)
{
    const auto square = [](cInt x, cInt y, cInt side, cInt tag) {
        return Path { IntPoint(x, y, tag), IntPoint(x + side, y), IntPoint(x + side, y + side),
            IntPoint(x, y + side) };
    };
    Paths rings = { square(50, 10, 5, 1), square(0, 20, 5, 2), square(0, 10, 5, 3), square(0, 10, 9, 4),
        square(0, 10, 5, 5), Path {}, square(-3, 10, 20, 6) };
    SortRingsByBounds(rings);
    std::vector<cInt> order;
    for (const Path& r : rings)
        order.push_back(r.empty() ? 0 : r.front().Z);
    // The empty ring's box (top 0) comes first.
    EXPECT_EQ((std::vector<cInt> { 0, 6, 3, 5, 4, 1, 2 }), order);
}

TEST(DisjointGroups, CancelAndFailureLeaveNoPartialResult)
{
    const Paths subjects = StarField(8);
    for (bool parallel : { false, true }) {
        // Helpers may finish most groups before the caller polls: in parallel, the
        // first poll cancels.
        const int polls = parallel ? 0 : 3;
        CancelAfter cancel(polls);
        Paths out { Path { { 1, 2 } } };
        EXPECT_FALSE(ExecuteDisjoint(Union, subjects, {}, out, NonZero, NonZero, parallel, &cancel));
        EXPECT_TRUE(out.empty());
        EXPECT_GT(cancel.calls, polls);

        PolygonOffsetter off(10, 2);
        off.GroupDisjoint = true;
        off.ParallelGroups = parallel;
        CancelAfter cancelOffset(parallel ? 0 : 2);
        off.ProgressCallback = &cancelOffset;
        off.AddPaths(subjects, Round, ClosedPolygon);
        Path centres;
        off.Execute(out, centres, 300, 9.0e9);
        EXPECT_TRUE(out.empty());
        EXPECT_FALSE(centres.empty());

        // a receiver that never cancels still gets the whole result
        CancelAfter never(1 << 30);
        EXPECT_TRUE(ExecuteDisjoint(Union, subjects, {}, out, NonZero, NonZero, parallel, &never));
        EXPECT_FALSE(out.empty());
    }
}

TEST(DisjointGroups, DegenerateAndOutOfRangeInputBehaveAsOneRun)
{
    Paths out;
    // nothing but degenerate paths: no input, as for one run
    EXPECT_FALSE(ExecuteDisjoint(Union,
        { Path { { 0, 0 }, { 5, 5 } }, Path { { 0, 0 }, { 1, 1 }, { 2, 2 } } }, {}, out, NonZero, NonZero));
    EXPECT_FALSE(ExecuteDisjoint(Union, {}, {}, out, NonZero, NonZero));
    // a degenerate group beside a real one adds nothing
    ASSERT_TRUE(ExecuteDisjoint(
        Union, { Path { { 0, 0 }, { 5, 5 } }, Star(100000, 0, 5, 0) }, {}, out, NonZero, NonZero));
    EXPECT_EQ(1u, out.size());
    const cInt tooFar = 4611686018427387904LL;
    EXPECT_THROW(ExecuteDisjoint(Union, { Star(0, 0, 5, 0), Path { { 0, 0 }, { tooFar, 0 }, { 0, 10 } } }, {},
                     out, NonZero, NonZero, true),
        clipperException);
}
