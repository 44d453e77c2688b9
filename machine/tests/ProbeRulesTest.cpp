// The headless rules of probing: the probe library's working list, what the
// probing page shows and allows, and the order and failure rules of the
// probing actions.
#include "machine/ProbeLibraryRules.h"
#include "machine/ProbePageRules.h"
#include "machine/ProbeSequence.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Only the name and the kind are set, and the rules below mostly look at these two.
cncProbeDef Probe(const QString& name, int type)
{
    cncProbeDef probe;
    probe.SetName(name);
    probe.SetType(type);
    return probe;
}

// Turns each probe into "name:kind", so one comparison covers order, names and kinds. In these
// strings 0 is PT_3D, 1 PT_BLOCK, 2 PT_TOOL and 3 PT_ZBLOCK.
QStringList Names(const QList<cncProbeDef>& list)
{
    QStringList out;
    for (const cncProbeDef& p : list)
        out << QStringLiteral("%1:%2").arg(p.Name()).arg(p.Type());
    return out;
}

} // namespace

TEST(ProbeLibraryRules, AKindWithoutAProbeGetsADefaultOneAppended)
{
    QList<cncProbeDef> list;
    // The call takes the list by reference and may extend it, while the probe it returns is kept
    // here as a copy.
    const cncProbeDef block = ProbeOfType(list, PT_BLOCK);
    const cncProbeDef tool = ProbeOfType(list, PT_TOOL);
    const cncProbeDef zblock = ProbeOfType(list, PT_ZBLOCK);
    EXPECT_EQ(Names(list), (QStringList { "Block/Puck:1", "Tool Length Probe:2", "Z Probe Block:3" }));
    // The defaults of a new probe definition.
    for (const cncProbeDef& p : { block, tool, zblock }) {
        EXPECT_FLOAT_EQ(p.XSearch().value, 30.0f);
        EXPECT_FLOAT_EQ(p.ZSearch().value, 30.0f);
        EXPECT_FLOAT_EQ(p.GoToSpeed(), 40.0f);
        EXPECT_FLOAT_EQ(p.RapidProbeSpeed(), 2.5f);
        EXPECT_FLOAT_EQ(p.PreciseProbeSpeed(), 0.5f);
        // The backoff distance starts as absent, unlike the search distances and speeds above,
        // which have numbers from the start.
        EXPECT_FALSE(p.BackoffDistance().present);
    }
    // Asking again finds them rather than adding more.
    ProbeOfType(list, PT_BLOCK);
    // Without the lookup each visit to a kind in the dialog would leave one more probe behind.
    EXPECT_EQ(list.size(), 3);
}

TEST(ProbeLibraryRules, TheLastProbeOfAKindIsEditedAndADefaultNameChangesKind)
{
    // Three probes of the block kind, the last of which has the default name of the Z kind.
    QList<cncProbeDef> list { Probe("A", PT_BLOCK), Probe("B", PT_BLOCK), Probe("Z Probe Block", PT_BLOCK) };
    // With several probes of one kind the last match wins, here index 2 and not "A".
    EXPECT_EQ(ProbeOfType(list, PT_BLOCK).Name(), "Z Probe Block");
    // No kind 3 yet: the probe of the default name becomes one.
    const cncProbeDef z = ProbeOfType(list, PT_ZBLOCK);
    EXPECT_EQ(z.Type(), PT_ZBLOCK);
    // The lookup goes by kind first, then by default name, and appends only if both fail. Kind 3
    // is not in the list, the name is found at index 2, and that entry changes from 1 to 3 while
    // the list stays at three.
    EXPECT_EQ(Names(list), (QStringList { "A:1", "B:1", "Z Probe Block:3" }));

    // A commit replaces the first of its kind.
    cncProbeDef edited = Probe("B", PT_BLOCK);
    edited.SetGoToSpeed(7);
    ReplaceFirstOfKind(list, edited);
    // The match goes by kind and not by name: the edited "B" takes index 0, where "A" was, and the
    // entry at index 1 is left alone.
    EXPECT_EQ(Names(list), (QStringList { "B:1", "B:1", "Z Probe Block:3" }));
    // The speed shows that the whole definition was replaced, not only its name.
    EXPECT_FLOAT_EQ(list[0].GoToSpeed(), 7.0f);
}

