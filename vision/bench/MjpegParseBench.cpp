#include "vision/http/MjpegPartParser.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// One second of a 1080p MJPEG stream at 30 frames a second: parts of about
// 250 kB, every other one without a length, arriving in 16 kB reads.
constexpr int Frames = 30;
constexpr int PartBytes = 250 * 1024;
constexpr int ReadBytes = 16 * 1024;

QByteArray stream()
{
    std::mt19937 random(3);
    QByteArray body;
    for (int i = 0; i < Frames; ++i) {
        QByteArray part(PartBytes, Qt::Uninitialized);
        for (char& c : part)
            c = char('a' + random() % 26); // never a '-'
        body += "--frame\r\nContent-Type: image/jpeg\r\n";
        if (i % 2 == 0) body += "Content-Length: " + QByteArray::number(part.size()) + "\r\n";
        body += "\r\n" + part + "\r\n";
    }
    body += "--frame\r\n";
    return body;
}

void parseOneSecond(benchmark::State& state)
{
    const QByteArray input = stream();
    qint64 parts = 0;
    for (auto _ : state) {
        MjpegPartParser parser;
        parser.reset("--frame");
        QByteArray buffer;
        for (qsizetype at = 0; at < input.size(); at += ReadBytes) {
            buffer.append(input.constData() + at, qMin<qsizetype>(ReadBytes, input.size() - at));
            for (;;) {
                const MjpegPartParser::Result r = parser.next(buffer);
                if (r.outcome != MjpegPartParser::Outcome::Part) break;
                ++parts;
                benchmark::DoNotOptimize(r.part.constData());
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * input.size());
    // The share of one core the stream takes is the time per iteration over 1 s.
    state.counters["parts"] = benchmark::Counter(double(parts), benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(parseOneSecond)->Unit(benchmark::kMillisecond);
