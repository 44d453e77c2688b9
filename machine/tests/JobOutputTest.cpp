/*
 * Drives a job dispatcher through saving, previewing, the G-code view, streaming a file from disk
 * and the job log, and checks what comes out at the far end. Most tests preset the dialog answer
 * in `chosen`, start a job with `Run` or `RunGCodeFile`, then compare what the fixture recorded:
 * dialogs, prompts, sent jobs, uploads and files in a folder. Dispatcher callbacks are replaced by
 * lambdas that log their calls or inject a failure. Those records accumulate within a test, so
 * loops and multi-stage tests clear them before counting again. Two further tests call the text
 * helpers directly, without a fixture.
 */
#include "machine/tests/JobDispatchTestSupport.h"

#include "app/SettingsPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <new>

namespace {

// An unopenable file yields a marker instead of empty bytes, so a comparison can tell a file that
// is absent from one that exists with no content.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A short write counts as failure. The local QFile closes on return, which flushes the bytes
// before the caller lets the dispatcher read the path.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Starts with one cut profile in place and turns the three save-progress callbacks into a single
// ordered text log, so a test can compare the whole sequence in one check.
class JobOutputTest : public JobFixture
{
protected:
    void SetUp() override
    {
        // The base set-up must come first, since the profile and the callbacks are added on top of
        // what it prepares.
        JobFixture::SetUp();
        AddProfile("Outline", { AddRect(10, 10) });
        jobs.openSaveProgress = [this](int maximum, const QString& label) {
            progress.append(QStringLiteral("open %1 %2").arg(maximum).arg(label));
        };
        jobs.setSaveProgress = [this](int value, const QString& label) {
            progress.append(QStringLiteral("set %1 %2").arg(value).arg(label));
        };
        jobs.closeSaveProgress = [this] { progress.append(QStringLiteral("close")); };
    }
    QStringList progress;
};

// A remembered suffix moves to the front of the filter only on an exact match: "nc" leads the
// list, while "NC" leaves the standard order. The proposed name drops the folder and the last
// suffix, so "/jobs/panel.final.qnpj" gives "panel.final"; "<untitled>" gives no name.
TEST_F(JobOutputTest, TheSaveDialogOffersTheLastSuffixFirstAndTheProjectsName)
{
    struct Case
    {
        const char* lastExport;
        const char* projectFile;
        const char* filter;
        const char* name;
    };
    const Case cases[] = {
        { "nc", "/jobs/panel.final.qnpj", "G-code (*.nc *.gc *.g *.gcode *.txt *.ngc)", "panel.final" },
        { "NC", "", "G-code (*.gc *.g *.gcode *.txt *.nc *.ngc)", "" },
        { "", "<untitled>", "G-code (*.gc *.g *.gcode *.txt *.nc *.ngc)", "" },
        { "gc", "/a/b", "G-code (*.gc *.g *.gcode *.txt *.nc *.ngc)", "b" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastExport);
        // Dialog records carry over between cases, and the check below expects exactly one.
        dialogs.clear();
        SetDevice("LastExportExt", QString::fromUtf8(c.lastExport));
        project->fileName = QString::fromUtf8(c.projectFile);
        chosen = {}; // cancelled
        EXPECT_FALSE(Run(JOB_SAVE));
        ASSERT_EQ(dialogs.size(), 1);
        EXPECT_EQ(dialogs[0].mode, SaveFile);
        EXPECT_EQ(dialogs[0].title, QString("Save G-code"));
        EXPECT_EQ(dialogs[0].filters, QStringList { QString::fromUtf8(c.filter) });
        EXPECT_EQ(dialogs[0].proposedName, QString::fromUtf8(c.name));
        // The default suffix stays "gc" whatever was exported last; the remembered suffix affects
        // only the order of the filter.
        EXPECT_EQ(dialogs[0].defaultSuffix, QString("gc"));
        EXPECT_EQ(dialogs[0].folder, GetDocumentsDir());
        EXPECT_FALSE(jobs.Generating());
    }
}

// 300,000 bytes are enough for two progress steps but less than one megabyte, so both labels read
// "0 of 0 Mb". The content check shows that the pieces join up without loss.
TEST_F(JobOutputTest, SavingWritesInChunksWithTheirProgress)
{
    protocol.crlf = false;
    protocol.output = QByteArray(300000, 'g');
    const QString path = folder.filePath("big.nc");
    chosen = { path };
    EXPECT_TRUE(Run(JOB_SAVE));
    EXPECT_EQ(ReadAll(path), protocol.output);
    EXPECT_EQ(progress,
        QStringList(
            { "open 1 Writing ...", "set 1 Writing 0 of 0 Mb...", "set 1 Writing 0 of 0 Mb...", "close" }));
}

// A directory occupying the ".new" name makes the write fail before the target is touched. The old
// content must survive, the message must name the chosen path rather than the temporary one, and
// the generating flag must be cleared.
TEST_F(JobOutputTest, AFailedSaveIsReportedAndKeepsTheOldFile)
{
    const QString path = folder.filePath("kept.nc");
    ASSERT_TRUE(WriteFile(path, "old contents\n"));
    // The new file cannot be made beside it.
    ASSERT_TRUE(QDir().mkpath(path + ".new"));
    chosen = { path };
    EXPECT_FALSE(Run(JOB_SAVE));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].title, QString("Save failed"));
    EXPECT_EQ(prompts[0].text, QString("Quenmark was unable to write to '%1'").arg(path));
    EXPECT_EQ(ReadAll(path), QByteArray("old contents\n"));
    EXPECT_FALSE(jobs.Generating());
}

