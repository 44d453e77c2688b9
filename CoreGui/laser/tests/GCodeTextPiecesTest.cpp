/*
 * Checks decimal rounding, the splitting of G-code text into pieces at line breaks, and the motion
 * setters of the emit state.
 */
#include "CoreGui/laser/GCodeTextPieces.h"
#include "CoreGui/laser/GCodeEmitState.h"

#include <gtest/gtest.h>

using Pieces = QList<QByteArray>;

TEST(GCodeTextPieces, RoundsHalfAwayFromZero)
{
    struct Case
    {
        float value;
        int decimals;
        float rounded;
    };
    const Case cases[] = {
        { 1.23456f, 3, 1.235f },
        { -0.0005f, 3, -0.001f },
        { 0.0005f, 3, 0.001f },
        { 2.5f, 0, 3.0f },
        { -2.5f, 0, -3.0f },
        { 12.345678f, 4, 12.3457f },
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(RoundToDecimals(c.value, c.decimals), c.rounded) << c.value << " to " << c.decimals;
}

// A line break and the blanks after it form a piece of their own, so the pieces put together give
// the text back unchanged. A carriage return and a line feed count as two breaks.
TEST(GCodeTextPieces, SplitsAtLineStartsKeepingTheIndentWithTheBreak)
{
    struct Case
    {
        const char* what;
        Pieces list;
        QByteArray text;
        // Glues the first piece to the last element already in the list: M3 and G0 X1 become M3G0
        // X1. Empty text leaves the list as it was.
        bool joinFirst;
        Pieces expected;
    };
    const Case cases[] = {
        { "an indented second line", {}, "G0 X1\n  G1 Y2", false, { "G0 X1", "\n  ", "G1 Y2" } },
        { "joined to the last element", { "M3" }, "G0 X1\n  G1 Y2", true, { "M3G0 X1", "\n  ", "G1 Y2" } },
        { "not joined", { "M3" }, "S5", false, { "M3", "S5" } },
        { "a carriage return and a line feed", {}, "A\r\nB", false, { "A", "\r", "\n", "B" } },
        { "tabs and a trailing break", {}, "A\n\t\n", false, { "A", "\n\t", "\n" } },
        { "empty text", { "M3" }, "", true, { "M3" } },
    };
    for (const Case& c : cases) {
        Pieces list = c.list;
        const Pieces returned = AppendTextPieces(list, c.text, c.joinFirst);
        EXPECT_EQ(list, c.expected) << c.what;
        // The list is changed in place and also returned, and both must agree.
        EXPECT_EQ(returned, list) << c.what;
    }
}

TEST(GCodeTextPieces, MotionWordSetters)
{
    GCodeEmitState state;
    // A fresh state has no motion word, so neither G0 nor G1 counts as in force before a setter
    // runs.
    EXPECT_FALSE(state.words[GCodeEmitState::MotionMode].hasValue);
    state.SetMotionG1();
    EXPECT_TRUE(state.IsSame(GCodeEmitState::MotionMode, 1.0f));
    state.SetMotionG0();
    EXPECT_TRUE(state.IsSame(GCodeEmitState::MotionMode, 0.0f));
    // Pins the index, so that a shift in the numbering is noticed where words are addressed by
    // plain number.
    EXPECT_EQ(GCodeEmitState::MotionMode, 12);
}
