#include "mainwindow/commands/FullNestTestRun.h"

#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/PathShape.h"
#include "undo/UndoManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(FullNestTestOptions, ParsesEachOptionAndIgnoresTheRest)
{
    const FullNestTestOptions none = ParseFullNestTestArguments({ "--other=3", "fullnest-trim=1", "-d" });
    EXPECT_EQ(none.cluster, -1);
    EXPECT_EQ(none.trim, -1);
    EXPECT_EQ(none.insert, 0);
    EXPECT_EQ(none.rotation, -1.0);
    EXPECT_EQ(none.advanceStall, 0.0);
    EXPECT_EQ(none.partKey, -1);

    const FullNestTestOptions o = ParseFullNestTestArguments({
        "--fullnest-cluster=12",
        "--fullnest-rotation=45.5",
        "--fullnest-trim=x",
        "--fullnest-batch=4",
        "--fullnest-insert=3",
        "--fullnest-nearby=0",
        "--fullnest-separate=250",
        "--fullnest-progressive=1",
        "--fullnest-density=7",
        "--fullnest-slots=0",
        "--fullnest-multipage=1",
        "--fullnest-advance-stall=2.5",
        "--fullnest-allsheets=1",
        "--fullnest-partkey=3",
        "--fullnest-partkey=40",
        "--FULLNEST-batch=9",
    });
    EXPECT_EQ(o.cluster, 12);
    EXPECT_DOUBLE_EQ(o.rotation, 45.5);
    // Unreadable counts as 0.
    EXPECT_EQ(o.trim, 0);
    EXPECT_EQ(o.batch, 4);
    EXPECT_EQ(o.insert, 3);
    EXPECT_EQ(o.nearby, 0);
    EXPECT_EQ(o.separate, 250);
    EXPECT_EQ(o.progressive, 1);
    EXPECT_EQ(o.density, 7);
    EXPECT_EQ(o.closeSlots, 0);
    EXPECT_EQ(o.multipage, 1);
    // The stall option is not the advance option.
    EXPECT_EQ(o.advance, -1);
    EXPECT_DOUBLE_EQ(o.advanceStall, 2.5);
    EXPECT_EQ(o.allSheets, 1);
    // The later occurrence wins.
    EXPECT_EQ(o.partKey, 40);
    // The value is everything after the first "=".
    EXPECT_EQ(ParseFullNestTestArguments({ "--fullnest-batch=5=6" }).batch, 0);
    EXPECT_EQ(ParseFullNestTestArguments({ "--fullnest-advance=30" }).advance, 30);
}

