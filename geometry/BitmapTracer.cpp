#include "geometry/BitmapTracer.h"

#include "app/DebugLog.h"
#include "geometry/ImageThresholds.h"
#include "geometry/MedialCentrelines.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <QDebug>
#include <QPainter>

#include <potracelib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <type_traits>

static_assert(std::is_same_v<potrace_word, unsigned long>, "the packed bitmap holds potrace's own words");

namespace {

constexpr int WordBits = int(sizeof(potrace_word) * CHAR_BIT);

bool Logging()
{
    return DebugLogEnabled.load(std::memory_order_relaxed);
}

Point2 P(const potrace_dpoint_t& p)
{
    return Point2(float(p.x), float(p.y));
}

// One potrace path as a closed path shape; null when it has no segment.
PathShape* ToPath(const potrace_curve_t& curve)
{
    const int n = curve.n;
    if (n <= 0) return nullptr;
    auto* path = new PathShape;
    QList<Vert> verts;
    QList<Prim> prims;
    verts.append(Vert(P(curve.c[n - 1][2])));
    auto add = [&](const Vert& v) {
        verts.append(v);
        return int(verts.size()) - 1;
    };
    for (int i = 0; i < n; ++i) {
        const bool last = i == n - 1;
        const int current = int(verts.size()) - 1;
        if (curve.tag[i] == POTRACE_CURVETO) {
            verts[current].c0 = P(curve.c[i][0]);
            if (!last) {
                Vert v(P(curve.c[i][2]));
                v.c1 = P(curve.c[i][1]);
                prims.append(Prim { Prim::Bezier, current, add(v) });
            } else {
                verts[0].c1 = P(curve.c[i][1]);
                prims.append(Prim { Prim::Bezier, current, 0 });
            }
        } else {
            const int corner = add(Vert(P(curve.c[i][1])));
            prims.append(Prim { Prim::Line, current, corner });
            if (!last)
                prims.append(Prim { Prim::Line, corner, add(Vert(P(curve.c[i][2]))) });
            else
                prims.append(Prim { Prim::Line, corner, 0 });
        }
    }
    for (const Vert& v : std::as_const(verts))
        path->AddVert(v);
    for (const Prim& p : std::as_const(prims))
        path->AddPrim(p.type, p.p0, p.p1);
    return path;
}

} // namespace

BitmapTracer::BitmapTracer()
    : params(potrace_param_default())
{
    if (Logging()) qDebug() << "potrace" << potrace_version();
}

BitmapTracer::~BitmapTracer()
{
    ClearResults();
    potrace_param_free(params);
}

void BitmapTracer::ClearResults()
{
    qDeleteAll(results);
    results.clear();
}

void BitmapTracer::SetSource(const QImage& raster)
{
    source = raster;
    Prepare();
}

void BitmapTracer::Prepare()
{
    if (source.isNull()) {
        prepared = QImage();
    } else if (source.hasAlphaChannel() && traceTransparency) {
        // Opaque pixels count as dark, so that they are traced.
        prepared = source.convertToFormat(QImage::Format_Alpha8);
        prepared.invertPixels(QImage::InvertRgba);
    } else if (source.hasAlphaChannel()) {
        QImage flat(source.size(), QImage::Format_RGBA64_Premultiplied);
        flat.fill(background);
        {
            QPainter p(&flat);
            p.drawImage(0, 0, source);
        }
        prepared = flat.convertToFormat(QImage::Format_Grayscale16);
    } else {
        prepared = source.convertToFormat(QImage::Format_Grayscale16);
    }
    preparedAlpha = traceTransparency;
}

