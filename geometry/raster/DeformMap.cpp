/*
 * Bends shapes through a patch of sixteen control points. A vector shape is split into single
 * runs, cut into short cubics in world coordinates, and only then has its vertices and controls
 * mapped, because the patch can bend a piece only through its own controls. A bitmap takes another
 * way: a lattice of mapped points is laid over its frame, and workers look up the source pixel
 * behind each destination sample. Both ways rest on MapWorldPoint, so box and control points must
 * be set before a shape is deformed and left alone while it runs.
 */
#include "geometry/raster/DeformMap.h"

#include "app/DebugLog.h"
#include "core/BezierMath.h"
#include "core/CurveFlattening.h"
#include "core/GeometryMeasures.h"
#include "core/Matrix2.h"
#include "geometry/raster/WarpSampling.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// 33 lattice points along a side enclose 32 cells, so cell loops may read index i + 1 without
// leaving the lattice.
constexpr int Cells = DeformMap::LatticeSize - 1;

void CopyOutputSettings(const Shape& from, Shape& to)
{
    to.CutOrder = from.CutOrder;
    to.PowerScale = from.PowerScale;
    AttachShapeToOperation(&to, from.GetFirstOperation());
    to.SetLayer(from.GetLayer());
}

// The z component of the cross product: zero for parallel vectors, and its sign tells to which
// side the second one turns.
double Cross(double ux, double uy, double vx, double vy)
{
    return ux * vy - uy * vx;
}

// A relaxed load is enough, since the flag guards no other data; it just decides whether messages
// are written.
bool DebugLogOn()
{
    return DebugLogEnabled.load(std::memory_order_relaxed);
}

// The length of a cubic from chords whose step is halved until the curve
// near its start is straight to within 0.01 mm.
float EstimateCubicLength(const BezierCurve& c)
{
    auto at = [&](float t) { return BezierPoint(c[0], c[1], c[2], c[3], t); };
    float step = 1.0f / 3.0f;
    Point2 far = at(2.0f * step);
    Point2 near = at(step);
    // A floor for the step keeps a curve folded back onto its start from
    // halving forever.
    while (step > 1.0f / 4096.0f && PointLineDistance(near, c[0], far) >= 0.01f) {
        // The point at the old step is the point at twice the halved step, so each round evaluates
        // the curve only once.
        far = near;
        step *= 0.5f;
        near = at(step);
    }
    float length = 0.0f;
    Point2 prev = c[0];
    // The last chord is cut off at t = 1, so the sum reaches the end point even when repeated
    // additions of step miss 1 slightly.
    for (float t = step;; t += step) {
        const float tt = std::min(t, 1.0f);
        const Point2 p = at(tt);
        length += (p - prev).Length();
        prev = p;
        if (tt >= 1.0f) break;
    }
    return length;
}

// Builds the re-sampled path: vertices shared between pieces, each cubic's
// first control kept in its start vertex and its second in its end vertex.
class PathBuilder
{
public:
    // Continues from the last vertex when p lies within about 0.03 of it (0.001 squared), which
    // joins consecutive pieces; a larger gap starts a new vertex, and no piece connects the two.
    int Start(const Point2& p)
    {
        if (last >= 0 && (verts[std::size_t(last)].pos - p).LengthSquared() <= 0.001f) return last;
        return Add(p);
    }
    int Add(const Point2& p)
    {
        verts.emplace_back(p);
        last = int(verts.size()) - 1;
        return last;
    }
    int Cubic(int from, const Point2& c1, const Point2& c2, const Point2& end)
    {
        verts[std::size_t(from)].c0 = c1;
        const int to = Add(end);
        verts[std::size_t(to)].c1 = c2;
        prims.push_back(Prim { Prim::Bezier, from, to });
        return to;
    }
    int Line(int from, const Point2& end)
    {
        const int to = Add(end);
        prims.push_back(Prim { Prim::Line, from, to });
        return to;
    }
    // A path whose last vertex comes back to its first closes on it.
    void CloseIfRound()
    {
        // The last piece is led back to vertex 0 and the duplicate end vertex dropped. Its c1 has
        // to move to vertex 0 first, because a closing cubic reads its second control from the
        // vertex it ends in.
        if (verts.size() < 2 || prims.empty()) return;
        const int end = int(verts.size()) - 1;
        if ((verts.back().pos - verts.front().pos).LengthSquared() > 1e-8f) return;
        Prim& lastPrim = prims.back();
        if (lastPrim.p1 != end) return;
        lastPrim.p1 = 0;
        verts.front().c1 = verts.back().c1;
        verts.pop_back();
    }

