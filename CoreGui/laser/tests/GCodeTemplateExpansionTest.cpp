/*
 * Checks how G-code templates turn into output bytes. A test compiles a text with the engine,
 * expands it against a GCodeEmitState that holds the machine words, and compares the bytes
 * exactly. Both the engine and the state remember what was written before, so the order of
 * expansions within a test matters: the same text may come out shorter the second time. Tests that
 * change process-wide settings, namely the escape characters and the design units, put them back
 * at their end.
 */
#include "CoreGui/laser/GCodeTemplateEngine.h"
#include "core/AppContext.h"

#include <gtest/gtest.h>

namespace {

// Returns just the bytes of this one call, because the buffer starts empty. The state is passed by
// reference, so what was written here counts as known in the next call. A block that fails to
// compile is recorded as a test failure, but the expansion still runs, since EXPECT_TRUE does not
// leave the function.
QByteArray expand(
    GCodeTemplateEngine& engine, const QByteArray& text, GCodeEmitState& state, bool force = false)
{
    const CompiledGCodeBlock block = engine.CompileBlock(text);
    EXPECT_TRUE(block.valid) << block.error.toStdString();
    QByteArray out;
    ExpandGCodeTemplate(engine, block, out, state, force);
    return out;
}

// Swaps the escape characters for one scope. They are static to the engine class, so without the
// destructor later tests in the same process would run with the changed set.
struct EscapeGuard
{
    // The old characters are copied in the initialiser list, before the body overwrites them.
    explicit EscapeGuard(const QString& chars)
        : saved(QString::fromLatin1(GCodeTemplateEngine::EscapeChars()))
    {
        GCodeTemplateEngine::SetEscapeChars(chars);
    }
    ~EscapeGuard() { GCodeTemplateEngine::SetEscapeChars(saved); }
    QString saved;
};

} // namespace

