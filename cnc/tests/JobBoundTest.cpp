#include "cnc/Cut_Drill.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/ToolKind.h"
#include "cnc/ToolpathWriter.h"
#include "cnc/trochoid/TrochoidState.h"

#include "CutBuildTestSupport.h"
#include "PocketTestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <new>

namespace {

qsizetype JobPoints(const CutBuilder& builder)
{
    qsizetype points = 0;
    for (const auto& info : builder.results)
        points += CutBuilder::PointsOf(*info);
    return points;
}

// A job of several pockets on one 60 by 40 mm rectangle, as a user makes it
// with the Duplicate button: a 3 mm end mill 3 mm deep.
class JobBound : public ::testing::Test
{
protected:
    void TearDown() override
    {
        Trochoid() = TrochoidState {};
        builder.Reset();
        const QList<CutSetting*> cuts = registry.Cuts();
        for (CutSetting* op : cuts) {
            registry.RemoveCut(op);
            delete op;
        }
    }

    Cut_Pocket* AddPocket(const QString& name, bool trochoidal, float passDepth, float stepOver = 0.6f)
    {
        auto op = MakePocketOp<Cut_Pocket>(3.0f, stepOver);
        op->name = name;
        op->finalDepth = 3.0f;
        op->passDepth = passDepth;
        op->useTrochoidal = trochoidal;
        op->trochoidDiameter = 1.0f;
        op->trochoidStepSize = 0.1f;
        op->spindleSpeed = 18000.0f;
        Cut_Pocket* raw = op.release();
        registry.AddCut(raw);
        registry.AssignShapes({ rect }, raw);
        return raw;
    }
    // Counts the generators that ran and passes on to the built-in one.
    void CountGenerated()
    {
        builder.generatorOverrides[OpType_Pocket] = [this](const std::shared_ptr<OP_INFO>& info, Shape*) {
            ++generated;
            builder.GeneratePocketOp(info, false, nullptr);
        };
    }
    void Build() { builder.Build(&registry, Point2(-5, -5), &setup, nullptr, &reporter); }
    QString Shown() const { return reporter.boxes.isEmpty() ? QString() : reporter.boxes.first().text; }

    std::unique_ptr<PathShape> owned { MakeRect(0, 0, 60, 40) };
    PathShape* rect = owned.get();
    CutRegistry registry;
    CNCProjectSetup setup;
    FakeReporter reporter;
    CutBuilder builder;
    int generated = 0;
};

// The job's operations are held to the bound together: each of these is
// within the budget of one operation. A job whose low estimates exceed the
// bound stops at its first operation, before anything is generated; one
// whose estimates fit but whose output does not stops where the job's room
// runs out, its fragment given back. Either way the message names every
// operation that fills the job and the settings that make it so.
TEST_F(JobBound, AJobOverTheBoundStopsWithTheOperationsAndTheirSettingsNamed)
{
    enum Outcome
    {
        Builds,
        RefusedUpFront,
        StoppedAtTheRoom,
    };
    struct Case
    {
        const char* name;
        int copies;
        float passDepth;
        Outcome outcome;
    };
    const Case cases[] = {
        // The six trochoidal pockets of the Duplicate button: some 8.8 M
        // points each, six times the memory of one.
        { "six trochoidal pockets", 6, 0.4f, RefusedUpFront },
        { "two of them", 2, 0.4f, StoppedAtTheRoom },
        { "one of them in three levels", 1, 1.0f, Builds },
        { "three of them in one level each", 3, 3.0f, Builds },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.copies; ++i)
            AddPocket(QStringLiteral("Trochoidal pocket %1").arg(i + 1), true, c.passDepth);
        CountGenerated();
        Build();
        ASSERT_EQ(builder.results.size(), c.copies);
        EXPECT_LE(JobPoints(builder), builder.jobPointLimit);
        for (const auto& info : builder.results)
            EXPECT_LE(info->budget.Used(), builder.jobPointLimit);
        if (c.outcome == Builds) {
            EXPECT_FALSE(builder.cancelled) << Shown().toStdString();
            EXPECT_EQ(generated, c.copies);
            EXPECT_GT(JobPoints(builder), 1'000'000);
        } else {
            EXPECT_TRUE(builder.cancelled);
            EXPECT_EQ(generated, c.outcome == RefusedUpFront ? 0 : 1);
            EXPECT_EQ(JobPoints(builder), 0) << "nothing of a stopped job is kept";
            ASSERT_EQ(reporter.boxes.size(), 1);
            EXPECT_EQ(reporter.boxes[0].kind, QStringLiteral("critical"));
            const QString text = Shown();
            EXPECT_TRUE(text.contains(QStringLiteral("more than a job can hold"))) << text.toStdString();
            for (int i = 0; i < c.copies; ++i) {
                SCOPED_TRACE(i);
                EXPECT_TRUE(text.contains(QStringLiteral("'Trochoidal pocket %1' (#%1)").arg(i + 1)))
                    << text.toStdString();
            }
            EXPECT_TRUE(text.contains(QStringLiteral("Trochoidal Step Size (now 0.1 mm)")))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("Stepover (now 0.6 mm)"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("Depth Per Pass (now 0.4 mm)"))) << text.toStdString();
        }
        TearDown();
        reporter = FakeReporter();
        generated = 0;
    }
}