// The extension comes out of the remembered filter text: "G-code files (*.tap)" turns "plain" into
// "plain.tap". Saving this way leaves that filter text as it was and does not fill in
// LastExportExt.
TEST_F(JobOutputTest, ANameWithoutSuffixTakesTheRememberedExtension)
{
    SetDevice("LastMachineFileExtension", "G-code files (*.tap)");
    SetDevice("LastMachineFilePath", folder.path());
    chosen = { folder.filePath("plain") };
    EXPECT_TRUE(Run(JOB_SAVE));
    EXPECT_EQ(dialogs.value(0).folder, folder.path());
    EXPECT_TRUE(QFile::exists(folder.filePath("plain.tap")));
    EXPECT_EQ(device.Settings.value("LastExportExt").toString(), QString());
    EXPECT_EQ(device.Settings.value("LastMachineFileExtension").toString(), QString("G-code files (*.tap)"));

    // An empty answer ends the run without a message.
    chosen = { QString() };
    EXPECT_FALSE(Run(JOB_SAVE));
    EXPECT_TRUE(prompts.isEmpty());
}

// Action 1 sends, 2 uploads, 3 saves and 0 does nothing more. Generation is counted once for a
// non-zero action and not at all for 0, so the preview step alone does not ask the protocol for
// G-code.
TEST_F(JobOutputTest, APreviewActionRunsTheJobAgainFromTheChosenPoint)
{
    struct Case
    {
        int action;
        int sends, uploads;
        bool saved;
    };
    for (const Case& c : { Case { 1, 1, 0, false }, Case { 2, 0, 1, false }, Case { 3, 0, 0, true },
             Case { 0, 0, 0, false } }) {
        SCOPED_TRACE(c.action);
        protocol.sent.clear();
        protocol.uploads.clear();
        protocol.generateCalls = 0;
        // A separate file name per action keeps a file saved in one case from deciding the
        // existence check of another.
        const QString path = folder.filePath(QStringLiteral("preview%1.nc").arg(c.action));
        chosen = { path };
        // Starts as true so that the later check for false also proves the callback ran.
        bool uploadFlag = true;
        // The lambda holds this pass's locals by reference, so it has to be installed anew before
        // each run.
        jobs.runPreview = [&](CutBuilder& b, const Point2&, bool uploads) {
            uploadFlag = uploads;
            EXPECT_EQ(&b, &builder);
            JobDispatcher::PreviewAnswer answer;
            answer.accepted = true;
            answer.runRequested = true;
            answer.action = c.action;
            // Distinct values reveal a mix-up: 7, 8 and 9 must arrive as operation, path and
            // segment in that order.
            answer.values[0] = 7;
            answer.values[1] = 8;
            answer.values[2] = 9;
            return answer;
        };
        EXPECT_TRUE(Run(JOB_PREVIEW));
        EXPECT_FALSE(uploadFlag);
        EXPECT_EQ(protocol.sent.size(), c.sends);
        EXPECT_EQ(protocol.uploads.size(), c.uploads);
        EXPECT_EQ(QFile::exists(path), c.saved);
        EXPECT_EQ(protocol.generateCalls, c.action ? 1 : 0);
        if (c.action) {
            EXPECT_EQ(protocol.settings.startFrom, 1);
            EXPECT_EQ(protocol.settings.startOperation, 7);
            EXPECT_EQ(protocol.settings.startPath, 8);
            EXPECT_EQ(protocol.settings.startSegment, 9);
        }
        // The chosen start point applies to one run; left set, it would make a later job begin
        // partway through.
        EXPECT_FALSE(jobs.startFromHere.set);
        EXPECT_FALSE(jobs.Generating());
    }
}

