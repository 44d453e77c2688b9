/*
 * Checks the bending of paths, groups and bitmaps through a 4 x 4 grid of control points laid over
 * a box. A map is built from the box, its control points are moved if needed, and shapes are then
 * deformed one at a time or as a list that fills results. An unmoved grid must reproduce its
 * input, which gives most of the tests an exact reference; the bent ones compare against points
 * mapped one by one or against a run with a single worker. Deformed shapes come back as raw
 * pointers, which the tests take into unique_ptr.
 */
#include "geometry/raster/DeformMap.h"

#include "core/BezierMath.h"
#include "core/GeometryMeasures.h"
#include "core/Matrix2.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The caller owns the returned path. Vertices are added in order, so a vertex's index is its place
// in the list, and closing adds one more line from the last vertex to the first.
PathShape* Polyline(std::initializer_list<Point2> pts, bool closed)
{
    auto* p = new PathShape;
    for (const Point2& q : pts)
        p->AddVert(q);
    const int n = int(pts.size());
    for (int i = 0; i + 1 < n; ++i)
        p->AddPrim(Prim::Line, i, i + 1);
    if (closed) p->AddPrim(Prim::Line, n - 1, 0);
    return p;
}

// 1 pixel per millimetre, centred at the origin.
BitmapShape* Bitmap(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // 37 and 53 are odd, so up to 256 pixels each way red differs in every column and green in
    // every row. No two pixels are then alike, and one read from the wrong place shows up.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba((x * 37) % 256, (y * 53) % 256, (x * y) % 256, 255));
    image.setDotsPerMeterX(1000);
    image.setDotsPerMeterY(1000);
    auto* b = new BitmapShape;
    EXPECT_TRUE(b->SetImage(image, false, true));
    b->SetTransform(Matrix2());
    return b;
}

// Points along every primitive of a path in world coordinates.
QList<Point2> Sample(const PathShape& path, const Matrix2& world, int perPrim)
{
    // Each primitive contributes both of its ends, so joins appear twice in the list. The
    // primitives have to be in drawing order, since the points are later read as one polyline.
    QList<Point2> out;
    const QList<Vert>& V = path.verts();
    for (const Prim& p : path.prims()) {
        const Vert& a = V[p.p0];
        const Vert& b = V[p.p1];
        for (int k = 0; k <= perPrim; ++k) {
            const float t = float(k) / float(perPrim);
            // A curve takes the outgoing control c0 of its first vertex and the incoming control
            // c1 of its second.
            const Point2 q = p.type == Prim::Bezier ? BezierPoint(a.pos, a.c0, b.c1, b.pos, t)
                                                    : Point2::Lerp(a.pos, b.pos, t);
            out.append(world.Map(q));
        }
    }
    return out;
}

float DistanceToPolyline(const Point2& p, const QList<Point2>& line)
{
    float best = 1e30f;
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        const Point2 d = line[i + 1] - line[i];
        const float len = d.LengthSquared();
        // Clamping keeps the nearest point on the segment. A segment of no length, as repeated
        // points produce, falls back to its start instead of dividing by zero.
        const float t = len > 0 ? std::clamp((p - line[i]).Dot(d) / len, 0.0f, 1.0f) : 0.0f;
        best = std::min(best, (p - (line[i] + d * t)).Length());
    }
    return best;
}

// Worst distance of either path's points from the other path.
float Deviation(const QList<Point2>& a, const QList<Point2>& b)
{
    // Both directions are needed: a path that covers only part of the other lies close to it
    // everywhere, and only the reverse check finds the missing stretch.
    float worst = 0;
    for (const Point2& p : a)
        worst = std::max(worst, DistanceToPolyline(p, b));
    for (const Point2& p : b)
        worst = std::max(worst, DistanceToPolyline(p, a));
    return worst;
}

