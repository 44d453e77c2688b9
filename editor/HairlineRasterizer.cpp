#include "editor/HairlineRasterizer.h"

#include <QImage>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace {

// Each of the four bytes of x times a / 255, rounded.
inline uint ByteMul(uint x, uint a)
{
    uint t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
}

// x times a / 255 plus y times b / 255, each of the four bytes rounded once:
// for a + b = 255, the blend of an opaque colour x at coverage a over y.
inline uint Interpolate255(uint x, uint a, uint y, uint b)
{
    uint t = (x & 0xff00ff) * a + (y & 0xff00ff) * b;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a + ((y >> 8) & 0xff00ff) * b;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
}

// The premultiplied colour at the coverage over the pixel.
inline void BlendPixel(QRgb* p, QRgb full, uint coverage)
{
    if (qAlpha(full) == 255) {
        // No branch on the coverage: none leaves the pixel as it was.
        *p = coverage >= 255 ? full : Interpolate255(full, coverage, *p, 255 - coverage);
        return;
    }
    if (coverage == 0) return;
    const uint src = coverage >= 255 ? full : ByteMul(full, coverage);
    *p = src + ByteMul(*p, 255 - qAlpha(src));
}

#if defined(__SSE2__)
// The opaque colour, its four bytes widened and twice over, as BlendPair
// takes it.
inline __m128i WidenedTwice(QRgb full)
{
    return _mm_unpacklo_epi8(_mm_set1_epi32(int(full)), _mm_setzero_si128());
}

// The coverages of a pair of pixels by the second one's, 255 - second for
// each byte of the first pixel and second for each of the second, in the
// sixteen-bit lanes BlendPair multiplies by: looked up rather than put
// together at every step.
struct alignas(16) PairCover
{
    quint16 lanes[8];
};

constexpr std::array<PairCover, 256> PairCovers()
{
    std::array<PairCover, 256> covers {};
    for (int second = 0; second < 256; ++second)
        for (int lane = 0; lane < 8; ++lane)
            covers[size_t(second)].lanes[lane] = quint16(lane < 4 ? 255 - second : second);
    return covers;
}

constexpr std::array<PairCover, 256> PairCoverTable = PairCovers();

// The pair's bytes over the colour's by their coverages, each byte rounded
// as in Interpolate255, packed into the low eight bytes.
inline __m128i BlendPairPixels(__m128i pixels, __m128i source, uint second)
{
    const __m128i cover = _mm_load_si128(reinterpret_cast<const __m128i*>(PairCoverTable[second].lanes));
    const __m128i rest = _mm_sub_epi16(_mm_set1_epi16(255), cover);
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(source, cover), _mm_mullo_epi16(pixels, rest));
    t = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)), 8);
    return _mm_packus_epi16(t, t);
}

// BlendPixel of an opaque colour over two pixels at once, the first at
// coverage 255 - second and the second at second: the same sums and the
// same rounding for each byte, in sixteen-bit lanes. Full coverage gives
// the colour and none the pixel as it was, as in Interpolate255.
inline void BlendPair(QRgb* p, QRgb* q, __m128i source, uint second)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i pixels
        = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(*p)), _mm_cvtsi32_si128(int(*q))), zero);
    const __m128i packed = BlendPairPixels(pixels, source, second);
    *p = QRgb(_mm_cvtsi128_si32(packed));
    *q = QRgb(_mm_cvtsi128_si32(_mm_srli_si128(packed, 4)));
}

// The same for two neighbouring pixels of a row, p and the one after it,
// read and written at once.
inline void BlendRowPair(QRgb* p, __m128i source, uint second)
{
    const __m128i pixels
        = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), BlendPairPixels(pixels, source, second));
}
#endif

// Clips the segment to the rectangle [lo, hi] on both axes (Liang-Barsky);
// false when nothing of it is inside.
bool Clip(double& x0, double& y0, double& x1, double& y1, double loX, double loY, double hiX, double hiY)
{
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = { -dx, dx, -dy, dy };
    const double q[4] = { x0 - loX, hiX - x0, y0 - loY, hiY - y0 };
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) {
            if (r > t1) return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0) return false;
            t1 = std::min(t1, r);
        }
    }
    const double sx = x0, sy = y0;
    x0 = sx + t0 * dx;
    y0 = sy + t0 * dy;
    x1 = sx + t1 * dx;
    y1 = sy + t1 * dy;
    return true;
}

// Floor and ceiling of values the clip keeps near the image.
inline int Floor(double v)
{
    const int i = int(v);
    return i - (v < i);
}

inline int Ceil(double v)
{
    const int i = int(v);
    return i + (v > i);
}

} // namespace

