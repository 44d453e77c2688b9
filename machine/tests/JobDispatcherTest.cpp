/*
 * Runs complete jobs through the dispatcher and checks what reached the protocol, the disk, the
 * sink and the user. A typical test adds a rectangle and a profile operation, sets preferences or
 * prepared answers, calls Run with a mode, and reads the fixture's records. The mode decides where
 * the G-code goes and which checks run first, so several tests repeat the same job under different
 * modes. Records persist between runs inside a test, which is why prompts and counters are cleared
 * or compared with earlier values.
 */
#include "machine/tests/JobDispatchTestSupport.h"

#include "core/VariableTextSettings.h"
#include "shapes/barcode/BarCodeShape.h"
#include "shapes/text/TextShape.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from one that is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class JobDispatcherTest : public JobFixture
{
};

TEST_F(JobDispatcherTest, StartBuildsTheToolpathsGeneratesTheGCodeAndStreamsIt)
{
    PathShape* rect = AddRect(10, 10);
    CutSetting* op = AddProfile("Outline", { rect });

    EXPECT_TRUE(Run(JOB_START));

    // Filled by the fixture's profile generator, so this shows that the toolpath was really built
    // from the assigned shape before any output was generated.
    EXPECT_EQ(built.value(op), QList<Shape*>({ rect }));
    EXPECT_EQ(protocol.generateCalls, 1);
    EXPECT_EQ(protocol.builtOperations, 1);
    EXPECT_FALSE(protocol.savedToFile);
    ASSERT_EQ(protocol.sent.size(), 1);
    // Streamed as generated: no line-ending conversion for a start.
    EXPECT_EQ(protocol.sent[0].gcode, protocol.output);
    EXPECT_EQ(protocol.sent[0].second, 0);
    EXPECT_EQ(protocol.sent[0].third, 0);
    EXPECT_EQ(theApp.runType, 1);
    EXPECT_EQ(jobs.gcode, protocol.output);
    EXPECT_TRUE(prompts.isEmpty());
}

TEST_F(JobDispatcherTest, SendUploadsTheConvertedGCodeAndSaveWritesItToTheChosenFile)
{
    AddProfile("Outline", { AddRect(10, 10) });
    project->lastSendName = "JOB7";
    // The held Shift key is expected to arrive at the upload as shiftOnly.
    modifiers = Qt::ShiftModifier;
    EXPECT_TRUE(Run(JOB_SEND));
    ASSERT_EQ(protocol.uploads.size(), 1);
    // Each "\n" has become exactly one "\r\n", so the conversion ran once.
    EXPECT_EQ(protocol.uploads[0].data, QByteArray("G0 X0 Y0\r\nG1 X10\r\n"));
    EXPECT_TRUE(protocol.uploads[0].shiftOnly);
    EXPECT_EQ(protocol.uploads[0].sendName, QByteArray("JOB7"));
    EXPECT_TRUE(protocol.sent.isEmpty());

    const QString path = folder.filePath("out/part.nc");
    // The chosen folder has to exist before the save can create a file in it.
    QDir().mkpath(folder.filePath("out"));
    chosen = { path };
    EXPECT_TRUE(Run(JOB_SAVE));
    EXPECT_TRUE(protocol.savedToFile);
    EXPECT_EQ(ReadAll(path), QByteArray("G0 X0 Y0\r\nG1 X10\r\n"));
    // Neither a half-written ".new" nor a backup ".old" may stay beside the finished file.
    EXPECT_FALSE(QFile::exists(path + ".new"));
    EXPECT_FALSE(QFile::exists(path + ".old"));
    // A save remembers its folder and extension in the device's settings, here "nc" from part.nc.
    EXPECT_EQ(device.Settings.value("LastMachineFilePath").toString(), QFileInfo(path).absolutePath());
    EXPECT_EQ(device.Settings.value("LastExportExt").toString(), QString("nc"));
}