// Estimates stay below what the generators make, so a job can still fill
// its room while it is generated: the writers then hold the whole job, not
// only each operation, to the bound, and a result reused from the last
// build counts as much as a new one.
TEST_F(JobBound, WhatTheJobHoldsAlreadyCountsAndTheWritersStopAtTheJobsRoom)
{
    // Plain offset pockets: some 4,000 points each.
    AddPocket(QStringLiteral("First pocket"), false, 0.5f, 0.3f);
    Build();
    ASSERT_FALSE(builder.cancelled) << Shown().toStdString();
    const qsizetype one = JobPoints(builder);
    ASSERT_GT(one, 1000);

    struct Case
    {
        const char* name;
        qsizetype jobLimit;
        bool builds;
    };
    const Case cases[] = {
        { "room for both", 3 * one, true },
        // The first is reused and holds its points; the second's estimate
        // fits beside them, its output does not.
        { "room for one and a half", one + one / 2, false },
    };
    Cut_Pocket* second = AddPocket(QStringLiteral("Second pocket"), false, 0.5f, 0.3f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        builder.Reset();
        reporter = FakeReporter();
        second->ClearResults();
        generated = 0;
        builder.jobPointLimit = c.jobLimit;
        CountGenerated();
        Build();
        EXPECT_EQ(generated, 1) << "the first pocket's result is reused";
        EXPECT_LE(JobPoints(builder), c.jobLimit);
        if (c.builds) {
            EXPECT_FALSE(builder.cancelled) << Shown().toStdString();
            EXPECT_NEAR(double(JobPoints(builder)), 2.0 * double(one), 0.05 * double(one));
        } else {
            EXPECT_TRUE(builder.cancelled);
            EXPECT_EQ(second->result, nullptr);
            const QString text = Shown();
            EXPECT_TRUE(text.contains(QStringLiteral("more than a job can hold"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("'First pocket' (#1)"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("'Second pocket' (#2)"))) << text.toStdString();
            // It ran out of the room the first one left it, so it makes at
            // least that much, whatever its estimate said.
            const QRegularExpression count(QStringLiteral("'Second pocket' \\(#2\\) makes at least (\\d+)"));
            const QRegularExpressionMatch match = count.match(text);
            ASSERT_TRUE(match.hasMatch()) << text.toStdString();
            EXPECT_GE(match.captured(1).toLongLong(), c.jobLimit - one) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("Stepover (now 0.3 mm)"))) << text.toStdString();
        }
    }
}

