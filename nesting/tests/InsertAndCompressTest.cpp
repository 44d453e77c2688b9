/*
 * Checks the search that inserts missing parts into a partly filled container and, when an
 * insertion fails, compresses the placed parts before it tries again. Layouts are placed by hand
 * and then scored through the separator, because layouts and resume records are compared by those
 * values. A stop callback reads the attempt counters the search updates and ends it at a known
 * step, while the deadlines are mostly far away. The resume record carries the step, the push
 * direction and the failed geometries from one call to the next.
 */
#include "SeparatorFixture.h"

#include "nesting/InsertAndCompress.h"

#include <gtest/gtest.h>

#include <limits>

using FullNest::InsertAndCompress;
using FullNest::InsertFailure;
using FullNest::Layout;
using FullNest::SeparatorResume;
using FullNest::SeparatorStats;
using FullNest::SteadyNanoseconds;
using separatortest::CheckLayout;
using separatortest::MakeLayout;
using separatortest::Problem;

namespace {

// Nanoseconds in a second. Deadlines are absolute times on the clock of SteadyNanoseconds, so the
// tests add a span to the current time.
constexpr std::int64_t Seconds = 1000000000;

// The layout with the score, fill and density the separator gives it.
Layout Scored(Problem& p, Layout layout)
{
    // The layout is a copy: its placements are replayed into a separator state, and that state is
    // then written back into the copy. The container index has to be valid, since the state is
    // built for it. The fixed seed keeps the setup the same from run to run.
    std::mt19937 random(1);
    SeparatorStats stats;
    FullNest::SeparatorState state(p.problem, p.Cache(), layout.container, random, stats);
    for (const FullNest::Placement& q : layout.placements) {
        FullNest::SeparatorItem s;
        s.item = q.item;
        s.geometry = q.geometry;
        state.place(s, q.orientation, q.x, q.y);
        state.items.push_back(s);
    }
    FullNest::SeparatorLayout(state, layout);
    return layout;
}

// A square that stands in the way of a part too large to share the container
// with it: the large part's insertion always fails.
struct Crowded
{
    // The large part is 50 smaller than the container, so at most 50 is left beside it while the
    // square needs 100. That holds for side 300 (part 250) as for side 200 (part 150). Position 0
    // puts the square against the sides, so it cannot move left; position 100 leaves it room. More
    // than one large copy gives several items of the same geometry.
    explicit Crowded(int goal, std::int64_t side = 300, std::int64_t at = 100, int largeCopies = 1)
    {
        p.problem.options.density = goal;
        square = p.Rectangle(100, 100);
        large = p.Rectangle(side - 50, side - 50);
        p.Container(side, side);
        a = p.Item(square);
        for (int k = 0; k < largeCopies; ++k)
            bs.push_back(p.Item(large));
        layout = Scored(p, MakeLayout(p.problem, { { a, 0, at, at } }));
    }

    // Includes the square although it is already placed: the search takes the full list and works
    // out for itself which items are missing.
    std::vector<int> All() const
    {
        std::vector<int> all { a };
        all.insert(all.end(), bs.begin(), bs.end());
        return all;
    }