TEST_F(JobDispatcherTest, AShapeOfTwoOperationsIsCollectedOnceAndALayerBoundOperationTakesItsLayer)
{
    PathShape* shared = AddRect(10, 10);
    PathShape* onLayer = AddRect(40, 40, 10, 10, 3);
    PathShape* otherLayer = AddRect(60, 60, 10, 10, 4);
    AddProfile("A", { shared });
    AddProfile("B", { shared });
    Cut_Profile* layerBound = AddProfile("C", {});
    // With doAutoUseLayer the operation has no assigned shapes of its own. It draws them from
    // layer 3, so the rectangle on layer 4 must stay out.
    layerBound->doAutoUseLayer = true;
    layerBound->autoUseLayer = 3;

    QList<Shape*> collected;
    ASSERT_TRUE(jobs.CollectJobOperations(collected));
    // The order is checked too: the shape shared by A and B comes once, at its first use, followed
    // by the one found through the layer.
    EXPECT_EQ(collected, QList<Shape*>({ shared, onLayer }));
    EXPECT_FALSE(collected.contains(otherLayer));
}

TEST_F(JobDispatcherTest, NothingToOutputNamesWhatIsMissing)
{
    struct Case
    {
        const char* name;
        std::function<void(JobDispatcherTest&)> arrange;
        const char* text;
    };
    const Case cases[] = {
        { "no operation set to output",
            [](JobDispatcherTest& t) { t.AddProfile("Off", { t.AddRect(10, 10) })->doOutput = false; },
            "There are no operations currently set to be output." },
        { "an output operation without shapes", [](JobDispatcherTest& t) { t.AddProfile("Empty", {}); },
            "There are no shapes assigned to the operations that are set to be output." },
        { "a layer-bound operation on an empty layer",
            [](JobDispatcherTest& t) {
                Cut_Profile* op = t.AddProfile("Layer", {});
                op->doAutoUseLayer = true;
                op->autoUseLayer = 5;
            },
            "There are no shapes assigned to the operations that are set to be output." },
        { "every shape outside the stock",
            [](JobDispatcherTest& t) { t.AddProfile("Far", { t.AddRect(150, 150) }); },
            "Shapes were discarded for being out of bounds.\n (Adjustable in Edit->Settings 'Ignore "
            "out-of-bounds "
            "shapes if possible')" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty project and registry, so the fixture is rebuilt by hand. The
        // last SetUp is matched by the TearDown that the test framework runs.
        TearDown();
        SetUp();
        // The fixture's prompt list survives SetUp, so the previous case's warning has to be
        // removed here.
        prompts.clear();
        c.arrange(*this);
        EXPECT_FALSE(Run(JOB_START));
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].kind, QString("warning"));
        EXPECT_EQ(prompts[0].title, QString("Nothing to Output"));
        EXPECT_EQ(prompts[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(protocol.generateCalls, 0);
    }
}

TEST_F(JobDispatcherTest, NoDeviceIsRefusedBeforeAnythingIsBuilt)
{
    AddProfile("Outline", { AddRect(10, 10) });
    // Taken away only after SetUp, so the job itself is complete and the missing protocol is the
    // sole reason to refuse.
    theApp.protocol = nullptr;
    EXPECT_FALSE(Run(JOB_START));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].kind, QString("critical"));
    EXPECT_EQ(prompts[0].title, QString("No device selected"));
    EXPECT_EQ(prompts[0].text,
        QString("In order to perform this operation, you need to set up and select a device."));
    EXPECT_TRUE(built.isEmpty());
}

TEST_F(JobDispatcherTest, ShapesCrossingTheStockLeaveTheJobOnlyAfterYes)
{
    PathShape* inside = AddRect(10, 10);
    // Spans 95 to 105 in x, so it crosses the stock's right edge at 100.
    PathShape* crossing = AddRect(95, 10);
    // Within the tolerance of the edge: not crossing it.
    PathShape* touching = AddRect(90.0001f, 30, 10, 10);
    CutSetting* op = AddProfile("Outline", { inside, crossing, touching });
    preferences.DiscardOutOfBoundsShapes = true;

    answers = { true };
    EXPECT_TRUE(Run(JOB_SEND));
    ASSERT_GE(prompts.size(), 1);
    EXPECT_EQ(prompts[0].title, QString("Shapes crossing or outside of stock profile"));
    EXPECT_EQ(prompts[0].text,
        QString("You have one or more shapes crossing the edge of the stock profile or outside "
                "of the stock profile completely.\nSkip these Shapes and Continue?"));
    EXPECT_TRUE(prompts[0].defaultYes);
    // The question comes before generating starts. The fallback of true makes the check fail if no
    // question was recorded at all.
    EXPECT_FALSE(generatingAtPrompt.value(0, true));
    QList<Shape*> got = built.value(op);
    // Only membership matters here, so both lists are sorted by pointer before they are compared.
    std::sort(got.begin(), got.end());
    QList<Shape*> expected { inside, touching };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    // The project keeps its assignment.
    EXPECT_TRUE(registry.ShapesOf(op).contains(crossing));

    prompts.clear();
    built.clear();
    answers = { false };
    EXPECT_FALSE(Run(JOB_SEND));
    EXPECT_TRUE(built.isEmpty());
    // The one upload is from the first run: answering no stops the job before anything is built or
    // sent.
    EXPECT_EQ(protocol.uploads.size(), 1);
}