TEST(ProbeLibraryRules, ProblemsNameDuplicateNamesAndSecondToolProbes)
{
    // An empty string means that the list can be accepted.
    EXPECT_EQ(ProbeListProblems({ Probe("A", PT_BLOCK), Probe("T", PT_TOOL) }), QString());
    // The probes are stored in a map keyed by name, so of two probes with one name only one would
    // remain.
    EXPECT_EQ(ProbeListProblems({ Probe("A", PT_BLOCK), Probe("A", PT_ZBLOCK) }),
        "All probe names must be unique.\n");
    EXPECT_EQ(ProbeListProblems({ Probe("T1", PT_TOOL), Probe("T2", PT_TOOL) }),
        "Only one probe of type Tool Length is permitted.");
    // The rules are checked independently and their texts joined. The first ends in a line break,
    // so the second starts on its own line.
    EXPECT_EQ(ProbeListProblems({ Probe("T", PT_TOOL), Probe("T", PT_TOOL) }),
        "All probe names must be unique.\nOnly one probe of type Tool Length is permitted.");
}

TEST(ProbeLibraryRules, TheMapKeepsEditableProbesAndTakesBackTheList)
{
    // Covers the entries that drop out of the editable list: the kind PT_NONE and the empty name.
    // A 3D probe stays in.
    QMap<QString, cncProbeDef> map { { "B", Probe("B", PT_BLOCK) }, { "A", Probe("A", PT_TOOL) },
        { "none", Probe("none", PT_NONE) }, { "", Probe("", PT_BLOCK) }, { "3d", Probe("3d", PT_3D) } };
    const QList<cncProbeDef> list = ProbeListFromMap(map);
    // The order is that of the map's sorted keys, where the digit in "3d" comes before the
    // letters.
    EXPECT_EQ(Names(list), (QStringList { "3d:0", "A:2", "B:1" }));

    cncProbeDef later = Probe("A", PT_TOOL);
    later.SetGoToSpeed(9);
    // The list replaces the whole map, so "B", "none" and "3d" disappear. The two entries named
    // "A" fall on one key and the later one, with speed 9, stays.
    WriteProbeList({ Probe("A", PT_TOOL), later, Probe("C", PT_ZBLOCK) }, map);
    EXPECT_EQ(map.keys(), (QStringList { "A", "C" }));
    EXPECT_FLOAT_EQ(map["A"].GoToSpeed(), 9.0f);
}

TEST(ProbeLibraryRules, RowsFollowTheKind)
{
    struct Case
    {
        // The table rows below are filled by position, so a new column has to be added at the same
        // place in each row.
        int kind;
        bool description, positionXY, offsetXY, offsetZ, searchZ, goTo, zLift;
    };
    const Case cases[] = {
        { PT_NONE, true, false, false, false, false, false, false },
        { PT_BLOCK, false, false, true, true, true, true, false },
        { PT_TOOL, false, true, false, false, true, true, true },
        { PT_ZBLOCK, false, false, false, true, true, false, false },
    };
    for (const Case& c : cases) {
        // The kind is printed with each failed check, since the line number is the same for all
        // rows of the table.
        const ProbeSettingsRows r = ProbeSettingsRowsFor(c.kind);
        EXPECT_EQ(r.description, c.description) << c.kind;
        EXPECT_EQ(r.positionXY, c.positionXY) << c.kind;
        EXPECT_EQ(r.offsetXY, c.offsetXY) << c.kind;
        EXPECT_EQ(r.offsetZ, c.offsetZ) << c.kind;
        EXPECT_EQ(r.searchZ, c.searchZ) << c.kind;
        EXPECT_EQ(r.goToSpeed, c.goTo) << c.kind;
        EXPECT_EQ(r.zLift, c.zLift) << c.kind;
        // These two rows stay off for every kind in the table and so have no column.
        EXPECT_FALSE(r.positionZ);
        EXPECT_FALSE(r.thresholds);
    }
}