void HairlineRasterizer::Begin(QImage& image)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied || image.isNull()) {
        bits = nullptr;
        return;
    }
    bits = image.bits();
    stride = image.bytesPerLine();
    width = image.width();
    height = image.height();
    firstRow = 0;
    endRow = height;
    ratio = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
}

void HairlineRasterizer::BeginLike(const HairlineRasterizer& other)
{
    bits = other.bits;
    stride = other.stride;
    width = other.width;
    height = other.height;
    ratio = other.ratio;
    firstRow = 0;
    endRow = height;
}

void HairlineRasterizer::SetRows(int first, int end)
{
    firstRow = std::clamp(first, 0, height);
    endRow = std::clamp(end, firstRow, height);
}

void HairlineRasterizer::End()
{
    bits = nullptr;
}

void HairlineRasterizer::SetColour(QRgb c, qreal opacity)
{
    // Every run of a frame sets its colour, and neighbouring shapes take
    // turns among a few layer colours: the premultiplied forms are kept in
    // a small table by colour.
    ColourEntry& entry = colours[(c * 0x9E3779B1u) >> (32 - ColourBits)];
    if (entry.valid && entry.colour == c && entry.opacity == opacity) {
        colour = entry.premultiplied;
        return;
    }
    const uint alpha = uint(std::lround(qAlpha(c) * std::clamp(opacity, 0.0, 1.0)));
    colour = qPremultiply(qRgba(qRed(c), qGreen(c), qBlue(c), int(alpha)));
    entry = { c, opacity, colour, true };
}

inline void HairlineRasterizer::Blend(int x, int y, uint coverage)
{
    if (uint(x) >= uint(width) || uint(y - firstRow) >= uint(endRow - firstRow)) return;
    BlendAt(bits + y * stride + qsizetype(x) * qsizetype(sizeof(QRgb)), coverage);
}

inline void HairlineRasterizer::BlendAt(uchar* pixel, uint coverage)
{
    BlendPixel(reinterpret_cast<QRgb*>(pixel), colour, coverage);
}

void HairlineRasterizer::DrawPoint(const QPointF& point)
{
    const double x = point.x() * ratio, y = point.y() * ratio;
    if (!bits || !(x >= 0 && y >= firstRow && x < width && y < endRow)) return;
    Blend(int(x), int(y), 255);
}