TEST_F(JobDispatcherTest, TheWorkAreaCheckRunsForStartAndSaveOnlyAndDefaultsToNo)
{
    // Inside the stock, outside the 50 x 50 area of the machine.
    AddProfile("Outline", { AddRect(60, 60) });
    theApp.workArea.viewSize = { 50, 50 };
    // Kept in the job, so that only the check of the built job sees it.
    preferences.DiscardOutOfBoundsShapes = false;
    struct Case
    {
        int mode;
        bool asked;
    };
    for (const Case& c : { Case { JOB_START, true }, Case { JOB_SAVE, true }, Case { JOB_SEND, false },
             Case { JOB_SINK, false }, Case { JOB_GCODE_VIEW, false } }) {
        SCOPED_TRACE(c.mode);
        prompts.clear();
        protocol.generateCalls = 0;
        // A sink without callbacks is enough, since only the prompts and the generate count are
        // examined.
        JobSink sink;
        const bool ok = Run(c.mode, &sink);
        if (c.asked) {
            ASSERT_EQ(prompts.size(), 1);
            EXPECT_EQ(prompts[0].title, QString("Cut out of bounds"));
            EXPECT_EQ(prompts[0].text, QString("Cut might be out of bounds - Continue anyway?"));
            // No answers are prepared, so the prompt's default of no is what ends the run.
            EXPECT_FALSE(prompts[0].defaultYes);
            EXPECT_FALSE(ok);
            EXPECT_EQ(protocol.generateCalls, 0);
            // Leaving at this question must not leave the generating flag on.
            EXPECT_FALSE(jobs.Generating());
        } else {
            EXPECT_TRUE(prompts.isEmpty());
            EXPECT_EQ(protocol.generateCalls, 1);
        }
    }
}

TEST_F(JobDispatcherTest, AToolEdgeOutsideTheAreaAsksWithItsOwnText)
{
    // The outline spans 40 to 50 and just fits the area of 50, so the path alone raises no
    // question.
    AddProfile("Outline", { AddRect(40, 40) });
    theApp.workArea.viewSize = { 50, 50 };
    // Growing the bounds by 3 gives 37 to 53, so only the tool's edge passes the limit. That
    // selects the second wording of the prompt.
    jobs.applyToolOffset = [](Rect2& bounds, const CutSetting*) { bounds.Inflate(3); };
    answers = { true };
    EXPECT_TRUE(Run(JOB_START));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].text, QString("Cutting Tool Edge might be out of bounds - Continue anyway?"));
    EXPECT_EQ(protocol.sent.size(), 1);
}

TEST_F(JobDispatcherTest, AMachineThatCannotTellItsZIsAskedAboutOnceAndNoStopsTheJob)
{
    AddProfile("Outline", { AddRect(10, 10) });
    SetDevice("EnableZ", true);
    SetDevice("RelativeZOnly", true);
    // Together with the two device settings above, this makes the start depend on a Z position
    // read from the machine, which hasZ does not yet allow.
    protocol.relativeMoves = false;

    answers = { false };
    EXPECT_FALSE(Run(JOB_START));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].title, QString("Could not connect to machine"));
    EXPECT_TRUE(prompts[0].defaultYes);
    EXPECT_EQ(protocol.generateCalls, 0);

    prompts.clear();
    protocol.hasZ = true;
    // Once the machine reports its Z, no question is needed and the value goes into the job
    // settings as startZ.
    protocol.queriedZ = -2.5f;
    EXPECT_TRUE(Run(JOB_START));
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_FLOAT_EQ(protocol.settings.startZ, -2.5f);

    // Previews never ask the machine.
    const int queries = protocol.positionQueries;
    EXPECT_TRUE(Run(JOB_PREVIEW));
    EXPECT_EQ(protocol.positionQueries, queries);
}