// The go-to field tops out at 2000 mm/min, below the default of 40 mm/s:
// opening and accepting without an edit must not store the clamped value.
TEST(ProbeLibraryRules, AnUneditedClampedSpeedKeepsItsStoredValue)
{
    const float scale = 60.0f; // mm/min
    // The stored 40 mm/s would be 2400 mm/min, but the field shows 2000.
    const float shown = 2000.0f;
    // The second and third arguments are the value first shown and the value now in the field. If
    // they are equal the stored speed is returned untouched; otherwise the field's value is
    // divided by the scale, so 1200 / 60 gives 20 mm/s.
    EXPECT_FLOAT_EQ(SpeedToStore(40.0f, shown, shown, scale), 40.0f);
    EXPECT_FLOAT_EQ(SpeedToStore(40.0f, shown, 1200.0f, scale), 20.0f);
}

TEST(ProbeLibraryRules, RunAxesReachOnlyAKnownProbe)
{
    QMap<QString, cncProbeDef> map { { "Block", Probe("Block", PT_BLOCK) } };
    EXPECT_TRUE(StoreProbeAxes(map, "Block", AxisPosition(1, -1, -1)));
    const AxisPosition stored = map["Block"].AxesSelection();
    // The value of an axis is its probing direction, so the sign has to survive.
    EXPECT_FLOAT_EQ(stored.y.value, -1.0f);
    // hasValue marks the axis as selected.
    EXPECT_TRUE(stored.z.hasValue);
    EXPECT_FALSE(StoreProbeAxes(map, "Other", AxisPosition(1, 1, -1)));
    // Indexing a QMap with an unknown key would insert an empty entry, so the size shows that the
    // refused name left no trace.
    EXPECT_EQ(map.size(), 1);
}

TEST(ProbePageRules, ParameterRowsFollowTheProbeType)
{
    const ProbeParameterRows block = ProbeParameterRowsFor(PT_BLOCK);
    EXPECT_TRUE(block.toolDiameter && block.searchXY && block.goToSpeed && block.searchZ && !block.gcode);
    const ProbeParameterRows tool = ProbeParameterRowsFor(PT_TOOL);
    // The tool probe runs its G-code block, so that text is shown in place of the parameter rows.
    EXPECT_TRUE(!tool.toolDiameter && !tool.searchXY && !tool.goToSpeed && !tool.searchZ && tool.gcode);
    const ProbeParameterRows zblock = ProbeParameterRowsFor(PT_ZBLOCK);
    EXPECT_TRUE(!zblock.toolDiameter && !zblock.searchXY && !zblock.goToSpeed && zblock.searchZ);
    const ProbeParameterRows probe3d = ProbeParameterRowsFor(PT_3D);
    // A 3D probe has the edge rows like the block but does not ask for a tool diameter.
    EXPECT_TRUE(!probe3d.toolDiameter && probe3d.searchXY && probe3d.goToSpeed);
}

TEST(ProbePageRules, ActionsFollowSelectionDiameterAndSurface)
{
    AxisPosition xy;
    // Each axis is a pair of direction and selected flag: X is probed in the positive direction
    // and Y in the negative.
    xy.x = { 1, true };
    xy.y = { -1, true };
    AxisPosition xyz = xy;
    xyz.z = { -1, true };

    ProbeActionInputs in;
    in.probeType = PT_BLOCK;
    in.selection = xy;
    // No diameter: notes, warning, nothing enabled.
    ProbeActionView v = ProbeActionsFor(in);
    // The note stands beside each edge action as long as the tool diameter is missing.
    EXPECT_TRUE(v.xShown && v.xPositive && v.xNote);
    EXPECT_TRUE(v.yShown && !v.yPositive && v.yNote);
    EXPECT_TRUE(v.diameterWarning);
    EXPECT_FALSE(v.xyEnabled);
    // Two selected axes are enough for All to appear; whether it can be pressed is decided
    // separately.
    EXPECT_TRUE(v.allShown);
    EXPECT_FALSE(v.allEnabled);

    in.toolDiameter = 3;
    v = ProbeActionsFor(in);
    EXPECT_FALSE(v.xNote || v.yNote || v.diameterWarning);
    EXPECT_TRUE(v.xyEnabled && v.allEnabled);

    // With Z selected the edges wait for the surface; All does not.
    in.selection = xyz;
    v = ProbeActionsFor(in);
    EXPECT_TRUE(v.zShown);
    // All probes Z before the edges and so finds the surface itself, while a single edge action
    // relies on a surface that is already known.
    EXPECT_FALSE(v.xyEnabled);
    EXPECT_TRUE(v.allEnabled);
    in.zProbed = true;
    // The edge actions become available as soon as the surface has been probed; nothing else
    // changes between the two calls.
    EXPECT_TRUE(ProbeActionsFor(in).xyEnabled);

    // Z zero at the stock bottom keeps All disabled.
    in.zZeroAtBottom = true;
    EXPECT_FALSE(ProbeActionsFor(in).allEnabled);

    // A single axis has no All; the tool probe shows only its own action.
    in = {};
    // The inputs were reset above, so neither the diameter nor the flags of the earlier cases
    // carry over.
    in.probeType = PT_TOOL;
    in.selection.z = { -1, true };
    v = ProbeActionsFor(in);
    EXPECT_FALSE(v.zShown || v.allShown || v.xShown);
    EXPECT_TRUE(v.toolShown);
}

