/*
 * Generates whole jobs from a sample profile and a sample drill operation and checks the G-code,
 * against golden files or by looking for exact passages. Settings in JSON form choose the flavour
 * and the options; the protocol gets them through a device pointer, and GenerateCuts turns the
 * job's toolpaths into bytes. The fixture keeps device, protocol and job for the length of a test,
 * so a change to the job carries over to the test's next run. Tests that switch to inch units set
 * the process-wide unit back.
 */
#include "JobTestSupport.h"

#include "CoreGui/laser/GCodeTemplateEngine.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Device, protocol and job are new in each call, so nothing carries over from one flavour to the
// next. The flavour is inserted after the extra settings and wins over the same key in them, while
// OutputToolChange is just a default that the extra settings can override.
QByteArray generate(const char* flavor, QJsonObject extra = {}, bool* ok = nullptr)
{
    UserDeviceDef device;
    device.Settings = extra;
    device.Settings.insert("GCodeFlavor", QString::fromLatin1(flavor));
    if (!device.Settings.contains("OutputToolChange")) device.Settings.insert("OutputToolChange", true);
    Protocol_GCode_Custom protocol(1);
    protocol.SetDevice(&device);
    SampleJob job;
    QByteArray out;
    const bool result = protocol.GenerateCuts(job.builder, job.settings, out, false);
    if (ok) *ok = result;
    return out;
}

// Text without a line feed comes back whole, because indexOf then gives -1 and mid starts at 0.
QByteArray dropFirstLine(const QByteArray& text)
{
    return text.mid(text.indexOf('\n') + 1);
}

} // namespace