TEST_F(JobDispatcherTest, ARefusedTransferIsReported)
{
    AddProfile("Outline", { AddRect(10, 10) });
    for (int mode : { JOB_START, JOB_SEND }) {
        SCOPED_TRACE(mode);
        prompts.clear();
        // Both results are set to a nonzero value because a start goes through SendJob and a send
        // through UploadLaserFile. The user sees the same message either way.
        protocol.sendResult = 2;
        protocol.uploadResult = 2;
        EXPECT_FALSE(Run(mode));
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].title, QString("Transfer failed"));
        EXPECT_EQ(prompts[0].text,
            QString("There was a problem sending data to the machine.\nThe machine may be busy or paused."));
    }
}

TEST_F(JobDispatcherTest, AFailedGenerationEndsTheRunSilently)
{
    AddProfile("Outline", { AddRect(10, 10) });
    protocol.generateResult = false;
    // Set beforehand to show that a failed run uses up the start position as well, so it cannot
    // leak into the next job.
    jobs.startFromHere.set = true;
    EXPECT_FALSE(Run(JOB_START));
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_TRUE(protocol.sent.isEmpty());
    // The flag must drop on the failure path too, not only after a finished job.
    EXPECT_FALSE(jobs.Generating());
    EXPECT_FALSE(jobs.startFromHere.set);
}