TEST(ProbePageRules, InstructionsCarryTheDistanceInMillimetresAndInches)
{
    // 12.7 / 25.4 is exactly 0.5. The inches have up to six significant digits without trailing
    // zeros: 10 mm gives 0.393701 and 30 mm gives 1.1811.
    EXPECT_EQ(ProbeInstructionX(12.7f, false), "For the X axis the probing distance is 12.7 mm (or 0.5\")");
    EXPECT_EQ(
        ProbeInstructionX(10.0f, false), "For the X axis the probing distance is 10 mm (or 0.393701\")");
    EXPECT_EQ(ProbeInstructionY(30.0f, true),
        "For the Y axis the probing distance is 30 mm (or 1.1811\") Requires Tool Diameter.");
    EXPECT_EQ(ProbeInstructionZ(25.4f), "For the Z axis the probing distance is 25.4 mm (or 1\").");
}

TEST(ProbePageRules, ToolProbeResultsHaveTheirMessages)
{
    // Results 0 and 2 have no message, and a number without a text of its own, such as -1, gets
    // the general one.
    const std::pair<int, const char*> cases[] = { { 0, "" }, { 2, "" }, { 3, "Comms Error." },
        { 4, "Failed to set TLO to machine." }, { 5, "Invalid operation requested." },
        { 6, "Operation timed out." }, { 7, "Operation failed." }, { -1, "Operation failed." } };
    for (const auto& [result, text] : cases)
        EXPECT_EQ(ToolProbeResultText(result), QString::fromLatin1(text)) << result;
}

namespace {

// Records what a sequence asks of the machine; answers are set per test.
struct SequenceRecorder
{
    // The constructor fills this object's callbacks with lambdas that hold the recorder's address,
    // so a recorder must stay where it was created and not be copied.
    ProbeSequence sequence;
    QStringList log;
    // 0 means that the job was sent; any other number makes the sequence report a failed send.
    int sendResult = 0;
    QList<bool> waits; // consumed in order; true when empty
    bool alarm = false;

    SequenceRecorder()
    {
        // Only the X of the start position is logged. It serves as a tag that shows the same start
        // being passed to each axis and to the return.
        sequence.send = [this](char axis, int direction, const AxisPosition& start) {
            log << QStringLiteral("send %1%2 from %3")
                       .arg(QChar::fromLatin1(axis))
                       .arg(direction)
                       .arg(start.x.value);
            return sendResult;
        };
        sequence.wait = [this](const QString& text, const QString& title) {
            log << QStringLiteral("wait %1 / %2").arg(text, title);
            return waits.isEmpty() ? true : waits.takeFirst();
        };
        sequence.showCritical = [this](const QString& title, const QString& text) {
            log << QStringLiteral("critical %1: %2").arg(title, text);
        };
        sequence.settle = [this] { log << "settle"; };
        // Reads the flag at the time of the call, so a test can raise the alarm in the middle of a
        // run.
        sequence.alarmPending = [this] { return alarm; };
        sequence.returnToStart
            = [this](const AxisPosition& start) { log << QStringLiteral("return %1").arg(start.x.value); };
        sequence.surfaceFound = [this] { log << "surface"; };
    }
};

// An axis that is not asked for keeps its default, without a value, and counts as not selected. Z
// has no direction argument because it is always probed downwards.
AxisPosition Selection(bool x, bool y, bool z, float xDir = 1, float yDir = 1)
{
    AxisPosition s;
    if (x) s.x = { xDir, true };
    if (y) s.y = { yDir, true };
    if (z) s.z = { -1, true };
    return s;
}

} // namespace