    std::vector<Vert> verts;
    std::vector<Prim> prims;
    int last = -1;
};

} // namespace

// ResetControlPoints reads the box, so the box is initialised before the body runs.
DeformMap::DeformMap(const Rect2& r)
    : box(r)
{
    ResetControlPoints();
}

void DeformMap::SetBox(const Rect2& r)
{
    box = r;
}

// The index 4 r + k moves along x with r and along y with k: point 7 is r = 1, k = 3 and stands a
// third along the width at the full height.
void DeformMap::ResetControlPoints()
{
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            points[std::size_t(4 * r + k)]
                = Point2(box.x + box.width * float(r) / 3.0f, box.y + box.height * float(k) / 3.0f);
}

Point2 DeformMap::ControlPoint(int index) const
{
    if (index < 0 || index >= ControlPointCount) return Point2();
    return points[std::size_t(index)];
}

void DeformMap::SetControlPoint(int index, const Point2& p)
{
    if (index < 0 || index >= ControlPointCount) return;
    points[std::size_t(index)] = p;
}

void DeformMap::SetWorkerCount(int count)
{
    // The lower bound matters: DeformBitmap runs worker 0 itself and uses the count as the
    // distance between a worker's rows.
    workerCount = std::clamp(count, 1, 32);
}

Point2 DeformMap::MapPoint(float u, float v) const
{
    // Doubles, so that the undeformed grid gives back its points to float
    // precision.
    const double du = u;
    const double dv = v;
    const double iu = 1.0 - du;
    // The cubic Bernstein weights, which add up to 1. At u = 0 they are 1, 0, 0, 0, so the patch
    // passes through its corner points; at u = 0.5 they are 0.125, 0.375, 0.375, 0.125.
    const double bu[4] = { iu * iu * iu, 3.0 * du * iu * iu, 3.0 * du * du * iu, du * du * du };
    const double iv = 1.0 - dv;
    const double bv[4] = { iv * iv * iv, 3.0 * dv * iv * iv, 3.0 * dv * dv * iv, dv * dv * dv };
    double x = 0.0;
    double y = 0.0;
    // The four points sharing a column are blended by u first, then the four blends by v.
    for (int k = 0; k < 4; ++k) {
        double cx = 0.0;
        double cy = 0.0;
        for (int r = 0; r < 4; ++r) {
            const Point2& p = points[std::size_t(4 * r + k)];
            cx += bu[r] * p.x;
            cy += bu[r] * p.y;
        }
        x += bv[k] * cx;
        y += bv[k] * cy;
    }
    return Point2(float(x), float(y));
}

Point2 DeformMap::MapWorldPoint(const Point2& p) const
{
    // A box without extent in one direction maps along the other only.
    const double u = box.width > 0.0f ? (double(p.x) - box.x) / box.width : 0.0;
    const double v = box.height > 0.0f ? (double(p.y) - box.y) / box.height : 0.0;
    return MapPoint(float(u), float(v));
}

void DeformMap::DeformShapes(bool deform)
{
    deformBitmaps = deform;
    // Clearing drops the pointers without deleting the shapes, which belong to the caller. A
    // caller that still needs the previous results must have taken them by now.
    results.clear();
    buildNanos = 0;
    mapNanos = 0;
    for (Shape* s : std::as_const(shapes))
        if (Shape* d = DeformShape(s)) results.append(d);
    if (DebugLogOn()) {
        qDebug() << "build:" << buildNanos / 1000;
        qDebug() << "deform:" << mapNanos / 1000;
    }
}

Shape* DeformMap::DeformShape(Shape* s)
{
    if (!s) return nullptr;
    switch (s->GetType()) {
    // Groups are rebuilt recursively. Children that give nothing are left out, so the new group
    // can be empty, but it is still returned.
    case ShapeType::Group: {
        auto* group = new GroupShape;
        for (MinNode* n = static_cast<GroupShape*>(s)->Children.head; n; n = n->next)
            if (Shape* d = DeformShape(static_cast<Shape*>(n))) group->AddChild(d, false);
        return group;
    }
    case ShapeType::VirtualArray:
        return nullptr;
    case ShapeType::Bitmap:
        return deformBitmaps ? DeformBitmap(static_cast<BitmapShape*>(s)) : nullptr;
    default:
        break;
    }
    PathShape* path = s->GetPath();
    if (!path || path->prims().isEmpty()) return nullptr;
    const Matrix2 parent = ParentWorld(*s);
    QList<PathShape*> runs;
    path->SplitSubPaths(runs);
    // A single run is taken from the path itself and the split copies are deleted. Several runs
    // are deformed one by one into a group, because PathBuilder can close just one loop: it
    // compares its very first vertex with its very last.
    if (runs.size() <= 1) {
        qDeleteAll(runs);
        return DeformRun(*s, *path, path->Transform * parent);
    }
    auto* group = new GroupShape;
    for (PathShape* run : std::as_const(runs)) {
        if (Shape* d = DeformRun(*s, *run, run->Transform * parent)) group->AddChild(d, false);
        delete run;
    }
    return group;
}