TEST_F(JobOutputTest, TheGCodeViewListsTheLinesAndWhereEachOperationStarts)
{
    CutSetting* second = AddProfile("Outline", { AddRect(40, 40) });
    AddProfile("Never found", { AddRect(60, 10) });
    AddProfile("Pocket", { AddRect(10, 60) });
    protocol.output = "(Outline @ 1)\nG0\n(Outline @ 2)\nG1\n(Pocket @ 3)\n";
    bool loaded = false;
    bool ready = false;
    QList<int> values;
    QStringList labels;
    jobs.loadSimulation = [&](CutBuilder&, const Point2&) { loaded = true; };
    jobs.gcodeViewReady = [&] { ready = true; };
    jobs.setProgressLabel = [&](const QString& label) { labels.append(label); };
    jobs.setProgressValue = [&](int value) { values.append(value); };
    EXPECT_TRUE(Run(JOB_GCODE_VIEW));
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(ready);
    EXPECT_EQ(labels, QStringList { "Parsing G-code" });
    // The text is just 47 bytes, far below the ten-thousand-byte reporting step, so a single
    // progress value is expected.
    EXPECT_EQ(values, QList<int>({ 33 }));
    EXPECT_EQ(
        jobs.gcodeLines, QStringList({ "(Outline @ 1)", "G0", "(Outline @ 2)", "G1", "(Pocket @ 3)", "" }));
    // Two operations of one name: the second is searched after the first;
    // a missing start ends the index.
    ASSERT_EQ(jobs.operationStarts.size(), 2);
    EXPECT_EQ(jobs.operationStarts[0].first, registry.Cuts().at(0));
    EXPECT_EQ(jobs.operationStarts[0].second, 0);
    EXPECT_EQ(jobs.operationStarts[1].first, second);
    EXPECT_EQ(jobs.operationStarts[1].second, 2);
}

// Changing the protocol's output between the runs exposes the source of the sent text: the start
// must send the earlier G-code, not "changed", and leave the generate count at 1.
TEST_F(JobOutputTest, AStartWhileTheGCodeViewShowsAJobReusesItsBuffer)
{
    bool visible = false;
    jobs.gcodeViewVisible = [&] { return visible; };
    EXPECT_TRUE(Run(JOB_GCODE_VIEW));
    EXPECT_EQ(protocol.generateCalls, 1);
    visible = true;
    protocol.output = "changed\n";
    EXPECT_TRUE(Run(JOB_START));
    EXPECT_EQ(protocol.generateCalls, 1);
    ASSERT_EQ(protocol.sent.size(), 1);
    EXPECT_EQ(protocol.sent[0].gcode, QByteArray("G0 X0 Y0\nG1 X10\n"));
    // The view itself always generates afresh.
    EXPECT_TRUE(Run(JOB_GCODE_VIEW));
    EXPECT_EQ(protocol.generateCalls, 2);
}