TEST(ProbeSequence, AllProbesZThenXThenYAndReturns)
{
    SequenceRecorder r;
    EXPECT_TRUE(r.sequence.RunAll(Selection(true, true, true, -1, 1), AxisPosition(5, 6, 7)));
    // Z comes first because the edges depend on the surface. "surface" is reported after a
    // successful Z wait and before settling, and the return to the start comes once, after the
    // last axis.
    EXPECT_EQ(r.log,
        (QStringList { "send z-1 from 5", "wait Probing Z... / Probe Z failed", "surface", "settle",
            "send x-1 from 5", "wait Probing X... / Probe X failed", "settle", "send y1 from 5",
            "wait Probing Y... / Probe Y failed", "settle", "return 5" }));
}

TEST(ProbeSequence, WithoutZOnlyTheEdgesRun)
{
    SequenceRecorder r;
    EXPECT_TRUE(r.sequence.RunAll(Selection(true, true, false), AxisPosition(1, 2, 3)));
    // The settling step runs once per axis slot even when the axis is skipped, so the log opens
    // with the one that belongs to Z and still has three.
    EXPECT_EQ(r.log,
        (QStringList { "settle", "send x1 from 1", "wait Probing X... / Probe X failed", "settle",
            "send y1 from 1", "wait Probing Y... / Probe Y failed", "settle", "return 1" }));
}

TEST(ProbeSequence, AFailureEndsTheSequenceWithoutReturning)
{
    // A cancelled (or failed) wait on X: Y is not probed.
    SequenceRecorder cancelled;
    // The single answer is used up by the wait for X. Had Y been sent, its wait would have found
    // the list empty and succeeded.
    cancelled.waits = { false };
    EXPECT_FALSE(cancelled.sequence.RunAll(Selection(true, true, false), AxisPosition(1, 2, 3)));
    EXPECT_FALSE(cancelled.log.join('|').contains("send y"));
    // After a failure the machine stays where it stopped; no further move is sent.
    EXPECT_FALSE(cancelled.log.join('|').contains("return"));

    // A job that was not sent says so.
    SequenceRecorder unsent;
    unsent.sendResult = 3;
    EXPECT_FALSE(unsent.sequence.RunAll(Selection(true, false, true), AxisPosition(1, 2, 3)));
    // A job that was not sent is not waited for, and the surface is not reported. X is selected
    // but skipped because Z failed, and the three settling steps still run.
    EXPECT_EQ(unsent.log,
        (QStringList { "send z-1 from 1", "critical Probe Z failed: Failed to send probe command.", "settle",
            "settle", "settle" }));

    // An alarm raised by a probe stops before the next one.
    SequenceRecorder alarm;
    // Replaces the recorder's own step so that the alarm rises after the Z probe has succeeded,
    // between its end and the start of X.
    alarm.sequence.settle = [&alarm] {
        alarm.log << "settle";
        alarm.alarm = true;
    };
    EXPECT_FALSE(alarm.sequence.RunAll(Selection(true, true, true), AxisPosition(1, 2, 3)));
    // Each probe before this point succeeded, so only the alarm check can have stopped X and made
    // the run fail.
    EXPECT_FALSE(alarm.log.join('|').contains("send x"));
}

TEST(ProbeSequence, ASingleProbeReportsItsWait)
{
    SequenceRecorder r;
    EXPECT_TRUE(r.sequence.RunSingle('y', -1, AxisPosition(4, 0, 0)));
    // A single probe neither settles nor returns to the start; those steps belong to RunAll.
    EXPECT_EQ(r.log, (QStringList { "send y-1 from 4", "wait Probing Y... / Probe Y failed" }));
    // One failed wait, used up by the next call, which hands the answer on as its result.
    r.waits = { false };
    EXPECT_FALSE(r.sequence.RunSingle('x', 1, AxisPosition(4, 0, 0)));
    r.sendResult = 5;
    // Clears the two earlier probes from the log, so that the comparison sees only the unsent one.
    r.log.clear();
    EXPECT_FALSE(r.sequence.RunSingle('z', -1, AxisPosition(4, 0, 0)));
    EXPECT_EQ(
        r.log, (QStringList { "send z-1 from 4", "critical Probe Z failed: Failed to send probe command." }));
}
