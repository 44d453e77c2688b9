/*
 * Checks how export file name templates turn into relative paths, from the free string helpers up
 * to whole templates. The fixture builds a small operations list, fills the token table and
 * numbers it; eval then parses a template and evaluates it for one operation. Sequence and tool
 * numbers stay as number() left them, so a test that changes the list must call it again to see
 * new ones. Project name, device extension and list position are instead looked up at evaluation.
 */
#include "OperationsExportTestSupport.h"

#include "ui/operations/OperationsExportSyntax.h"

namespace {

// The four operations A, B, C, D with tools T1, T1, T2, T1 and the syntax
// table numbered over them, captured at 2026-03-05 15:04:09.
class ExportSyntaxTest : public OperationsExportTest
{
protected:
    void SetUp() override
    {
        OperationsExportTest::SetUp();
        a = addOperationWithTool("A", "T1");
        b = addOperationWithTool("B", "T1");
        c = addOperationWithTool("C", "T2");
        d = addOperationWithTool("D", "T1");
        syntax.captureTime = QDateTime(QDate(2026, 3, 5), QTime(15, 4, 9));
        syntax.addSyntax();
        // A and B become sequence 1, C 2 and D 3, while T1 is tool 1 and T2 is tool 2. The
        // expected numbers below rest on this.
        syntax.number(registry.Cuts());
    }

    QString eval(const QString& format, const CutSetting* op) const
    {
        return syntax.fileNameFor(syntax.parseFormat(format), op);
    }

    OperationsExportSyntax syntax;
    Cut_Profile* a = nullptr;
    Cut_Profile* b = nullptr;
    Cut_Profile* c = nullptr;
    Cut_Profile* d = nullptr;
};

} // namespace

TEST(ExportNameHelpersTest, PaddingTrimmingAndCleaning)
{
    // The value is padded to the digit count of the reference, so 3 of 12 gives "03" and 0 of 100
    // gives "000". A reference with fewer digits never shortens the value.
    const struct
    {
        int value, reference;
        const char* padded;
    } pads[] = { { 3, 12, "03" }, { 12, 12, "12" }, { 7, 5, "7" }, { 0, 100, "000" }, { 5, 0, "5" } };
    for (const auto& p : pads)
        EXPECT_EQ(ZeroPad(p.value, p.reference), p.padded) << p.value << " of " << p.reference;

    // Spaces go only where they touch a slash or backslash. The space before ".gc" and the leading
    // one in " a/" therefore stay.
    const struct
    {
        const char* in;
        const char* out;
    } trims[] = {
        { "a / b", "a/b" },
        { "My Part / Step 2 .gc", "My Part/Step 2 .gc" },
        { "a  \\  b / c", "a\\b/c" },
        { " a/", " a/" },
        { "a\t/b", "a\t/b" }, // only spaces go
        { "no separators here", "no separators here" },
        { "/ x", "/x" },
    };
    for (const auto& t : trims)
        EXPECT_EQ(TrimSpacesAroundSeparators(t.in).toStdString(), t.out) << t.in;

    // Both separators are in the removed set, which is what keeps a token's value from creating
    // folders. Spaces and dots pass.
    EXPECT_EQ(RemoveFileNameChars("a:b*c?d\"e<f>g`h|i/j\\k"), "abcdefghijk");
    EXPECT_EQ(RemoveFileNameChars("plain name.gc"), "plain name.gc");
}

TEST_F(ExportSyntaxTest, TemplatesEvaluateToRelativePaths)
{
    auto* slash = addOperationWithTool("Pocket/inner", "T1");
    auto* r = addOperationWithTool("R", "T3");
    r->ToolDef.radius = 0.5f;
    r->ToolDef.index = 7;
    r->ToolDef.category = "Flat/End";
    // The two operations added above came after SetUp's numbering, so the list is numbered again.
    syntax.number(registry.Cuts());
    // Separators written in the template make folders, while those inside a value are dropped:
    // "Pocket/inner" gives "Pocketinner". Token names ignore case but not extra spaces, and an
    // unknown name gives nothing. A token left open at the end still counts, so "{seq" works,
    // while a lone "}" is plain text. A path part that is exactly ".." empties the whole result;
    // "..A.." and "..." are ordinary names.
    const struct
    {
        const char* format;
        const CutSetting* op;
        const char* path;
    } cases[] = {
        { "{project} / Step {seq} .gc", c, "My Part/Step 2 .gc" },
        { "{project}/", a, "My Part" },
        { "a:b|c.gc", a, "abc.gc" },
        { "{op name}", slash, "Pocketinner" },
        { "{TS}", a, "2026_03_05-15_04_09" },
        { "{timestamp}", a, "2026_03_05-15_04_09" },
        { "{date}-{time}", a, "2026_03_05-15_04_09" },
        { "{hour short}", a, "15" },
        { "{hour}:{minute}:{second}", a, "150409" },
        { "{hour ap} {day name} {month name} {day}.{month}.{year} {year short}", a,
            "pm Thu March 05.03.2026 26" },
        { "Step {seq", b, "Step 1" },
        { "a}b", a, "a}b" },
        { "{nosuch}.gc", a, ".gc" },
        { "{}x{", a, "x" },
        { "{Tool Name}", a, "T1" },
        { "{tool  name}", a, "" },
        { "{ tool name}", a, "" },
        { "{tool radius}/{tool number}/{tool category}", r, "0.5/7/FlatEnd" },
        { "{tool radius}", b, "0" },
        { "{op}-{op index} {seq index}-{tool index}", d, "4-4 3-1" },
        { "{ext}", a, "gc" },
        { "   ", a, "" },
        { "/", a, "" },
        { " / \\ ", a, "" },
        { "/abs/{op name}.gc", a, "/abs/A.gc" },
        // A template must not reach outside the export folder.
        { "../{op name}.gc", a, "" },
        { "x/..\\..\\{op name}", a, "" },
        { "..{op name}../...", a, "..A../..." },
    };
    for (const auto& t : cases)
        EXPECT_EQ(eval(t.format, t.op).toStdString(), t.path) << t.format;
}