Shape* DeformMap::DeformRun(Shape& from, const PathShape& run, const Matrix2& world)
{
    QElapsedTimer timer;
    timer.start();
    // A tenth of the box's width plus height, but at least 0.5: a box of 100 x 50 allows pieces up
    // to 15 long.
    const float maxPieceLength = std::max(0.5f, (box.width + box.height) / 10.0f);
    PathShape* out = DeformPath(run, maxPieceLength, world);
    CopyOutputSettings(from, *out);
    buildNanos += timer.nsecsElapsed();
    timer.restart();
    // Mapping comes after the cutting, so the piece lengths are measured on the undeformed shape.
    MapVertices(*out);
    mapNanos += timer.nsecsElapsed();
    return out;
}

// Walks the pieces in order and hands world points to a PathBuilder, which shares the vertices
// where one piece ends and the next begins. Lines and cubics are cut by the same length limit.
PathShape* DeformMap::DeformPath(const PathShape& path, float maxPieceLength, const Matrix2& world) const
{
    const QList<Vert>& V = path.verts();
    PathBuilder b;
    for (const Prim& prim : path.prims()) {
        const Vert& a = V[prim.p0];
        const Vert& z = V[prim.p1];
        const Point2 p0 = world.Map(a.pos);
        const Point2 p3 = world.Map(z.pos);
        int at = b.Start(p0);
        if (prim.type == Prim::Bezier) {
            // A cubic takes its first control from the start vertex's c0 and its second from the
            // end vertex's c1; Cubic stores them the same way.
            BezierCurve rest { p0, world.Map(a.c0), world.Map(z.c1), p3 };
            const float length = EstimateCubicLength(rest);
            // With a limit of 15, a curve of length 32 gives 2.13, rounded up to 3 pieces.
            const int n = length > maxPieceLength ? int(std::ceil(length / maxPieceLength)) : 1;
            for (int k = 0; k < n - 1; ++k) {
                SplitBezier split;
                // Each cut takes a share of what is left, not of the whole: for n = 3 it cuts at
                // 1/3, then at 1/2 of the rest, which gives three equal parameter ranges.
                SplitCubicBezier(rest, 1.0f / float(n - k), split);
                at = b.Cubic(at, split[1], split[2], split[3]);
                rest = { split[3], split[4], split[5], split[6] };
            }
            b.Cubic(at, rest[1], rest[2], rest[3]);
            continue;
        }
        const float length = (p3 - p0).Length();
        // With a limit of 15, lines under 3.75 stay lines, those up to 15 become one cubic and
        // longer ones several.
        if (length < maxPieceLength / 4.0f) {
            b.Line(at, p3);
            continue;
        }
        const int n = length > maxPieceLength ? int(std::ceil(length / maxPieceLength)) : 1;
        Point2 q0 = p0;
        for (int k = 1; k <= n; ++k) {
            // The last piece ends in p3 itself rather than an interpolated point, so rounding
            // can't keep the next piece or the closing test from finding the shared vertex.
            const Point2 q1 = k == n ? p3 : Point2::Lerp(p0, p3, float(k) / float(n));
            // Controls on the line at about its thirds leave the cubic straight until MapVertices
            // moves them.
            at = b.Cubic(at, Point2::Lerp(q0, q1, 0.33f), Point2::Lerp(q0, q1, 0.66f), q1);
            q0 = q1;
        }
    }
    b.CloseIfRound();
    auto* out = new PathShape;
    out->Verts.Replace(QList<Vert>(b.verts.begin(), b.verts.end()));
    out->Prims.Replace(QList<Prim>(b.prims.begin(), b.prims.end()));
    return out;
}

