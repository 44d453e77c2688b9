#pragma once

#include "core/Point2.h"
#include "core/Rect2.h"

#include <QImage>
#include <QList>
#include <QThread>

#include <array>

class BitmapShape;
struct Matrix2;
class PathShape;
class Shape;

// Bends shapes through a bicubic Bezier patch: the box (the undeformed
// extent in the design) is mapped onto the curved region spanned by a 4 x 4
// grid of control points. Point 4 r + k stands in row r (along the box's x)
// and column k (along its y); with every point at the thirds of the box the
// patch is the identity.
//
// Vector shapes are re-sampled so that long pieces can bend, then mapped
// vertex by vertex; bitmaps are re-rendered into a new image, split over
// worker threads (the caller's thread among them).
class DeformMap
{
public:
    static constexpr int ControlPointCount = 16;
    static constexpr int LatticeSize = 33;
    static constexpr int DefaultWorkerCount = 4;

    DeformMap() = default;
    // Sets the box and puts the control points at its thirds.
    explicit DeformMap(const Rect2& box);

    const Rect2& Box() const { return box; }
    // Keeps the control points where they are.
    void SetBox(const Rect2& box);
    // The undeformed grid: every control point at the thirds of the box.
    void ResetControlPoints();
    const std::array<Point2, ControlPointCount>& ControlPoints() const { return points; }
    void SetControlPoints(const std::array<Point2, ControlPointCount>& grid) { points = grid; }
    // Out-of-range indices are ignored (and give the origin).
    Point2 ControlPoint(int index) const;
    void SetControlPoint(int index, const Point2& p);

    // Threads that render one bitmap, the calling thread included; clamped
    // to 1 .. 32. Every count gives the same image.
    int WorkerCount() const { return workerCount; }
    void SetWorkerCount(int count);

    // Deforms every shape of shapes in order into results (cleared first);
    // shapes that give nothing are left out. The caller owns the results.
    void DeformShapes(bool deformBitmaps);
    // A new shape owned by the caller, or null for arrays, bitmaps while
    // bitmaps are not deformed, and shapes without a path.
    Shape* DeformShape(Shape* shape);
    // The patch's point at box-relative coordinates (0 .. 1 inside the box;
    // outside it the patch extrapolates).
    Point2 MapPoint(float u, float v) const;
    // The patch's point of a world point.
    Point2 MapWorldPoint(const Point2& p) const;
    // The path in world coordinates (by the world transform), re-sampled so
    // that no piece is longer than maxPieceLength: long lines and curves
    // become several cubics, middling lines one cubic, short lines stay
    // lines. Not yet mapped through the patch. The caller owns the result.
    PathShape* DeformPath(const PathShape& path, float maxPieceLength, const Matrix2& world) const;
    // The bitmap re-rendered through the patch, with about as many pixels as
    // the source; null when its frame is not four corners or it has no image.
    BitmapShape* DeformBitmap(BitmapShape* bitmap);

    // The shapes to deform, not owned.
    QList<Shape*> shapes;
    // Results of the last DeformShapes, owned by the caller.
    QList<Shape*> results;
    bool deformBitmaps = false;

private:
    Shape* DeformRun(Shape& from, const PathShape& run, const Matrix2& world);
    void MapVertices(PathShape& path) const;

    Rect2 box {};
    std::array<Point2, ControlPointCount> points {};
    int workerCount = DefaultWorkerCount;
    // Time spent re-sampling and mapping paths by the last DeformShapes, for
    // the debug log.
    qint64 buildNanos = 0;
    qint64 mapNanos = 0;
};

// Renders a share of the bitmap deformation: every lattice cell is inverted
// sample by sample, but the worker writes only the destination rows
// firstRow, firstRow + rowStep, ... The cells of neighbouring lattice columns
// overlap along their borders; dealing out rows instead of cells gives every
// destination pixel exactly one writer, which visits the cells in the same
// order whatever the number of workers, so the image never depends on it.
class DeformMap_Worker : public QThread
{
public:
    using Lattice = std::array<std::array<Point2, DeformMap::LatticeSize>, DeformMap::LatticeSize>;

    // The source must be ARGB32; the destination ARGB32 of any size. Both
    // are shared without being detached and must outlive the worker.
    DeformMap_Worker(
        const QImage& source, QImage& destination, int firstRow, int rowStep, const Lattice& lattice);
    void run() override;

private:
    const QImage& src;
    QImage& dst;
    // Taken on the constructing thread so that no worker detaches the images.
    const uchar* srcBits;
    uchar* dstBits;
    int firstRow;
    int rowStep;
    // Destination points in destination pixels, row index (source x) first.
    Lattice lattice;
};