    Problem p;
    // square and large are geometry indices, while a and bs hold item indices. Failed parts are
    // recorded by geometry, so those lists are compared with large, not with an entry of bs.
    int square = 0, large = 0, a = 0;
    std::vector<int> bs;
    Layout layout;
};

// With a container and a list of items the resume record is written even when no item is missing.
// Without either of them the call returns before that, and the record stays invalid.
TEST(InsertAndCompress, NothingToDoReturnsFalseUntouched)
{
    Problem p;
    const int square = p.Rectangle(100, 100);
    p.Container(300, 200);
    const int a = p.Item(square), b = p.Item(square);
    const Layout complete = Scored(p, MakeLayout(p.problem, { { a, 0, 0, 0 }, { b, 0, 100, 0 } }));
    Layout noContainer = complete;
    noContainer.container = -1;
    struct Case
    {
        const char* what;
        Layout layout;
        std::vector<int> insert;
        bool resumeWritten;
    } cases[] = {
        { "every item already placed", complete, { a, b }, true },
        { "no container", noContainer, { a, b }, false },
        { "nothing asked for", complete, {}, false },
    };
    for (Case& c : cases) {
        SeparatorStats stats;
        SeparatorResume resume;
        const Layout before = c.layout;
        EXPECT_FALSE(InsertAndCompress(p.problem, p.Cache(), c.layout, c.insert,
            SteadyNanoseconds() + 10 * Seconds, 3, &stats, nullptr, {}, &resume, 0))
            << c.what;
        // The counters are summed, so a zero total shows that no insertion, compression or
        // separation step took place.
        EXPECT_EQ(stats.insertionAttempts + stats.compressionAttempts + stats.separationIterations, 0u)
            << c.what;
        EXPECT_EQ(c.layout.placements.size(), before.placements.size()) << c.what;
        EXPECT_EQ(resume.valid, c.resumeWritten) << c.what;
    }
}

TEST(InsertAndCompress, APastDeadlineTriesNothingButWritesTheResumeRecord)
{
    Crowded c(1);
    SeparatorStats stats;
    SeparatorResume resume;
    // The deadline is already one nanosecond in the past on entry.
    EXPECT_FALSE(InsertAndCompress(c.p.problem, c.p.Cache(), c.layout, c.All(), SteadyNanoseconds() - 1, 3,
        &stats, nullptr, {}, &resume, 0));
    EXPECT_EQ(stats.insertionAttempts + stats.compressionAttempts, 0u);
    ASSERT_TRUE(resume.valid);
    // The record identifies the layout by count, score and density, and these have to be exact
    // copies, because a later call accepts the record only if they match.
    EXPECT_EQ(resume.placementCount, 1);
    EXPECT_EQ(resume.score, c.layout.score);
    EXPECT_EQ(resume.density, c.layout.density);
    ASSERT_EQ(resume.placements.size(), 1u);
    EXPECT_EQ(resume.placements[0].x, 100);
    EXPECT_TRUE(resume.failedGeometries.empty());
    EXPECT_EQ(resume.stripDirection, 0); // push left
    // The starting step, before a failed compression has halved it.
    EXPECT_EQ(resume.stepFraction, 0.01);
}

// The part is 500 long in a container of 300 x 300, so neither 0 nor 90 degrees fits even when the
// container is empty. Compressing could not help, so its geometry is not put on the list of
// failures that wait for a compression.
TEST(InsertAndCompress, ACopyWithoutRoomIsDroppedAtOnce)
{
    Problem p;
    const int square = p.Rectangle(100, 100);
    const int huge = p.Rectangle(500, 100, { 0, 90 });
    p.Container(300, 300);
    const int a = p.Item(square), b = p.Item(huge);
    Layout layout = Scored(p, MakeLayout(p.problem, { { a, 0, 0, 0 } }));
    SeparatorStats stats;
    SeparatorResume resume;
    const std::int64_t deadline = SteadyNanoseconds() + 30 * Seconds;
    EXPECT_FALSE(InsertAndCompress(
        p.problem, p.Cache(), layout, { a, b }, deadline, 3, &stats, nullptr, {}, &resume, 0));
    EXPECT_EQ(stats.insertionAttempts, 1u);
    EXPECT_EQ(stats.separationIterations + stats.compressionAttempts, 0u);
    EXPECT_TRUE(resume.failedGeometries.empty());
    // With nothing left to try the call has to return by itself instead of using up its 30
    // seconds.
    EXPECT_LT(SteadyNanoseconds(), deadline);
}

// The container has an area of 60000 and the four parts need 40000. The first square is already
// placed, so a complete result takes three insertions.
TEST(InsertAndCompress, ACopyThatFitsIsInsertedAndReplacesTheLayout)
{
    Problem p;
    const int square = p.Rectangle(100, 100, { 0, 90, 180, 270 });
    const int bar = p.Rectangle(200, 50, { 0, 90 });
    p.Container(300, 200);
    const int a = p.Item(square), b = p.Item(square), c = p.Item(bar), d = p.Item(bar);
    for (const std::uint32_t seed : { 1u, 2u, 3u, 4u }) {
        Layout layout = Scored(p, MakeLayout(p.problem, { { a, 0, 0, 0 } }));
        const Layout before = layout;
        SeparatorStats stats;
        ASSERT_TRUE(InsertAndCompress(p.problem, p.Cache(), layout, { a, b, c, d },
            SteadyNanoseconds() + 30 * Seconds, static_cast<int>(seed), &stats, nullptr, {}, nullptr, 0))
            << seed;
        EXPECT_TRUE(FullNest::LayoutBetter(layout, before));
        EXPECT_EQ(layout.placements.size(), 4u)
            << seed; // room for all: 2 x 100^2 + 2 x 200 x 50 of 300 x 200
        EXPECT_EQ(stats.insertions, 3u);
        EXPECT_EQ(CheckLayout(p.problem, layout), "") << seed;
    }
}

// A failure is remembered by geometry, so the second large copy is skipped until something has
// changed. The value 99 is a threshold out of reach, which leaves the other counter to end the
// run: after one compression attempt, or at the second insertion attempt that follows the
// successful compression.
TEST(InsertAndCompress, AFailedGeometryWaitsForASuccess)
{
    struct Case
    {
        const char* what;
        std::uint64_t stopAtInsertions, stopAtCompressions;
        std::uint64_t insertions, compressionAttempts;
    } cases[] = {
        // The second copy of the large part is not tried after the first failed ...
        { "until the first compression", 99, 1, 1, 1 },
        // ... until the compression, which has room to move the square, succeeded.
        { "until the next insertion", 2, 99, 2, 1 },
    };
    for (const Case& k : cases) {
        // Smallest box: a compressed layout is no better, so none replaces this one.
        Crowded c(5, 300, 100, 2);
        SeparatorStats stats;
        InsertFailure failure;
        // Starts at the largest double so that the first failure counts as closer and fills the
        // record. The check at the end relies on this: a smaller value proves that a failure was
        // stored.
        failure.bestOverlap = std::numeric_limits<double>::max();
        // Captures the counters by reference, so the search sees its own progress each time it
        // asks whether to stop.
        const auto stop = [&] {
            return stats.insertionAttempts >= k.stopAtInsertions
                || stats.compressionAttempts >= k.stopAtCompressions;
        };
        const Layout before = c.layout;
        EXPECT_FALSE(InsertAndCompress(c.p.problem, c.p.Cache(), c.layout, c.All(),
            SteadyNanoseconds() + 60 * Seconds, 5, &stats, &failure, stop, nullptr, 0))
            << k.what;
        EXPECT_EQ(stats.insertionAttempts, k.insertions) << k.what;
        EXPECT_EQ(stats.compressionAttempts, k.compressionAttempts) << k.what;
        EXPECT_EQ(stats.insertions, 0u);
        EXPECT_EQ(c.layout.placements.size(), 1u) << k.what;
        // A compression succeeded in the second case, yet the caller's layout keeps its old
        // position because the compressed one was no better.
        EXPECT_EQ(c.layout.placements[0].x, before.placements[0].x);
        // Each failure is described; the closest holds both parts.
        ASSERT_GE(failure.entries.size(), 1u) << k.what;
        EXPECT_GT(failure.entries[0].overlap, 0) << k.what;
        EXPECT_EQ(failure.item, failure.entries[0].item);
        EXPECT_EQ(failure.layout.placements.size(), 2u);
        EXPECT_LT(failure.bestOverlap, std::numeric_limits<double>::max());
    }
}

// The step starts at 0.01 and is halved by the first four failures: 0.005, 0.0025, 0.00125,
// 0.000625. The fifth failure does not halve it again but sets it back to 0.01 and clears the
// failed geometries.
TEST(InsertAndCompress, FailedCompressionsHalveTheStepThenTurn)
{
    // The square against the container's left side cannot be pushed further left,
    // so every compression fails; each call stops after its first compression and
    // the next continues from the resume record.
    Crowded c(1, 200, 0);
    // Declared outside the loop because it links the calls. The layout has to stay unchanged
    // between them as well, or the record would no longer match and the sequence would start over.
    SeparatorResume resume;
    const double steps[] = { 0.005, 0.0025, 0.00125, 0.000625, 0.01 };
    for (int call = 0; call < 5; ++call) {
        SeparatorStats stats;
        const auto stop = [&] { return stats.compressionAttempts >= 1; };
        EXPECT_FALSE(InsertAndCompress(c.p.problem, c.p.Cache(), c.layout, c.All(),
            SteadyNanoseconds() + 60 * Seconds, call + 1, &stats, nullptr, stop, &resume, 0));
        // Only the first call tries the large part; the later ones find its geometry in the record
        // and go straight to compressing.
        EXPECT_EQ(stats.insertionAttempts, call == 0 ? 1u : 0u) << call; // the record keeps the failed part
        EXPECT_EQ(stats.compressionAttempts, 1u) << call;
        EXPECT_EQ(stats.compressions, 0u) << call;
        ASSERT_TRUE(resume.valid);
        EXPECT_DOUBLE_EQ(resume.stepFraction, steps[call]) << call;
        EXPECT_EQ(resume.stripDirection, 0);
        // The fifth failure starts over: every missing part may be tried again.
        EXPECT_EQ(resume.failedGeometries, call < 4 ? std::vector<int> { c.large } : std::vector<int> {})
            << call;
    }
}

TEST(InsertAndCompress, AResumeRecordOfAnotherLayoutIsIgnored)
{
    Crowded first(1, 200, 0);
    SeparatorResume record;
    {
        SeparatorStats stats;
        const auto stop = [&] { return stats.compressionAttempts >= 1; };
        InsertAndCompress(first.p.problem, first.p.Cache(), first.layout, first.All(),
            SteadyNanoseconds() + 60 * Seconds, 1, &stats, nullptr, stop, &record, 0);
        ASSERT_EQ(record.failedGeometries, std::vector<int> { first.large });
    }
    // Each change spoils one of the values that tie a record to its layout. The comparison has no
    // tolerance: a score that is off by 1e-9 or a density off by one part in ten million already
    // disqualifies the record.
    struct Case
    {
        const char* what;
        void (*change)(SeparatorResume&);
        bool used;
    } cases[] = {
        { "the same layout", [](SeparatorResume&) {}, true },
        { "another count", [](SeparatorResume& r) { ++r.placementCount; }, false },
        { "another score", [](SeparatorResume& r) { r.score += 1e-9; }, false },
        { "another density", [](SeparatorResume& r) { r.density *= 1.0000001; }, false },
        { "not valid", [](SeparatorResume& r) { r.valid = false; }, false },
    };
    for (const Case& k : cases) {
        SeparatorResume resume = record;
        k.change(resume);
        SeparatorStats stats;
        // Stops after the first attempt of either kind, so the counters show which one came first
        // and thereby whether the record was used.
        const auto stop = [&] { return stats.insertionAttempts + stats.compressionAttempts >= 1; };
        // A fresh copy for each case, so that a layout changed by one case cannot invalidate the
        // record for the next.
        Layout layout = first.layout;
        InsertAndCompress(first.p.problem, first.p.Cache(), layout, first.All(),
            SteadyNanoseconds() + 60 * Seconds, 2, &stats, nullptr, stop, &resume, 0);
        // A usable record remembers the failed part, so a compression comes first.
        EXPECT_EQ(stats.compressionAttempts, k.used ? 1u : 0u) << k.what;
        EXPECT_EQ(stats.insertionAttempts, k.used ? 0u : 1u) << k.what;
    }
}

// The return value reports a better layout, not an insertion: pushing the square left is enough
// for true although the large part is still missing. With the smallest box as the goal, a lone
// square has a box of 100 x 100 wherever it lies, so the compression succeeds but the result is
// false.
TEST(InsertAndCompress, ACompressionReplacesTheLayoutOnlyWhenItIsBetter)
{
    struct Case
    {
        const char* what;
        int goal;
        bool replaced;
    } cases[] = {
        { "pushed left: the square's right edge moves in", 1, true },
        { "smallest box: moving one square changes nothing", 5, false },
    };
    for (const Case& k : cases) {
        Crowded c(k.goal);
        const Layout before = c.layout;
        SeparatorStats stats;
        const auto stop = [&] { return stats.compressions >= 1; };
        EXPECT_EQ(InsertAndCompress(c.p.problem, c.p.Cache(), c.layout, c.All(),
                      SteadyNanoseconds() + 60 * Seconds, 9, &stats, nullptr, stop, nullptr, 0),
            k.replaced)
            << k.what;
        ASSERT_EQ(stats.compressions, 1u) << k.what;
        ASSERT_EQ(c.layout.placements.size(), 1u);
        if (k.replaced) {
            EXPECT_LT(c.layout.placements[0].x, before.placements[0].x) << k.what;
            EXPECT_TRUE(FullNest::LayoutBetter(c.layout, before));
            EXPECT_EQ(CheckLayout(c.p.problem, c.layout), "");
        } else {
            EXPECT_EQ(c.layout.placements[0].x, before.placements[0].x) << k.what;
            EXPECT_EQ(c.layout.placements[0].y, before.placements[0].y) << k.what;
            // Compared exactly, since a layout that was not replaced keeps the very same value.
            EXPECT_EQ(c.layout.density, before.density);
        }
    }
}

} // namespace
