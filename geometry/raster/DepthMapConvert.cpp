/*
 * Turns a 3-D model into a grey height image by casting a vertical ray for each raster cell. The
 * work has two stages: render produces the raw heights, or takes them from the model's cache, and
 * outputImage and maskImage derive the shown images from them on demand. Setters mark the derived
 * images as outdated, so the next request rebuilds them without casting rays again; a new
 * resolution also discards the depth map, and render must run before an image is returned. In the
 * raw image 0 means no surface, a rule that the later steps depend on.
 */
#include "geometry/raster/DepthMapConvert.h"

#include "shapes/model/ModelShape.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace {

// Marks a cell without a surface. As the lowest float it loses against every real height, so the
// search for the highest hit needs no special first case.
constexpr float NoSurface = std::numeric_limits<float>::lowest();
// One entry for each value a 16-bit pixel can hold, so a pixel can index the tables directly.
constexpr int Levels = 65536;

// One mesh face after the model's 3-D transform, with its x/y extent.
struct DepthTriangle
{
    float ax, ay, az, bx, by, bz, cx, cy, cz;
    float minX, maxX, minY, maxY;
};

// Half away from zero, as everywhere in the raster code.
inline long RoundHalfAway(double v)
{
    return std::lround(v);
}

// The height where the vertical ray through (x, y) meets the triangle, or
// false. The tolerances let rays on shared edges hit.
inline bool RayHeight(const DepthTriangle& t, double x, double y, float& height)
{
    const double ex = double(t.bx) - t.ax, ey = double(t.by) - t.ay, ez = double(t.bz) - t.az;
    const double fx = double(t.cx) - t.ax, fy = double(t.cy) - t.ay, fz = double(t.cz) - t.az;
    // Twice the signed area of the triangle seen from above. Upright faces have almost none and
    // are skipped, which also avoids dividing by zero.
    const double det = ex * fy - fx * ey;
    if (std::fabs(det) < 1e-7) return false;
    // The ray starts at height 10000 and runs down, so a hit at distance 9990 lies at height 10.
    // Anything at or above the start is not found.
    const double tx = x - t.ax, ty = y - t.ay, tz = 10000.0 - t.az;
    // u and w are the weights of the triangle's second and third corner; a point is inside when
    // neither is negative and their sum is at most 1, apart from the tolerance.
    const double u = (tx * fy - ty * fx) / det;
    if (u < -1e-4 || u > 1.0001) return false;
    const double w = (ty * ex - tx * ey) / det;
    if (w < -1e-4 || u + w > 1.0001) return false;
    // Q = T x E; the distance along (0, 0, -1) is F . Q / det.
    const double qx = ty * ez - tz * ey;
    const double qy = tz * ex - tx * ez;
    const double qz = tx * ey - ty * ex;
    const double dist = (fx * qx + fy * qy + fz * qz) / det;
    if (dist < 1e-7) return false;
    height = float(10000.0 - dist);
    return true;
}

// The four neighbours of a cell that carry a height, averaged; false for none.
inline bool NeighbourMean(const std::vector<float>& h, int W, int H, int c, int r, float& mean)
{
    double sum = 0.0;
    int n = 0;
    const auto take = [&](int cc, int rr) {
        if (cc < 0 || rr < 0 || cc >= W || rr >= H) return;
        const float v = h[size_t(rr) * size_t(W) + size_t(cc)];
        if (v == NoSurface) return;
        sum += v;
        ++n;
    };
    take(c - 1, r);
    take(c + 1, r);
    take(c, r - 1);
    take(c, r + 1);
    if (n == 0) return false;
    mean = float(sum / n);
    return true;
}

} // namespace

DepthMapConvert::DepthMapConvert(ModelShape* model)
    : shape(model)
    , histogram(new int[Levels]())
    , lookup(new int[Levels]())
    , cumulative(new float[Levels]())
    , normalized(new float[Levels]())
{
    // Without a model the bounds are not read, and render returns false.
    if (shape) {
        box = shape->GetBounds3D();
        bottomZ = box.z;
        topZ = box.z + box.depth;
    }
}

