#pragma once

#include "core/Point2.h"
#include "core/Rect2.h"

#include <QImage>
#include <QList>
#include <QThread>

class BitmapShape;
struct Matrix2;
class PathShape;
class Shape;

// Warps shapes by the bilinear map that takes the corners of the source
// rectangle to four new corners: vector shapes point by point, bitmaps by
// resampling their pixels through the inverse map.
class WarpJob
{
public:
    static constexpr int DefaultWorkerCount = 4;

    // Threads that resample one bitmap, the calling thread included; clamped
    // to 1 .. 32. Every count gives the same image.
    int WorkerCount() const { return workerCount; }
    void SetWorkerCount(int count);

    // Takes every shape of shapes to a new warped copy in results (shapes
    // that do not warp, such as arrays, are left out).
    void Run(bool warpBitmaps);
    // A new shape owned by the caller, or null.
    Shape* WarpShape(Shape* shape);
    BitmapShape* WarpBitmap(BitmapShape* bitmap);
    // The warp map of one world point; points outside the source rectangle
    // extrapolate.
    Point2 Map(const Point2& p) const;

    Rect2 source;
    // Destinations of (min x, min y), (min x, max y), (max x, min y) and
    // (max x, max y) of source.
    Point2 corner0, corner1, corner2, corner3;
    QList<Shape*> shapes;
    QList<Shape*> results;
    bool warpBitmaps = false;

private:
    PathShape* WarpRun(const PathShape& run, const Shape& from, const Matrix2& world) const;

    int workerCount = DefaultWorkerCount;
};

// Fills every rowStep-th row of the destination, from firstRow, by averaging
// four samples per pixel taken through the inverse of the bilinear map of
// the destination quadrilateral a, b, c, d (the source raster's (0, 0),
// (0, height), (width, height) and (width, 0) corners in destination pixels).
// Pixels whose samples all miss stay as they are.
class WarpMap_Worker : public QThread
{
public:
    WarpMap_Worker(
        const QImage& source, QImage& destination, int firstRow, int rowStep, const Point2 (&corners)[4]);
    void run() override;

private:
    const QImage& src;
    QImage& dst;
    // Taken on the constructing thread: the workers share the rasters
    // without detaching them.
    const uchar* srcBits;
    uchar* dstBits;
    int firstRow;
    int rowStep;
    Point2 a, b, c, d;
};
