// The G-code view and the save on a job of 10^6 lines (about 30 MB): the
// split and the operation index should stay under a second, the save within
// twice a plain copy of the same file.

#include "machine/JobDispatcher.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

constexpr int Lines = 1000000;
constexpr int Operations = 20;

const QByteArray& Job()
{
    static const QByteArray job = [] {
        QByteArray text;
        text.reserve(32 * Lines);
        for (int i = 0; i < Lines; ++i) {
            if (i % (Lines / Operations) == 0)
                text += "(Operation " + QByteArray::number(i / (Lines / Operations)) + " @ 1.0 mm)\n";
            else
                text += "G1 X" + QByteArray::number(i % 1000) + ".125 Y" + QByteArray::number(i % 777)
                    + ".5 F1200\n";
        }
        return text;
    }();
    return job;
}

QStringList OperationNames()
{
    QStringList names;
    for (int i = 0; i < Operations; ++i)
        names << QStringLiteral("Operation %1").arg(i);
    return names;
}

void GCodeViewSplitAndIndex(benchmark::State& state)
{
    const QByteArray& job = Job();
    const QStringList names = OperationNames();
    for (auto _ : state) {
        qint64 reports = 0;
        const QStringList lines = JobDispatcher::SplitLines(job, [&reports](qint64) { ++reports; });
        const QList<int> starts = JobDispatcher::IndexOperationStarts(lines, names);
        benchmark::DoNotOptimize(starts.size());
        benchmark::DoNotOptimize(reports);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * job.size());
}
BENCHMARK(GCodeViewSplitAndIndex)->Unit(benchmark::kMillisecond);

void SaveJobFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("job.nc"));
    for (auto _ : state) {
        QString error;
        if (!JobDispatcher::WriteGCodeFile(path, Job(), {}, &error)) state.SkipWithError(qPrintable(error));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * Job().size());
}
BENCHMARK(SaveJobFile)->Unit(benchmark::kMillisecond);

// The yardstick of the save: the same bytes copied as a file, flushed to disk.
void CopyJobFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.nc"));
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || file.write(Job()) != Job().size())
            state.SkipWithError("source");
    }
    const QString target = dir.filePath(QStringLiteral("copy.nc"));
    for (auto _ : state) {
        QFile::remove(target);
        QFile in(source);
        QFile out(target);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) state.SkipWithError("open");
        out.write(in.readAll());
        out.flush();
        ::fsync(out.handle());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * Job().size());
}
BENCHMARK(CopyJobFile)->Unit(benchmark::kMillisecond);

} // namespace
