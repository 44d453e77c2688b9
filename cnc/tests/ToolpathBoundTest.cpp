/*
 * Checks that toolpath generation stays within a budget of points and ends early on a cancel. The
 * budget belongs to each OP_INFO record, and the tests approach it at three depths: a
 * ToolpathWriter alone, a generator called directly on a record, and a whole build through
 * CutBuilder, which reports to the user through a reporter. A stopped build has to leave no result
 * on the operation and a message naming the setting to change, unless the user cancelled it. The
 * trochoid state is shared outside the builder, so it is reset between tests.
 */
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "cnc/ToolKind.h"
#include "cnc/ToolpathBudget.h"
#include "cnc/ToolpathWriter.h"
#include "cnc/trochoid/TrochoidState.h"

#include "CutBuildTestSupport.h"
#include "PocketTestSupport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Counts the points the record still holds. This can differ from budget.Used(), which counts
// points taken, so the tests check both against the limit.
qsizetype PointCount(const OP_INFO& info)
{
    qsizetype points = 0;
    for (const Toolpath& t : info.toolpaths)
        points += t.verts.size();
    return points;
}

// The 60 by 40 mm pocket of a 3 mm end mill, 3 mm deep, cleared with loops
// of 1 mm.
class ToolpathBound : public ::testing::Test
{
protected:
    // Trochoid() hands out state that outlives the fixture; without the reset, one test's loops
    // could influence the next.
    void TearDown() override
    {
        Trochoid() = TrochoidState {};
        builder.Reset();
    }

    // The levels follow from the 3 mm depth: a passDepth of 1 gives 3 and 0.2 gives 15. The
    // operation leaves its unique_ptr here, so a test that adds several has to remove each from
    // the registry and delete it.
    Cut_Pocket* AddTrochoidalPocket(float step, float passDepth)
    {
        auto op = MakePocketOp<Cut_Pocket>(3.0f, 0.5f);
        op->name = QStringLiteral("Rectangle pocket");
        op->finalDepth = 3.0f;
        op->passDepth = passDepth;
        op->useTrochoidal = true;
        op->trochoidDiameter = 1.0f;
        op->trochoidStepSize = step;
        op->halfCircle = true;
        Cut_Pocket* raw = op.release();
        registry.AddCut(raw);
        registry.AssignShapes({ Own(MakeRect(0, 0, 60, 40)) }, raw);
        return raw;
    }
    template<typename T> T* Own(T* shape)
    {
        owned.emplace_back(shape);
        return shape;
    }
    // With a reporter of its own, a test gets the messages there, and Shown() stays empty.
    void Build(CutBuildReporter* with = nullptr)
    {
        builder.Build(&registry, Point2(-5, -5), &setup, nullptr, with ? with : &reporter);
    }
    QString Shown() const { return reporter.boxes.isEmpty() ? QString() : reporter.boxes.first().text; }

    // Declared first and therefore destroyed last, so the shapes outlive the registry and the
    // builder that were given plain pointers to them.
    std::vector<std::unique_ptr<Shape>> owned;
    CutRegistry registry;
    CNCProjectSetup setup;
    FakeReporter reporter;
    CutBuilder builder;
};