// A patch that bows the box's middle upwards by lift along its x direction.
DeformMap Bowed(const Rect2& box, float lift)
{
    DeformMap map(box);
    // Rows 1 and 2 are the inner two along x, points 4 to 11; the rows at both ends of the box
    // stay where they are.
    for (int r = 1; r <= 2; ++r)
        for (int k = 0; k < 4; ++k) {
            Point2 p = map.ControlPoint(4 * r + k);
            p.y += lift;
            map.SetControlPoint(4 * r + k, p);
        }
    return map;
}

// Counts direct children only; a nested group counts as one.
int CountChildren(const GroupShape& g)
{
    int n = 0;
    for (MinNode* c = g.Children.head; c; c = c->next)
        ++n;
    return n;
}

} // namespace

TEST(DeformMap, UndeformedGridMapsEveryPointToItself)
{
    const DeformMap map(Rect2::FromCoords(-20, 5, 80, 45));
    // The last point lies outside the box, where the unmoved grid must still change nothing.
    for (const Point2& p : { Point2(-20, 5), Point2(80, 45), Point2(13.7f, 22.2f), Point2(-30, 60) }) {
        const Point2 q = map.MapWorldPoint(p);
        EXPECT_NEAR(q.x, p.x, 1e-4f) << p.x << "," << p.y;
        EXPECT_NEAR(q.y, p.y, 1e-4f) << p.x << "," << p.y;
    }
    // The grid is row-major along the box's x: point 4 r + k at (r/3, k/3).
    EXPECT_FLOAT_EQ(map.ControlPoint(4).x, -20 + 100 / 3.0f);
    EXPECT_FLOAT_EQ(map.ControlPoint(1).y, 5 + 40 / 3.0f);
    // Out of range is ignored.
    DeformMap other = map;
    // The 16 points have indices 0 to 15, so these are the first invalid ones on either side.
    other.SetControlPoint(16, Point2(1, 1));
    other.SetControlPoint(-1, Point2(1, 1));
    EXPECT_EQ(other.ControlPoints(), map.ControlPoints());
}

TEST(DeformMap, UndeformedGridGivesBackThePathUpToSubdivision)
{
    // Sides of 40, 25, 3 and a closing curve, turned and moved by the
    // shape's transform.
    std::unique_ptr<PathShape> path(Polyline({ { 0, 0 }, { 40, 0 }, { 40, 25 }, { 37, 25 } }, false));
    const int last = 3;
    // The closing curve runs from vertex 3 to vertex 0, so its controls are the outgoing one of 3
    // and the incoming one of 0.
    path->Verts.list[last].c0 = Point2(20, 40);
    path->Verts.list[0].c1 = Point2(-10, 10);
    path->AddPrim(Prim::Bezier, last, 0);
    // 0.8 and 0.6 make a pure rotation, which together with the shift preserves lengths; the
    // comparison of lengths at the end relies on that.
    path->SetTransform(Matrix2(0.8f, 0.6f, -0.6f, 0.8f, 12.0f, 3.0f));

    DeformMap map(Rect2::FromCoords(-50, -20, 50, 60)); // longest piece 18 mm
    map.shapes = { path.get() };
    map.DeformShapes(false);
    ASSERT_EQ(map.results.size(), 1);
    std::unique_ptr<Shape> out(map.results[0]);
    ASSERT_EQ(out->GetType(), ShapeType::Path);
    auto* deformed = static_cast<PathShape*>(out.get());
    // The world transform is worked into the vertices, so the result is sampled with an identity
    // matrix and the source with its own.
    EXPECT_TRUE(deformed->Transform.IsIdentity());
    EXPECT_TRUE(deformed->IsClosed());
    EXPECT_GT(deformed->prims().size(), path->prims().size());
    EXPECT_LT(
        Deviation(Sample(*deformed, Matrix2(), 16), Sample(*path, path->GetWorldTransform(), 64)), 0.01f);
    EXPECT_NEAR(deformed->GetLength(nullptr), path->GetLength(&path->Transform), 0.01);
}