// A failed allocation anywhere on the job's road ends that job with a
// message: the input held while the G-code is written is let back, the
// generating flag clears, the buffers go, and the next job runs.
TEST_F(JobOutputTest, AnAllocationThatFailsOnTheJobsRoadEndsOnlyThatJob)
{
    struct Case
    {
        const char* name;
        int mode;
    };
    const Case cases[] = {
        { "writing the G-code of a save", JOB_SAVE },
        { "opening the preview", JOB_PREVIEW },
        { "loading the control layout's simulation", JOB_GCODE_VIEW },
    };
    // Counts holds minus releases, so zero after a failed run means that the two balance even when
    // an exception cuts the job short.
    int held = 0;
    jobs.holdInput = [&](bool on) { held += on ? 1 : -1; };
    chosen = { folder.filePath(QStringLiteral("out.nc")) };
    int failing = 0;
    // Throws only in the hook whose mode is armed in `failing`. The save hook sits in generation,
    // which the G-code view also passes through, so the mode check keeps the cases apart; 0
    // disarms the three hooks.
    const auto failAt = [&](int mode) {
        if (failing == mode) throw std::bad_alloc();
    };
    protocol.onGenerate = [&] { failAt(JOB_SAVE); };
    jobs.runPreview = [&](CutBuilder&, const Point2&, bool) {
        failAt(JOB_PREVIEW);
        return JobDispatcher::PreviewAnswer {};
    };
    jobs.loadSimulation = [&](CutBuilder&, const Point2&) { failAt(JOB_GCODE_VIEW); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        failing = c.mode;
        EXPECT_FALSE(Run(c.mode));
        EXPECT_EQ(held, 0) << "the input is let back";
        EXPECT_FALSE(jobs.Generating());
        EXPECT_TRUE(jobs.gcode.isEmpty());
        EXPECT_TRUE(builder.results.isEmpty()) << "the job's toolpaths are given back";
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].kind, QStringLiteral("critical"));
        EXPECT_EQ(prompts[0].title, QStringLiteral("Not enough memory"));

        // Nothing of the failure stays behind.
        failing = 0;
        prompts.clear();
        // Repeating the same mode with the failure disarmed shows that no leftover flag or buffer
        // blocks the next job.
        EXPECT_TRUE(Run(c.mode));
        EXPECT_TRUE(prompts.isEmpty());
    }
}