DepthMapConvert::~DepthMapConvert() = default;

// The raster itself depends on the resolution, so the depth map counts as missing until render
// succeeds again. The other setters leave it in place and invalidate only what is derived from it.
void DepthMapConvert::setResolution(float value)
{
    if (value == res) return;
    res = value;
    noDepthMap = true;
    invalidate();
}

void DepthMapConvert::setSixteenBit(bool value)
{
    if (value == sixteen) return;
    sixteen = value;
    invalidate();
}

void DepthMapConvert::setEqualize(bool value)
{
    if (value == equalizeOn) return;
    equalizeOn = value;
    invalidate();
}

void DepthMapConvert::setTransparentBackground(bool value)
{
    if (value == transparent) return;
    transparent = value;
    invalidate();
}

void DepthMapConvert::setAutoDepth(bool value)
{
    if (value == autoDepthOn) return;
    autoDepthOn = value;
    invalidate();
}

void DepthMapConvert::setCutoff(float value)
{
    // The negated range test also turns away NaN, which would pass a plain comparison against both
    // limits.
    if (value == cutoffValue || !(value >= 0.0f && value <= 1.0f)) return;
    cutoffValue = value;
    invalidate();
}

bool DepthMapConvert::partIdsActive() const
{
    // The ids are used only when there is exactly one per face, because castRays looks them up by
    // face number.
    return shape && !partIds.isEmpty() && partIds.size() == shape->Faces.size();
}

// Emits DepthCacheFinished on success and on failure once there is a model, so a listener is told
// that the attempt has ended. Without a model it returns silently.
bool DepthMapConvert::render()
{
    if (!shape) return false;
    const bool active = partIdsActive();
    const DepthCacheEntry& cache = shape->DepthCache;
    // The cache holds no heights or part numbers per cell, so it can't serve a render with part
    // ids. The resolution must match exactly.
    if (!active && !cache.image.isNull() && cache.resolution == res) {
        raw = cache.image;
        // The four fields of the rectangle carry heights here, not a position and size: bottom,
        // top, lowest hit and highest hit, in the order castRays stores them.
        bottomZ = cache.bounds.x;
        topZ = cache.bounds.y;
        lowestHit = cache.bounds.width;
        highestHit = cache.bounds.height;
        // The image is one pixel larger than the raster on each side, so two come off.
        W = raw.width() - 2;
        H = raw.height() - 2;
        heights.clear();
        parts.clear();
        noDepthMap = false;
        invalidate();
        emit DepthCacheProgress(100);
        emit DepthCacheFinished();
        return true;
    }
    const long w = RoundHalfAway(double(res) * box.width);
    const long h = RoundHalfAway(double(res) * box.height);
    // Checked before narrowing to int, with the product in 64 bits so that it can't overflow. The
    // negated form also refuses sizes below one cell.
    if (!(w >= 1 && h >= 1) || qint64(w) * qint64(h) > MaxCells) {
        emit DepthCacheFinished();
        return false;
    }
    // castRays works from W and H, so they are set first and the old values kept: after a failure
    // the raw image still has the old size.
    const int oldW = W, oldH = H;
    W = int(w);
    H = int(h);
    bool ok = false;
    // Running out of memory on a large raster becomes an ordinary failed render instead of an
    // exception for the caller.
    try {
        ok = castRays();
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) {
        // Nothing of the failed attempt stays: the previous raster, if any,
        // is still what the converter shows.
        heights.clear();
        heights.squeeze();
        W = oldW;
        H = oldH;
        emit DepthCacheFinished();
        return false;
    }
    noDepthMap = false;
    invalidate();
    emit DepthCacheFinished();
    return true;
}