TEST(DeformMap, LinesAreCutByTheLongestPiece)
{
    // Box 100 x 60: the longest piece is 16 mm.
    struct Case
    {
        float length;
        int pieces;
        int type;
    } cases[] = {
        { 3.9f, 1, Prim::Line }, // under a quarter stays a line
        { 4.1f, 1, Prim::Bezier },
        { 16.0f, 1, Prim::Bezier },
        { 16.5f, 2, Prim::Bezier },
        { 50.0f, 4, Prim::Bezier },
    };
    DeformMap map(Rect2::FromCoords(0, 0, 100, 60));
    for (const Case& c : cases) {
        std::unique_ptr<PathShape> line(Polyline({ { 10, 10 }, { 10 + c.length, 10 } }, false));
        std::unique_ptr<Shape> out(map.DeformShape(line.get()));
        ASSERT_TRUE(out) << c.length;
        auto* p = static_cast<PathShape*>(out.get());
        ASSERT_EQ(p->prims().size(), c.pieces) << c.length;
        for (const Prim& prim : p->prims())
            EXPECT_EQ(prim.type, c.type) << c.length;
        EXPECT_FALSE(p->IsClosed()) << c.length;
        if (c.type == Prim::Bezier) {
            // Controls at a third and two thirds of each piece.
            const Vert& a = p->verts()[p->prims()[0].p0];
            const Vert& b = p->verts()[p->prims()[0].p1];
            // For a length of 50 in 4 pieces this is 12.5, which puts the first piece's controls
            // at x = 14.125 and 18.25.
            const float piece = c.length / float(c.pieces);
            EXPECT_NEAR(a.c0.x, 10 + 0.33f * piece, 1e-3f) << c.length;
            EXPECT_NEAR(b.c1.x, 10 + 0.66f * piece, 1e-3f) << c.length;
        }
        EXPECT_NEAR(p->verts()[p->prims().back().p1].pos.x, 10 + c.length, 1e-4f) << c.length;
    }
}

TEST(DeformMap, LongRectangleComesBackClosedAndMadeOfCubics)
{
    DeformMap map(Rect2::FromCoords(0, 0, 100, 60)); // longest piece 16 mm
    std::unique_ptr<PathShape> rect(Polyline({ { 0, 0 }, { 40, 0 }, { 40, 20 }, { 0, 20 } }, true));
    std::unique_ptr<Shape> out(map.DeformShape(rect.get()));
    ASSERT_TRUE(out);
    auto* p = static_cast<PathShape*>(out.get());
    EXPECT_TRUE(p->IsClosed());
    // Sides of 40 need 3 pieces (40 / 16 = 2.5) and sides of 20 need 2. Ten vertices for ten
    // pieces means that the last piece ends on the first vertex and not on a copy of it.
    ASSERT_EQ(p->prims().size(), 3 + 2 + 3 + 2);
    EXPECT_EQ(p->verts().size(), 10);
    for (const Prim& prim : p->prims())
        EXPECT_EQ(prim.type, Prim::Bezier);
    // Every piece starts where the one before it ended.
    for (qsizetype i = 0; i < p->prims().size(); ++i)
        EXPECT_EQ(p->prims()[i].p1, p->prims()[(i + 1) % p->prims().size()].p0) << i;
}

TEST(DeformMap, LongCurvesAreSplitAndFollowTheCurve)
{
    // A quarter circle of radius 30 (about 47 mm) in a box whose longest
    // piece is 16 mm: three pieces.
    const float k = 0.5523f * 30;
    auto* arc = new PathShape;
    // The curve uses c0 of the first vertex and c1 of the second; the other two controls belong to
    // no primitive.
    arc->AddVert(Vert(Point2(30, 0), Point2(30, k), Point2(1, 0)));
    arc->AddVert(Vert(Point2(0, 30), Point2(1, 0), Point2(k, 30)));
    arc->AddPrim(Prim::Bezier, 0, 1);
    std::unique_ptr<PathShape> owner(arc);
    DeformMap map(Rect2::FromCoords(0, 0, 100, 60));
    std::unique_ptr<Shape> out(map.DeformShape(arc));
    auto* p = static_cast<PathShape*>(out.get());
    // The length along the curve decides: 47.1 / 16 rounds up to 3.
    ASSERT_EQ(p->prims().size(), 3);
    EXPECT_LT(Deviation(Sample(*p, Matrix2(), 16), Sample(*arc, Matrix2(), 64)), 0.01f);
}

