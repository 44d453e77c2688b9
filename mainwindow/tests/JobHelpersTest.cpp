/*
 * Checks the job code's free functions by value, and the queue that takes protocol messages from
 * several threads. The name counter, the bounds offset and the print-and-cut matrix are run over
 * tables of inputs and expected results, while the row search reads its text through a callback.
 * The queue is tested on one thread for how it treats text, then with four senders while the
 * test's own thread drains it. Each test builds its own data, so they can run in any order.
 */
#include "mainwindow/JobHelpers.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

Rect2 Rect(float x, float y, float w, float h)
{
    Rect2 r;
    r.x = x;
    r.y = y;
    r.width = w;
    r.height = h;
    return r;
}

TEST(IncrementTrailingNumber, CountsTheLastRunOnKeepingItsWidth)
{
    // The last run of digits counts wherever it stands: in "a1b2c" the 2 becomes 3 while the 1 and
    // the c stay. Leading zeros take up a carry, so "x0999" keeps four digits as "x1000". The last
    // row starts from the largest signed 32-bit value and its result no longer fits that type, so
    // the sum needs a wider or unsigned one.
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        { "cut009", "cut010" },
        { "job12.nc", "job13.nc" },
        { "a1b2c", "a1b3c" },
        { "7", "8" },
        // A carry widens the run, so no earlier name comes back.
        { "job9.nc", "job10.nc" },
        { "part99", "part100" },
        { "x0999", "x1000" },
        { "no digits", "no digits" },
        { "", "" },
        // Too long for a 32-bit counter: left alone.
        { "run99999999999", "run99999999999" },
        { "max2147483647", "max2147483648" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IncrementTrailingNumber(c.text), QByteArray(c.expected)) << c.text;
}

TEST(AdjustBoundsForOffset, GrowsShrinksAndStopsAtTheCentre)
{
    // An offset moves each edge, so a side changes by twice its amount: 1.5 turns 10 x 4 into 13 x
    // 7 with the corner at -1.5. With -3 the width is 10 - 6 = 4, but 4 - 6 is below zero, so the
    // height stops at 0 on the centre line y = 2. A drill collapses to the centre (5, 2) for a
    // non-zero offset and keeps its bounds at zero.
    const struct
    {
        Rect2 in;
        float offset;
        bool drill;
        Rect2 expected;
    } cases[] = {
        { Rect(0, 0, 10, 4), 0.0f, false, Rect(0, 0, 10, 4) },
        { Rect(0, 0, 10, 4), 0.0f, true, Rect(0, 0, 10, 4) },
        { Rect(0, 0, 10, 4), 1.5f, false, Rect(-1.5f, -1.5f, 13, 7) },
        { Rect(0, 0, 10, 4), 1.0f, true, Rect(5, 2, 0, 0) },
        { Rect(0, 0, 10, 6), -1.0f, false, Rect(1, 1, 8, 4) },
        // Too small in Y for the offset: that axis collapses to the centre line.
        { Rect(0, 0, 10, 4), -3.0f, false, Rect(3, 2, 4, 0) },
        { Rect(0, 0, 4, 4), -9.0f, false, Rect(2, 2, 0, 0) },
    };
    for (const auto& c : cases) {
        // The function changes its argument in place, so it works on a copy of the constant row.
        Rect2 r = c.in;
        AdjustBoundsForOffset(r, c.offset, c.drill);
        EXPECT_FLOAT_EQ(r.x, c.expected.x) << c.offset;
        EXPECT_FLOAT_EQ(r.y, c.expected.y) << c.offset;
        EXPECT_FLOAT_EQ(r.width, c.expected.width) << c.offset;
        EXPECT_FLOAT_EQ(r.height, c.expected.height) << c.offset;
    }
}

TEST(FindMatchingRow, WrapsBothWaysAndVisitsTheCurrentRowLast)
{
    QStringList rows;
    for (int i = 0; i < 10; ++i)
        rows << QStringLiteral("line %1").arg(i);
    rows[3] = QStringLiteral("G00 X1");
    rows[7] = QStringLiteral("G01 Y2");
    const auto textOf = [&rows](int r) { return rows.at(r); };
    const QRegularExpression g0x("g0[01]", QRegularExpression::CaseInsensitiveOption);

    // With true the search goes down the list, with false up. From row 3 upwards it visits 2, 1,
    // 0, 9, 8 and finds 7. A current row of -1 means none: the search then starts at row 0 going
    // down and at row 9 going up.
    EXPECT_EQ(FindMatchingRow(rows.size(), -1, true, g0x, textOf), 3);
    EXPECT_EQ(FindMatchingRow(rows.size(), 3, false, g0x, textOf), 7);
    EXPECT_EQ(FindMatchingRow(rows.size(), -1, false, g0x, textOf), 7);
    EXPECT_EQ(FindMatchingRow(rows.size(), 7, true, g0x, textOf), 3);
    EXPECT_EQ(FindMatchingRow(rows.size(), 3, true, g0x, textOf), 7);

    // Only the current row matches: it is found again.
    const QRegularExpression only("X1");
    EXPECT_EQ(FindMatchingRow(rows.size(), 3, true, only, textOf), 3);
    EXPECT_EQ(FindMatchingRow(rows.size(), 3, false, only, textOf), 3);

    // -1 is the answer for no match, for a pattern that does not compile (the bracket in the
    // second one is never closed) and for a row count of zero, even though the list behind the
    // callback has matches.
    EXPECT_EQ(FindMatchingRow(rows.size(), 0, true, QRegularExpression("M30"), textOf), -1);
    EXPECT_EQ(FindMatchingRow(rows.size(), 0, true, QRegularExpression("G0[1"), textOf), -1);
    EXPECT_EQ(FindMatchingRow(0, -1, true, g0x, textOf), -1);
}