void DeformMap::MapVertices(PathShape& path) const
{
    QList<Vert> V = path.verts();
    // Only the controls a cubic reads are mapped; the others keep what they
    // hold.
    std::vector<uint8_t> used(std::size_t(V.size()), 0);
    for (const Prim& p : path.prims()) {
        if (p.type != Prim::Bezier) continue;
        // Bit 1 marks c0 as read by a cubic that starts here, bit 2 marks c1 as read by one that
        // ends here. A vertex between two cubics carries both.
        used[std::size_t(p.p0)] |= 1;
        used[std::size_t(p.p1)] |= 2;
    }
    for (qsizetype i = 0; i < V.size(); ++i) {
        Vert& v = V[i];
        // The undeformed position is copied, since both controls are measured from it and v.pos is
        // overwritten at the end of the step.
        const Point2 p = v.pos;
        const Point2 mapped = MapWorldPoint(p);
        // The control's offset turns with the patch's local rotation, probed
        // a short way along it, and takes the length of the mapped offset.
        auto mapControl = [&](const Point2& c) {
            const Point2 d = c - p;
            // A control lying on its vertex has no direction to turn, so it lands on the mapped
            // vertex.
            if (d.LengthSquared() < Point2::ZeroLengthSq) return mapped;
            const Point2 d8 = d.WithLength(0.125f);
            const Point2 probe = MapWorldPoint(p + d8) - mapped;
            // Theta is the old direction minus the new one, so turning by -theta leads from old to
            // new. An offset along +x whose probe points along +y has theta = -90 degrees and is
            // turned by +90.
            const double theta
                = std::atan2(double(d8.y), double(d8.x)) - std::atan2(double(probe.y), double(probe.x));
            const float length = (MapWorldPoint(c) - mapped).Length();
            const Point2 scaled = d.WithLength(length);
            const double cs = std::cos(-theta);
            const double sn = std::sin(-theta);
            return mapped
                + Point2(float(scaled.x * cs - scaled.y * sn), float(scaled.x * sn + scaled.y * cs));
        };
        if (used[std::size_t(i)] & 1) v.c0 = mapControl(v.c0);
        if (used[std::size_t(i)] & 2) v.c1 = mapControl(v.c1);
        v.pos = mapped;
    }
    path.Verts.Replace(std::move(V));
    path.InvalidateAll();
}