TEST_F(JobDispatcherTest, OptionBitsFollowThePreferencesAndTheProject)
{
    AddProfile("Outline", { AddRect(10, 10) });
    struct Case
    {
        const char* name;
        bool optimise;
        bool cutPriority;
        bool innerToOuter, reduceTravel, reduceDirChanges, entryPoint, allowReverse, removeOverlaps;
        int mode;
        unsigned bits;
    };
    const Case cases[] = {
        { "off", false, true, true, true, true, true, true, true, JOB_START, 0 },
        { "on, nothing else", true, false, false, false, false, false, false, false, JOB_START, 1 },
        { "everything", true, true, true, true, true, true, true, true, JOB_START, 255 },
        { "priority and entry", true, true, false, false, false, true, false, false, JOB_START, 1 | 4 | 32 },
        { "travel, direction, reverse", true, false, false, true, true, false, true, false, JOB_START,
            1 | 8 | 16 | 64 },
        { "preview", true, false, true, false, false, false, false, true, JOB_PREVIEW, 1 | 2 | 128 | 1024 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The builder is reused, so bits from the previous case must not be able to pass for this
        // one's.
        builder.options = 0;
        preferences.Optimize_OptimizeCuts = c.optimise;
        preferences.Optimize_CutPriority = c.cutPriority;
        UiPrefs& ui = project->uiPrefs;
        ui.innerToOuter = c.innerToOuter;
        ui.reduceTravel = c.reduceTravel;
        ui.reduceDirChanges = c.reduceDirChanges;
        ui.optimalEntryPoint = c.entryPoint;
        ui.allowReverse = c.allowReverse;
        ui.removeOverlaps = c.removeOverlaps;
        EXPECT_TRUE(Run(c.mode));
        EXPECT_EQ(builder.options, c.bits);
    }
}

TEST_F(JobDispatcherTest, JobSettingsCarryTheOriginAnchorsMirrorsAndStartFromHere)
{
    AddProfile("Outline", { AddRect(10, 10) });
    CNCProjectSetup setup = binding->cncSetup;
    binding->cncSetup.ProjectOrigin = 2; // the stock's centre
    // The two alignments differ so that swapping them on their way into optimisation1 and
    // optimisation2 would be noticed.
    project->uiPrefs.alignH = 2;
    project->uiPrefs.alignV = 1;
    preferences.mirrorX = true;
    jobs.startFromHere.set = true;
    // Three different values, so that operation, path and segment cannot be mixed up unnoticed.
    jobs.startFromHere.values[0] = 3;
    jobs.startFromHere.values[1] = 4;
    jobs.startFromHere.values[2] = 5;

    ASSERT_TRUE(Run(JOB_START));
    // A reference to the protocol's latest settings, not a copy: the next Run overwrites what it
    // shows, so these checks have to come first.
    const JobSettings& s = protocol.settings;
    // The expected origin is asked from the setup rather than written as numbers, so the test
    // checks that the offset is passed on, not how it is computed.
    const QPointF offset = binding->cncSetup.OriginOffset();
    EXPECT_FLOAT_EQ(s.originX, float(offset.x()));
    EXPECT_FLOAT_EQ(s.originY, float(offset.y()));
    EXPECT_FLOAT_EQ(s.originOffsetX, float(offset.x()));
    EXPECT_FLOAT_EQ(s.originOffsetY, float(offset.y()));
    EXPECT_EQ(s.originType, 2);
    EXPECT_EQ(s.optimisation1, 2);
    EXPECT_EQ(s.optimisation2, 1);
    EXPECT_EQ(s.mirrorX, 1);
    EXPECT_EQ(s.mirrorY, 0);
    EXPECT_FLOAT_EQ(s.startZ, 0);
    EXPECT_EQ(s.rotaryOn, 0);
    EXPECT_EQ(s.rotaryAxisIndex, 1);
    EXPECT_FLOAT_EQ(s.rotaryUnitsPerTurn, 360.0f);
    EXPECT_FLOAT_EQ(s.rotaryTurnDiameter, 100.0f);
    EXPECT_EQ(s.startFrom, 1);
    EXPECT_EQ(s.startOperation, 3);
    EXPECT_EQ(s.startPath, 4);
    EXPECT_EQ(s.startSegment, 5);
    // Consumed by the run.
    EXPECT_FALSE(jobs.startFromHere.set);
    ASSERT_TRUE(Run(JOB_START));
    // The second run starts from the beginning again, since the position was used up by the first.
    EXPECT_EQ(protocol.settings.startFrom, 0);
    EXPECT_EQ(protocol.settings.startOperation, 0);
    binding->cncSetup = setup;
}

TEST_F(JobDispatcherTest, TheGeneratingFlagCoversBuildingAndOutputOnly)
{
    AddProfile("Outline", { AddRect(10, 10) });
    QList<bool> changes;
    jobs.generatingChanged = [&changes](bool on) { changes.append(on); };
    bool duringSend = false;
    jobs.askWarning = [this](const QString&, const QString&, bool defaultYes) {
        generatingAtPrompt.append(jobs.Generating());
        return defaultYes;
    };
    JobSink sink;
    // Called once output begins, after generation has returned, so it shows that the flag also
    // spans the transfer to the sink.
    sink.begin = [&](qint64) { duringSend = jobs.Generating(); };
    EXPECT_TRUE(Run(JOB_SINK, &sink));
    EXPECT_TRUE(generatingAtGenerate);
    EXPECT_TRUE(duringSend);
    EXPECT_FALSE(jobs.Generating());
    ASSERT_FALSE(changes.isEmpty());
    // Only the first and last notifications are fixed. Repeated ones in between are allowed, as
    // long as the sequence opens with on and closes with off.
    EXPECT_TRUE(changes.first());
    EXPECT_FALSE(changes.last());
}

TEST_F(JobDispatcherTest, ASinkGetsTheGCodeInChunksOf256KiB)
{
    AddProfile("Outline", { AddRect(10, 10) });
    protocol.crlf = false;
    // 600 KiB is not a multiple of the chunk size, so the last chunk is a partial one.
    protocol.output = QByteArray(600 * 1024, 'x');
    QList<qint64> calls;
    QByteArray received;
    bool ended = false;
    JobSink sink;
    // The total is stored negated, which tells the begin call apart from the writes in the same
    // list and so proves that it came first.
    sink.begin = [&](qint64 total) { calls.append(-total); };
    sink.write = [&](const char* bytes, qint64 length) {
        calls.append(length);
        received.append(bytes, length);
    };
    sink.end = [&] { ended = true; };
    EXPECT_TRUE(Run(JOB_SINK, &sink));
    // 614400 bytes make two chunks of 262144, together 524288, and a rest of 90112.
    EXPECT_EQ(calls, QList<qint64>({ -614400, 262144, 262144, 90112 }));
    EXPECT_TRUE(ended);
    EXPECT_EQ(received, protocol.output);

    // Without a sink nothing is written and the run still succeeds.
    EXPECT_TRUE(Run(JOB_SINK, nullptr));
}

TEST_F(JobDispatcherTest, TheTimeEstimateReachesGCodeProtocolsExceptForAPreview)
{
    AddProfile("Outline", { AddRect(10, 10) });
    EXPECT_TRUE(Run(JOB_START));
    ASSERT_EQ(protocol.estimates.size(), 1);
    EXPECT_GT(protocol.estimates[0], 0.0f);
    EXPECT_TRUE(Run(JOB_PREVIEW));
    protocol.gcodeBased = false;
    EXPECT_TRUE(Run(JOB_START));
    // Still the one from the first start: neither the preview nor the start with a protocol that
    // is not G-code based has added an estimate.
    EXPECT_EQ(protocol.estimates.size(), 1);
}

// The controller's own rates and accelerations, as it listed them at
// connect, shape the estimate.
TEST_F(JobDispatcherTest, TheControllersLimitsSlowTheTimeEstimate)
{
    AddProfile("Outline", { AddRect(10, 10) });
    // A first run without a capLimits hook gives the uncapped estimate to compare with.
    EXPECT_TRUE(Run(JOB_START));
    int caps = 0;
    protocol.capLimits = [&](SimMotionLimits& limits) {
        ++caps;
        limits.MaxSpeedX = limits.MaxSpeedY = limits.MaxSpeedZ = 1.0f;
        limits.MaxAccelX = limits.MaxAccelY = limits.ScanAccelX = limits.ScanAccelY = 5.0f;
        return true;
    };
    EXPECT_TRUE(Run(JOB_START));
    ASSERT_EQ(protocol.estimates.size(), 2);
    // The limits are asked for once per run, not once per operation or move.
    EXPECT_EQ(caps, 1);
    // 40 mm of outline at 1 mm/s at least.
    EXPECT_GE(protocol.estimates[1], 40.0f);
    // The comparison with the uncapped run shows that the limits caused the longer time, whatever
    // the job's own feed would give.
    EXPECT_GT(protocol.estimates[1], protocol.estimates[0] * 2.0f);
}

// A start that reaches a locked controller sends nothing and says why.
TEST_F(JobDispatcherTest, AStartOnALockedControllerSendsNothing)
{
    AddProfile("Outline", { AddRect(10, 10) });
    protocol.alarmLocked = true;
    EXPECT_FALSE(Run(JOB_START));
    EXPECT_TRUE(protocol.sent.isEmpty());
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].kind, QString("critical"));
    EXPECT_EQ(prompts[0].text, QString("Unlock or home the machine first"));
    // The same job goes through once the lock is gone, so the refusal leaves nothing behind that
    // blocks a later start.
    protocol.alarmLocked = false;
    prompts.clear();
    EXPECT_TRUE(Run(JOB_START));
    EXPECT_EQ(protocol.sent.size(), 1);
}