void HairlineRasterizer::DrawPolyline(const QPointF* points, int count)
{
    if (!bits || count <= 0) return;
    if (count == 1) {
        DrawPoint(points[0]);
        return;
    }
    // A polyline that keeps a pixel clear of the image's edges, as almost
    // every outline of a page does, is drawn without clipping or bounds
    // checks; one that also reaches past the rows being written checks only
    // the row of each pixel. Each point is tested, so that one that is not
    // a number sends the polyline to the checked path.
    const double right = width - 2, top = firstRow + 1, bottom = endRow - 2, lowest = height - 2;
    bool inside = true, inRows = true;
    double minX = width, maxX = 0, minY = height, maxY = 0;
#if defined(__SSE2__)
    // Both coordinates of a point at once: the same products and tests. A
    // point that is not a number fails them; the extremes are used only
    // when every point passed.
    {
        const __m128d scale = _mm_set1_pd(ratio);
        const __m128d low = _mm_set1_pd(1.0), high = _mm_set_pd(lowest, right);
        const __m128d rowLow = _mm_set_pd(top, 1.0), rowHigh = _mm_set_pd(bottom, right);
        __m128d least = _mm_set_pd(minY, minX), most = _mm_set_pd(maxY, maxX);
        __m128d allInside = _mm_castsi128_pd(_mm_set1_epi32(-1)), allInRows = allInside;
        for (int i = 0; i < count; ++i) {
            const __m128d p = _mm_mul_pd(_mm_loadu_pd(reinterpret_cast<const double*>(points + i)), scale);
            allInside = _mm_and_pd(allInside, _mm_and_pd(_mm_cmpge_pd(p, low), _mm_cmple_pd(p, high)));
            allInRows = _mm_and_pd(allInRows, _mm_and_pd(_mm_cmpge_pd(p, rowLow), _mm_cmple_pd(p, rowHigh)));
            least = _mm_min_pd(least, p);
            most = _mm_max_pd(most, p);
        }
        inside = _mm_movemask_pd(allInside) == 3;
        inRows = _mm_movemask_pd(allInRows) == 3;
        minX = _mm_cvtsd_f64(least);
        minY = _mm_cvtsd_f64(_mm_unpackhi_pd(least, least));
        maxX = _mm_cvtsd_f64(most);
        maxY = _mm_cvtsd_f64(_mm_unpackhi_pd(most, most));
    }
#else
    for (int i = 0; i < count; ++i) {
        const double x = points[i].x() * ratio, y = points[i].y() * ratio;
        inside &= (x >= 1) & (y >= 1) & (x <= right) & (y <= lowest);
        inRows &= (y >= top) & (y <= bottom);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
#endif
    if (inside) Prefetch(minX, maxX, minY, maxY);
    if (inside && inRows) {
        if (antialiased)
            InsideSegments<true, false>(points, count);
        else
            InsideSegments<false, false>(points, count);
    } else if (inside) {
        if (antialiased)
            InsideSegments<true, true>(points, count);
        else
            InsideSegments<false, true>(points, count);
    } else {
        for (int i = 1; i < count; ++i)
            Segment(points[i - 1].x() * ratio, points[i - 1].y() * ratio, points[i].x() * ratio,
                points[i].y() * ratio);
    }
    // The last point, which no segment drew.
    const QPointF& last = points[count - 1];
    const double lx = last.x() * ratio, ly = last.y() * ratio;
    if (lx >= 0 && ly >= 0 && lx < width && ly < height) Blend(int(lx), int(ly), 255);
}

void HairlineRasterizer::Prefetch(double minX, double maxX, double minY, double maxY) const
{
    // The pixels of a small outline lie in a few cache lines of each of
    // its rows, scattered over the image: asking for all of them before the
    // walk, which reads them one after another, lets their loads overlap.
    // Antialiasing reaches a pixel past the points on every side.
    const int x0 = int(minX) - 1, x1 = int(maxX) + 1;
    const int y0 = std::max(int(minY) - 1, firstRow), y1 = std::min(int(maxY) + 1, endRow - 1);
    constexpr int LinePixels = 64 / int(sizeof(QRgb));
    if (x1 - x0 >= 4 * LinePixels || y1 - y0 >= 64) return;
    const uchar* row = bits + qsizetype(y0) * stride;
    for (int y = y0; y <= y1; ++y, row += stride) {
        const uchar* const from = row + qsizetype(x0) * qsizetype(sizeof(QRgb));
        const uchar* const to = row + qsizetype(x1) * qsizetype(sizeof(QRgb));
        for (const uchar* p = from; p < to; p += 64)
            __builtin_prefetch(p, 1);
        __builtin_prefetch(to, 1);
    }
}

void HairlineRasterizer::DrawTinyRuns(const QPointF* points, const int* ends, int runs)
{
    if (!bits || runs <= 0) return;
    const int count = ends[runs - 1];
    // Without antialiasing here too, whatever the last outline left it at:
    // a thread's rasterizer has drawn other outlines before, and which ones
    // depends on the bands it took.
    const auto runByRun = [&] {
        const bool wasAntialiased = antialiased;
        antialiased = false;
        int start = 0;
        for (int r = 0; r < runs; ++r) {
            DrawPolyline(points + start, ends[r] - start);
            start = ends[r];
        }
        antialiased = wasAntialiased;
    };
    if (count <= 0 || count > MaxTinyPoints) {
        runByRun();
        return;
    }
    // The pixel of each point. The outline must keep a pixel clear of the
    // image's edges, as in DrawPolyline (a point that is not a number fails
    // the test), and fit a mask of 8 x 8 pixels from its top left pixel.
    const double right = width - 2, bottom = height - 2;
    int px[MaxTinyPoints], py[MaxTinyPoints];
    bool inside = true;
    int left = width, top = height, maxX = 0, maxY = 0;
    for (int i = 0; i < count; ++i) {
        const double x = points[i].x() * ratio, y = points[i].y() * ratio;
        inside &= (x >= 1) & (y >= 1) & (x <= right) & (y <= bottom);
        // Any value for a point outside: the outline is then not drawn here.
        const int ix = inside ? int(x) : 0, iy = inside ? int(y) : 0;
        px[i] = ix;
        py[i] = iy;
        left = std::min(left, ix);
        top = std::min(top, iy);
        maxX = std::max(maxX, ix);
        maxY = std::max(maxY, iy);
    }
    if (!inside || maxX - left > 7 || maxY - top > 7) {
        runByRun();
        return;
    }
    // At this size the outline is the ring of pixels its points fall in:
    // each point sets its pixel in a mask of 8 x 8 from the outline's top
    // left, and where two points of a run lie further apart than
    // neighbouring pixels the pixels on the way between them are set as
    // well. Every pixel then holds a point of the outline or lies between
    // two, and the ring is closed wherever the outline is.
    quint64 mask = 0;
    const auto set
        = [&mask, left, top](int x, int y) { mask |= quint64(1) << (((y - top) * 8 + x - left) & 63); };
    int start = 0;
    for (int r = 0; r < runs; ++r) {
        const int end = ends[r];
        set(px[start], py[start]);
        for (int n = start + 1; n < end; ++n) {
            const int x = px[n], y = py[n];
            set(x, y);
            const int stepX = x - px[n - 1], stepY = y - py[n - 1];
            const int steps = std::max(std::abs(stepX), std::abs(stepY));
            if (steps > 1) {
                // The pixels nearest the line between them, one a step.
                const double fx = double(stepX) / steps, fy = double(stepY) / steps;
                for (int k = 1; k < steps; ++k)
                    set(px[n - 1] + int(fx * k + 8.5) - 8, py[n - 1] + int(fy * k + 8.5) - 8);
            }
        }
        start = end;
    }
    // Only the rows being written.
    const int rowsFrom = std::clamp(firstRow - top, 0, 8), rowsTo = std::clamp(endRow - top, 0, 8);
    const quint64 below = rowsTo >= 8 ? ~quint64(0) : (quint64(1) << (8 * rowsTo)) - 1;
    const quint64 above = rowsFrom >= 8 ? ~quint64(0) : (quint64(1) << (8 * rowsFrom)) - 1;
    mask &= below & ~above;
    const QRgb full = colour;
    const uint alpha = qAlpha(full);
    uchar* const corner = bits + top * stride + qsizetype(left) * qsizetype(sizeof(QRgb));
    // Only pixels of the outline are set, and they lie in the image.
    while (mask) {
        const int bit = std::countr_zero(mask);
        mask &= mask - 1;
        auto* p = reinterpret_cast<QRgb*>(
            corner + (bit >> 3) * stride + qsizetype(bit & 7) * qsizetype(sizeof(QRgb)));
        *p = alpha == 255 ? full : full + ByteMul(*p, 255 - alpha);
    }
}

void HairlineRasterizer::Segment(double x0, double y0, double x1, double y1)
{
    // A segment to a point at infinity or not a number has no pixels.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
    bool clippedEnd = false;
    const auto inside = [&](double x, double y) { return x >= 0 && y >= 0 && x <= width && y <= height; };
    if (!inside(x0, y0) || !inside(x1, y1)) {
        const double ex = x1, ey = y1;
        if (!Clip(x0, y0, x1, y1, -1.0, -1.0, width + 1.0, height + 1.0)) return;
        clippedEnd = x1 != ex || y1 != ey;
    }
    const double dx = x1 - x0, dy = y1 - y0;
    if (std::fabs(dx) >= std::fabs(dy)) {
        // The columns whose centres lie from the start up to (not at) the end.
        const int step = dx < 0 ? -1 : 1;
        const int a = step > 0 ? Ceil(x0 - 0.5) : Floor(x0 - 0.5);
        const int b = (step > 0 ? Ceil(x1 - 0.5) : Floor(x1 - 0.5)) + (clippedEnd ? step : 0);
        // Most segments of a small shape reach no further pixel centre.
        if (a == b) return;
        const double k = dy / dx;
        for (int i = a; i != b; i += step) {
            const double y = y0 + (i + 0.5 - x0) * k;
            if (antialiased) {
                const double c = y - 0.5;
                const int row = Floor(c);
                const uint lower = uint((c - row) * 255 + 0.5);
                Blend(i, row, 255 - lower);
                Blend(i, row + 1, lower);
            } else {
                Blend(i, Floor(y), 255);
            }
        }
    } else {
        const int step = dy < 0 ? -1 : 1;
        const int a = step > 0 ? Ceil(y0 - 0.5) : Floor(y0 - 0.5);
        const int b = (step > 0 ? Ceil(y1 - 0.5) : Floor(y1 - 0.5)) + (clippedEnd ? step : 0);
        if (a == b) return;
        const double k = dx / dy;
        for (int j = a; j != b; j += step) {
            const double x = x0 + (j + 0.5 - y0) * k;
            if (antialiased) {
                const double c = x - 0.5;
                const int column = Floor(c);
                const uint right = uint((c - column) * 255 + 0.5);
                Blend(column, j, 255 - right);
                Blend(column + 1, j, right);
            } else {
                Blend(Floor(x), j, 255);
            }
        }
    }
}

template<bool Antialiased, bool RowChecked>
void HairlineRasterizer::InsideSegments(const QPointF* points, int count)
{
    // The same pixels and coverage as Segment, for points at least a pixel
    // inside the image: each segment walks its major axis upwards, which
    // covers the same pixel centres as walking it from the start, and the
    // axis is chosen by swapping strides rather than by a branch per axis.
    // Every coordinate here, and every one a step reaches, is more than
    // half a pixel above zero, where the floor is the truncation.
    const qsizetype pixelStride = sizeof(QRgb);
    // Locals, as the pixel writes could alias the members.
    uchar* const base = bits;
    const qsizetype rowStride = stride;
    const QRgb full = colour;
    const auto blend
        = [full](uchar* pixel, uint coverage) { BlendPixel(reinterpret_cast<QRgb*>(pixel), full, coverage); };
    // With RowChecked, only the rows [rowFrom, rowTo) are written: a walk
    // down the rows starts and stops at them, a walk along a row looks at
    // each pixel's row.
    const int rowFrom = firstRow, rowCount = endRow - firstRow;
    const auto inRows = [rowFrom, rowCount](int row) { return uint(row - rowFrom) < uint(rowCount); };
#if defined(__SSE2__)
    const bool opaque = qAlpha(full) == 255;
    const __m128i source = WidenedTwice(full);
#endif
    double px = points[0].x() * ratio, py = points[0].y() * ratio;
    for (int n = 1; n < count; ++n) {
        const double qx = points[n].x() * ratio, qy = points[n].y() * ratio;
        const double dx = qx - px, dy = qy - py;
        const bool alongX = std::fabs(dx) >= std::fabs(dy);
        // Major and minor coordinates of the start and the end.
        const double s0 = alongX ? px : py, s1 = alongX ? qx : qy;
        const double t0 = alongX ? py : px;
        const double ds = alongX ? dx : dy, dt = alongX ? dy : dx;
        const qsizetype majorStride = alongX ? pixelStride : rowStride;
        const qsizetype minorStride = alongX ? rowStride : pixelStride;
        if constexpr (RowChecked) {
            // A segment wholly above or below the rows has none of its
            // pixels there (antialiasing reaches one row past the line).
            if (std::max(py, qy) < rowFrom - 2 || std::min(py, qy) > rowFrom + rowCount + 1) {
                px = qx;
                py = qy;
                continue;
            }
        }
        px = qx;
        py = qy;
        // Centres from the start up to, not at, the end: [a, b) forwards,
        // (end, start] backwards.
        int lo = ds > 0 ? Ceil(s0 - 0.5) : int(s1 - 0.5) + 1;
        int hi = ds > 0 ? Ceil(s1 - 0.5) : int(s0 - 0.5) + 1;
        if constexpr (RowChecked) {
            if (!alongX) {
                lo = std::max(lo, rowFrom);
                hi = std::min(hi, rowFrom + rowCount);
            }
        }
        if (lo >= hi) continue;
        const double k = dt / ds;
        // The centre i + 0.5, counted up exactly rather than converted.
        double centre = lo + 0.5;
        for (int i = lo; i < hi; ++i, centre += 1) {
            const double t = t0 + (centre - s0) * k;
            uchar* lane = base + qsizetype(i) * majorStride;
            if constexpr (Antialiased) {
                const double c = t - 0.5;
                const int m = int(c);
                const uint second = uint((c - m) * 255 + 0.5);
#if defined(__SSE2__)
                if (opaque && !alongX) {
                    // Two neighbours in the row.
                    BlendRowPair(reinterpret_cast<QRgb*>(lane + qsizetype(m) * minorStride), source, second);
                    continue;
                }
                if (opaque && (!RowChecked || (inRows(m) && inRows(m + 1)))) {
                    BlendPair(reinterpret_cast<QRgb*>(lane + qsizetype(m) * minorStride),
                        reinterpret_cast<QRgb*>(lane + qsizetype(m + 1) * minorStride), source, second);
                    continue;
                }
#endif
                if (!RowChecked || !alongX || inRows(m))
                    blend(lane + qsizetype(m) * minorStride, 255 - second);
                if (!RowChecked || !alongX || inRows(m + 1))
                    blend(lane + qsizetype(m + 1) * minorStride, second);
            } else {
                if (!RowChecked || !alongX || inRows(int(t)))
                    blend(lane + qsizetype(int(t)) * minorStride, 255);
            }
        }
    }
}

template void HairlineRasterizer::InsideSegments<true, false>(const QPointF*, int);
template void HairlineRasterizer::InsideSegments<false, false>(const QPointF*, int);
template void HairlineRasterizer::InsideSegments<true, true>(const QPointF*, int);
template void HairlineRasterizer::InsideSegments<false, true>(const QPointF*, int);