TEST(PrintAndCutTransform, LaysTheFirstTargetOnTheMachineAndTurnsTheSecondOntoItsLine)
{
    // The targets are 40 apart along x in the design and 80 apart along y on the machine. With
    // scaling the second one lands on (100, 180), without it on (100, 140): on the same line, but
    // short of the mark.
    const Point2 d1(10, 10), d2(50, 10);
    // The machine sees the material turned by 90 degrees and twice as far apart.
    const Point2 m1(100, 100), m2(100, 180);
    const struct
    {
        bool scaled;
        Point2 offset;
    } cases[] = { { true, {} }, { false, {} }, { true, { 3, -2 } } };
    for (const auto& c : cases) {
        const Matrix2 t = PrintAndCutTransform(d1, d2, m1, m2, c.scaled, c.offset);
        const Point2 first = t.Map(d1);
        EXPECT_NEAR(first.x, m1.x + c.offset.x, 1e-3f);
        EXPECT_NEAR(first.y, m1.y + c.offset.y, 1e-3f);
        const Point2 second = t.Map(d2);
        // A cross product near zero says the two directions are parallel; the positive dot product
        // then rules out that they point opposite ways.
        const Point2 along = second - first;
        const Point2 machine = m2 - m1;
        // Same direction as on the machine.
        EXPECT_NEAR(along.x * machine.y - along.y * machine.x, 0.0f, 1e-2f);
        EXPECT_GT(along.x * machine.x + along.y * machine.y, 0.0f);
        EXPECT_NEAR(along.Length(), c.scaled ? machine.Length() : (d2 - d1).Length(), 1e-3f) << c.scaled;
        // Without scaling only a turn and a shift: lengths are kept.
        const float det = t.m11 * t.m22 - t.m12 * t.m21;
        // The determinant is the square of the scale: 2 x 2 = 4 with scaling and 1 without. Its
        // positive sign also excludes a mirrored result.
        EXPECT_NEAR(det, c.scaled ? 4.0f : 1.0f, 1e-4f);
    }
}

TEST(ProtocolMessageQueue, TrailingWhiteSpaceIsDroppedAndOrderKept)
{
    ProtocolMessageQueue queue;
    queue.Post(0, QStringLiteral("ok \r\n"));
    // A message of white space alone is not dropped: it arrives as an empty text with its code,
    // which is why four entries are expected.
    queue.Post(-1, QStringLiteral(" \t\r\n"));
    queue.PostMessage(2, QStringLiteral("  keep leading"));
    queue.PostBytes(0, QByteArray("bytes"));
    const QList<ProtocolMessageQueue::Entry> taken = queue.TakeAll();
    ASSERT_EQ(taken.size(), 4);
    EXPECT_EQ(taken[0], (ProtocolMessageQueue::Entry { QStringLiteral("ok"), 0 }));
    EXPECT_EQ(taken[1], (ProtocolMessageQueue::Entry { QString(), -1 }));
    EXPECT_EQ(taken[2], (ProtocolMessageQueue::Entry { QStringLiteral("  keep leading"), 2 }));
    EXPECT_EQ(taken[3].text, QStringLiteral("bytes"));
    EXPECT_TRUE(queue.TakeAll().isEmpty());
}

TEST(ProtocolMessageQueue, MessagesFromSeveralThreadsAllArriveInOrderPerThread)
{
    ProtocolMessageQueue queue;
    constexpr int Threads = 4;
    constexpr int Each = 500;
    QList<ProtocolMessageQueue::Entry> taken;
    std::vector<std::thread> senders;
    // Each sender gets its own copy of t, since the loop goes on changing it, but shares the
    // queue, which outlives the threads because they are joined below.
    for (int t = 0; t < Threads; ++t)
        senders.emplace_back([&queue, t] {
            for (int i = 0; i < Each; ++i)
                queue.Post(t, QString::number(i) + QLatin1Char('\n'));
        });
    // The GUI side drains while the senders are still busy.
    while (taken.size() < Threads * Each)
        taken += queue.TakeAll();
    for (std::thread& s : senders)
        s.join();
    // The loop stops once the expected number has arrived. This last take would bring in any
    // surplus, so that a doubled message shows in the count.
    taken += queue.TakeAll();
    ASSERT_EQ(taken.size(), Threads * Each);
    // Holds the next number expected from each sender. Messages of different senders may mix
    // freely, but those of one sender must count up from 0 without a gap.
    int next[Threads] = {};
    for (const ProtocolMessageQueue::Entry& e : taken) {
        // The code is used as an index below, so its range is asserted first.
        ASSERT_GE(e.code, 0);
        ASSERT_LT(e.code, Threads);
        EXPECT_EQ(e.text, QString::number(next[e.code]++));
    }
    for (int n : next)
        EXPECT_EQ(n, Each);
}

} // namespace
