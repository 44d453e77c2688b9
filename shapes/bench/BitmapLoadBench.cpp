// Loading large pictures into a bitmap: decoding, the grey copy turned
// upright, and the display pixmaps. Run one row at a time under
// /usr/bin/time -v to see the memory a load takes at its peak.
#include "shapes/bitmap/BitmapShape.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

namespace {

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM"); 0 elsewhere.
double StatusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0.0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(strlen(key)) + 1).trimmed().split(' ').value(0).toDouble();
    return 0.0;
}

// Starts the peak anew (Linux); false where it cannot.
bool ResetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// A picture that compresses to little: rows of one colour, each a shade on.
QByteArray Picture(int side, QImage::Format format)
{
    QImage image(side, side, format);
    for (int y = 0; y < side; ++y) {
        const int v = y * 255 / (side - 1);
        const QRgb colour = qRgba(v, 255 - v, 128, 200);
        if (image.depth() == 8)
            memset(image.scanLine(y), v, size_t(side));
        else
            std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)), side, colour);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 100);
    return bytes;
}

void LoadPicture(benchmark::State& state, QImage::Format format)
{
    // As the program sets it at its start.
    QImageReader::setAllocationLimit(int(MaxImageBytes / (1024 * 1024)));
    const QByteArray bytes = Picture(int(state.range(0)), format);
    double peakMb = 0.0;
    for (auto _ : state) {
        const double before = StatusKb("VmRSS:");
        const bool reset = ResetPeak();
        BitmapShape bitmap;
        if (!bitmap.LoadImageData(bytes, true, false)) state.SkipWithError("the picture did not load");
        if (reset) peakMb = std::max(peakMb, (StatusKb("VmHWM:") - before) / 1024.0);
    }
    // What the load held at its peak beyond what was there before it.
    state.counters["peak_mb"] = peakMb;
    state.counters["megapixels"] = double(state.range(0)) * double(state.range(0)) / 1e6;
}

void BM_LoadColourWithAlpha(benchmark::State& state)
{
    LoadPicture(state, QImage::Format_ARGB32);
}

void BM_LoadGreyScan(benchmark::State& state)
{
    LoadPicture(state, QImage::Format_Grayscale8);
}

} // namespace

BENCHMARK(BM_LoadColourWithAlpha)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadGreyScan)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