TEST(ToolpathBudget, TheWriterTakesNoPointBeyondItsBudgetAndStopsOnACancel)
{
    struct Case
    {
        const char* name;
        qsizetype limit;
        bool cancel;
        qsizetype written; // at most
        bool exceeded;
    };
    // The loop below offers 20000 points. A limit of exactly 20000 is not exceeded, while 5000 is,
    // at the first point past it. The cancel row allows 4096 points, the most that may be written
    // before the cancel is noticed.
    const Case cases[] = {
        { "room for every point", 20000, false, 20000, false },
        { "the budget runs out", 5000, false, 5000, true },
        { "cancelled while writing", 20000, true, 4096, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OP_INFO info;
        info.budget.SetLimit(c.limit);
        int asked = 0;
        info.budget.SetCancelCheck([&] {
            ++asked;
            return c.cancel;
        });
        {
            // The inner block ends the writer before its points are counted.
            ToolpathWriter writer(&info);
            writer.BeginPath();
            for (int i = 0; i < 20000; ++i) {
                writer.vert.x = float(i);
                writer.AddPoint();
            }
            EXPECT_EQ(writer.Stopped(), c.exceeded || c.cancel);
        }
        ASSERT_EQ(info.toolpaths.size(), 1);
        EXPECT_LE(PointCount(info), c.written);
        EXPECT_LE(info.budget.Used(), c.limit);
        // The two reasons for stopping stay apart: running out of budget must not look like a
        // cancel, nor a cancel like a spent budget.
        EXPECT_EQ(info.budget.Exceeded(), c.exceeded);
        EXPECT_EQ(info.budget.Cancelled(), c.cancel);
        EXPECT_GE(asked, 1) << "the build's cancel is asked while points are written";
        // The upper bounds above would also hold for a writer that wrote nothing, so the row with
        // room for all must have every point.
        if (!c.exceeded && !c.cancel) {
            EXPECT_EQ(PointCount(info), c.limit);
        }
    }
}

// Every row builds within the budget or stops with the message; none takes
// more points than the budget, whatever the toolpaths keep in the end.
TEST_F(ToolpathBound, TrochoidalPocketSettingsBuildWithinTheBoundOrStopWithTheMessage)
{
    struct Case
    {
        float step;
        float passDepth;
        bool builds;
        const char* named; // the setting the message names
    };
    // Points grow as the step or the depth per pass shrinks. Against the first row, the second and
    // third ask for about 5 times as many, and the fourth for about 25 times, which no longer
    // fits.
    const Case cases[] = {
        { 0.5f, 1.0f, true, nullptr },
        { 0.5f, 0.2f, true, nullptr },
        { 0.1f, 1.0f, true, nullptr },
        { 0.1f, 0.2f, false,
            "Trochoidal Step Size (now 0.1 mm) or its Stepover (now 0.5 mm) or its Depth Per Pass (now 0.2 "
            "mm)" },
        // Below the form's range, as a file or a library can hold it.
        { 0.01f, 1.0f, false, "Trochoidal Step Size of 0.01 mm" },
        { 0.01f, 0.2f, false, "Trochoidal Step Size of 0.01 mm" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << ", depth per pass " << c.passDepth);
        Cut_Pocket* op = AddTrochoidalPocket(c.step, c.passDepth);
        Build();
        // A stopped operation still leaves its record in the results, emptied of points.
        ASSERT_EQ(builder.results.size(), 1);
        const OP_INFO& info = *builder.results.first();
        EXPECT_LE(info.budget.Used(), builder.pointLimit);
        EXPECT_LE(PointCount(info), builder.pointLimit);
        if (c.builds) {
            EXPECT_FALSE(builder.cancelled) << Shown().toStdString();
            ASSERT_TRUE(op->result);
            EXPECT_GT(PointCount(*op->result), 1000);
            EXPECT_TRUE(op->messages.errors.isEmpty());
        } else {
            EXPECT_TRUE(builder.cancelled);
            EXPECT_EQ(op->result, nullptr);
            EXPECT_EQ(PointCount(info), 0) << "nothing of a stopped operation is kept";
            ASSERT_EQ(reporter.boxes.size(), 1);
            EXPECT_EQ(reporter.boxes[0].kind, QStringLiteral("critical"));
            EXPECT_TRUE(Shown().contains(QStringLiteral("Rectangle pocket"))) << Shown().toStdString();
            EXPECT_TRUE(Shown().contains(QString::fromLatin1(c.named))) << Shown().toStdString();
        }
        // The operation is deleted last, since the registry would otherwise hold a dangling
        // pointer. The fresh reporter lets the next row count its own boxes from zero.
        builder.Reset();
        registry.RemoveCut(op);
        delete op;
        reporter = FakeReporter();
    }
}

// Called without a build, the generator is held by its record's budget alone:
// stopped in the middle of a level, or after the first level when the ones
// below it, which repeat its loops, would not fit.
TEST_F(ToolpathBound, TheTrochoidalPocketStopsWhereItsBudgetRunsOut)
{
    struct Case
    {
        const char* name;
        qsizetype limit;
    };
    const Case cases[] = {
        { "within the first level", 100000 },
        { "the first level fits, the other two do not", 2000000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto op = MakePocketOp<Cut_Pocket>(3.0f, 0.5f);
        op->finalDepth = 3.0f;
        op->passDepth = 1.0f;
        op->useTrochoidal = true;
        op->trochoidDiameter = 1.0f;
        op->trochoidStepSize = 0.1f;
        auto info = MakePocketInfo(op.get(), { MakeRect(0, 0, 60, 40) });
        info->budget.SetLimit(c.limit);
        builder.GeneratePocketOp(info, false, nullptr);
        EXPECT_TRUE(info->budget.Exceeded());
        EXPECT_LE(info->budget.Used(), c.limit);
        EXPECT_LE(PointCount(*info), c.limit);
        builder.DeleteGenerated();
        // TearDown runs once after all rows, so each row clears the shared state itself.
        Trochoid() = TrochoidState {};
    }
}

// Settings whose output a low estimate already puts past the budget are
// refused before their generator runs.
TEST_F(ToolpathBound, SettingsThatCannotFitAreRefusedBeforeTheGeneratorRuns)
{
    struct Case
    {
        const char* name;
        int type;
        float passDepth;
        float stepOver;
        const char* named;
    };
    const Case cases[] = {
        { "profile, a fine depth per pass", OpType_Profile, 0.01f, 0.0f, "Depth Per Pass (now 0.01 mm)" },
        { "profile, an ordinary depth per pass", OpType_Profile, 1.0f, 0.0f, nullptr },
        { "raster pocket, a fine stepover", OpType_Pocket, 0.1f, 0.002f, "Stepover (now 0.002 mm)" },
        { "raster pocket, an ordinary stepover", OpType_Pocket, 0.1f, 2.0f, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int generated = 0;
        // The counter stands in for the real generator: 0 calls shows a refusal beforehand, 1
        // shows that the estimate let the settings through, and neither costs the time of real
        // toolpaths.
        builder.generatorOverrides[c.type] = [&](const std::shared_ptr<OP_INFO>&, Shape*) { ++generated; };
        Cut_Cnc* op = nullptr;
        if (c.type == OpType_Profile) {
            auto* profile = new Cut_Profile;
            // A fine outline of 2000 points, 300 mm deep.
            QList<Point2> corners;
            // At 0.01 mm per pass, 300 mm takes 30000 levels of 2000 points, 60 million in all; at
            // 1 mm it is 600000.
            for (int i = 0; i < 2000; ++i) {
                const double a = 2 * M_PI * i / 2000;
                corners.append({ float(100 + 90 * std::cos(a)), float(100 + 90 * std::sin(a)) });
            }
            registry.AddCut(profile);
            registry.AssignShapes({ Own(MakePolygon(corners)) }, profile);
            profile->finalDepth = 300.0f;
            op = profile;
        } else {
            auto* pocket = new Cut_Pocket;
            pocket->pocketMethod = 1;
            pocket->stepOver = c.stepOver;
            registry.AddCut(pocket);
            // Across the 400 mm side, a stepover of 0.002 mm means 200000 rows on each of 30 / 0.1
            // = 300 levels; 2 mm means 200 rows.
            registry.AssignShapes({ Own(MakeRect(0, 0, 600, 400)) }, pocket);
            pocket->finalDepth = 30.0f;
            op = pocket;
        }
        op->name = QStringLiteral("Fine cut");
        op->ToolDef.type = ToolKind_EndMill;
        op->ToolDef.diameter = 3.0f;
        op->ToolDef.length = 400.0f;
        op->startDepth = 0.0f;
        op->passDepth = c.passDepth;
        op->spindleSpeed = 12000.0f;
        Build();
        if (c.named) {
            EXPECT_EQ(generated, 0);
            EXPECT_TRUE(builder.cancelled);
            ASSERT_EQ(reporter.boxes.size(), 1);
            EXPECT_TRUE(Shown().contains(QStringLiteral("Fine cut"))) << Shown().toStdString();
            EXPECT_TRUE(Shown().contains(QString::fromLatin1(c.named))) << Shown().toStdString();
        } else {
            EXPECT_EQ(generated, 1);
            EXPECT_TRUE(op->messages.errors.isEmpty()) << op->messages.errors.join(' ').toStdString();
        }
        builder.Reset();
        // The override refers to this row's counter, which ends with the loop body, so it must not
        // remain for the next row.
        builder.generatorOverrides.clear();
        registry.RemoveCut(op);
        delete op;
        reporter = FakeReporter();
    }
}

TEST_F(ToolpathBound, ACancelReachesTheTrochoidalLoopsAtOnce)
{
    // Three levels of loops 0.1 mm apart: seconds of work, well within the budget.
    Cut_Pocket* op = AddTrochoidalPocket(0.1f, 1.0f);
    CancellingReporter cancelling;
    Build(&cancelling);
    // Read directly after the build returns, so the checks below add nothing to the time.
    const qint64 returned = cancelling.clock.elapsed();
    ASSERT_GE(cancelling.clickedAt, 0) << "the build ended before Cancel was clicked";
    EXPECT_TRUE(builder.cancelled);
    EXPECT_EQ(op->result, nullptr);
    // The whole build would take seconds, so returning within one shows that the cancel is noticed
    // inside the loops and not only once they are finished.
    EXPECT_LT(returned - cancelling.clickAfter, 1000) << "returned " << returned << " ms after the start";
}

} // namespace
