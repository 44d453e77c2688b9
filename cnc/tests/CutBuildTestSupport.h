/*
 * Gives the build tests a project that takes a few lines to set up and a reporter that answers
 * dialogs from preset values. A test adds operations with their shapes to the registry, replaces
 * toolpath generators through Record, then calls Build and reads the builder's results, the
 * operations, the recorded calls and the reporter's logs. One builder, setup and registry serve a
 * whole test, so a repeated build goes through Rebuild, which resets the builder and the logs but
 * leaves the registry and setup alone.
 */
#pragma once

#include "cnc/CNCProjectSetup.h"
#include "cnc/CutBuildReporter.h"
#include "cnc/Cut_Cnc.h"
#include "cnc/ToolpathWriter.h"
#include "cnc/builder/CutBuilder.h"
#include "core/CutRegistry.h"
#include "shapes/PathShape.h"

#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

// Records what a build shows and answers its questions as told.
struct FakeReporter : CutBuildReporter
{
    struct Box
    {
        QString kind;
        QString title;
        QString text;
        QStringList buttons;
    };

    void Start(int max) override
    {
        ++starts;
        maximum = max;
    }
    void SetValue(int value) override { values.append(value); }
    void SetLabel(const QString& text) override { labels.append(text); }
    // Counts polls from 1 and reports a cancel on the one that equals cancelAtPoll: 2 lets the
    // first pass and stops at the second. The default -1 is never reached, and a poll after the
    // chosen one answers false again.
    bool WasCanceled() override { return ++cancelPolls == cancelAtPoll; }
    void Finish() override { ++finishes; }

    void ShowCritical(const QString& title, const QString& text) override
    {
        boxes.append({ "critical", title, text, {} });
    }
    bool AskCritical(const QString& title, const QString& text) override
    {
        boxes.append({ "askCritical", title, text, {} });
        return criticalAnswer;
    }
    int AskWarningChoice(const QString& title, const QString& text, const QString& first,
        const QString& second, const QString& third) override
    {
        boxes.append({ "choice", title, text, { first, second, third } });
        return choiceAnswer;
    }
    bool AskWarningTwoButtons(
        const QString& title, const QString& text, const QString& accept, const QString& reject) override
    {
        boxes.append({ "twoButtons", title, text, { accept, reject } });
        return twoButtonAnswer;
    }

    int starts = 0;
    int maximum = -1;
    QList<int> values;
    QStringList labels;
    int cancelPolls = 0;
    int cancelAtPoll = -1; // the poll that reports a cancel
    int finishes = 0;
    QList<Box> boxes;
    bool criticalAnswer = false;
    int choiceAnswer = 0;
    bool twoButtonAnswer = true;
};

// Clicks Cancel a while after the build started and notes when.
struct CancellingReporter : FakeReporter
{
    void Start(int max) override
    {
        FakeReporter::Start(max);
        clock.start();
    }
    bool WasCanceled() override
    {
        ++cancelPolls;
        // The click is noted at the first poll that finds the delay over, so clickedAt can exceed
        // clickAfter when polls are far apart. Once set it stays, and later polls keep reporting
        // the cancel.
        if (clickedAt < 0 && clock.isValid() && clock.elapsed() >= clickAfter) clickedAt = clock.elapsed();
        return clickedAt >= 0;
    }

    QElapsedTimer clock;
    qint64 clickAfter = 300;
    qint64 clickedAt = -1;
};

// Needs at least one corner, since the first is read unchecked. The last line returns to the first
// vertex's index instead of adding a copy of it, so four corners give four vertices and four
// lines. The caller owns the result.
inline PathShape* MakePolygon(const QList<Point2>& corners)
{
    auto* path = new PathShape;
    const int first = path->AddVert(corners.first());
    int previous = first;
    for (int i = 1; i < corners.size(); ++i) {
        const int v = path->AddVert(corners[i]);
        path->AddPrim(Prim::Line, previous, v);
        previous = v;
    }
    path->AddPrim(Prim::Line, previous, first);
    return path;
}

inline PathShape* MakeRect(float x, float y, float w, float h)
{
    return MakePolygon({ { x, y }, { x + w, y }, { x + w, y + h }, { x, y + h } });
}

inline PathShape* MakeEllipse(float cx, float cy, float rx, float ry, int sides)
{
    QList<Point2> corners;
    for (int i = 0; i < sides; ++i) {
        const double a = 2 * M_PI * i / sides;
        corners.append({ float(cx + rx * std::cos(a)), float(cy + ry * std::sin(a)) });
    }
    return MakePolygon(corners);
}

inline PathShape* MakeCircle(float cx, float cy, float r, int sides = 32)
{
    return MakeEllipse(cx, cy, r, r, sides);
}

// A registry, a setup and a builder whose generators are replaced by one
// that follows every working path at Z -1 and records the call.
class CutBuildTest : public ::testing::Test
{
public:
    template<typename T> T* AddOp(const QList<Shape*>& shapes)
    {
        auto* op = new T;
        op->startDepth = 0;
        op->finalDepth = 3;
        // A zero pass depth is an error that stops the job, so a usable value is set here; tests
        // that want a message overwrite it afterwards.
        op->passDepth = 1;
        op->spindleSpeed = 5000;
        registry.AddCut(op);
        if (!shapes.isEmpty()) registry.AssignShapes(shapes, op);
        return op;
    }

    template<typename T> T* Own(T* shape)
    {
        owned.emplace_back(shape);
        return shape;
    }
    PathShape* Rect(float x, float y, float w = 10, float h = 10) { return Own(MakeRect(x, y, w, h)); }

    // The recording generator for these operation types.
    void Record(std::initializer_list<int> types)
    {
        for (int type : types) {
            builder.generatorOverrides[type] = [this](
                                                   const std::shared_ptr<OP_INFO>& info, Shape* workingPath) {
                generated.append(info->operation);
                ToolpathWriter writer(info.get());
                // A generator called once per path is handed that path; one called per operation
                // gets null and takes the whole list.
                const QList<Shape*> paths = workingPath ? QList<Shape*> { workingPath } : info->workingShapes;
                for (Shape* s : paths) {
                    PathShape* path = s->GetPath();
                    if (!path) continue;
                    writer.BeginPath();
                    for (const Vert& v : path->verts()) {
                        writer.vert.x = v.pos.x;
                        writer.vert.y = v.pos.y;
                        writer.vert.z = -1;
                        writer.vert.feed = 10;
                        writer.AddPoint();
                    }
                }
            };
        }
    }

    void Build(const QJsonObject* device = nullptr)
    {
        builder.Build(&registry, origin, &setup, device, &reporter);
    }
    // A second build, as the job dispatch does it: the same builder, reset.
    void Rebuild()
    {
        builder.Reset();
        // A fresh reporter also drops preset answers and cancelAtPoll, so a second build runs with
        // the defaults.
        reporter = FakeReporter();
        generated.clear();
        Build();
    }

    std::vector<std::unique_ptr<Shape>> owned; // outlives the registry and the builder
    CutRegistry registry;
    CNCProjectSetup setup;
    FakeReporter reporter;
    Point2 origin { -5, -5 };
    QList<CutSetting*> generated;
    CutBuilder builder;
};