TEST_F(JobDispatcherTest, TheJobLogGetsARowPerStartAndSend)
{
    AddProfile("Outline", { AddRect(10, 10) });
    preferences.SaveJobLog = true;
    // The comma in the name would split the column, so it has to come back in quotes in the rows
    // below.
    device.DisplayName = "Router, big";
    project->fileName = "/work/panel.qnpj";
    project->lastSendName = "PANEL";
    EXPECT_TRUE(Run(JOB_START));
    EXPECT_TRUE(Run(JOB_SEND));
    protocol.uploadResult = 2;
    // The log is written to documentsFolder, which the fixture points at its temporary folder.
    EXPECT_FALSE(Run(JOB_SEND)); // a failed send is not logged

    const QList<QByteArray> lines = ReadAll(folder.filePath("QuenmarkJobs.csv")).split('\n');
    // The header, one row for the start, one for the send, and the empty piece that split leaves
    // after the final line break.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QByteArray("Timestamp,Device,Project,Sent File"));
    // A start sends no file, so its last field is empty and the row ends in a comma, even though
    // the project has a send name.
    EXPECT_TRUE(lines[1].endsWith(",\"Router, big\",/work/panel.qnpj,")) << lines[1].constData();
    EXPECT_TRUE(lines[2].endsWith(",\"Router, big\",/work/panel.qnpj,PANEL")) << lines[2].constData();
    EXPECT_EQ(lines[3], QByteArray());
    // The first 19 characters are a date and time to the second, as in 2026-01-02T03:04:05.
    EXPECT_TRUE(QDateTime::fromString(QString::fromUtf8(lines[1].left(19)), Qt::ISODate).isValid());
}