TEST(JobGeneration, GoldenFilesPerFlavour)
{
    // With this variable set the test rewrites the golden files from the current output and
    // compares nothing.
    const bool update = qEnvironmentVariableIsSet("QM_UPDATE_GOLDEN");
    for (const char* flavor : { "grbl", "marlin", "linuxcnc" }) {
        bool ok = false;
        const QByteArray out = generate(flavor, {}, &ok);
        ASSERT_TRUE(ok) << flavor;
        const QString path
            = QStringLiteral(QM_TEST_DATA_DIR "/job_%1.gcode").arg(QString::fromLatin1(flavor));
        QFile file(path);
        if (update) {
            // Opened without the Text flag, here and for reading, so line ends are stored and
            // compared byte for byte.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(out);
            continue;
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray expected = file.readAll();
        // The first line is cut from both sides, so a difference there does not fail the test.
        EXPECT_EQ(dropFirstLine(out).toStdString(), dropFirstLine(expected).toStdString()) << flavor;
    }
}

namespace {

// Run replaces the settings as a whole, so options from an earlier run do not linger. Unlike
// generate it does not switch OutputToolChange on; a test that needs it has to say so.
struct JobFixture : ::testing::Test
{
    QByteArray Run(const char* flavor, QJsonObject extra = {}, bool* ok = nullptr)
    {
        device.Settings = extra;
        device.Settings.insert("GCodeFlavor", QString::fromLatin1(flavor));
        protocol.SetDevice(&device);
        QByteArray out;
        const bool result = protocol.GenerateCuts(job.builder, job.settings, out, false);
        if (ok) *ok = result;
        return out;
    }
    // Declared before the protocol, which is given a pointer to it, and therefore destroyed after
    // it.
    UserDeviceDef device;
    Protocol_GCode_Custom protocol { 1 };
    SampleJob job;
};

} // namespace

TEST_F(JobFixture, SuppressedCommentsLeaveBareModalLines)
{
    const QByteArray out = Run("grbl",
        QJsonObject {
            { "SuppressComments", true }, { "GCodeBlocks", QJsonObject { { "start_user", "M7" } } } });
    EXPECT_FALSE(out.contains(';'));
    // The command in front of a comment stays, so "G21;Restore metric mode" shrinks to G21. Lines
    // that hold nothing but a comment vanish, which is why the output starts right with the
    // header.
    EXPECT_TRUE(out.startsWith("G00 G17 G40\nG21\nG54\n\nG90\n\nM7\n\nM3 S18000\n")) << out.constData();
}

TEST_F(JobFixture, UserScriptsAreFramed)
{
    const QByteArray out = Run("grbl",
        QJsonObject { { "GCodeBlocks", QJsonObject { { "start_user", "M7" }, { "end_user", "M9" } } } });
    EXPECT_TRUE(out.contains("G90;Restore absolute mode\n\n;USER START SCRIPT\nM7\n\n;USER START SCRIPT\n"));
    // The end script comes before M2, so the program end remains the last command.
    EXPECT_TRUE(out.endsWith("\n;USER END SCRIPT\nM9\n\n;USER END SCRIPT\nM2\n"));
}

TEST_F(JobFixture, FinishRapidToWhereTheToolStandsIsLeftOut)
{
    // The sample job ends over its last drill hole, at X50 Y25.
    struct Case
    {
        float x, y;
        const char* tail;
    } cases[] = {
        { 50, 25, "G0 Z5\nM5\nG90;Restore absolute mode\nM2\n" },
        { 0, 25, "M5\nG90;Restore absolute mode\n;return to user-defined finish pos\nG0 X0\nM2\n" },
    };
    for (const Case& c : cases) {
        protocol.enableUserFinish = true;
        protocol.userFinishX = c.x;
        protocol.userFinishY = c.y;
        const QByteArray out = Run("grbl");
        EXPECT_TRUE(out.endsWith(c.tail)) << out.right(120).constData();
        // A lone G0 is what would remain if the axis words were dropped but the command kept.
        for (const QByteArray& line : out.split('\n'))
            EXPECT_NE(line.trimmed(), "G0") << out.right(120).constData();
    }
}

// Every move line names an axis: a rapid to the point a feed-rate retract
// ended on, or a cut that changes only the feed, writes nothing.
TEST_F(JobFixture, NoMoveWithoutAnAxisWord)
{
    OP_INFO& drill = *job.builder.results[1];
    Toolpath& holes = drill.toolpaths[1];
    holes.verts.last().feed = 5; // the last retract runs at the feed rate
    Toolpath next;
    // This point is where the retract above ended, so the rapid to it has no axis to write. Next
    // comes a real plunge from Z5 to Z-2, and then a segment that stays in place and just lowers
    // the feed from 5 to 2.
    const int start = next.AddVert({ 50, 25, 12000, 5, 0 });
    const int down = next.AddVert({ 50, 25, 12000, -2, 5 });
    const int slower = next.AddVert({ 50, 25, 12000, -2, 2 });
    next.AddLine(start, down);
    next.AddLine(down, slower);
    // Appending may move the list's elements, so the holes reference must not be used after this.
    drill.toolpaths.append(next);
    // Matches G0 or G1 followed by nothing or by just a feed word: "G1 F120" fits, "G1 Z-2" does
    // not.
    const QRegularExpression bare(QStringLiteral("^G[01] *(F[0-9.]*)? *$"));
    // (Marlin's own end block is a deliberate "G0" and not a move of the job.)
    for (const char* flavor : { "grbl", "linuxcnc" }) {
        const QByteArray out = Run(flavor);
        // Proves that the added toolpath was written, so the loop below does not pass merely
        // because the toolpath is absent.
        EXPECT_TRUE(out.contains("G1 Z-2")) << flavor;
        for (const QByteArray& line : out.split('\n'))
            EXPECT_FALSE(bare.match(QString::fromLatin1(line.trimmed())).hasMatch())
                << flavor << ": \"" << line.constData() << "\" in\n"
                << out.right(200).constData();
    }
}

TEST_F(JobFixture, CustomHeaderReplacesDefaultHeader)
{
    const QByteArray out
        = Run("grbl", QJsonObject { { "GCodeBlocks", QJsonObject { { "header", "G17 G94" } } } });
    // The custom text displaces both the G00 line and G54 of the default header, but the unit
    // command in front of it is still written.
    EXPECT_FALSE(out.contains("G00 G17 G40"));
    EXPECT_FALSE(out.contains("G54"));
    EXPECT_TRUE(out.contains(
        ";Workpiece origin is at the Bottom Left\nG21;Restore metric mode\nG17 G94\n;Profile 1"));
    // A blank custom header falls back to the default one.
    const QByteArray blank
        = Run("grbl", QJsonObject { { "GCodeBlocks", QJsonObject { { "header", "  " } } } });
    EXPECT_TRUE(blank.contains("G00 G17 G40\n"));
}

TEST_F(JobFixture, OneToolChangePerTool)
{
    // Same hash but another index. Without a tool changer the hash decides, so both operations
    // share one tool and one change; with a changer the index decides, and 7 makes a second change
    // necessary.
    job.drill.ToolDef.hash = job.profile.ToolDef.hash;
    job.drill.ToolDef.index = 7;
    struct Case
    {
        bool atc;
        int changes;
    } cases[] = { { false, 1 }, { true, 2 } };
    for (const Case& c : cases) {
        const QByteArray out = Run("grbl", QJsonObject { { "OutputToolChange", true }, { "HasATC", c.atc } });
        EXPECT_EQ(out.count("\n; T"), c.changes) << c.atc;
    }
    // The opposite pairing: with equal indices a changer needs one change, even though the hashes
    // differ.
    job.drill.ToolDef.index = job.profile.ToolDef.index;
    job.drill.ToolDef.hash = "other";
    EXPECT_EQ(
        Run("grbl", QJsonObject { { "OutputToolChange", true }, { "HasATC", true } }).count("\n; T"), 1);
    EXPECT_EQ(Run("grbl", QJsonObject { { "OutputToolChange", false } }).count("\n; T"), 0);
}

TEST_F(JobFixture, ToolLengthProbeDirectiveOnSplittingFlavours)
{
    const QByteArray out
        = Run("grbl", QJsonObject { { "OutputToolChange", true }, { "HasToolLengthProbe", true } });
    // The sample job has two tool changes, and each brings its own @T line followed by the unit
    // command.
    EXPECT_EQ(out.count("\n@T\nG21;Restore metric mode\n\n"), 2);
}

TEST_F(JobFixture, ToolProbeQuestionOnOtherFlavours)
{
    const QJsonObject probe { { "OutputToolChange", true }, { "HasToolLengthProbe", true } };
    int asked = 0;
    // The answer decides about the job. No makes GenerateCuts fail with empty output; the question
    // is asked once, although the job has two tool changes.
    protocol.askYesNo = [&](const QString& title, const QString&) {
        ++asked;
        EXPECT_EQ(title, "Tool Probe Issue");
        return false;
    };
    bool ok = true;
    EXPECT_TRUE(Run("marlin", probe, &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(asked, 1);
    // The counter is already 1 here, so the comparison holds and the answer is yes. The job is
    // then written without the @T lines.
    protocol.askYesNo = [&](const QString&, const QString&) { return ++asked > 0; };
    const QByteArray out = Run("marlin", probe, &ok);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(out.contains("@T"));
    EXPECT_EQ(out.count("G21;Restore metric mode\n\n"), 2);
}

TEST_F(JobFixture, SpindleNotSwitchedOnAgainAtSameSpeed)
{
    // Speeds are compared with a tolerance: 0.005 apart counts as equal, so one M3 serves both
    // operations, whereas 12000 needs a second.
    job.drill.spindleSpeed = 18000.005f;
    const QByteArray same = Run("grbl", QJsonObject { { "OutputToolChange", false } });
    EXPECT_EQ(same.count("M3 S"), 1);
    job.drill.spindleSpeed = 12000;
    EXPECT_EQ(Run("grbl", QJsonObject { { "OutputToolChange", false } }).count("M3 S"), 2);
}

TEST_F(JobFixture, FeedZeroVertexIsRapidAndRelativeJobSkipsTinyMoves)
{
    // A rapid vertex in the middle of a cut toolpath.
    Toolpath& rect = job.builder.results[0]->toolpaths[1];
    // A feed of 0 marks the move to this vertex as a rapid, so it is written as G0 in the midst of
    // the cuts.
    rect.verts[3].feed = 0;
    QByteArray out = Run("grbl");
    EXPECT_TRUE(out.contains("G1 Z-1.5F500\nG0 X60\n")) << out.constData();

    // Relative job: a move of 0.001 is not written.
    SampleJob tiny;
    Toolpath& r = tiny.builder.results[0]->toolpaths[1];
    r.verts[4].x = r.verts[3].x + 0.001f;
    r.verts[4].y = r.verts[3].y;
    job.builder.results = tiny.builder.results;
    // Origin type 0 makes the output relative, with numbers as distances: from Z5 the steps -4.5
    // and -2 lead through 0.5 to the cutting depth of -1.5, and X50 goes from 10 to 60.
    job.settings.originType = 0;
    out = Run("grbl");
    EXPECT_TRUE(out.contains("G91;Restore relative mode\n"));
    EXPECT_TRUE(out.contains("G0 Z-4.5\nG1 Z-2F500\nG1 X50F1200\n")) << out.constData();
    EXPECT_TRUE(out.contains(";return to starting pos\n"));
}

TEST_F(JobFixture, StartFromSkipsEarlierOperationsAndStartMoves)
{
    // Indices count from 0, so 1 picks the drill and leaves out the profile along with its
    // comment.
    job.settings.startFrom = 1;
    job.settings.startOperation = 1;
    const QByteArray out = Run("grbl");
    EXPECT_FALSE(out.contains("Profile 1"));
    EXPECT_TRUE(out.contains(";Drill 1"));
    EXPECT_TRUE(out.contains("G0 X20Y25Z5\n"));
    EXPECT_FALSE(out.contains("G1 Z-4"));
}

TEST_F(JobFixture, ResultWithoutOperation)
{
    // Without an operation the heading line with its name is left out, but the op_start block is
    // still written for both results.
    job.builder.results[1]->operation = nullptr;
    const QByteArray out
        = Run("grbl", QJsonObject { { "GCodeBlocks", QJsonObject { { "op_start", "M0" } } } });
    EXPECT_FALSE(out.contains("Drill 1"));
    EXPECT_EQ(out.count("M0\n"), 2);
    EXPECT_TRUE(out.contains("G1 Z-4F300\n")); // the feed comes from the vertices
}

TEST_F(JobFixture, RelativeJobKeepsToolPositionBetweenToolpaths)
{
    // A relative move is the difference from the tool's position, so that position has to carry
    // over between toolpaths: (20, 25, 5) less (10, 10, 5) gives X10Y15Z0. The job ends at X50
    // Y25, hence the way back of X-50Y-25.
    job.settings.originType = 0;
    const QByteArray out = Run("grbl");
    // The profile ends at (10, 10, 5); the drill starts at (20, 25, 5).
    EXPECT_TRUE(
        out.contains(";Drill 1 @ 5 mm/sec, retract 10 mm/sec, 12000 RPMs\nM3 S12000\nG0 Z0\nG0 X10Y15Z0\n"))
        << out.constData();
    // The return move brings the tool back to where the job started.
    EXPECT_TRUE(out.contains(";return to starting pos\nG0 X-50Y-25\n")) << out.constData();
}

// The header of a drill names the rates its moves really use: it plunges at
// the plunge rate and climbs out at the retract rate, never at the cutting feed.
TEST_F(JobFixture, DrillHeaderNamesThePlungeAndRetractRatesItsMovesUse)
{
    // Three different rates make the source of each feed word visible: per minute they are F6000,
    // F240 and F600.
    job.drill.feedRate = 100;
    job.drill.plungeRate = 4;
    job.drill.retractRate = 10;
    // Each hole as the builder writes it: a rapid above it, the plunge, the retract.
    Toolpath& holes = job.builder.results[1]->toolpaths[1];
    // A hole takes three vertices, so the two holes start at 0 and 3.
    for (int hole : { 0, 3 }) {
        holes.verts[hole + 1].feed = job.drill.plungeRate;
        holes.verts[hole + 2].feed = job.drill.retractRate;
    }
    const QByteArray out = Run("grbl");
    EXPECT_TRUE(out.contains(";Drill 1 @ 4 mm/sec, retract 10 mm/sec, 12000 RPMs\n")) << out.constData();
    EXPECT_EQ(out.count("G1 Z-4F240\nG1 Z5F600\n"), 2) << out.constData();
    EXPECT_FALSE(out.contains("F6000")) << "the cutting feed is not a drill's";
}

TEST_F(JobFixture, StreamThreadCommandsWhileGenerating)
{
    // Hands the device to the protocol before the second thread starts. The loop below calls
    // GenerateCuts directly, so SetDevice does not run while the streamer reads.
    Run("grbl");
    std::atomic<bool> done { false };
    std::atomic<int> wrong { 0 };
    // Asks for commands without pause while jobs are generated. The answers must stay the same
    // whatever mode the job is in at that moment. Mismatches are counted atomically and checked
    // after the join.
    std::thread streamer([&] {
        while (!done) {
            if (protocol.ToolOffCommand() != "M5\n" || protocol.MetricModalCommand() != "G21") ++wrong;
        }
    });
    for (int i = 0; i < 20; ++i) {
        QByteArray out;
        protocol.GenerateCuts(job.builder, job.settings, out, false);
        EXPECT_TRUE(out.endsWith("M2\n"));
    }
    // Has to come before the join, which would otherwise wait forever for the loop to end.
    done = true;
    streamer.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(JobFixture, InchDesignUnits)
{
    theApp.designUnits.SetType(2);
    const QByteArray out = Run("grbl");
    // Lengths and rates are both divided by 25.4: 10 mm gives 0.3937, 20 mm/s gives 0.7874 in/s,
    // and 500 mm/min gives F19.685.
    EXPECT_TRUE(out.contains(";Bounds: X0.3937 Y0.3937 to X2.3622 Y1.5748\n")) << out.constData();
    EXPECT_TRUE(out.contains("G20;Restore imperial mode\n"));
    EXPECT_TRUE(out.contains(";Profile 1 @ 0.7874 in/sec, 18000 RPMs\n"));
    EXPECT_TRUE(out.contains("G1 Z-0.0591F19.685\n")) << out.constData();
    // Set back before the last run, which also shows that the unit is taken anew for each job.
    theApp.designUnits.SetType(0);
    EXPECT_TRUE(Run("grbl").contains("G21;Restore metric mode\n"));
}

// A toolpath's first cut names its feed however slow it is: the smallest
// feed the operation form takes, scaled by the smallest initial feed scale,
// is 0.001 mm/s. Left out, the controller would cut at the feed before it,
// or refuse the line when there is none (Grbl's error 22).
TEST_F(JobFixture, EveryToolpathsFirstCutNamesItsFeed)
{
    struct Case
    {
        // In mm/s, whatever the unit type. 0.001 * 60 gives F0.06, and 0.005 * 60 = 0.3 mm/min is
        // 0.0118 in/min, written as F0.012.
        float feed;
        int unitType;
        const char* plunge;
    } cases[] = {
        { 0.001f, 0, "G1 Z-1.5F0.06\n" },
        { 0.005f, 0, "G1 Z-1.5F0.3\n" },
        { 0.1f, 0, "G1 Z-1.5F6\n" },
        { 0.005f, 2, "G1 Z-0.0591F0.012\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plunge);
        SampleJob slow;
        // Vertices with feed 0 are rapids and have to stay so; just the cutting feeds are
        // replaced.
        for (ToolpathVert& v : slow.builder.results[0]->toolpaths[1].verts)
            if (v.feed != 0) v.feed = c.feed;
        job.builder.results = slow.builder.results;
        theApp.designUnits.SetType(c.unitType);
        const QByteArray out = Run("grbl");
        theApp.designUnits.SetType(0);
        EXPECT_TRUE(out.contains(c.plunge)) << out.constData();
        for (const QByteArray& line : out.split('\n')) {
            if (line.startsWith("G1")) {
                // Finds a feed of exactly zero: F0 is caught, while F0.06 passes because a point
                // follows the zero.
                EXPECT_FALSE(QRegularExpression(QStringLiteral("F0(?![.0-9])"))
                                 .match(QString::fromLatin1(line))
                                 .hasMatch())
                    << line.constData();
            }
        }
    }
}