bool BitmapTracer::MakeBitmap()
{
    const QImage mono = sketchTrace ? AdaptiveThreshold(prepared, threshold)
                                    : BandThreshold(prepared, cutoff, threshold, false);
    if (mono.isNull()) return false;
    QImage bits = mono;
    // The adaptive threshold selects what is brighter than its surroundings;
    // a sketch traces the dark strokes.
    if (sketchTrace) bits.invertPixels();

    const int w = bits.width();
    const int h = bits.height();
    if (w != bitmap.width || h != bitmap.height || bitmap.words.empty()) {
        bitmap.width = w;
        bitmap.height = h;
        bitmap.wordsPerLine = (w + WordBits - 1) / WordBits;
        bitmap.words.assign(std::size_t(bitmap.wordsPerLine) * std::size_t(h), 0);
    } else {
        std::fill(bitmap.words.begin(), bitmap.words.end(), 0);
    }

    int x0 = 0, y0 = 0, x1 = w, y1 = h;
    if (useBoundary) {
        x0 = std::max(int(std::lround(boundaryX)), 0);
        y0 = std::max(int(std::lround(boundaryY)), 0);
        x1 = std::min(int(std::lround(boundaryX + boundaryWidth)), w);
        y1 = std::min(int(std::lround(boundaryY + boundaryHeight)), h);
    }
    for (int y = y0; y < y1; ++y) {
        const uchar* line = bits.constScanLine(y);
        potrace_word* out = bitmap.words.data() + std::size_t(y) * std::size_t(bitmap.wordsPerLine);
        for (int x = x0; x < x1; ++x) {
            const uchar byte = line[x >> 3];
            if (byte == 0 && (x & 7) == 0 && x + 8 <= x1) { // eight clear pixels at once
                x += 7;
                continue;
            }
            if (byte & (1u << (x & 7))) out[x / WordBits] |= potrace_word(1) << (WordBits - 1 - x % WordBits);
        }
    }
    return true;
}

bool BitmapTracer::DoTrace()
{
    ClearResults();
    if (preparedAlpha != traceTransparency) Prepare();
    if (prepared.isNull() || prepared.width() <= 0 || prepared.height() <= 0) return false;
    try {
        if (!MakeBitmap()) return false;
    } catch (const std::exception&) {
        if (Logging()) qDebug() << "ImageToPotrace threw exception";
        return false;
    }
    if (bitmap.words.empty()) return false;

    potrace_param_t p = *params;
    p.turdsize = ignoreSize;
    p.alphamax = smoothness;
    p.opticurve = optimize > 0 ? 1 : 0;
    p.opttolerance = optimize;
    potrace_bitmap_t bm { bitmap.width, bitmap.height, bitmap.wordsPerLine, bitmap.words.data() };

    potrace_state_t* state = nullptr;
    try {
        state = potrace_trace(&p, &bm);
        if (!state || state->status != POTRACE_STATUS_OK) {
            if (Logging()) qDebug() << "Error tracing bitmap";
            if (state) potrace_state_free(state);
            return false;
        }
        int dropped = 0;
        for (potrace_path_t* path = state->plist; path; path = path->next) {
            if (PathShape* shape = ToPath(path->curve))
                results.append(shape);
            else
                ++dropped;
        }
        if (dropped && Logging()) qDebug() << "Discarded" << dropped << "shapes";
        potrace_state_free(state);
    } catch (const std::exception&) {
        if (Logging()) qDebug() << "DoTrace threw exception";
        if (state) potrace_state_free(state);
        ClearResults();
        return false;
    }

    if (centerline && !results.isEmpty()) {
        QList<Shape*> outlines;
        for (PathShape* s : std::as_const(results))
            outlines.append(s);
        QList<PathShape*> lines;
        BuildCentrelines(outlines, lines, placement, 0.1);
        ClearResults();
        results = lines;
    }
    return true;
}

bool BitmapTracer::Trace(const QImage& raster, const Matrix2& m, float width, float height,
    const Point2& origin, QList<Shape*>& out)
{
    source = raster;
    Prepare();
    if (!DoTrace() || results.isEmpty()) return false;
    auto* group = new GroupShape;
    for (PathShape* s : std::as_const(results))
        group->AddChild(s, false);
    results.clear();
    if (raster.width() > 0 && raster.height() > 0) {
        const float sx = width / float(raster.width());
        const float sy = height / float(raster.height());
        Matrix2 t = m;
        t.m11 *= sx;
        t.m12 *= sx;
        t.m21 *= sy;
        t.m22 *= sy;
        const Point2 shift(-origin.x * m.m11 - origin.y * m.m21, -origin.x * m.m12 - origin.y * m.m22);
        t.Translate(shift);
        group->SetTransform(t);
    }
    out.append(group);
    return true;
}