TEST(JobLogRowTest, FieldsThatWouldBreakTheRowAreQuoted)
{
    struct Case
    {
        QStringList fields;
        const char* row;
    };
    const Case cases[] = {
        { { "2026-01-02T03:04:05", "Router", "/a/b.qnpj", "" }, "2026-01-02T03:04:05,Router,/a/b.qnpj," },
        { { "t", "Router, big", "p", "s" }, "t,\"Router, big\",p,s" },
        { { "t", "d", "two\nlines", "s" }, "t,d,\"two\nlines\",s" },
        { { "t", "say \"hi\"", "p", "s" }, "t,\"say \"\"hi\"\"\",p,s" },
        { { "t", "d", "cr\rhere", "" }, "t,d,\"cr\rhere\"," },
    };
    for (const Case& c : cases)
        EXPECT_EQ(JobDispatcher::JobLogRow(c.fields), QString::fromUtf8(c.row));
}

TEST_F(JobDispatcherTest, TheAutoSaveTimerIsHeldWhileTheJobRuns)
{
    AddProfile("Outline", { AddRect(10, 10) });
    bool running = true;
    QStringList calls;
    jobs.autoSaveRunning = [&] { return running; };
    jobs.stopAutoSave = [&] {
        calls << "stop";
        running = false;
    };
    jobs.startAutoSave = [&] {
        calls << "start";
        running = true;
    };
    // Replaces the fixture's hook and records whether the timer was still running at generation,
    // so a late stop would change the recorded text.
    protocol.onGenerate = [&] { calls << (running ? "generate while saving" : "generate"); };
    preferences.AutoSaveSeconds = 120;
    EXPECT_TRUE(Run(JOB_START));
    EXPECT_EQ(calls, QStringList({ "stop", "generate", "start" }));

    // Off in the preferences: it stays stopped.
    calls.clear();
    // The first run restarted the timer, so there is again something to stop, but an interval of 0
    // means it must not be started afterwards.
    preferences.AutoSaveSeconds = 0;
    EXPECT_TRUE(Run(JOB_START));
    EXPECT_EQ(calls, QStringList({ "stop", "generate" }));
}

TEST_F(JobDispatcherTest, ASerialNumberInTheJobAdvancesAfterOutputButNotAfterAPreview)
{
    auto* code = new BarCodeShape;
    code->VariableMode = BarCodeShape::SerialNumber;
    project->AddShape(code, false);
    PathShape* rect = AddRect(10, 10);
    CutSetting* op = AddProfile("Outline", { rect });
    // The serial number has to belong to an operation in the job; merely being on the page is not
    // enough, as the last run below shows.
    registry.AssignShape(code, op);
    // These settings are global to the process. The checks in this test are all EXPECT, so a
    // failing one still reaches the line that restores them.
    const VariableTextSettings kept = GlobalVariableText;
    GlobalVariableText.start = 1;
    GlobalVariableText.end = 99;
    GlobalVariableText.current = 5;
    GlobalVariableText.increment = 1;
    GlobalVariableText.autoAdvance = true;
    int refreshes = 0;
    jobs.refreshVariableText = [&] { ++refreshes; };

    EXPECT_TRUE(Run(JOB_START));
    // Successful output moves the serial from 5 to 6 by the increment of 1.
    EXPECT_EQ(GlobalVariableText.current, 6);
    EXPECT_TRUE(Run(JOB_PREVIEW));
    EXPECT_EQ(GlobalVariableText.current, 6);
    protocol.sendResult = 2;
    EXPECT_FALSE(Run(JOB_START));
    // A refused transfer means the part was not made, so its number stays available.
    EXPECT_EQ(GlobalVariableText.current, 6);
    protocol.sendResult = 0;
    // With this operation off, the job holds only the plain rectangle of the other one. The output
    // succeeds, but no serial number was used and 6 remains.
    op->doOutput = false;
    AddProfile("Other", { AddRect(40, 40) });
    EXPECT_TRUE(Run(JOB_START));
    EXPECT_EQ(GlobalVariableText.current, 6);
    // One refresh for four runs: the display is updated only when the number really advanced.
    EXPECT_EQ(refreshes, 1);
    // The switch for evaluating variable text must be off again once the runs are over.
    EXPECT_FALSE(EvaluateVariableText);
    GlobalVariableText = kept;
}