// Bins the transformed triangles in a grid, casts one ray per cell, fills enclosed holes, levels
// dents and stores the heights as 16-bit values. The members holding the result are written at the
// end, after the last step that can fail.
bool DepthMapConvert::castRays()
{
    const size_t cells = size_t(W) * size_t(H);
    std::vector<float> hts(cells, NoSurface);
    const bool active = partIdsActive();
    std::vector<int> partCells;
    if (active) partCells.assign(cells, -1);

    // Triangles under the model's transform.
    const Matrix3& m = shape->GetCombinedTransform();
    const QList<Point3>& V = shape->Vertices;
    const qsizetype nv = V.size();
    std::vector<DepthTriangle> tris;
    tris.reserve(size_t(shape->Faces.size()));
    for (const ModelFace& f : std::as_const(shape->Faces)) {
        if (f.i0 < 0 || f.i1 < 0 || f.i2 < 0 || f.i0 >= nv || f.i1 >= nv || f.i2 >= nv) {
            // A face with bad indices still takes its place in the list, so that a triangle's
            // index remains its face number. Its inverted extent keeps it out of the bins.
            tris.push_back({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, -1, 1, -1 }); // never contains a point
            continue;
        }
        const Point3 a = m.Map(V[f.i0]), b = m.Map(V[f.i1]), c = m.Map(V[f.i2]);
        tris.push_back({ a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, std::min({ a.x, b.x, c.x }),
            std::max({ a.x, b.x, c.x }), std::min({ a.y, b.y, c.y }), std::max({ a.y, b.y, c.y }) });
    }

    // A uniform grid of triangle lists, stored as offsets into one array.
    const int gx = std::max(16, std::min(256, W / 8));
    const int gy = std::max(16, std::min(256, H / 8));
    const float cellW = box.width / float(gx);
    const float cellH = box.height / float(gy);
    // Clamping puts a point on the far edge of the box, which would compute gx, into the last bin.
    const auto column = [&](float x) { return std::clamp(int((x - box.x) / cellW), 0, gx - 1); };
    const auto row = [&](float y) { return std::clamp(int((y - box.y) / cellH), 0, gy - 1); };
    // The counts are kept one slot late, so that after summing up, bin g occupies start[g] up to
    // start[g + 1]. Counts of 2, 0 and 3 become 0, 2, 2, 5.
    std::vector<int> start(size_t(gx) * size_t(gy) + 1, 0);
    for (const DepthTriangle& t : tris) {
        if (t.minX > t.maxX) continue;
        for (int gr = row(t.minY); gr <= row(t.maxY); ++gr)
            for (int gc = column(t.minX); gc <= column(t.maxX); ++gc)
                ++start[size_t(gr) * size_t(gx) + size_t(gc) + 1];
    }
    for (size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    // A moving write position for each bin. It is a copy, since start is still needed to find the
    // lists.
    std::vector<int> fill(start.begin(), start.end() - 1);
    std::vector<int> binned(size_t(start.back()));
    for (size_t i = 0; i < tris.size(); ++i) {
        // This pass must visit the same bins as the counting pass above, or the entries would
        // spill into a neighbour's range.
        const DepthTriangle& t = tris[i];
        if (t.minX > t.maxX) continue;
        for (int gr = row(t.minY); gr <= row(t.maxY); ++gr)
            for (int gc = column(t.minX); gc <= column(t.maxX); ++gc)
                binned[size_t(fill[size_t(gr) * size_t(gx) + size_t(gc)]++)] = int(i);
    }

    float lowest = std::numeric_limits<float>::max();
    float highest = NoSurface;
    // A quarter of the distance between two rays, used for the second try around a cell.
    const double d = 0.25 / res;
    for (int r = 0; r < H; ++r) {
        if (r % 10 == 0) emit DepthCacheProgress(int(qint64(r) * 100 / H));
        // Row 0 is the top of the image and so has the largest y: with H = 100 and 10 cells per
        // millimetre it lies 9.9 mm above the box's lower edge.
        const double y = double(box.y) + double(H - 1 - r) / res;
        const int gr = row(float(y));
        for (int c = 0; c < W; ++c) {
            const double x = double(box.x) + double(c) / res;
            // A triangle is listed in each bin its extent touches, so this one list is enough for
            // the ray.
            const size_t g = size_t(gr) * size_t(gx) + size_t(column(float(x)));
            const int* first = binned.data() + start[g];
            const int* last = binned.data() + start[g + 1];
            float best = NoSurface;
            int face = -1;
            for (const int* p = first; p != last; ++p) {
                const DepthTriangle& t = tris[size_t(*p)];
                // A cheap test on the extent before the full intersection.
                if (x < t.minX || x > t.maxX || y < t.minY || y > t.maxY) continue;
                float z;
                if (RayHeight(t, x, y, z) && z > best) {
                    best = z;
                    face = *p;
                }
            }
            // Tried only when the bin has triangles but the ray itself met none. The four shifted
            // rays search the same list and keep the highest hit. They give a height but no face,
            // so the cell's part number stays -1.
            if (face < 0 && first != last) {
                // Rays between triangles that meet only roughly: try around.
                for (const auto& [ox, oy] :
                    { std::pair(d, d), std::pair(-d, d), std::pair(d, -d), std::pair(-d, -d) })
                    for (const int* p = first; p != last; ++p) {
                        float z;
                        if (RayHeight(tris[size_t(*p)], x + ox, y + oy, z) && z > best) best = z;
                    }
            }
            const size_t at = size_t(r) * size_t(W) + size_t(c);
            hts[at] = best;
            if (active && face >= 0) partCells[at] = partIds.at(face);
            if (best != NoSurface) {
                lowest = std::min(lowest, best);
                highest = std::max(highest, best);
            }
        }
    }
    // When nothing was hit, both limits would still hold their starting values; the model's bottom
    // replaces them.
    if (highest == NoSurface) lowest = highest = bottomZ;

    // Holes: no-surface cells not connected to the border. Border-connected
    // ones are background.
    std::vector<uint8_t> state(cells, 0); // 1 background, 2 hole, 3 filled
    {
        std::vector<size_t> stack;
        const auto seed = [&](int c, int r) {
            const size_t at = size_t(r) * size_t(W) + size_t(c);
            if (hts[at] == NoSurface && state[at] == 0) {
                state[at] = 1;
                stack.push_back(at);
            }
        };
        for (int c = 0; c < W; ++c) {
            seed(c, 0);
            seed(c, H - 1);
        }
        for (int r = 0; r < H; ++r) {
            seed(0, r);
            seed(W - 1, r);
        }
        while (!stack.empty()) {
            const size_t at = stack.back();
            stack.pop_back();
            const int r = int(at / size_t(W)), c = int(at % size_t(W));
            if (c > 0) seed(c - 1, r);
            if (c + 1 < W) seed(c + 1, r);
            if (r > 0) seed(c, r - 1);
            if (r + 1 < H) seed(c, r + 1);
        }
    }
    std::vector<size_t> holes;
    for (size_t i = 0; i < cells; ++i)
        if (hts[i] == NoSurface && state[i] == 0) {
            state[i] = 2;
            holes.push_back(i);
        }
    if (!holes.empty()) {
        // A pass fills one ring of cells, so the count limits how far the filling reaches in: half
        // a millimetre, but at least three cells. At 10 cells per millimetre that is 5 passes; the
        // middle of a wider hole stays empty.
        const int passes = std::max(3, int(RoundHalfAway(double(res) * 0.5)));
        std::vector<size_t> filled;
        std::vector<std::pair<size_t, float>> updates;
        for (int pass = 0; pass < passes; ++pass) {
            // New heights are gathered first and written after the scan. Writing them at once
            // would let one pass run through a whole hole in scan direction and make the result
            // depend on the order.
            updates.clear();
            for (size_t at : holes) {
                if (state[at] != 2) continue;
                float mean;
                if (NeighbourMean(hts, W, H, int(at % size_t(W)), int(at / size_t(W)), mean))
                    updates.emplace_back(at, mean);
            }
            for (const auto& [at, v] : updates) {
                hts[at] = v;
                state[at] = 3;
                filled.push_back(at);
            }
            // Stops when the holes are full or when a pass could fill nothing more.
            if (updates.empty() || filled.size() == holes.size()) break;
        }
        // Averages the filled cells repeatedly to even out the steps between rings; 5 filling
        // passes give 15 of these. Cells with a measured height are not changed, so they hold the
        // patch at its rim.
        const int smoothing = std::max(6, 3 * passes);
        for (int pass = 0; pass < smoothing && !filled.empty(); ++pass) {
            updates.clear();
            for (size_t at : filled) {
                float mean;
                if (NeighbourMean(hts, W, H, int(at % size_t(W)), int(at / size_t(W)), mean))
                    updates.emplace_back(at, mean);
            }
            for (const auto& [at, v] : updates)
                hts[at] = v;
        }
    }

    // Pits: one-cell dents far below their neighbours' median.
    if (W > 2 && H > 2 && topZ > bottomZ) {
        // Medians are taken from a copy, so a levelled cell doesn't influence the cells after it.
        const std::vector<float> before = hts;
        // A fifth of the model's height. With a height of 10 the limit is 2: a cell at 3 among
        // neighbours with median 6 is raised to 6, since 6 - 2 is still above 3.
        const float limit = 0.2f * (topZ - bottomZ);
        float around[8];
        for (int r = 1; r < H - 1; ++r)
            for (int c = 1; c < W - 1; ++c) {
                const size_t at = size_t(r) * size_t(W) + size_t(c);
                if (before[at] == NoSurface) continue;
                int n = 0;
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc) {
                        if (dr == 0 && dc == 0) continue;
                        const float v = before[size_t(r + dr) * size_t(W) + size_t(c + dc)];
                        if (v != NoSurface) around[n++] = v;
                    }
                // With fewer than five neighbours on the surface, as at an outer corner, the
                // median says too little and the cell is left alone.
                if (n < 5) continue;
                // Eight values at most: an insertion sort (std::sort's small
                // range path makes g++ 12 warn of bounds it never reaches).
                for (int i = 1; i < n; ++i) {
                    const float v = around[i];
                    int j = i;
                    for (; j > 0 && around[j - 1] > v; --j)
                        around[j] = around[j - 1];
                    around[j] = v;
                }
                const float median = n % 2 ? around[n / 2] : (around[n / 2 - 1] + around[n / 2]) * 0.5f;
                if (median - limit > before[at]) hts[at] = median;
            }
    }

    // Quantisation.
    QImage image(W + 2, H + 2, QImage::Format_Grayscale16);
    if (image.isNull()) return false;
    image.fill(0);
    const double span = double(topZ) - double(bottomZ);
    for (int r = 0; r < H; ++r) {
        auto* line = reinterpret_cast<quint16*>(image.scanLine(r + 1));
        for (int c = 0; c < W; ++c) {
            const float z = hts[size_t(r) * size_t(W) + size_t(c)];
            if (z == NoSurface) continue;
            // Surface cells use 1 to 65535, as 0 is kept for the background. Halfway up the model
            // gives 32767 + 1 = 32768; a model without height gets 1 everywhere.
            long v = 1;
            if (span > 0.0)
                v = RoundHalfAway(std::clamp((double(z) - bottomZ) / span, 0.0, 1.0) * 65534.0) + 1;
            line[c + 1] = quint16(v);
        }
    }

    raw = image;
    lowestHit = lowest;
    highestHit = highest;
    // With part ids the heights and part numbers are kept per cell and the cache is left
    // untouched. Otherwise the result goes into the model's cache, where a later converter with
    // the same resolution finds it.
    if (active) {
        heights = QList<float>(hts.begin(), hts.end());
        parts = QList<int>(partCells.begin(), partCells.end());
    } else {
        heights.clear();
        heights.squeeze();
        parts.clear();
        DepthCacheEntry entry;
        entry.image = raw;
        entry.bounds.x = bottomZ;
        entry.bounds.y = topZ;
        entry.bounds.width = lowestHit;
        entry.bounds.height = highestHit;
        entry.resolution = res;
        shape->DepthCache = entry;
        shape->DepthSettings.dotsPerMillimetre = res;
    }
    return true;
}