TEST(DeformMap, BentPathFollowsThePatchAndStaysSmooth)
{
    const Rect2 box = Rect2::FromCoords(0, 0, 100, 60);
    const DeformMap bowed = Bowed(box, 12.0f);
    // DeformShape works on a copy, and the untouched original supplies the exact image below.
    DeformMap map = bowed;
    std::unique_ptr<PathShape> line(Polyline({ { 5, 30 }, { 95, 30 } }, false));
    std::unique_ptr<Shape> out(map.DeformShape(line.get()));
    auto* p = static_cast<PathShape*>(out.get());
    ASSERT_EQ(p->prims().size(), 6); // ceil(90 / 16)

    // The exact image of the line under the patch.
    QList<Point2> exact;
    for (int k = 0; k <= 400; ++k)
        exact.append(bowed.MapWorldPoint(Point2(5 + 90 * k / 400.0f, 30)));
    EXPECT_LT(Deviation(Sample(*p, Matrix2(), 32), exact), 0.02f);
    EXPECT_GT(p->GetBounds().height, 5.0f); // it did bend

    // Where two pieces meet, the controls on either side stay in line.
    for (qsizetype i = 1; i < p->prims().size(); ++i) {
        const Vert& v = p->verts()[p->prims()[i].p0];
        const Point2 in = v.pos - v.c1;
        const Point2 outDir = v.c0 - v.pos;
        // A cross product near zero only says that the controls are parallel to each other. The
        // positive dot product rules out a cusp, where the path would turn straight back.
        EXPECT_NEAR(in.Normalized().Cross(outDir.Normalized()), 0.0f, 1e-3f) << i;
        EXPECT_GT(in.Dot(outDir), 0.0f) << i;
    }
}

TEST(DeformMap, RunsBecomeGroupsGroupsKeepTheirShapeAndArraysGiveNothing)
{
    Layer layer;
    // One path holding two separate triangles; each run must come back as a path of its own,
    // inside a group.
    auto* twoRuns = Polyline({ { 0, 0 }, { 1, 0 }, { 1, 1 } }, true);
    std::unique_ptr<PathShape> second(Polyline({ { 5, 5 }, { 6, 5 }, { 6, 6 } }, true));
    twoRuns->AppendPath(*second);
    twoRuns->SetLayer(&layer);
    twoRuns->CutOrder = 7;
    twoRuns->PowerScale = 0.5f;
    auto* group = new GroupShape;
    group->AddChild(twoRuns, false);
    group->AddChild(Polyline({ { 2, 2 }, { 3, 3 } }, false), false);
    std::unique_ptr<Shape> owner(group);
    auto array = std::make_unique<ArrayShape>();
    std::unique_ptr<BitmapShape> bitmap(Bitmap(4, 4));
    std::unique_ptr<PathShape> plain(Polyline({ { 0, 8 }, { 9, 8 } }, false));

    DeformMap map(Rect2::FromCoords(0, 0, 10, 10));
    // The array and the bitmap stand before the plain path on purpose: they yield no result,
    // without a null in the list, and the shapes after them must still be handled.
    map.shapes = { group, array.get(), bitmap.get(), plain.get() };
    map.DeformShapes(false);
    ASSERT_EQ(map.results.size(), 2);
    std::unique_ptr<Shape> out(map.results[0]);
    std::unique_ptr<Shape> out2(map.results[1]);
    ASSERT_EQ(out->GetType(), ShapeType::Group);
    EXPECT_EQ(out2->GetType(), ShapeType::Path);
    auto* g = static_cast<GroupShape*>(out.get());
    ASSERT_EQ(CountChildren(*g), 2);
    auto* first = static_cast<Shape*>(g->Children.head);
    ASSERT_EQ(first->GetType(), ShapeType::Group);
    ASSERT_EQ(CountChildren(*static_cast<GroupShape*>(first)), 2);
    // Each run has to carry the settings of the path it was cut from, not just its geometry.
    for (MinNode* n = static_cast<GroupShape*>(first)->Children.head; n; n = n->next) {
        auto* run = static_cast<PathShape*>(n);
        EXPECT_EQ(run->GetType(), ShapeType::Path);
        EXPECT_TRUE(run->IsClosed());
        EXPECT_EQ(run->GetLayer(), &layer);
        EXPECT_EQ(run->CutOrder, 7);
        EXPECT_EQ(run->PowerScale, 0.5f);
    }
    EXPECT_EQ(static_cast<Shape*>(first->next)->GetType(), ShapeType::Path);
    EXPECT_EQ(map.DeformShape(array.get()), nullptr);
}