TEST(FullNestTestOptions, ApplyChangesOnlyWhatWasGiven)
{
    FullNestTestJobSettings stored;
    stored.rotation = 30.0;
    stored.density = 2;
    stored.clusterThreads = 40;
    stored.multiPage = true;
    stored.autoAdvance = 15;

    FullNestTestJobSettings unchanged = stored;
    ApplyFullNestTestOptions(ParseFullNestTestArguments({}), unchanged);
    EXPECT_EQ(unchanged, stored);
    EXPECT_DOUBLE_EQ(unchanged.SeparatorShare(0.25), 0.25);

    struct Case
    {
        const char* argument;
        std::function<bool(const FullNestTestJobSettings&)> holds;
    };
    const Case cases[] = {
        { "--fullnest-cluster=0", [](auto& s) { return !s.clustering && s.clusterThreads == 1; } },
        { "--fullnest-cluster=60", [](auto& s) { return s.clustering && s.clusterThreads == 60; } },
        { "--fullnest-cluster=-2", [](auto& s) { return s.clustering && s.clusterThreads == 40; } },
        { "--fullnest-rotation=0", [](auto& s) { return s.rotation == 0.0; } },
        { "--fullnest-rotation=-5", [](auto& s) { return s.rotation == 30.0; } },
        { "--fullnest-density=7", [](auto& s) { return s.density == 2; } },
        { "--fullnest-density=5", [](auto& s) { return s.density == 5; } },
        { "--fullnest-separate=250", [](auto& s) { return s.SeparatorShare(0.25) == 1.0; } },
        { "--fullnest-separate=40", [](auto& s) { return s.SeparatorShare(0.25) == 0.4; } },
        { "--fullnest-trim=junk", [](auto& s) { return s.trim == 0; } },
        { "--fullnest-batch=-1", [](auto& s) { return s.batch == -1; } },
        { "--fullnest-multipage=0", [](auto& s) { return !s.multiPage; } },
        { "--fullnest-advance=-1", [](auto& s) { return s.autoAdvance == 15; } },
        { "--fullnest-advance=50", [](auto& s) { return s.autoAdvance == 50; } },
        { "--fullnest-advance-stall=1.5",
            [](auto& s) { return s.autoAdvance == 15 && s.advanceStall == 1.5; } },
        { "--fullnest-allsheets=1", [](auto& s) { return s.allSheetsOverride == 1 && !s.allSheets; } },
        { "--fullnest-partkey=40", [](auto& s) { return s.partKey && s.keyLayer == 29; } },
        { "--fullnest-partkey=-3", [](auto& s) { return !s.partKey && s.keyLayer == 0; } },
        { "--fullnest-partkey=0", [](auto& s) { return s.partKey && s.keyLayer == 0; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        FullNestTestJobSettings s = stored;
        ApplyFullNestTestOptions(ParseFullNestTestArguments({ QString::fromLatin1(c.argument) }), s);
        EXPECT_TRUE(c.holds(s));
    }
}

// Records the steps the run takes.
class FakeSession : public FullNestTestSession
{
public:
    explicit FakeSession(QStringList& steps)
        : steps(steps)
    {
    }
    void CreateJob(const QList<Shape*>& shapes) override
    {
        steps << QStringLiteral("create %1").arg(shapes.size());
    }
    FullNestTestJobSettings JobSettings() const override { return settings; }
    void SetJobSettings(const FullNestTestJobSettings& s) override
    {
        settings = s;
        steps << QStringLiteral("settings partkey %1 layer %2").arg(s.partKey).arg(s.keyLayer);
    }
    void ComputeGeometry() override { steps << QStringLiteral("geometry"); }
    void PickLargestAsContainer() override { steps << QStringLiteral("container"); }
    bool Prepare(QString& error) override
    {
        steps << QStringLiteral("prepare");
        if (!prepares) error = QStringLiteral("There are no shapes to nest.");
        return prepares;
    }
    void Start(QObject* receiver) override
    {
        steps << (receiver ? QStringLiteral("start") : QStringLiteral("start without receiver"));
    }
    void Stop() override { steps << QStringLiteral("stop"); }
    void CheckLayout() override { steps << QStringLiteral("check"); }
    void RunInsertTest(int seconds) override { steps << QStringLiteral("insert %1").arg(seconds); }
    bool ApplyResult(QString& error, int outputMode) override
    {
        steps << QStringLiteral("apply %1").arg(outputMode);
        error = QStringLiteral("No parts were placed.");
        return false;
    }
    void Reset() override { steps << QStringLiteral("reset"); }
    void DeleteJob() override { steps << QStringLiteral("delete job"); }

    QStringList& steps;
    FullNestTestJobSettings settings;
    bool prepares = true;
};

class FullNestTestRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        project = std::make_unique<Project>();
        project->MakeCurrent();
        UndoManager::Instance().Clear();
        auto* box = new PathShape;
        box->AddVert(Point2 { 0, 0 });
        box->AddVert(Point2 { 10, 0 });
        box->AddVert(Point2 { 10, 10 });
        box->AddPrim(Prim::Line, 0, 1);
        box->AddPrim(Prim::Line, 1, 2);
        box->AddPrim(Prim::Line, 2, 0);
        project->AddShape(box, true);
        project->fileName = folder.filePath(QStringLiteral("job.qnpj"));
    }
    void TearDown() override
    {
        UndoManager::Instance().Clear();
        project.reset();
    }
    // Starts the run and waits until it asks to quit; the quit delay, -1
    // when it never asked.
    int Run(int seconds, const QStringList& arguments, bool prepares = true)
    {
        auto session = std::make_unique<FakeSession>(steps);
        session->prepares = prepares;
        int delay = -1;
        StartFullNestTest(
            &owner, [this] { return project.get(); }, seconds, arguments, std::move(session),
            [&delay](int ms) { delay = ms; });
        (void)QTest::qWaitFor([&delay] { return delay >= 0; }, 10000);
        return delay;
    }
    QString KeyFile() const { return folder.filePath(QStringLiteral("FullNestKeyTest.kxpj2")); }

    QTemporaryDir folder;
    std::unique_ptr<Project> project;
    QObject owner;
    QStringList steps;
};