// Stretches the raw heights between the cutting plane and the top over the full 16-bit range.
// Cells below the plane stay 0 in both the range and the mask. If an image can't be allocated it
// returns before anything is replaced, and dirty stays set.
void DepthMapConvert::rebuildRange()
{
    if (raw.isNull()) return;
    QImage r(raw.size(), QImage::Format_Grayscale16);
    QImage m(raw.size(), QImage::Format_Grayscale8);
    if (r.isNull() || m.isNull()) return;
    r.fill(0);
    m.fill(0);
    std::fill(histogram.get(), histogram.get() + Levels, 0);
    const double span = double(topZ) - double(bottomZ);
    double plane = cutoffValue > 0.0f ? bottomZ + span * cutoffValue : double(bottomZ);
    // Automatic depth overrides the cutoff: the range then runs from the lowest to the highest hit
    // instead of over the model's bounds.
    if (autoDepthOn) plane = lowestHit;
    const double top = autoDepthOn ? double(highestHit) : double(topZ);
    const double reach = top - plane;
    for (int y = 0; y < raw.height(); ++y) {
        const auto* in = reinterpret_cast<const quint16*>(raw.constScanLine(y));
        auto* out = reinterpret_cast<quint16*>(r.scanLine(y));
        uchar* inside = m.scanLine(y);
        for (int x = 0; x < raw.width(); ++x) {
            const quint16 v = in[x];
            if (v == 0) continue;
            // Undoes the quantisation of castRays, including the 1 added there.
            const double z = double(v - 1) / 65534.0 * span + bottomZ;
            if (z < plane) continue;
            // With bottom 0, top 10 and a cutoff of 0.25 the plane lies at 2.5, so height 5 gives
            // 2.5 / 7.5 and a value of 21845. When plane and top coincide, the surface gets the
            // middle grey.
            const double a = reach > 0.0 ? (z - plane) / reach : 0.5;
            const quint16 value = quint16(RoundHalfAway(std::clamp(a, 0.0, 1.0) * 65535.0));
            out[x] = value;
            inside[x] = 255;
            ++histogram[value];
        }
    }
    range = r;
    mask = m;
    // Has to follow the loop above, as it reads the new range image and its histogram.
    equalizeRange();
    dirty = false;
}