TEST(DeformMap, UndeformedBitmapKeepsItsPixelsAndSize)
{
    std::unique_ptr<BitmapShape> bitmap(Bitmap(40, 24));
    DeformMap map(bitmap->GetBounds());
    // Without a DeformShapes(true) before it, the single-shape call turns a bitmap down.
    EXPECT_EQ(map.DeformShape(bitmap.get()), nullptr); // bitmaps are off
    map.shapes = { bitmap.get() };
    map.DeformShapes(true);
    ASSERT_EQ(map.results.size(), 1);
    std::unique_ptr<Shape> out(map.results[0]);
    ASSERT_EQ(out->GetType(), ShapeType::Bitmap);
    auto* b = static_cast<BitmapShape*>(out.get());
    const QImage& img = b->SourceImage;
    ASSERT_EQ(img.size(), QSize(40, 24));
    // The stored image may have another format, so it is brought to ARGB before the pixels are
    // compared.
    const QImage src = bitmap->SourceImage.convertToFormat(QImage::Format_ARGB32);
    int same = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            same += img.pixel(x, y) == src.pixel(x, y);
    EXPECT_EQ(same, 40 * 24);
    const Rect2 r = b->GetBounds();
    // At 1 pixel per millimetre and centred, 40 x 24 pixels reach from (-20, -12) to (20, 12).
    EXPECT_NEAR(r.x, -20, 0.01f);
    EXPECT_NEAR(r.y, -12, 0.01f);
    EXPECT_NEAR(r.width, 40, 0.01f);
    EXPECT_NEAR(r.height, 24, 0.01f);
}

TEST(DeformMap, StretchedBitmapKeepsItsPixelCountAndGrowsItsPixels)
{
    std::unique_ptr<BitmapShape> bitmap(Bitmap(40, 20));
    const Rect2 box = bitmap->GetBounds();
    DeformMap map(box);
    // Twice as wide and twice as high: the same pixels over four times the area.
    for (int i = 0; i < DeformMap::ControlPointCount; ++i) {
        const Point2 p = map.ControlPoint(i);
        // Scales by 2 about the box's corner, so x stays at -20 while the width grows to 80. With
        // the same 40 pixels across, the resolution halves from 1000 to 500 dots per metre.
        map.SetControlPoint(i, Point2(box.x + 2 * (p.x - box.x), box.y + 2 * (p.y - box.y)));
    }
    std::unique_ptr<Shape> out(map.DeformBitmap(bitmap.get()));
    ASSERT_TRUE(out);
    auto* b = static_cast<BitmapShape*>(out.get());
    EXPECT_EQ(b->SourceImage.size(), QSize(40, 20));
    EXPECT_NEAR(b->SourceImage.dotsPerMeterX(), 500, 1);
    EXPECT_NEAR(b->GetBounds().width, 80, 0.01f);
    EXPECT_NEAR(b->GetBounds().x, -20, 0.01f);
}