// Halves round away from zero: 0.5 at 0 decimals gives 1 and -2.5 gives -3. Trailing zeros after
// the point go, and so does a bare point, so 12.0 at 1 decimal is "12" while 600 keeps its zeros.
// The sign survives even when the digits round to nothing: -0.0004 gives "-0".
TEST(FormatNumber, RoundsTruncatesAndKeepsSign)
{
    struct Case
    {
        float value;
        int decimals;
        const char* text;
    } cases[] = {
        { 12.3456f, 3, "12.346" },
        { 0.9996f, 3, "1" },
        { 2.0f, 3, "2" },
        { 1.05f, 3, "1.05" },
        { -0.4f, 3, "-0.4" },
        { -0.0004f, 3, "-0" },
        { -0.0001f, 3, "-0" },
        { 0.99996f, 4, "1" },
        { 1.5f, 3, "1.5" },
        { 0.05f, 3, "0.05" },
        { 2.9996f, 3, "3" },
        { 12.0f, 1, "12" },
        { -1.9996f, 3, "-2" },
        { 600.0f, 2, "600" },
        { 0.5f, 0, "1" },
        { -2.5f, 0, "-3" },
        { 0.0625f, 4, "0.0625" },
        { 1234567.0f, 3, "1234567" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GCodeTemplateEngine::FormatNumber(c.value, c.decimals), QByteArray(c.text))
            << c.value << " @" << c.decimals;
}

// A letter in brackets is an optional word: letter and value go out together, and just when the
// value differs from the last one written.
TEST(Expansion, ModalOptionalWordsWrittenOnlyWhenChanged)
{
    GCodeTemplateEngine engine;
    GCodeEmitState state;
    // Without verbose output a motion command that is already in force is left out too, which is
    // why the second expansion gives X15 and not G1 X15.
    state.verbose = false;
    state.SetValue(0, 10);
    state.SetValue(1, 20);
    // The feed is held per second and written per minute: 10 * 60 gives F600.
    state.SetFeed(10);
    const QByteArray text = "G1 [X]{x}[Y]{y}[F]{speed}";
    EXPECT_EQ(expand(engine, text, state), "G1 X10Y20F600\n");
    state.SetValue(0, 15);
    EXPECT_EQ(expand(engine, text, state), "X15\n");
    // Verbose output keeps the motion command.
    state.verbose = true;
    state.SetValue(0, 16);
    EXPECT_EQ(expand(engine, text, state), "G1 X16\n");
}

// A word without brackets is repeated at each expansion, even if its value is unchanged. As long
// as the value has not been set, letter and number both vanish, but the space before them stays:
// "M3 " and the line feed.
TEST(Expansion, PlainWordFollowsItsValue)
{
    GCodeTemplateEngine engine;
    GCodeEmitState state;
    EXPECT_EQ(expand(engine, "M3 S{spindlespeed}", state), "M3 \n");
    state.SetPower(12000);
    EXPECT_EQ(expand(engine, "M3 S{spindlespeed}", state), "M3 S12000\n");
    EXPECT_EQ(expand(engine, "M3 S{spindlespeed}", state), "M3 S12000\n");
}

// On flavours 1 and 2 a block that consists of one realtime character goes out bare, because Grbl
// acts on such a byte without waiting for a line end. An ordinary block like M5 keeps its line
// feed there, and flavours 9 and 10 add one after realtime characters as well.
TEST(Expansion, RealtimeBytesGetNoLineFeedOnGrbl)
{
    struct Case
    {
        // The doubled backslash leaves the escape as four characters in the template text; turning
        // it into the single byte 0x18 is the engine's work.
        const char* text;
        int flavor;
        QByteArray out;
    } cases[] = {
        { "\\x18", 1, QByteArray(1, '\x18') },
        { "\\x18", 2, QByteArray(1, '\x18') },
        { "\\x18", 9, QByteArray("\x18\n") },
        { "!", 1, "!" },
        { "~", 2, "~" },
        { "~", 10, "~\n" },
        { "M5", 1, "M5\n" },
    };
    for (const Case& c : cases) {
        GCodeTemplateEngine engine;
        engine.flavor = c.flavor;
        GCodeEmitState state;
        EXPECT_EQ(expand(engine, c.text, state), c.out) << c.text << " flavour " << c.flavor;
    }
}

TEST(Expansion, SuppressedCommentsAndEmptyBlocks)
{
    GCodeTemplateEngine engine;
    // The arguments are the character that opens a comment, the one that closes it (null if a
    // comment runs to the line end), whether comments are suppressed, and whether X and Y are
    // negated.
    engine.SetOptions(';', QChar(), true, false);
    GCodeEmitState state;
    EXPECT_EQ(expand(engine, "G0 ;comment", state), "G0 \n");
    // An empty template yields no bytes at all, not even the closing line feed.
    EXPECT_EQ(expand(engine, "", state), "");

    engine.SetBlocks({ { "raster", "" }, { "move_cut", "G1 [X]{x}" } }, {});
    state.SetValue(0, 3);
    QByteArray out;
    // The raster block is there but blank, so the text of move_cut is used in its place, and X at
    // 3 gives G1 X3. A name that is not known makes EmitBlock return false instead.
    ASSERT_TRUE(engine.EmitBlock("raster", out, state, false));
    EXPECT_EQ(out, "G1 X3\n");
    EXPECT_FALSE(engine.EmitBlock("nothing", out, state, false));
}

// A comment reports the quantities it names, as the default tool-change block
// "; T{tool}" does; what it does not name stays as written.
TEST(Expansion, VariablesInCommentsAreExpanded)
{
    // An unknown name in braces and a lone opening brace are ordinary text inside a comment.
    // Suppression takes out the comment with its variables, but not the space in front of it,
    // hence "M6 ".
    struct Case
    {
        const char* text;
        QChar open, close;
        bool suppress;
        QByteArray out;
    } cases[] = {
        { "; T{tool}", ';', QChar(), false, "; T3\n" },
        { "M6 T{tool} ; tool {tool} {tool_name}", ';', QChar(), false, "M6 T3 ; tool 3 1/8 in\n" },
        { "(T{tool} {unknown} {)", '(', ')', false, "(T3 {unknown} {)\n" },
        { "; {notavariable} plain", ';', QChar(), false, "; {notavariable} plain\n" },
        { "M6 ; T{tool}", ';', QChar(), true, "M6 \n" },
    };
    for (const Case& c : cases) {
        GCodeTemplateEngine engine;
        engine.SetOptions(c.open, c.close, c.suppress, false);
        GCodeEmitState state;
        state.SetValue(GCodeEmitState::Tool, 3);
        state.SetToolName(QStringLiteral("1/8 in"));
        EXPECT_EQ(expand(engine, c.text, state), c.out) << c.text;
    }
}

// Values are converted and limited on their way out: a progress of 150 is written as 100 and -5 as
// 0, a power of 12.345 keeps one decimal, and an X of 25.4 mm becomes 1 inch.
TEST(Expansion, VariableFormats)
{
    struct Case
    {
        const char* text;
        // Index of the state word that the variable in the text reads, such as 0 for x, 7 for
        // speed, 8 for power and 10 for tool.
        int word;
        float value;
        // Types 2 and 4 both give inch output; 0 leaves the numbers in millimetres.
        int unitType;
        const char* out;
    } cases[] = {
        { "P{progress_pcnt}", 17, 150, 0, "P100\n" },
        { "P{progress_pcnt}", 17, -5, 0, "P0\n" },
        { "R{remaining_minutes}", 18, 2.5f, 0, "R2.5\n" },
        { "F{speed}", 7, 10, 0, "F600\n" },
        { "F{speed}", 7, 10, 2, "F23.62\n" }, // inch speeds: 600 mm/min is 23.622 in/min
        { "F{speed}", 7, 10, 4, "F23.62\n" },
        { "X{x}", 0, 25.4f, 2, "X1\n" },
        { "S{power}", 8, 12.345f, 0, "S12.3\n" },
        { "T{tool}", 10, 3, 0, "T3\n" },
    };
    for (const Case& c : cases) {
        GCodeTemplateEngine engine;
        theApp.designUnits.SetType(c.unitType);
        GCodeEmitState state;
        state.SetValue(c.word, c.value);
        EXPECT_EQ(expand(engine, c.text, state), QByteArray(c.out)) << c.text << " " << c.value;
    }
    // Keeps later tests in millimetres, whatever unit the last row of the table used.
    theApp.designUnits.SetType(0);
}

// Negation flips X and Y but not Z: 5, -2 and 1 come out as -5, 2 and 1.
TEST(Expansion, NegatedAxesAndToolName)
{
    GCodeTemplateEngine engine;
    engine.SetOptions(';', QChar(), false, true);
    GCodeEmitState state;
    state.SetValue(0, 5);
    state.SetValue(1, -2);
    state.SetValue(2, 1);
    EXPECT_EQ(expand(engine, "G0 X{x} Y{y} Z{z}", state), "G0 X-5 Y2 Z1\n");
    // A tool name that has not been set is written as 0.
    EXPECT_EQ(expand(engine, "M6 T{tool_name}", state), "M6 T0\n");
    state.SetToolName("1/8 Endmill");
    EXPECT_EQ(expand(engine, "T {tool_name}", state), "T 1/8 Endmill\n");
}

// Force overrides the rule for bracketed words; a word that has no value counts as 0.
TEST(Expansion, ForceWritesUnsetWordsAsZero)
{
    GCodeTemplateEngine engine;
    GCodeEmitState state;
    EXPECT_EQ(expand(engine, "G0 [X]{x}[Y]{y}", state, true), "G0 X0Y0\n");
}

TEST(Expansion, OmitOnceDropsWordAndItsPendingValue)
{
    GCodeTemplateEngine engine;
    GCodeEmitState state;
    state.SetValue(0, 4);
    // The third argument stores 7 as a pending value beside the lasting 4. The omitted expansion
    // uses up the omission and the pending 7 together, so the one after it writes X4 and not X7.
    state.SetValue(0, 7, true);
    state.OmitOnce(0);
    EXPECT_EQ(expand(engine, "G0 X{x}", state), "G0 \n");
    EXPECT_FALSE(state.words[0].hasPending);
    EXPECT_EQ(expand(engine, "G0 X{x}", state), "G0 X4\n");
}

TEST(Expansion, PendingValueWrittenOnceAndBecomesLast)
{
    GCodeTemplateEngine engine;
    GCodeEmitState state;
    state.SetValue(0, 1);
    // Marks 1 as already written, so the bracketed word would stay silent by itself and just the
    // pending 0.5 brings it out.
    state.SetLast(0, 1);
    state.SetValue(0, 0.5f, true);
    EXPECT_EQ(expand(engine, "G0 [X]{x}", state), "G0 X0.5\n");
    EXPECT_FLOAT_EQ(state.words[0].last, 0.5f);
    // The last written value is now 0.5, so the lasting 1 counts as a change and goes out again.
    EXPECT_EQ(expand(engine, "G0 [X]{x}", state), "G0 X1\n");
}

// A star ties the whole line to its words. If none of them changed, the line goes without leaving
// an empty one; if one changed, the others are repeated with it, as X1 is when Y moves to 3.
TEST(Expansion, StarLinesDroppedWholeWhenUnchanged)
{
    GCodeTemplateEngine engine;
    GCodeEmitState state;
    const QByteArray text = "G0 X{*x} Y{*y}\nM0";
    state.SetValue(0, 1);
    state.SetValue(1, 2);
    EXPECT_EQ(expand(engine, text, state), "G0 X1 Y2\nM0\n");
    EXPECT_EQ(expand(engine, text, state), "M0\n");
    state.SetValue(1, 3);
    EXPECT_EQ(expand(engine, text, state), "G0 X1 Y3\nM0\n");
    EXPECT_EQ(expand(engine, "T{*tool_name}\nM0", state), "T0\nM0\n");
    // Force ignores the rule.
    EXPECT_EQ(expand(engine, text, state, true), "G0 X1 Y3\nM0\n");
}

// The engine notices distance commands in the literal text of a block. After G91 the flag is false
// and the next expansion puts G90 in front of its own text; that also sets the flag back, so the
// restoring line appears once.
TEST(Expansion, LiteralG91MakesNextExpansionRestoreAbsolute)
{
    GCodeTemplateEngine engine;
    GCodeEmitState state;
    EXPECT_EQ(expand(engine, "G91", state), "G91\n");
    EXPECT_FALSE(engine.distanceAbsolute);
    EXPECT_EQ(expand(engine, "M0", state), "G90;Restore absolute mode\nM0\n");
    EXPECT_TRUE(engine.distanceAbsolute);
    EXPECT_EQ(expand(engine, "M0", state), "M0\n");
}

// The job's own distance mode decides what is written. In absolute mode (1) the marker gives G91
// and the block ends with G90. In relative mode (0) the marker leaves an empty line and the block
// ends with G91. A mode that was not set counts as 0.
TEST(Expansion, ModeMarkersFollowDistanceWord)
{
    // Has to be in place before the first expansion, since the bars around REL act as a marker
    // through this set.
    EscapeGuard guard("^|");
    GCodeTemplateEngine engine;
    const QByteArray text = "|REL|\nG0 X{x}";
    struct Case
    {
        bool hasValue;
        float mode;
        const char* out;
    } cases[] = {
        { true, 1, "G91\nG0 X5\nG90\n" },
        { true, 0, "\nG0 X5\nG91\n" },
        { false, 0, "\nG0 X5\nG91\n" },
    };
    for (const Case& c : cases) {
        GCodeEmitState state;
        state.SetValue(0, 5);
        if (c.hasValue) state.SetValue(GCodeEmitState::DistanceMode, c.mode);
        EXPECT_EQ(expand(engine, text, state), QByteArray(c.out));
    }
}

TEST(Expansion, RestoreModalStateRequests)
{
    GCodeTemplateEngine engine;
    engine.SetOptions(';', QChar(), false, false);
    engine.SetBlocks({ { "metric_modal", "G21" }, { "imperial_modal", "G20" } }, {});
    GCodeEmitState state;
    struct Case
    {
        int request;
        const char* out;
    } cases[] = { { 1, "G90;Restore absolute mode\n" }, { 2, "G91;Restore relative mode\n" },
        { 3, "G21;Restore metric mode\n" }, { 4, "G20;Restore imperial mode\n" }, { 5, "G0 " },
        { 6, "G1 " } };
    // The requests run in table order on one engine and one state, so their effects add up.
    // Requests 5 and 6 end without a line feed, which leaves the line open for axis words.
    for (const Case& c : cases) {
        QByteArray out;
        EXPECT_TRUE(engine.RestoreModalState(c.request, out, state));
        EXPECT_EQ(out, QByteArray(c.out));
    }
    // Request 4 was the last one to set units, so the four inch decimals stand, and request 6 was
    // the last to set the motion, so it is G1.
    EXPECT_EQ(engine.axisDecimals, 4);
    EXPECT_FLOAT_EQ(state.GetValue(GCodeEmitState::MotionMode), 1);
    QByteArray out;
    EXPECT_FALSE(engine.RestoreModalState(7, out, state));

    engine.SetOptions(';', QChar(), true, false);
    out.clear();
    engine.RestoreModalState(3, out, state);
    EXPECT_EQ(out, "G21\n");
    // Flavour 11 accepts the request but writes nothing, so a result of true does not mean that
    // bytes were added.
    engine.flavor = 11;
    out.clear();
    EXPECT_TRUE(engine.RestoreModalState(4, out, state));
    EXPECT_TRUE(out.isEmpty());
}

TEST(Expansion, CommentLineUsesConfiguredCharacters)
{
    GCodeTemplateEngine engine;
    engine.SetOptions('(', ')', false, false);
    EXPECT_EQ(engine.CommentLine(QStringLiteral("Hi")), "(Hi)\n");
    engine.SetOptions(';', QChar(), true, false);
    // Suppression gives a wholly empty result, without a line feed that would show up as a blank
    // line.
    EXPECT_TRUE(engine.CommentLine(QStringLiteral("Hi")).isEmpty());
}