// Replaces each level by the share of pixels counted up to it: a level where the running count
// reaches a quarter of the image's pixels becomes 16384. Background pixels are not in the
// histogram and stay 0.
void DepthMapConvert::equalizeRange()
{
    if (range.isNull() || range.width() == 0 || range.height() == 0) return;
    const double count = double(range.width()) * double(range.height());
    double sum = 0.0;
    for (int i = 0; i < Levels; ++i) {
        normalized[i] = float(histogram[i] / count);
        // The running sum is a double, which keeps rounding from piling up over 65536 additions.
        sum += normalized[i];
        cumulative[i] = float(sum);
        lookup[i] = int(RoundHalfAway(double(cumulative[i]) * 65535.0));
    }
    QImage e(range.size(), QImage::Format_Grayscale16);
    if (e.isNull()) return;
    e.fill(0);
    for (int y = 0; y < range.height(); ++y) {
        const auto* in = reinterpret_cast<const quint16*>(range.constScanLine(y));
        auto* out = reinterpret_cast<quint16*>(e.scanLine(y));
        for (int x = 0; x < range.width(); ++x)
            if (in[x]) out[x] = quint16(lookup[in[x]]);
    }
    equalized = e;
    equalizedValid = true;
}

QImage DepthMapConvert::outputImage()
{
    if (noDepthMap) return QImage();
    // Asked once and remembered, because rebuildRange clears dirty while the branches below still
    // need to know that the kept output is outdated.
    const bool rebuild = needsRebuild();
    if (rebuild) {
        rebuildRange();
        outputInverted = false;
    }
    const QImage& source = equalizeOn ? equalized : range;
    if (source.isNull()) return QImage();
    if (transparent) {
        if (rebuild || output.isNull()) {
            const QImage::Format format = sixteen ? QImage::Format_RGBA64 : QImage::Format_ARGB32;
            QImage canvas(source.size(), format);
            if (canvas.isNull()) return QImage();
            // The canvas starts fully transparent, and the mask becomes the layer's alpha, so
            // places without surface show nothing.
            canvas.fill(QColor(255, 255, 255, 0));
            QImage layer = source.convertToFormat(format);
            layer.setAlphaChannel(mask);
            QPainter painter(&canvas);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.drawImage(0, 0, layer);
            painter.end();
            output = canvas;
        }
    } else if (!sixteen) {
        // The converted image is kept between calls, possibly inverted already; outputInverted
        // records that.
        if (rebuild || output.isNull()) output = source.convertToFormat(QImage::Format_Grayscale8);
    } else {
        // Copied afresh on each call and therefore not inverted yet, so the flag is reset with it.
        output = source.copy();
        outputInverted = false;
    }
    // Inverting twice restores the picture, so it is flipped only when the held state differs from
    // the wanted one. InvertRgb leaves the alpha channel as it is.
    if (invertOn != outputInverted) {
        output.invertPixels(QImage::InvertRgb);
        outputInverted = invertOn;
    }
    if (res > 0.0f) {
        // Cells per millimetre to dots per metre: 10 becomes 10000.
        const int dpm = int(RoundHalfAway(double(res) * 1000.0));
        output.setDotsPerMeterX(dpm);
        output.setDotsPerMeterY(dpm);
    }
    // A deep copy, so a caller that paints on the result doesn't change the kept output.
    return output.copy();
}

