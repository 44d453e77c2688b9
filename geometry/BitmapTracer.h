#pragma once

#include "core/Matrix2.h"

#include <QColor>
#include <QImage>
#include <QList>

#include <vector>

class PathShape;
class Shape;
struct potrace_param_s;

// Turns a raster into closed outlines: a grey (or alpha) raster is
// thresholded to black and white, potrace traces the black, and its curves
// become path shapes in pixel coordinates. Outer outlines and holes come out
// as separate paths. One tracer may trace many times; results are cleared at
// the start of every trace.
class BitmapTracer
{
public:
    BitmapTracer();
    ~BitmapTracer();
    BitmapTracer(const BitmapTracer&) = delete;
    BitmapTracer& operator=(const BitmapTracer&) = delete;

    void ClearResults();
    void SetSource(const QImage& raster);
    void Prepare();
    bool MakeBitmap();
    bool DoTrace();
    // One-shot trace: on success one new group holding the traced paths,
    // sized from pixels to width by height and placed by transform with
    // origin (in pixels) at its origin, is appended to out.
    bool Trace(const QImage& raster, const Matrix2& transform, float width, float height,
        const Point2& origin, QList<Shape*>& out);

    int threshold = 128;
    int cutoff = 0;
    int ignoreSize = 5;
    float smoothness = 1.0f;
    float optimize = 1.0f;
    bool sketchTrace = false;
    bool traceTransparency = false;
    bool centerline = false;
    QColor background = Qt::white;
    Matrix2 placement;
    QList<PathShape*> results;

    // The packed black-and-white raster potrace reads: lines of words, the
    // leftmost pixel in the most significant bit.
    struct Bitmap
    {
        int width = 0;
        int height = 0;
        int wordsPerLine = 0;
        std::vector<unsigned long> words;
    } bitmap;
    float boundaryX = 0, boundaryY = 0, boundaryWidth = 0, boundaryHeight = 0;
    bool useBoundary = false;
    QImage prepared;
    QImage source;
    bool preparedAlpha = false;

private:
    potrace_param_s* params = nullptr;
};
