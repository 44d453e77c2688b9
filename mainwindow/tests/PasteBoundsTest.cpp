// A paste of SVG markup is read as an imported file is: a drawing of a
// million squares, given as SVG data or as text, ends within the bounds an
// import keeps (2 s of reading, 1 GiB) with its drawing or the budget's
// message. Each paste runs in a process of its own (this test, started
// again for one paste) bounded as the import walker bounds its children.

#include "DesignCommandsFixture.h"

#include "formats/registry/ImportBudget.h"
#include "formats/registry/TranslatorReporter.h"
#include "testsupport/ProcessBounds.h"
#include "testsupport/SvgSquares.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

using ProcessBounds::ReadingMs;

constexpr qint64 LimitBytes = qint64(1) << 30;
const char* const ChildVariable = "QM_PASTE_BOUNDS_ROUTE";

// A million 8 mm squares on a 10 mm grid, 52 MB of markup.
QByteArray MillionSquares()
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10000mm\" height=\"10000mm\" viewBox=\"0 0 "
           "10000 10000\">\n"
        + SvgSquares(1'000'000) + "</svg>\n";
}

class MessageCount : public TranslatorReporter
{
public:
    void ShowCritical(const QString&, const QString& text) override { texts << text; }
    void ShowWarning(const QString&, const QString& text) override { texts << text; }
    QStringList texts;
};

class PasteBounds : public DesignCommandsFixture
{
public:
    // The child's paste: prints what it took and what it gave.
    void PasteInThisProcess(const QByteArray& route)
    {
        prefs().UseSystemClipboard = true;
        host.viewRect = QRect();
        const QByteArray markup = MillionSquares();
        auto* data = new QMimeData;
        if (route == "svg")
            data->setData(QStringLiteral("image/svg+xml"), markup);
        else
            data->setText(QString::fromUtf8(markup));
        QApplication::clipboard()->setMimeData(data);
        MessageCount messages;
        SetDefaultTranslatorReporter(&messages);
        // What the process holds already may grow by the bound.
        ProcessBounds::Bound(ProcessBounds::MoreThanNow(LimitBytes), int(2 * ReadingMs / 1000) + 5);
        ProcessBounds::ResetPeak();
        const qint64 base = ProcessBounds::HeldNow();
        const double start = ProcessBounds::CpuMs();
        commands->PasteClipboard(true, false);
        const double cpuMs = ProcessBounds::CpuMs() - start;
        SetDefaultTranslatorReporter(nullptr);
        // Under the bound an allocation that fails is a paste that held
        // more than its budget counted: the budget should have stopped it.
        ImportBudget failed;
        failed.OutOfMemory();
        const QString outOfMemory = failed.Message(0).section(QLatin1Char('\n'), 0, 0);
        const QStringList said = messages.texts + host.refusals;
        const qsizetype ranOut = std::count_if(said.begin(), said.end(), [&](const QString& text) {
            return text.contains(outOfMemory) || text.contains(QLatin1String("not enough memory"));
        });
        std::printf("cpu_ms %.0f\ngrowth %lld\nshapes %lld\nmessages %lld\nout_of_memory %lld\n", cpuMs,
            static_cast<long long>(ProcessBounds::Peak() - base), static_cast<long long>(PageShapes().size()),
            static_cast<long long>(said.size()), static_cast<long long>(ranOut));
        std::fflush(stdout);
    }
};

} // namespace

TEST_F(PasteBounds, AMillionSquaresPastedEndWithinTheImportBounds)
{
    const QByteArray route = qgetenv(ChildVariable);
    if (!route.isEmpty()) {
        PasteInThisProcess(route);
        return;
    }
    for (const char* given : { "svg", "text" }) {
        SCOPED_TRACE(given);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(ChildVariable), QLatin1String(given));
        if (ProcessBounds::Sanitized) {
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                ProcessBounds::TimedChildSanitizerOptions(env.value(QStringLiteral("ASAN_OPTIONS"))));
        }
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_filter=PasteBounds.AMillionSquaresPastedEndWithinTheImportBounds") });
        ASSERT_TRUE(child.waitForFinished(300'000)) << "the paste did not end";
        ASSERT_EQ(child.exitStatus(), QProcess::NormalExit)
            << "the paste ended with a signal\n"
            << child.readAllStandardError().right(1500).toStdString();
        std::map<QByteArray, qint64> values;
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 2) values[parts[0]] = parts[1].toLongLong();
        }
        ASSERT_TRUE(values.count("cpu_ms")) << "the child did not paste";
        EXPECT_LE(double(values["cpu_ms"]), ReadingMs) << "the paste took too long";
        EXPECT_LE(values["growth"], LimitBytes) << "the paste held too much";
        EXPECT_TRUE(values["shapes"] > 0 || values["messages"] > 0) << "nothing pasted and nothing said";
        EXPECT_EQ(values["out_of_memory"], 0) << "the paste ran out of memory";
    }
}