QImage DepthMapConvert::maskImage()
{
    if (noDepthMap) return QImage();
    if (needsRebuild()) rebuildRange();
    if (mask.isNull()) return QImage();
    // The mask serves as colour and as alpha at once: surface is opaque white, the rest fully
    // transparent.
    QImage out = mask.convertToFormat(QImage::Format_ARGB32);
    out.setAlphaChannel(mask);
    return out;
}

Point2 DepthMapConvert::imageSizeMM() const
{
    if (!shape) return Point2(0.0f, 0.0f);
    // The image covers its W x H cells and a one-cell border at the
    // converter's resolution. (Widening the model's bounds, which already
    // hold that border, would count it twice.)
    if (!noDepthMap && !raw.isNull() && res > 0.0f)
        return Point2(float(raw.width()) / res, float(raw.height()) / res);
    const Rect2 b = shape->GetBounds();
    return Point2(b.width, b.height);
}

namespace {

// Top row first, as the shape model's service delivers it.
QImage RenderTopRowFirst(ModelShape* model, const DepthMapSettings& settings, float& resolution,
    const std::function<void(int)>* progress)
{
    resolution = 0.0f;
    if (!model || !(settings.dotsPerMillimetre > 0.0f)) return QImage();
    // Reported before rendering, so the caller gets the resolution even when the render fails.
    resolution = settings.dotsPerMillimetre;
    DepthMapConvert converter(model);
    converter.setSixteenBit(settings.bitDepth != 8);
    converter.setResolution(settings.dotsPerMillimetre);
    converter.setInvert(settings.invert);
    converter.setEqualize(settings.equalize);
    converter.setTransparentBackground(settings.transparent);
    converter.setAutoDepth(settings.autoCutoff);
    converter.setCutoff(settings.cutoff);
    // An empty std::function would throw when called, so its content is checked as well as the
    // pointer. The connection ends with the converter, which lives only for this call.
    if (progress && *progress)
        QObject::connect(&converter, &DepthMapConvert::DepthCacheProgress, &converter, *progress);
    if (!converter.render()) return QImage();
    return converter.outputImage();
}

} // namespace

QImage RenderModelDepthMapImage(ModelShape* model, const DepthMapSettings& settings, float& resolution,
    const std::function<void(int)>& progress)
{
    QImage image = RenderTopRowFirst(model, settings, resolution, progress ? &progress : nullptr);
    if (image.isNull()) return image;
    // Turned upside down, so that the first row is the one with the smallest y.
    image = image.mirrored(false, true);
    const int dpm = int(RoundHalfAway(double(resolution) * 1000.0));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    return image;
}

void InstallDepthMapRenderer()
{
    // Registers the variant with the top row first, not the mirrored one that
    // RenderModelDepthMapImage returns.
    ModelShapeServices::Get().renderDepthMap = &RenderTopRowFirst;
}