// Maps the frame's lattice, picks a pixel scale from the deformed area, lets the workers fill the
// new image, and wraps it in a new shape. The early returns come before that shape exists; the
// failing SetImage has to delete it.
BitmapShape* DeformMap::DeformBitmap(BitmapShape* bitmap)
{
    if (!bitmap) return nullptr;
    PathShape* frame = bitmap->GetPath();
    if (!frame || frame->verts().size() != 4) return nullptr;
    const Matrix2 world = frame->Transform * ParentWorld(*bitmap);
    Point2 v[4];
    for (int k = 0; k < 4; ++k)
        v[k] = world.Map(frame->verts()[k].pos);

    // The processed image is preferred; the source image stands in when there is none.
    QImage image = bitmap->GetProcessedImage();
    if (image.isNull()) image = bitmap->SourceImage;
    const int w = image.width();
    const int h = image.height();
    if (w <= 0 || h <= 0) return nullptr;

    // The frame runs from the image's (width, 0) corner through (0, 0),
    // (0, height) and (width, height): lattice row i lies at image x
    // i / 32 * width, column j at image y j / 32 * height.
    DeformMap_Worker::Lattice lattice;
    // Blends the frame's corners. At i = 16, j = 0 the point is halfway between v[1] and v[0], the
    // middle of the image's top edge, and is then sent through the patch.
    for (int i = 0; i < LatticeSize; ++i) {
        const float ti = float(i) / float(Cells);
        for (int j = 0; j < LatticeSize; ++j) {
            const float tj = float(j) / float(Cells);
            const Point2 s = Point2::Lerp(Point2::Lerp(v[1], v[2], tj), Point2::Lerp(v[0], v[3], tj), ti);
            lattice[std::size_t(i)][std::size_t(j)] = MapWorldPoint(s);
        }
    }

    // Twice the deformed area, cell by cell.
    double twiceArea = 0.0;
    for (int i = 0; i < Cells; ++i)
        for (int j = 0; j < Cells; ++j)
            twiceArea += TwiceQuadArea({ lattice[std::size_t(i)][std::size_t(j)],
                lattice[std::size_t(i)][std::size_t(j + 1)], lattice[std::size_t(i + 1)][std::size_t(j + 1)],
                lattice[std::size_t(i + 1)][std::size_t(j)] });
    // Written as a negated test so that NaN is refused too. A zero area would make the scale below
    // infinite.
    if (!(twiceArea > 0.0)) return nullptr;

    float minX = lattice[0][0].x, maxX = minX, minY = lattice[0][0].y, maxY = minY;
    for (const auto& row : lattice)
        for (const Point2& p : row) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    // Pixels per unit of length, chosen to keep the pixel count: a 200 x 100 image deformed to an
    // area of 5000 has twiceArea 10000, so the scale is the root of 4, and 5000 * 2 * 2 gives
    // 20000 pixels again.
    const double scale = std::sqrt(2.0 * w * h / twiceArea);
    const bool log = DebugLogOn();
    if (log) qDebug() << "Src area:" << w * h << "Dest area:" << twiceArea << "scale:" << scale;

    const double spanX = double(maxX) - minX;
    const double spanY = double(maxY) - minY;
    const long long dw = std::llround(spanX * scale);
    const long long dh = std::llround(spanY * scale);
    // The sizes are checked as 64-bit numbers, before they are narrowed to int for QImage.
    if (dw <= 0 || dh <= 0 || dw > 65535 || dh > 65535) return nullptr;
    if (log) qDebug() << "srcSize:" << w << "x" << h << "dstSize:" << dw << "x" << dh;
    QImage dst(int(dw), int(dh), QImage::Format_ARGB32);
    if (dst.isNull()) return nullptr;
    // A new QImage holds undefined pixels. Clearing it makes the places outside the deformed
    // picture transparent.
    dst.fill(0);
    // The lattice moves into destination pixels with its lowest corner at (0, 0), the coordinates
    // in which the workers sample. minX and minY stay in design units for placing the result.
    for (auto& row : lattice)
        for (Point2& p : row)
            p = Point2(float((double(p.x) - minX) * scale), float((double(p.y) - minY) * scale));

    // The workers read pixels as QRgb, which needs this format. The converted image is a local
    // that outlives them, as they keep only references.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QElapsedTimer timer;
    timer.start();
    std::vector<std::unique_ptr<DeformMap_Worker>> workers;
    // All workers are built before the first one starts, so each takes its image pointers while no
    // thread is writing yet.
    for (int k = 0; k < workerCount; ++k)
        workers.push_back(std::make_unique<DeformMap_Worker>(argb, dst, k, workerCount, lattice));
    for (int k = 1; k < workerCount; ++k)
        workers[std::size_t(k)]->start(QThread::InheritPriority);
    // The calling thread does the first share itself, so a count of 1 starts no thread at all.
    workers[0]->run();
    // Waiting has to come before the workers are destroyed and before dst is read: a QThread must
    // not be destroyed while running, and its rows are unfinished until then.
    for (int k = 1; k < workerCount; ++k)
        workers[std::size_t(k)]->wait();
    workers.clear();
    if (log) qDebug() << "uSec:" << timer.nsecsElapsed() / 1000;

    // Dots per metre from the pixels actually used: 400 pixels over 200 mm give 400 / 0.2 = 2000.
    // Each axis has its own value because dw and dh were rounded separately.
    dst.setDotsPerMeterX(int(std::lround(double(dw) / (spanX / 1000.0))));
    dst.setDotsPerMeterY(int(std::lround(double(dh) / (spanY / 1000.0))));

    auto* out = new BitmapShape;
    CopyOutputSettings(*bitmap, *out);
    CopyPictureSettings(*bitmap, *out);
    if (!out->SetImage(dst, false, true)) {
        delete out;
        return nullptr;
    }
    // The new picture is placed at the middle of the deformed extent, not at the old frame's
    // centre.
    out->SetTransform(Matrix2(Point2(float(minX + spanX * 0.5), float(minY + spanY * 0.5))));
    return out;
}

// The lattice is copied, the images are not. A row step below 1 is raised to 1, since run divides
// by it.
DeformMap_Worker::DeformMap_Worker(
    const QImage& source, QImage& destination, int first, int step, const Lattice& points)
    : src(source)
    , dst(destination)
    , srcBits(source.constBits())
    , dstBits(destination.bits())
    , firstRow(first)
    , rowStep(std::max(1, step))
    , lattice(points)
{
}