// A failed allocation in a generator ends the job with a message naming the
// operation: the build returns, gives the operation's memory back and
// generates nothing after it.
TEST_F(JobBound, AnAllocationThatFailsInAGeneratorEndsTheJobWithAMessage)
{
    Cut_Pocket* first = AddPocket(QStringLiteral("Big pocket"), true, 0.4f);
    Cut_Pocket* second = AddPocket(QStringLiteral("Next pocket"), false, 1.0f);
    builder.pointLimit = builder.jobPointLimit = 1'000'000'000;
    builder.generatorOverrides[OpType_Pocket] = [&](const std::shared_ptr<OP_INFO>& info, Shape*) {
        ++generated;
        ToolpathWriter writer(info.get());
        writer.BeginPath();
        for (int i = 0; i < 1000; ++i) {
            writer.vert.x = float(i);
            writer.AddPoint();
        }
        throw std::bad_alloc();
    };
    Build();
    EXPECT_EQ(generated, 1);
    EXPECT_TRUE(builder.cancelled);
    EXPECT_EQ(first->result, nullptr);
    EXPECT_EQ(second->result, nullptr);
    EXPECT_EQ(JobPoints(builder), 0) << "what the generator made is given back";
    EXPECT_EQ(reporter.finishes, 1) << "the progress dialog closes";
    const QString text = Shown();
    EXPECT_TRUE(text.contains(QStringLiteral("not enough memory"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("'Big pocket' (#1)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Trochoidal Step Size (now 0.1 mm)"))) << text.toStdString();

    // The builder is whole: the next build of a job that fits goes through.
    builder.Reset();
    builder.generatorOverrides.clear();
    reporter = FakeReporter();
    first->useTrochoidal = false;
    first->passDepth = 1.0f;
    Build();
    EXPECT_FALSE(builder.cancelled) << Shown().toStdString();
    EXPECT_NE(first->result, nullptr);
    EXPECT_NE(second->result, nullptr);
}

// Each drill hole goes down and up at every peck: a peck a hair thin is
// refused before the generator runs, and the message names the peck depth.
TEST_F(JobBound, ADrillsBudgetMessageNamesItsPeckDepth)
{
    QList<Shape*> holes;
    std::vector<std::unique_ptr<Shape>> circles;
    for (int i = 0; i < 200; ++i) {
        circles.emplace_back(MakeCircle(float(5 + (i % 20) * 10), float(5 + (i / 20) * 10), 1.5f));
        holes.append(circles.back().get());
    }
    struct Case
    {
        float peck;
        bool builds;
    };
    for (const Case& c : { Case { 0.5f, true }, Case { 0.0001f, false } }) {
        SCOPED_TRACE(c.peck);
        auto* drill = new Cut_Drill;
        drill->name = QStringLiteral("Holes");
        drill->ToolDef.type = ToolKind_Drill;
        drill->ToolDef.diameter = 3.0f;
        drill->ToolDef.length = 20.0f;
        drill->drillEntryType = 1;
        drill->startDepth = 0.0f;
        drill->finalDepth = 10.0f;
        drill->passDepth = c.peck;
        drill->spindleSpeed = 12000.0f;
        registry.AddCut(drill);
        registry.AssignShapes(holes, drill);
        builder.generatorOverrides[OpType_Drill] = [this](const std::shared_ptr<OP_INFO>& info, Shape*) {
            ++generated;
            builder.GenerateDrillOp(info);
        };
        Build();
        if (c.builds) {
            EXPECT_FALSE(builder.cancelled) << Shown().toStdString();
            EXPECT_EQ(generated, 1);
            // Every hole: a rapid above it, the top, 20 pecks down and 19 up, and the lift.
            EXPECT_GE(JobPoints(builder), 200 * 2 * 20);
            EXPECT_LE(builder.EstimatedPoints(*builder.results.first()), JobPoints(builder))
                << "the estimate stays below what the drill makes";
        } else {
            EXPECT_TRUE(builder.cancelled);
            EXPECT_EQ(generated, 0);
            EXPECT_TRUE(Shown().contains(QStringLiteral("'Holes' (#1)"))) << Shown().toStdString();
            EXPECT_TRUE(Shown().contains(QStringLiteral("Peck Depth (now 0.0001 mm)")))
                << Shown().toStdString();
        }
        TearDown();
        reporter = FakeReporter();
        generated = 0;
    }
}

} // namespace
