/*
 * Tests the warp that carries shapes from a source rectangle to a quadrilateral given by four
 * corners. Map moves one point; Run warps the listed shapes and leaves new ones in results, while
 * WarpBitmap resamples one bitmap and can be called on its own. The flag given to Run decides
 * whether a bitmap is resampled or replaced by its outline. The test keeps ownership of the input
 * shapes and takes over the output, so results go straight into a unique_ptr.
 */
#include "geometry/WarpJob.h"

#include "core/Matrix2.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// n points give n - 1 lines, and closed adds one from the last point back to the first. The caller
// owns the returned path.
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

// 1 pixel per millimetre, centred at the origin: the shape covers
// (-w/2, -h/2) .. (w/2, h/2).
BitmapShape* Bitmap(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // Red follows x and green follows y, so in a 20 by 10 image no two pixels are alike and a
    // shifted or mirrored result can't match. Full alpha lets pixels the warp didn't cover stand
    // out.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 10, y * 20, (x * y) % 256, 255));
    image.setDotsPerMeterX(1000);
    image.setDotsPerMeterY(1000);
    auto* b = new BitmapShape;
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and don't
    // compile in a function that returns a pointer.
    EXPECT_TRUE(b->SetImage(image, false, true));
    b->SetTransform(Matrix2());
    return b;
}

// The corners don't go round the rectangle: 0 and 1 share the left edge, 2 and 3 the right one, so
// 1 and 2 are diagonally opposite. Filling them in perimeter order would twist the quad.
WarpJob Identity(const Rect2& r)
{
    WarpJob job;
    job.source = r;
    job.corner0 = Point2(r.x, r.y);
    job.corner1 = Point2(r.x, r.Bottom());
    job.corner2 = Point2(r.Right(), r.y);
    job.corner3 = Point2(r.Right(), r.Bottom());
    return job;
}

} // namespace

TEST(WarpJob, IdentityWarpReproducesEveryPointExactly)
{
    std::unique_ptr<PathShape> path(
        Polyline({ { 0.3f, 0.7f }, { 9.1f, 1.3f }, { 7.77f, 4.9f }, { 1.01f, 3.333f } }, true));
    // A rotation with an offset. The warp has to apply it to the points and leave the result with
    // an identity transform, or it would count twice.
    path->SetTransform(Matrix2(0.8f, 0.6f, -0.6f, 0.8f, 3.25f, -1.5f));
    // The primitives are straight lines, but the control points are given values of their own to
    // show that they are mapped along with the position.
    Vert& v = path->Verts.list[1];
    v.c0 = Point2(4.4f, 4.1f);
    v.c1 = Point2(-2.2f, 0.15f);
    // Interpolating across edges like these can easily round a coordinate, yet the comparison
    // below is exact and allows no error at all.
    WarpJob job = Identity(Rect2::FromCoords(-3.1f, -0.9f, 14.2f, 10.8f));
    job.shapes = { path.get() };
    job.Run(false);
    ASSERT_EQ(job.results.size(), 1);
    std::unique_ptr<Shape> out(job.results[0]);
    auto* warped = static_cast<PathShape*>(out.get());
    ASSERT_EQ(warped->verts().size(), path->verts().size());
    EXPECT_TRUE(warped->Transform.IsIdentity());
    EXPECT_EQ(warped->prims().size(), path->prims().size());
    const Matrix2 world = path->GetWorldTransform();
    for (qsizetype i = 0; i < path->verts().size(); ++i) {
        const Vert& a = path->verts()[i];
        const Vert& b = warped->verts()[i];
        for (auto [src, dst] : { std::pair { a.pos, b.pos }, { a.c0, b.c0 }, { a.c1, b.c1 } }) {
            const Point2 w = world.Map(src);
            EXPECT_EQ(w.x, dst.x) << i;
            EXPECT_EQ(w.y, dst.y) << i;
        }
    }
}

TEST(WarpJob, MapsTheSourceCornersAndStraightEdgesStayStraight)
{
    WarpJob job;
    job.source = Rect2::FromCoords(0, 0, 10, 10);
    job.corner0 = Point2(0, 0);
    job.corner1 = Point2(2, 10);
    job.corner2 = Point2(12, -1);
    job.corner3 = Point2(9, 9);
    EXPECT_EQ(job.Map(Point2(10, 10)).x, 9.0f);
    EXPECT_EQ(job.Map(Point2(10, 0)).y, -1.0f);
    const Point2 mid = job.Map(Point2(5, 0)); // halfway along the bottom edge
    // Halfway between corner0 (0, 0) and corner2 (12, -1), which is (6, -0.5).
    EXPECT_FLOAT_EQ(mid.x, 6.0f);
    EXPECT_FLOAT_EQ(mid.y, -0.5f);
    const Point2 outside = job.Map(Point2(20, 0)); // extrapolates
    // x = 20 is twice the source width, so the map carries on past corner2 to 2 * 12 = 24 instead
    // of clamping at the edge.
    EXPECT_FLOAT_EQ(outside.x, 24.0f);
}

