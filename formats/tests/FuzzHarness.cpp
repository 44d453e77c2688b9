#include "FuzzHarness.h"

#include "FormatsTestSupport.h"

#include "formats/registry/Translator.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/parametric/RectShape.h"

#include <QBuffer>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <random>

// The open project the imports must leave alone: one page with a shape on
// a layer of the published table.
struct FuzzHarness::Project
{
    ScopedLayerTable layers;
    ::Project project;
    ::Project* saved = theApp.project;

    Project()
    {
        auto* rect = new RectShape;
        rect->Rx = 5.0f;
        rect->Ry = 3.0f;
        rect->SetLayer(layers[4]);
        project.AddShape(rect, true);
        project.MakeCurrent();
    }
    ~Project() { theApp.project = saved; }
};

FuzzHarness::FuzzHarness(Factory factory, QStringList errorTitles)
    : factory(std::move(factory))
    , errorTitles(std::move(errorTitles))
    , project(std::make_unique<Project>())
{
}

FuzzHarness::~FuzzHarness() = default;

QByteArray FuzzHarness::ProjectSnapshot() const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    project->project.Save(&buffer, 1, QStringLiteral("fuzz"));
    QByteArray snapshot = buffer.data();
    for (Layer* l : theApp.layers)
        snapshot += QStringLiteral("|%1 %2 %3 %4")
                        .arg(l->index)
                        .arg(l->colour.name())
                        .arg(l->useCount)
                        .arg(l->name)
                        .toUtf8();
    snapshot += QByteArray::number(project->project.CountPageShapes());
    return snapshot;
}

QList<FuzzHarness::Variant> FuzzHarness::Variants(
    const QByteArray& input, uint32_t seed, int flipCopies, int maxFlips)
{
    QList<Variant> out;
    for (int k = 0; k < 16; ++k) {
        const qsizetype length = input.size() * k / 16;
        out.append(
            { QStringLiteral("cut at %1 of %2 bytes").arg(length).arg(input.size()), input.left(length) });
    }
    if (input.isEmpty()) return out;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> flips(1, maxFlips);
    std::uniform_int_distribution<qsizetype> byte(0, input.size() - 1);
    std::uniform_int_distribution<int> bit(0, 7);
    for (int c = 0; c < flipCopies; ++c) {
        QByteArray bytes = input;
        QStringList where;
        for (int n = flips(random); n > 0; --n) {
            const qsizetype at = byte(random);
            const int b = bit(random);
            bytes[at] = char(uchar(bytes[at]) ^ (1u << b));
            where.append(QStringLiteral("%1.%2").arg(at).arg(b));
        }
        out.append({ QStringLiteral("bits flipped at %1").arg(where.join(QLatin1Char(' '))), bytes });
    }
    return out;
}

int FuzzHarness::Run(const QString& name, const QByteArray& input, uint32_t seed)
{
    const QByteArray before = ProjectSnapshot();
    int groups = 0;
    for (const Variant& v : Variants(input, seed, flipCopies)) {
        SCOPED_TRACE(QStringLiteral("%1, seed %2, %3").arg(name).arg(seed).arg(v.label).toStdString());
        std::unique_ptr<Translator> translator = factory();
        RecordingReporter reporter;
        translator->setReporter(&reporter);
        std::unique_ptr<Shape> result;
        QStringList logged;
        QElapsedTimer timer;
        timer.start();
        {
            LogCapture log;
            result.reset(translator->Import(v.bytes.constData(), size_t(v.bytes.size())));
            logged = log.lines;
        }
        EXPECT_LT(timer.elapsed(), timeLimit);
        if (result) {
            EXPECT_EQ(result->GetType(), resultType);
            ++groups;
        } else {
            bool told = !logged.isEmpty();
            for (const RecordingReporter::Message& m : reporter.messages)
                told = told || errorTitles.contains(m.title);
            EXPECT_TRUE(told || silentNull) << "null without a message or a log line";
        }
        EXPECT_LE(reporter.messages.size(), 1) << "at most one message box per import";
        result.reset();
        translator.reset();
        EXPECT_EQ(ProjectSnapshot(), before) << "the open project changed";
    }
    return groups;
}