TEST_F(ExportSyntaxTest, ProjectAndDeviceValuesAreReadWhenEvaluated)
{
    project->fileName = "/work/Front Panel Left Side.v2.qnpj";
    // The name ends at the first dot, so ".v2" goes with the extension.
    EXPECT_EQ(eval("{project}", a), "Front Panel Left Side");
    // Spaces are removed before the cut to 12 characters: "FrontPanelLeftSide" becomes
    // "FrontPanelLe".
    EXPECT_EQ(eval("{project short}", a), "FrontPanelLe");
    project->fileName = "/work/A<b>.qnpj";
    EXPECT_EQ(eval("{project}", a), "Ab");
    project->fileName.clear();
    EXPECT_EQ(eval("{project}-{op name}", a), "-A");

    device.Settings.insert("SaveFileExtension", "nc");
    EXPECT_EQ(eval("x.{ext}", a), "x.nc");
    // Device profiles are imported: their extension cannot make folders.
    device.Settings.insert("SaveFileExtension", "../g/c:");
    // The value loses its slashes and colon and becomes "..gc"; with the template's own dot that
    // makes three dots.
    EXPECT_EQ(eval("x.{ext}", a), "x...gc");
    device.Settings.insert("SaveFileExtension", "");
    EXPECT_EQ(eval("x.{ext}", a), "x.gc");
    // Without a device the extension falls back to "gc", as it does for an empty setting. TearDown
    // puts the saved device back.
    theApp.currentDevice = nullptr;
    EXPECT_EQ(eval("x.{ext}", a), "x.gc");
}

TEST_F(ExportSyntaxTest, SequencesFollowRunsOfOneToolAndToolsKeepTheirIndex)
{
    // A and B share one run, C interrupts it and D starts a third, although D uses T1 again. Tools
    // are counted once however often they return.
    EXPECT_EQ(syntax.sequenceCount(), 3);
    EXPECT_EQ(syntax.toolCount(), 2);
    const QList<CutSetting*> ops = { a, b, c, d };
    QStringList sequences, tools;
    for (CutSetting* op : ops) {
        sequences.append(eval("{seq}", op));
        tools.append(eval("{tool}", op));
    }
    EXPECT_EQ(sequences, QStringList({ "1", "1", "2", "3" }));
    EXPECT_EQ(tools, QStringList({ "1", "1", "2", "1" }));

    // An operation with output off has no sequence, yet op counts it.
    b->doOutput = false;
    syntax.number(registry.Cuts());
    // The brackets make the empty values visible.
    EXPECT_EQ(eval("[{seq}][{seq index}]", b), "[][]");
    EXPECT_EQ(eval("{op}", c), "3");
    EXPECT_EQ(eval("{seq}", c), "2");
    EXPECT_EQ(eval("{seq}", d), "3");

    // Numbered once: later changes of the project do not renumber.
    c->ToolDef.name = "T1";
    c->ToolDef.UpdateHash();
    EXPECT_EQ(eval("{seq}", d), "3");
}

TEST_F(ExportSyntaxTest, OperationPositionsArePaddedToTheListLength)
{
    for (int i = 0; i < 5; ++i)
        addOperationWithTool(QString("E%1").arg(i), "T1"); // 9 in all
    // No call to number() is needed here: position and list length come from the registry as it is
    // now. Nine operations need one digit, twelve need two, and {op index} is never padded.
    EXPECT_EQ(eval("{op}/{op index}", c), "3/3");
    for (int i = 0; i < 3; ++i)
        addOperationWithTool(QString("F%1").arg(i), "T1"); // 12
    EXPECT_EQ(eval("{op}/{op index}", c), "03/3");
    // An operation that is not in the registry has position 0, still padded to the list length.
    Cut_Profile outside;
    EXPECT_EQ(eval("{op}/{op index}", &outside), "00/0");
}

TEST_F(ExportSyntaxTest, TheTableHasItsTokensAndSplittingTemplatesAreKnown)
{
    QStringList names;
    QStringList splitting;
    for (const auto* entry : syntax.entries()) {
        names.append(entry->name);
        if (entry->flags & OperationsExportSyntax::Splits) splitting.append(entry->name);
    }
    EXPECT_EQ(names.size(), 28);
    EXPECT_EQ(names.first(), "project");
    EXPECT_EQ(names.last(), "second");
    // These are the position, sequence and tool number tokens; the flag is what splitsOutput looks
    // for in a parsed template.
    EXPECT_EQ(splitting, QStringList({ "op", "op index", "seq", "seq index", "tool", "tool index" }));

    // "seq.gc" has no braces and is plain text, so it does not split. The check needs no
    // operation, just the parsed template.
    const struct
    {
        const char* format;
        bool splits;
    } cases[] = { { "file.{ext}", false }, { "{project}-{seq}.gc", true }, { "{TOOL INDEX}", true },
        { "{project}/{timestamp}", false }, { "seq.gc", false } };
    for (const auto& t : cases)
        EXPECT_EQ(OperationsExportSyntax::splitsOutput(syntax.parseFormat(t.format)), t.splits) << t.format;
}