// A line feed separates rather than ends lines, so empty text gives one empty line and "G0\n"
// gives two. Carriage returns stay in the line, and bytes are read as Latin-1, which keeps 0xB0
// and 0xFF as single characters.
TEST(JobTextTest, LinesSplitAtLineFeedsWithProgressEveryTenThousandBytes)
{
    struct Case
    {
        QByteArray text;
        QStringList lines;
    };
    const Case cases[] = {
        { "", { "" } },
        { "G0", { "G0" } },
        { "G0\n", { "G0", "" } },
        { "a\n\nb", { "a", "", "b" } },
        { "x\r\ny", { "x\r", "y" } },
        { "\xb0\xff\n", { QString::fromLatin1("\xb0\xff"), "" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(JobDispatcher::SplitLines(c.text), c.lines) << c.text.constData();

    QByteArray big;
    for (int i = 0; i < 2500; ++i)
        big += "G1 X1\n"; // 15,000 bytes
    QList<qint64> positions;
    const QStringList lines = JobDispatcher::SplitLines(big, [&](qint64 p) { positions.append(p); });
    EXPECT_EQ(lines.size(), 2501);
    // Positions are byte offsets, not line starts: lines are 6 bytes long, so 10,000 falls inside
    // one. The next step, 20,000, lies beyond the 15,000 bytes.
    EXPECT_EQ(positions, QList<qint64>({ 0, 10000 }));
}

TEST(JobTextTest, OperationStartsAreSearchedInOrder)
{
    const QStringList lines { "(A @ 1)", "x", "(B @ 2)", "(A @ 3)", "(C@ 4)" };
    EXPECT_EQ(JobDispatcher::IndexOperationStarts(lines, { "A", "B", "A" }), QList<int>({ 0, 2, 3 }));
    EXPECT_EQ(JobDispatcher::IndexOperationStarts(lines, { "B", "A", "C", "A" }), QList<int>({ 2, 3 }));
    EXPECT_EQ(JobDispatcher::IndexOperationStarts(lines, { "a" }), QList<int>());
}

// Adds nothing to the base fixture; it groups the file-streaming and log tests under their own
// name, without the extra profile and progress log.
class GCodeFileRunnerTest : public JobFixture
{
};

// The mixed line endings show that the bytes pass through without conversion. The project's
// earlier send name is back afterwards, and the file's folder is remembered for the machine.
TEST_F(GCodeFileRunnerTest, AFileIsStreamedUnchangedUnderItsBaseName)
{
    const QString path = folder.filePath("part.final.nc");
    const QByteArray content = "G0 X0\r\nG1 X5\n";
    ASSERT_TRUE(WriteFile(path, content));
    project->lastSendName = "KEEP";
    QByteArray nameWhileSending;
    chosen = { path };
    jobs.RunGCodeFile(nullptr);
    ASSERT_EQ(protocol.sent.size(), 1);
    EXPECT_EQ(protocol.sent[0].gcode, content);
    EXPECT_EQ(protocol.sent[0].second, 1);
    EXPECT_EQ(protocol.sent[0].third, 0);
    EXPECT_EQ(theApp.runType, 1);
    EXPECT_EQ(project->lastSendName, QByteArray("KEEP"));
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].mode, OpenFile);
    EXPECT_EQ(dialogs[0].title, QString("Open G-code"));
    EXPECT_EQ(dialogs[0].filters, QStringList { "G-code (*.gc *.g *.gcode *.txt *.nc *.ngc)" });
    EXPECT_EQ(device.Settings.value("LastMachineFilePath").toString(), QFileInfo(path).absolutePath());
}

// The send name is replaced only for the duration of the send, so it has to be captured inside
// SendJob. It is cut at the first dot: "part.final.nc" becomes "PART", whereas the save dialog
// would keep the inner part.
TEST_F(GCodeFileRunnerTest, TheSendNameIsTheUpperCaseBaseNameWhileItRuns)
{
    class NameProtocol : public JobProtocol
    {
    public:
        int SendJob(const QByteArray& g, int a, int b) override
        {
            name = theApp.project->lastSendName;
            return JobProtocol::SendJob(g, a, b);
        }
        QByteArray name;
    } named;
    theApp.protocol = &named;
    const QString path = folder.filePath("part.final.nc");
    ASSERT_TRUE(WriteFile(path, "G0\n"));
    chosen = { path };
    jobs.RunGCodeFile(nullptr);
    EXPECT_EQ(named.name, QByteArray("PART"));
    // Puts the fixture's protocol back before the local one is destroyed, since theApp holds a
    // plain pointer to it.
    theApp.protocol = &protocol;
}

// An empty file ends quietly, a missing one gives a message with its path, and an absent machine
// is reported before any file dialog opens.
TEST_F(GCodeFileRunnerTest, NothingIsSentForAnEmptyOrMissingFileOrAnAbsentMachine)
{
    const QString empty = folder.filePath("empty.nc");
    ASSERT_TRUE(WriteFile(empty, ""));
    project->lastSendName = "KEEP";
    chosen = { empty };
    jobs.RunGCodeFile(nullptr);
    EXPECT_TRUE(protocol.sent.isEmpty());
    EXPECT_EQ(project->lastSendName, QByteArray("KEEP"));
    EXPECT_TRUE(prompts.isEmpty());

    const QString missing = folder.filePath("missing.nc");
    chosen = { missing };
    jobs.RunGCodeFile(nullptr);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].title, QString("Open failed"));
    EXPECT_EQ(prompts[0].text, QString("Quenmark was unable to open '%1'").arg(missing));

    prompts.clear();
    dialogs.clear();
    protocol.connected = false;
    jobs.RunGCodeFile(nullptr);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].title, QString("No device found"));
    EXPECT_EQ(prompts[0].text, QString("The machine does not appear to be connected to your computer"));
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_TRUE(protocol.sent.isEmpty());
}

// Two appends give four pieces when split: the header, two rows and the empty text after the last
// line feed. Rows are compared by their ending because they begin with a timestamp; the device
// reads "unnamed" and the project field is empty.
TEST_F(GCodeFileRunnerTest, TheFirstLogAppendWritesTheHeader)
{
    jobs.AppendJobLog("ONE");
    jobs.AppendJobLog("TWO");
    const QList<QByteArray> lines = ReadAll(jobs.JobLogPath()).split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QByteArray("Timestamp,Device,Project,Sent File"));
    EXPECT_TRUE(lines[1].endsWith(",unnamed,,ONE"));
    EXPECT_TRUE(lines[2].endsWith(",unnamed,,TWO"));
    EXPECT_EQ(QFileInfo(jobs.JobLogPath()).fileName(), QString("QuenmarkJobs.csv"));

    // An unwritable log is silent and changes nothing.
    jobs.documentsFolder = folder.filePath("no/such/folder");
    jobs.AppendJobLog("THREE");
    EXPECT_FALSE(QFile::exists(jobs.JobLogPath()));
}
