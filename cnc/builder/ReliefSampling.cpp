/*
 * Samples a tool's contact height along paths over a height grid built from a depth-map image.
 * FillReliefGrid writes the grid, then a ReliefSampler built on it asks ToolHeightAt for evenly
 * spaced points of every primitive. ReliefPrimJobs fixes where each primitive's samples lie in the
 * output, which lets Sample spread the work over threads without locking the results.
 * SimplifyHeights and ReliefDescentFeed work on plain numbers. The grid has to be filled before
 * the sampler is constructed, since the constructor's query already builds tables from it.
 */
#include "cnc/builder/ReliefSampling.h"

#include "cnc/sim/DepthBuffer.h"
#include "core/TaskFailure.h"
#include "shapes/PathShape.h"

#include <QElapsedTimer>
#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Samples of one work item: long primitives are cut into pieces of this
// many samples so that a path of few long lines still spreads over the pool.
constexpr int ChunkSamples = 256;

// A run of samples of one primitive. A job of 600 steps has 601 samples and becomes the chunks 0
// to 255, 256 to 511 and 512 to 600.
struct Chunk
{
    int prim = 0; // index into the jobs
    int from = 0; // first step t
    int to = 0; // last step t, included
};

// The pixel value (0..65535) at (column, row) of an image of a layout this
// reader knows; see FillReliefGrid.
struct PixelReader
{
    // Points into the image's own buffer, so the image has to outlive the reader.
    const uchar* bits = nullptr;
    // Bytes from one row to the next, which can be more than the pixels take up because of
    // padding.
    qsizetype stride = 0;
    int channels = 1;
    bool wide = false;

    quint16 At(int column, int row) const
    {
        const uchar* line = bits + qsizetype(row) * stride;
        if (channels == 1) {
            if (wide) return reinterpret_cast<const quint16*>(line)[column];
            // 257 spreads 8 bits over the full 16: 255 becomes 65535.
            return quint16(line[column] * 257);
        }
        if (wide) {
            const quint16* p = reinterpret_cast<const quint16*>(line) + qsizetype(column) * 4;
            // The largest product, 65535 * 65535, still fits 32 unsigned bits.
            return quint16((quint32(p[0]) * quint32(p[3])) / 65535u);
        }
        // Four bytes in memory order; the alpha byte of 32-bit ARGB is the last.
        const uchar* p = line + qsizetype(column) * 4;
        // Scaling before the division keeps the precision: 255 at alpha 255 gives 65535, and 255
        // at alpha 128 gives 32896.
        return quint16((quint32(p[0]) * quint32(p[3]) * 257u) / 255u);
    }
};

} // namespace

// Never returns 0, so callers can divide by the count. The negated comparisons also send NaN to 1.
// A length of 10 with cell 3 gives 3 steps, each slightly longer than the cell; the cap leaves
// room for the count + 1 samples of a job.
int ReliefStepCount(float length, float cell)
{
    if (!(cell > 0.0f)) return 1;
    const float steps = length / cell;
    if (!(steps >= 2.0f)) return 1;
    return int(std::floor(std::min(steps, float(std::numeric_limits<int>::max() / 2))));
}

// Jobs of 3 and 1 steps start at 0 and 4 and make a total of 6. A vertex shared by two primitives
// is sampled once for each, so the blocks never overlap.
QList<PrimJob> ReliefPrimJobs(const PathShape& path, float cell, int& total)
{
    QList<PrimJob> jobs;
    total = 0;
    const QList<Prim>& prims = path.prims();
    const QList<Vert>& verts = path.verts();
    jobs.reserve(prims.size());
    for (qsizetype i = 0; i < prims.size(); ++i) {
        const Point2 a = verts[prims[i].p0].pos;
        const Point2 b = verts[prims[i].p1].pos;
        PrimJob job;
        job.prim = int(i);
        job.first = total;
        job.count = ReliefStepCount((b - a).Length(), cell);
        total += job.count + 1;
        jobs.append(job);
    }
    return jobs;
}