TEST_F(FullNestTestRunTest, WithoutOptionsItNestsAndQuitsAtOnceWritingNothing)
{
    EXPECT_EQ(Run(0, {}), 0);
    EXPECT_EQ(steps,
        (QStringList { "create 1", "settings partkey 0 layer 0", "geometry", "container", "prepare", "start",
            "stop", "check", "reset", "delete job" }));
    EXPECT_FALSE(QFile::exists(KeyFile()));
}

TEST_F(FullNestTestRunTest, APartKeyAppliesWritesTheKeyFileAndWaitsASecond)
{
    EXPECT_EQ(Run(0, { "--fullnest-partkey=40", "--fullnest-insert=2" }), 1000);
    EXPECT_EQ(steps,
        (QStringList { "create 1", "settings partkey 1 layer 29", "geometry", "container", "prepare", "start",
            "stop", "check", "insert 2", "apply 0", "reset", "delete job" }));
    // The apply failed; the project is written all the same.
    QFile written(KeyFile());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_GT(written.size(), 0);
}

TEST_F(FullNestTestRunTest, AFailedPreparationStillRunsTheWholeFinish)
{
    EXPECT_EQ(Run(5, { "--fullnest-partkey=2" }, false), 1000);
    EXPECT_EQ(steps,
        (QStringList { "create 1", "settings partkey 1 layer 2", "geometry", "container", "prepare", "stop",
            "check", "apply 0", "reset", "delete job" }));
    EXPECT_TRUE(QFile::exists(KeyFile()));
}

TEST_F(FullNestTestRunTest, TheRunLastsItsSeconds)
{
    QElapsedTimer clock;
    clock.start();
    auto session = std::make_unique<FakeSession>(steps);
    int delay = -1;
    StartFullNestTest(
        &owner, [this] { return project.get(); }, 1, {}, std::move(session),
        [&delay](int ms) { delay = ms; });
    EXPECT_EQ(steps.last(), QStringLiteral("start"));
    // Checks that the run does not end half way; a wait a busy machine
    // stretched past the second proves nothing and is not checked.
    QTest::qWait(500);
    if (clock.elapsed() < 900) {
        EXPECT_EQ(delay, -1);
    }
    EXPECT_TRUE(QTest::qWaitFor([&delay] { return delay >= 0; }, 10000));
    EXPECT_EQ(delay, 0);
    EXPECT_GE(clock.elapsed(), 950);
}

TEST_F(FullNestTestRunTest, AnUnwritableFolderOrNoEngineEndsTheRunQuietly)
{
    // No engine: nothing runs, the program ends.
    int delay = -1;
    StartFullNestTest(
        &owner, [this] { return project.get(); }, 3, {}, nullptr, [&delay](int ms) { delay = ms; });
    EXPECT_EQ(delay, 0);

    project->fileName = folder.filePath(QStringLiteral("missing/job.qnpj"));
    EXPECT_EQ(Run(0, { "--fullnest-partkey=1" }), 1000);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("missing/FullNestKeyTest.kxpj2"))));
    EXPECT_EQ(steps.last(), QStringLiteral("delete job"));
}

TEST(FullNestKeyTestPath, BesideTheProjectOrInTheWorkingFolder)
{
    Project project;
    project.fileName = QStringLiteral("/some/where/job.qnpj");
    EXPECT_EQ(FullNestKeyTestPath(project), QStringLiteral("/some/where/FullNestKeyTest.kxpj2"));
    project.fileName.clear();
    EXPECT_EQ(FullNestKeyTestPath(project),
        QDir(QDir::currentPath()).filePath(QStringLiteral("FullNestKeyTest.kxpj2")));
}

} // namespace

namespace {

TEST(FullNestTestSwitch, TakesTheSecondsAndTheArgumentsAfterIt)
{
    int seconds = -1;
    QStringList rest;
    EXPECT_FALSE(FindFullNestTestSwitch({ "Quenmark", "-d", "job.qnpj" }, seconds, rest));
    EXPECT_EQ(seconds, -1);
    ASSERT_TRUE(FindFullNestTestSwitch(
        { "Quenmark", "-d", "--fullnest-test=30", "--fullnest-partkey=2", "x" }, seconds, rest));
    EXPECT_EQ(seconds, 30);
    EXPECT_EQ(rest, (QStringList { "--fullnest-partkey=2", "x" }));
    ASSERT_TRUE(FindFullNestTestSwitch({ "Quenmark", "--fullnest-test=soon" }, seconds, rest));
    EXPECT_EQ(seconds, 0);
    EXPECT_TRUE(rest.isEmpty());
}

} // namespace