TEST(DeformMap, UprightCellsOfATurnedBitmapStillInvert)
{
    // Turned a quarter: every lattice cell's first edge runs along y. Cells
    // several pixels wide, so that a wrong inverse reads the wrong pixels.
    const int w = 160, h = 96;
    std::unique_ptr<BitmapShape> bitmap(Bitmap(w, h));
    // Maps (x, y) to (-y, x), so width and height change places in the result, and the loops below
    // run over w rows of h pixels.
    bitmap->SetTransform(Matrix2(0, 1, -1, 0, 0, 0));
    DeformMap map(bitmap->GetBounds());
    std::unique_ptr<Shape> out(map.DeformBitmap(bitmap.get()));
    ASSERT_TRUE(out);
    const QImage& img = static_cast<BitmapShape*>(out.get())->SourceImage;
    ASSERT_EQ(img.size(), QSize(h, w));
    const QImage src = bitmap->SourceImage.convertToFormat(QImage::Format_ARGB32);
    int same = 0;
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < h; ++x) {
            // Destination pixel centre in the design, back to the bitmap's
            // own coordinates: (x, y) -> (y, -x).
            const float wx = -h / 2.0f + x + 0.5f;
            const float wy = -w / 2.0f + y + 0.5f;
            // For destination pixel (0, 0), wx is -47.5 and wy is -79.5, which leads back to
            // source pixel (0, 95).
            const int sx = int(std::floor(wy + w / 2.0f));
            const int sy = int(std::floor(-wx + h / 2.0f));
            same += img.pixel(x, y) == src.pixel(sx, sy);
        }
    // Allows up to 154 of the 15360 pixels to differ.
    EXPECT_GE(same, w * h * 99 / 100);
}

TEST(DeformMap, EveryWorkerCountRendersTheSameImage)
{
    std::unique_ptr<BitmapShape> bitmap(Bitmap(97, 61));
    bitmap->SetTransform(Matrix2(0.9f, 0.3f, -0.3f, 0.9f, 4, 2));
    DeformMap map = Bowed(bitmap->GetBounds(), 25.0f);
    // Two opposite corners are pulled as well, so the patch is uneven in both directions.
    map.SetControlPoint(0, map.ControlPoint(0) + Point2(-15, 10));
    map.SetControlPoint(15, map.ControlPoint(15) + Point2(20, 5));
    map.SetWorkerCount(1);
    std::unique_ptr<Shape> single(map.DeformBitmap(bitmap.get()));
    ASSERT_TRUE(single);
    const QImage reference = static_cast<BitmapShape*>(single.get())->SourceImage;
    // Requires at least 4733 fully opaque pixels, four fifths of the source's count, so that the
    // comparisons below can't succeed on blank images.
    int opaque = 0;
    for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x)
            opaque += qAlpha(reference.pixel(x, y)) == 255;
    EXPECT_GT(opaque, 97 * 61 * 8 / 10);
    for (int workers : { 2, 3, 4, 7 }) {
        map.SetWorkerCount(workers);
        EXPECT_EQ(map.WorkerCount(), workers);
        std::unique_ptr<Shape> out(map.DeformBitmap(bitmap.get()));
        ASSERT_TRUE(out) << workers;
        EXPECT_EQ(static_cast<BitmapShape*>(out.get())->SourceImage, reference) << workers;
    }
    // A count of zero is raised to one worker.
    map.SetWorkerCount(0);
    EXPECT_EQ(map.WorkerCount(), 1);
}

TEST(DeformMap, BitmapWithoutImageGivesNothing)
{
    BitmapShape empty;
    DeformMap map(Rect2::FromCoords(0, 0, 10, 10));
    // Bitmaps are switched on here, so it is the lack of an image that keeps the list empty, and
    // no null is stored in its place.
    map.shapes = { &empty };
    map.DeformShapes(true);
    EXPECT_TRUE(map.results.isEmpty());
}