// For each cell, takes the destination pixels in its bounding box, solves for the cell coordinates
// of four samples per pixel, and averages the source pixels found there.
void DeformMap_Worker::run()
{
    const int sw = src.width();
    const int sh = src.height();
    const qsizetype srcLine = src.bytesPerLine();
    const int dw = dst.width();
    const int dh = dst.height();
    const qsizetype dstLine = dst.bytesPerLine();
    constexpr double offsets[2] = { 0.33, 0.66 };

    for (int j = 0; j < Cells; ++j)
        for (int i = 0; i < Cells; ++i) {
            const Point2& A = lattice[std::size_t(i)][std::size_t(j)];
            const Point2& B = lattice[std::size_t(i + 1)][std::size_t(j)];
            const Point2& C = lattice[std::size_t(i)][std::size_t(j + 1)];
            const Point2& E = lattice[std::size_t(i + 1)][std::size_t(j + 1)];
            // The box is clipped to the image with x1 and y1 exclusive, so the row pointers and px
            // below stay inside dst.
            const int x0 = std::max(0, int(std::floor(std::min({ A.x, B.x, C.x, E.x }))));
            const int x1 = std::min(dw, int(std::ceil(std::max({ A.x, B.x, C.x, E.x }))));
            const int y0 = std::max(0, int(std::floor(std::min({ A.y, B.y, C.y, E.y }))));
            const int y1 = std::min(dh, int(std::ceil(std::max({ A.y, B.y, C.y, E.y }))));
            if (x0 >= x1 || y0 >= y1) continue;

            // X(P, Q) = A + P e1 + Q e2 + P Q e3, inverted per sample.
            const double e1x = double(B.x) - A.x, e1y = double(B.y) - A.y;
            const double e2x = double(C.x) - A.x, e2y = double(C.y) - A.y;
            const double e3x = double(A.x) - B.x - C.x + E.x, e3y = double(A.y) - B.y - C.y + E.y;
            // Crossing S - Q e2 with e1 + Q e3 removes P and leaves qa Q² + qb Q + qc = 0. In a
            // parallelogram e3 is zero, so qa is zero as well.
            const double qa = Cross(e3x, e3y, e2x, e2y);
            const double qb0 = Cross(e1x, e1y, e2x, e2y);

            // The first row at or after y0 that belongs to this worker. The inner remainder can be
            // negative, hence the added step: firstRow 1, rowStep 4 and y0 = 6 give -1, then 3, so
            // it starts at row 9.
            const int firstY = y0 + ((firstRow - y0) % rowStep + rowStep) % rowStep;
            for (int py = firstY; py < y1; py += rowStep) {
                auto* row = reinterpret_cast<QRgb*>(dstBits + qsizetype(py) * dstLine);
                for (int px = x0; px < x1; ++px) {
                    PixelAverage average;
                    for (double oy : offsets)
                        for (double ox : offsets) {
                            const double sx = px + ox - A.x;
                            const double sy = py + oy - A.y;
                            const double qb = Cross(sx, sy, e3x, e3y) + qb0;
                            const double qc = Cross(sx, sy, e1x, e1y);
                            const double disc = qb * qb - 4.0 * qa * qc;
                            // Without a real root, sqrt would return NaN.
                            if (disc < 1e-4 || std::fabs(qc) < 1e-4) continue;
                            const double root = std::sqrt(disc);
                            double q = -1.0;
                            // Dividing 2 qc by the root term, rather than by 2 qa, also works when
                            // qa is zero. The second root is tried when the first lies outside the
                            // cell.
                            if (const double den = -qb - root; den != 0.0) q = 2.0 * qc / den;
                            if (!(q >= 0.0 && q <= 1.0)) {
                                const double den = root - qb;
                                if (den == 0.0) continue;
                                q = 2.0 * qc / den;
                            }
                            // P from the larger component of its coefficient:
                            // a cell turned upright has none along x.
                            const double kx = e1x + e3x * q;
                            const double ky = e1y + e3y * q;
                            double p;
                            if (std::fabs(kx) >= std::fabs(ky))
                                p = (sx - e2x * q) / (kx != 0.0 ? kx : 0.001);
                            else
                                p = (sy - e2y * q) / ky;
                            if (!(p >= 0.0 && p < 1.0 && q >= 0.0 && q < 1.0)) continue;
                            // Cell coordinates become a source pixel: in cell column 8 with p =
                            // 0.5 and a 640 pixel wide source, 8.5 / 32 * 640 gives column 170.
                            const int col = int((p + i) / Cells * sw);
                            const int line = int((q + j) / Cells * sh);
                            if (col < 0 || col >= sw || line < 0 || line >= sh) continue;
                            average.Add(
                                reinterpret_cast<const QRgb*>(srcBits + qsizetype(line) * srcLine)[col]);
                        }
                    average.StoreIn(row[px]);
                }
            }
        }
}