TEST(WarpJob, SplitsRunsKeepsGroupsAndDropsArrays)
{
    auto* twoRuns = Polyline({ { 0, 0 }, { 1, 0 }, { 1, 1 } }, true);
    std::unique_ptr<PathShape> second(Polyline({ { 5, 5 }, { 6, 5 }, { 6, 6 } }, true));
    twoRuns->AppendPath(*second);
    auto* group = new GroupShape;
    group->AddChild(twoRuns, false);
    group->AddChild(Polyline({ { 2, 2 }, { 3, 3 } }, false), false);
    std::unique_ptr<Shape> owner(group);
    auto array = std::make_unique<ArrayShape>();

    WarpJob job = Identity(Rect2::FromCoords(0, 0, 10, 10));
    job.shapes = { group, array.get() };
    job.Run(false);
    // The array leaves no entry, not even a null one, so results can't be matched to shapes by
    // position.
    ASSERT_EQ(job.results.size(), 1);
    std::unique_ptr<Shape> out(job.results[0]);
    ASSERT_EQ(out->GetType(), ShapeType::Group);
    auto* g = static_cast<GroupShape*>(out.get());
    auto* first = static_cast<Shape*>(g->Children.head);
    // A path with two runs turns into a group holding one path per run; the child with a single
    // run, checked last, stays a plain path. The order of the children is kept.
    ASSERT_EQ(first->GetType(), ShapeType::Group);
    int runs = 0;
    for (MinNode* n = static_cast<GroupShape*>(first)->Children.head; n; n = n->next) {
        EXPECT_EQ(static_cast<Shape*>(n)->GetType(), ShapeType::Path);
        ++runs;
    }
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(static_cast<Shape*>(first->next)->GetType(), ShapeType::Path);
}

TEST(WarpJob, IdentityBitmapWarpKeepsThePixels)
{
    std::unique_ptr<BitmapShape> bitmap(Bitmap(20, 10));
    const Rect2 b = bitmap->GetBounds();
    ASSERT_NEAR(b.width, 20.0f, 1e-4f);
    WarpJob job = Identity(b);
    job.shapes = { bitmap.get() };
    job.Run(true);
    ASSERT_EQ(job.results.size(), 1);
    std::unique_ptr<Shape> out(job.results[0]);
    ASSERT_EQ(out->GetType(), ShapeType::Bitmap);
    const QImage& img = static_cast<BitmapShape*>(out.get())->SourceImage;
    // With the same size and place, each target pixel falls on its source pixel, so resampling has
    // to return the colours unblended: all 20 * 10 = 200 must match.
    ASSERT_EQ(img.size(), QSize(20, 10));
    const QImage& src = bitmap->SourceImage;
    int same = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            same += img.pixel(x, y) == src.pixel(x, y);
    EXPECT_EQ(same, 200);
    const Rect2 ob = out->GetBounds();
    EXPECT_NEAR(ob.x, b.x, 1e-3f);
    EXPECT_NEAR(ob.width, 20.0f, 1e-3f);
    EXPECT_NEAR(ob.height, 10.0f, 1e-3f);
}

TEST(WarpJob, SmallerQuadKeepsThePixelCountAtHigherResolution)
{
    std::unique_ptr<BitmapShape> bitmap(Bitmap(20, 10));
    const Rect2 b = bitmap->GetBounds();
    WarpJob job = Identity(b);
    // Half the width and half the height: a quarter of the area.
    job.corner1 = Point2(b.x, b.y + 5);
    job.corner2 = Point2(b.x + 10, b.y);
    job.corner3 = Point2(b.x + 10, b.y + 5);
    // WarpBitmap returns a new shape that the caller owns, hence the unique_ptr.
    std::unique_ptr<BitmapShape> out(job.WarpBitmap(bitmap.get()));
    ASSERT_TRUE(out);
    // The pixel count follows the source, not the new size: 20 pixels over 10 mm are 2 per mm, or
    // 2000 per metre. Qt stores dots per metre as whole numbers, which the tolerance of 1 allows
    // for.
    EXPECT_EQ(out->SourceImage.size(), QSize(20, 10));
    EXPECT_NEAR(out->SourceImage.dotsPerMeterX(), 2000, 1);
    EXPECT_NEAR(out->SourceImage.dotsPerMeterY(), 2000, 1);
    EXPECT_NEAR(out->GetBounds().width, 10.0f, 1e-3f);
}