bool FillReliefGrid(DepthBuffer& grid, const QImage& source, bool is16Bit, const Matrix2& inverseWorld,
    float halfWidth, float halfHeight, const Rect2& bounds)
{
    if (!grid.Heights() || !grid.Tags() || source.isNull() || source.width() <= 0 || source.height() <= 0)
        return false;
    // A local image keeps the pixels alive while the reader points at them, also when a converted
    // copy takes its place.
    QImage image = source;
    PixelReader reader;
    switch (image.format()) {
    case QImage::Format_Grayscale8:
        break;
    case QImage::Format_Grayscale16:
        reader.wide = true;
        break;
    case QImage::Format_ARGB32:
    case QImage::Format_RGB32:
        reader.channels = 4;
        break;
    case QImage::Format_RGBA64:
    case QImage::Format_RGBX64:
        reader.channels = 4;
        reader.wide = true;
        break;
    default:
        // Colour tables and three-channel layouts are read through a grey copy.
        image = image.convertToFormat(is16Bit ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
        reader.wide = is16Bit;
        break;
    }
    reader.bits = image.constBits();
    reader.stride = image.bytesPerLine();

    const int columns = grid.Columns();
    const int rows = grid.Rows();
    const double s = 1.0 / double(grid.Resolution());
    const double a = inverseWorld.m11, b = inverseWorld.m12, c = inverseWorld.m21, d = inverseWorld.m22;
    const double tx = inverseWorld.dx, ty = inverseWorld.dy;
    const double W = halfWidth, H = halfHeight;
    const int width = image.width(), height = image.height();
    quint16* heights = grid.Heights();
    std::fill_n(grid.Tags(), size_t(columns) * size_t(rows), quint8(0));
    for (int j = 0; j < rows; ++j) {
        const double Y = double(bounds.y) + double(j) * s;
        quint16* line = heights + size_t(j) * size_t(columns);
        for (int k = 0; k < columns; ++k) {
            const double X = double(bounds.x) + double(k) * s;
            const double lx = a * X + c * Y + tx;
            const double ly = b * X + d * Y + ty;
            // Local -W to W maps to 0 to width: with W = 50 and 200 columns, lx = 0 gives 100. A
            // half size of 0 reads the first column or row.
            const double u = W > 0.0 ? double(width) * (lx / W + 1.0) * 0.5 : 0.0;
            const double v = H > 0.0 ? double(height) * (ly / H + 1.0) * 0.5 : 0.0;
            // Cells outside the image take the nearest edge pixel, as does lx = W, which lands on
            // width itself. Clamping comes before the cast because a far-off value would not fit
            // an int.
            const int column = int(std::clamp(std::trunc(u), 0.0, double(width - 1)));
            const int row = int(std::clamp(std::trunc(v), 0.0, double(height - 1)));
            line[k] = reader.At(column, row);
        }
    }
    return true;
}

// keep must reach at least to index last; entries are only set here, never cleared. Heights 0, 0,
// 1, 0, 0 first keep index 2; each half then has a middle sample 0.5 off its chord, so 1 and 3 are
// kept too.
void SimplifyHeights(const float* z, int first, int last, std::vector<char>& keep, float tolerance)
{
    // An explicit stack: a long primitive can need as many levels as samples.
    std::vector<std::pair<int, int>> ranges { { first, last } };
    while (!ranges.empty()) {
        const auto [f, l] = ranges.back();
        ranges.pop_back();
        if (l - f < 2) continue;
        const double zf = z[f];
        const double dz = double(z[l]) - zf;
        const double span = double(l - f);
        int worst = -1;
        double largest = -1.0;
        for (int i = f + 1; i < l; ++i) {
            // The chord is interpolated by index, which suits evenly spaced samples.
            const double dev = std::fabs(double(z[i]) - (zf + double(i - f) / span * dz));
            if (dev > largest) {
                largest = dev;
                worst = i;
            }
        }
        if (worst < 0 || !(largest > double(tolerance))) continue;
        keep[size_t(worst)] = 1;
        // The first half is taken first.
        ranges.push_back({ worst, l });
        // Pushed last, so it is popped next.
        ranges.push_back({ f, worst });
    }
}

// With a ramp angle of 0, a ramp rate of 200 and a plunge rate of 100, a descent at 45 degrees
// lies a quarter of the way to pi and gets 175.
float ReliefDescentFeed(float dz, float d, float rampAngle, float feedRate, float plungeRate, float rampRate)
{
    if (dz <= 0.0f) return feedRate;
    if (d < 1e-6f) return plungeRate;
    const float a = std::atan2(dz, d);
    if (a < rampAngle) return feedRate;
    const float pi = 3.14159265358979f;
    return rampRate + (plungeRate - rampRate) * (a - rampAngle) / (pi - rampAngle);
}

// The grid and the stamp are held by reference, so both have to outlive the sampler.
ReliefSampler::ReliefSampler(DepthBuffer& grid, const DepthBuffer& stamp, float cell, int threads)
    : m_grid(grid)
    , m_stamp(stamp)
    , m_cell(cell)
    , m_threads(std::max(threads, 1))
{
    // The first query for a stamp fills the grid's tables; later ones only read them.
    m_grid.ToolHeightAt(m_stamp, 0.0f, 0.0f);
}

void ReliefSampler::SampleHere(const PathShape& path, std::vector<float>& out) const
{
    int total = 0;
    const QList<PrimJob> jobs = ReliefPrimJobs(path, m_cell, total);
    out.resize(size_t(total));
    const QList<Prim>& prims = path.prims();
    const QList<Vert>& verts = path.verts();
    for (const PrimJob& job : jobs) {
        const Point2 p0 = verts[prims[job.prim].p0].pos;
        const Point2 p1 = verts[prims[job.prim].p1].pos;
        for (int t = 0; t <= job.count; ++t) {
            // The same interpolation as in Sample, so both give the same heights for a path.
            const Point2 p = p0 + (p1 - p0) * (float(t) / float(job.count));
            out[size_t(job.first + t)] = m_grid.ToolHeightAt(m_stamp, p.x, p.y);
        }
    }
}

float ReliefSampler::HeightAt(float x, float y) const
{
    return m_grid.ToolHeightAt(m_stamp, x, y);
}

// Returns true at once for a path without primitives. All workers are finished before a result is
// returned or a failure is passed on.
bool ReliefSampler::Sample(const PathShape& path, std::vector<float>& out, const Poll& poll, int pollMs)
{
    int total = 0;
    const QList<PrimJob> jobs = ReliefPrimJobs(path, m_cell, total);
    out.assign(size_t(total), std::numeric_limits<float>::quiet_NaN());
    if (total == 0) return true;

    std::vector<Chunk> chunks;
    for (qsizetype i = 0; i < jobs.size(); ++i)
        for (int t = 0; t <= jobs[i].count; t += ChunkSamples)
            chunks.push_back({ int(i), t, std::min(t + ChunkSamples - 1, jobs[i].count) });

    const QList<Prim>& prims = path.prims();
    const QList<Vert>& verts = path.verts();
    std::atomic<bool> cancel { false };
    std::atomic<int> done { 0 };
    std::atomic<size_t> next { 0 };
    // Chunks cover separate index ranges, so the workers write through this pointer without a
    // lock; out must not be resized meanwhile.
    float* const output = out.data();
    auto work = [&] {
        for (;;) {
            // The atomic increment gives each chunk to exactly one worker.
            const size_t c = next.fetch_add(1);
            if (c >= chunks.size()) return;
            const Chunk& chunk = chunks[c];
            const PrimJob& job = jobs[chunk.prim];
            const Point2 p0 = verts[prims[job.prim].p0].pos;
            const Point2 p1 = verts[prims[job.prim].p1].pos;
            const float n = float(job.count);
            for (int t = chunk.from; t <= chunk.to; ++t) {
                if (cancel.load(std::memory_order_relaxed)) return;
                const Point2 p = p0 + (p1 - p0) * (float(t) / n);
                output[job.first + t] = m_grid.ToolHeightAt(m_stamp, p.x, p.y);
            }
            // Counted per finished chunk, so progress moves in steps of up to 256 samples.
            done.fetch_add(chunk.to - chunk.from + 1, std::memory_order_relaxed);
        }
    };

    TaskFailure failure;
    // Declared after everything the workers capture: if poll throws, the pool's destructor waits
    // for them while those locals still exist.
    QThreadPool pool;
    pool.setMaxThreadCount(m_threads);
    const int runners = int(std::min(size_t(m_threads), chunks.size()));
    for (int r = 0; r < runners; ++r)
        pool.start(QRunnable::create([&] {
            // A failed worker also cancels the others; Rethrow comes after the pool has drained,
            // on the calling thread.
            if (!failure.Run(work)) cancel.store(true);
        }));
    QElapsedTimer timer;
    timer.start();
    bool polling = bool(poll);
    // Waking every 10 ms bounds how late a poll can come; after a cancel the loop just waits for
    // the workers.
    while (!pool.waitForDone(10)) {
        if (!polling || timer.elapsed() < pollMs) continue;
        timer.restart();
        if (poll(done.load(std::memory_order_relaxed), total)) {
            cancel.store(true);
            polling = false;
        }
    }
    failure.Rethrow();
    // A cancel that arrives after the last sample still gives false.
    return !cancel.load();
}