TEST(WarpJob, PixelsOutsideTheQuadStayTransparent)
{
    std::unique_ptr<BitmapShape> bitmap(Bitmap(20, 20));
    const Rect2 b = bitmap->GetBounds();
    WarpJob job = Identity(b);
    // A kite: the far corner pulled in to the middle.
    job.corner3 = Point2(b.x + 10, b.y + 10);
    std::unique_ptr<BitmapShape> out(job.WarpBitmap(bitmap.get()));
    ASSERT_TRUE(out);
    const QImage& img = out->SourceImage;
    ASSERT_FALSE(img.isNull());
    // corner3 now lies on the diagonal from corner1 to corner2, so the quad fills just half of its
    // bounding box. The last pixel is in the empty half, pixel (1, 1) near corner0 in the filled
    // one.
    EXPECT_EQ(qAlpha(img.pixel(img.width() - 1, img.height() - 1)), 0);
    EXPECT_EQ(qAlpha(img.pixel(1, 1)), 255);
}

// The workers share the rows between them: any count must cover every row
// once, so a skewed quad resamples to the same image whatever the count.
TEST(WarpJob, EveryWorkerCountResamplesTheSameImage)
{
    std::unique_ptr<BitmapShape> bitmap(Bitmap(37, 23));
    const Rect2 b = bitmap->GetBounds();
    WarpJob job = Identity(b);
    job.corner1 = Point2(b.x - 6, b.Bottom() + 3);
    job.corner3 = Point2(b.Right() + 9, b.Bottom() - 4);
    // A single worker handles all the rows, which gives the reference for the other counts.
    job.SetWorkerCount(1);
    std::unique_ptr<BitmapShape> single(job.WarpBitmap(bitmap.get()));
    ASSERT_TRUE(single);
    const QImage reference = single->SourceImage;
    int opaque = 0;
    for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x)
            opaque += qAlpha(reference.pixel(x, y)) == 255;
    // Two images that are mostly transparent would prove little by being equal, so more than half
    // of the reference has to be opaque.
    EXPECT_GT(opaque, reference.width() * reference.height() / 2);
    for (int workers : { 2, 3, 4, 5, 8 }) {
        job.SetWorkerCount(workers);
        EXPECT_EQ(job.WorkerCount(), workers);
        std::unique_ptr<BitmapShape> out(job.WarpBitmap(bitmap.get()));
        ASSERT_TRUE(out) << workers;
        EXPECT_EQ(out->SourceImage, reference) << workers;
    }
    // The count is held to 1..32, so asking for 0 still leaves one worker to do the rows.
    job.SetWorkerCount(0);
    EXPECT_EQ(job.WorkerCount(), 1);
    job.SetWorkerCount(1000);
    EXPECT_EQ(job.WorkerCount(), 32);
}

TEST(WarpJob, BowTieStillGetsAPositiveArea)
{
    std::unique_ptr<BitmapShape> bitmap(Bitmap(20, 20));
    const Rect2 b = bitmap->GetBounds();
    WarpJob job = Identity(b);
    // The raster's first two corners exchanged: measured untangled, the
    // destination keeps the source's size and pixel count.
    std::swap(job.corner0, job.corner2);
    // The quad's outline now crosses itself and its halves cancel: for this 20 by 20 box the
    // shoelace sum is 400 - 400 = 0. A size derived from that signed area would leave no pixels.
    std::unique_ptr<BitmapShape> out(job.WarpBitmap(bitmap.get()));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->SourceImage.size(), QSize(20, 20));
}

TEST(WarpJob, WithoutTheBitmapFlagABitmapBecomesItsOutline)
{
    std::unique_ptr<BitmapShape> bitmap(Bitmap(20, 10));
    WarpJob job = Identity(bitmap->GetBounds());
    job.shapes = { bitmap.get() };
    job.Run(false);
    ASSERT_EQ(job.results.size(), 1);
    std::unique_ptr<Shape> out(job.results[0]);
    ASSERT_EQ(out->GetType(), ShapeType::Path);
    // The outline consists of the bitmap's four corners, mapped like the points of a path, with no
    // resampling.
    EXPECT_EQ(static_cast<PathShape*>(out.get())->verts().size(), 4);
}
