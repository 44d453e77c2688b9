/*
 * Tests BitmapTracer, which turns dark or opaque pixels into paths, and the threshold functions
 * that turn images into one-bit masks. The tests paint rectangles or an ellipse on small images
 * and compare path counts and bounds with the painted sizes, usually within half a pixel. Most
 * tracer tests go through SetSource and DoTrace and read the results list; others call Trace,
 * which does all of it in one call and hands back a group. Settings are plain fields, which a test
 * may change between two traces of the same source.
 */
#include "geometry/BitmapTracer.h"
#include "geometry/ImageThresholds.h"

#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

QImage Canvas(int w, int h, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(Qt::white);
    return image;
}

void Fill(QImage& image, const QRect& r, const QColor& c)
{
    QPainter p(&image);
    // Source mode replaces the pixels, alpha included, where the default mode would blend a
    // translucent colour with what is there.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(r, c);
}

Rect2 BoundsOf(PathShape* p)
{
    return p->GetBounds();
}

} // namespace

TEST(BitmapTracer, OutlinesAndHolesAreSeparatePathsAndSpecksAreDropped)
{
    QImage image = Canvas(64, 64);
    Fill(image, QRect(10, 10, 30, 30), Qt::black);
    Fill(image, QRect(20, 20, 10, 10), Qt::white); // a hole
    Fill(image, QRect(50, 50, 2, 2), Qt::black); // 4 px: a speck
    Fill(image, QRect(50, 5, 5, 5), Qt::black); // 25 px: kept

    BitmapTracer tracer;
    tracer.SetSource(image);
    ASSERT_TRUE(tracer.DoTrace());
    // The big square, its hole and the 25 px square remain. The count is asserted because the
    // lines below index into the list.
    ASSERT_EQ(tracer.results.size(), 3);
    int closed = 0;
    for (PathShape* p : std::as_const(tracer.results))
        closed += p->IsClosed();
    EXPECT_EQ(closed, 3);
    // potrace lists an outline before its hole.
    const Rect2 outer = BoundsOf(tracer.results[0]);
    const Rect2 hole = BoundsOf(tracer.results[1]);
    EXPECT_NEAR(outer.width, 30.0f, 0.5f);
    EXPECT_NEAR(hole.width, 10.0f, 0.5f);
    EXPECT_TRUE(outer.ContainsRect(hole));

    tracer.ignoreSize = 3; // now the speck counts
    ASSERT_TRUE(tracer.DoTrace());
    // The list is filled afresh by each trace: 4 paths, not 3 + 4.
    EXPECT_EQ(tracer.results.size(), 4);
}

TEST(BitmapTracer, GreyIsTracedUpToTheThresholdScaledToSixteenBits)
{
    QImage grey(40, 20, QImage::Format_Grayscale8);
    grey.fill(255);
    // The two greys lie on either side of the default threshold: 128 is traced and 129 is not, so
    // the limit itself belongs to the dark side.
    Fill(grey, QRect(2, 2, 10, 10), QColor(128, 128, 128));
    Fill(grey, QRect(22, 2, 10, 10), QColor(129, 129, 129));
    BitmapTracer tracer;
    tracer.SetSource(grey);
    EXPECT_EQ(tracer.prepared.format(), QImage::Format_Grayscale16);
    ASSERT_TRUE(tracer.DoTrace());
    ASSERT_EQ(tracer.results.size(), 1);
    EXPECT_LT(BoundsOf(tracer.results[0]).x, 5.0f);

    // The band's lower bound leaves out what is darker.
    tracer.cutoff = 129 * 257;
    tracer.threshold = 200;
    ASSERT_TRUE(tracer.DoTrace());
    ASSERT_EQ(tracer.results.size(), 1);
    EXPECT_GT(BoundsOf(tracer.results[0]).x, 20.0f);
}

TEST(BitmapTracer, TransparencyTracesOpaquePixels)
{
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    Fill(image, QRect(5, 5, 20, 20), Qt::white);
    BitmapTracer tracer;
    tracer.SetSource(image);
    // Brightness over the white background: nothing dark to trace.
    ASSERT_TRUE(tracer.DoTrace());
    EXPECT_TRUE(tracer.results.isEmpty());
    // Switching to transparency prepares again on the next trace.
    tracer.traceTransparency = true;
    ASSERT_TRUE(tracer.DoTrace());
    ASSERT_EQ(tracer.results.size(), 1);
    EXPECT_NEAR(BoundsOf(tracer.results[0]).width, 20.0f, 0.5f);
}

TEST(BitmapTracer, BoundaryClipsWhatIsTraced)
{
    QImage image = Canvas(40, 40);
    Fill(image, QRect(5, 5, 30, 30), Qt::black);
    BitmapTracer tracer;
    tracer.SetSource(image);
    tracer.useBoundary = true;
    // The boundary starts outside the image and has to be cut to it, not shifted: x runs from -10
    // to 20, so the square's 5 to 35 becomes 5 to 20. Moving the start to 0 at full width would
    // let it reach 30.
    tracer.boundaryX = -10;
    tracer.boundaryY = -10;
    tracer.boundaryWidth = 30; // to x = 20
    tracer.boundaryHeight = 100;
    ASSERT_TRUE(tracer.DoTrace());
    ASSERT_EQ(tracer.results.size(), 1);
    const Rect2 b = BoundsOf(tracer.results[0]);
    EXPECT_NEAR(b.x, 5.0f, 0.5f);
    EXPECT_NEAR(b.Right(), 20.0f, 0.5f);
    EXPECT_NEAR(b.height, 30.0f, 0.5f);
}

TEST(BitmapTracer, CurveOptimisationCanBeSwitchedOff)
{
    QImage image = Canvas(100, 100);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setBrush(Qt::black);
        p.drawEllipse(QPoint(50, 50), 40, 40);
    }
    BitmapTracer tracer;
    tracer.SetSource(image);
    ASSERT_TRUE(tracer.DoTrace());
    ASSERT_EQ(tracer.results.size(), 1);
    // Read before the second trace, which replaces the results.
    const qsizetype optimised = tracer.results[0]->prims().size();
    tracer.optimize = 0;
    ASSERT_TRUE(tracer.DoTrace());
    ASSERT_EQ(tracer.results.size(), 1);
    EXPECT_GT(tracer.results[0]->prims().size(), optimised);
}

TEST(BitmapTracer, EmptyOrBlankRastersTraceNothing)
{
    BitmapTracer tracer;
    EXPECT_FALSE(tracer.DoTrace());
    QList<Shape*> out;
    // Unlike DoTrace, the one-shot call reports false for a blank image, and it adds nothing to
    // the list.
    EXPECT_FALSE(tracer.Trace(Canvas(10, 10), Matrix2(), 10, 10, Point2(), out));
    EXPECT_TRUE(out.isEmpty());
}

TEST(BitmapTracer, OneShotTracePlacesAGroupInMillimetres)
{
    QImage image = Canvas(100, 50);
    Fill(image, QRect(0, 0, 50, 50), Qt::black);
    BitmapTracer tracer;
    QList<Shape*> out;
    ASSERT_TRUE(tracer.Trace(image, Matrix2(Point2(7, 3)), 20, 10, Point2(50, 0), out));
    ASSERT_EQ(out.size(), 1);
    // The caller owns the shape it gets back, so it is put in a unique_ptr at once. The tracer's
    // own list is empty afterwards.
    std::unique_ptr<Shape> group(out[0]);
    EXPECT_TRUE(tracer.results.isEmpty());
    ASSERT_EQ(group->GetType(), ShapeType::Group);
    const Rect2 b = group->GetBounds();
    // 50 px of a 100 px raster over 20 mm, moved left by the 50 px origin.
    EXPECT_NEAR(b.width, 10.0f, 0.1f);
    EXPECT_NEAR(b.height, 10.0f, 0.1f);
    // The origin is taken off without being scaled: 7 - 50 = -43. At 0.2 mm per pixel, a scaled
    // one would give 7 - 10 = -3.
    EXPECT_NEAR(b.x, 7.0f - 50.0f, 0.1f);
}

TEST(ImageThresholds, SketchThresholdFindsDarkStrokes)
{
    QImage image(64, 64, QImage::Format_Grayscale8);
    image.fill(200);
    Fill(image, QRect(30, 0, 2, 64), QColor(60, 60, 60));
    QImage mono = AdaptiveThreshold(image, 40);
    ASSERT_EQ(mono.format(), QImage::Format_MonoLSB);
    // Dark strokes come out as 0 bits, so the mask is inverted before it is read. pixelIndex
    // returns the raw bit, whatever the colour table says.
    mono.invertPixels();
    EXPECT_EQ(mono.pixelIndex(30, 10), 1);
    EXPECT_EQ(mono.pixelIndex(5, 10), 0);

    QImage rgba(4, 1, QImage::Format_ARGB32);
    rgba.setPixel(0, 0, qRgba(255, 255, 255, 0)); // transparent: set
    rgba.setPixel(1, 0, qRgba(0, 0, 0, 255));
    rgba.setPixel(2, 0, qRgba(255, 255, 255, 255));
    rgba.setPixel(3, 0, qRgba(100, 100, 100, 255));
    // A bit is set for brightness inside the band: 100 lies between 50 and 128, while black and
    // white fall outside.
    const QImage band = BandThreshold(rgba, 50, 128);
    EXPECT_EQ(band.pixelIndex(0, 0), 1);
    EXPECT_EQ(band.pixelIndex(1, 0), 0);
    EXPECT_EQ(band.pixelIndex(2, 0), 0);
    EXPECT_EQ(band.pixelIndex(3, 0), 1);
}

TEST(BitmapTracer, CentreLinesReplaceTheOutlines)
{
    QImage image = Canvas(80, 30);
    Fill(image, QRect(10, 10, 60, 8), Qt::black);
    BitmapTracer tracer;
    tracer.SetSource(image);
    tracer.centerline = true;
    ASSERT_TRUE(tracer.DoTrace());
    // One open path: the spine of the bar with its branches into the corners.
    ASSERT_EQ(tracer.results.size(), 1);
    PathShape* line = tracer.results[0];
    EXPECT_FALSE(line->IsClosed());
    // The bar covers y = 10 to 18, so its middle is at 14. The branches leave that line towards
    // the corners, so only two points have to lie on it.
    int onSpine = 0;
    for (const Vert& v : line->verts())
        onSpine += std::fabs(v.pos.y - 14.0f) < 0.5f;
    EXPECT_GE(onSpine, 2);
}

TEST(ImageThresholds, BlockSizeAndTheSixteenBitBand)
{
    struct Size
    {
        int w, h, block;
    };
    for (const Size& s :
        { Size { 2, 3, 3 }, Size { 640, 480, 15 }, Size { 64, 64, 3 }, Size { 1024, 512, 17 } })
        EXPECT_EQ(AdaptiveBlockSize(s.w, s.h), s.block) << s.w << " x " << s.h;
    // An image no larger than the block itself must still give a mask of the full size.
    QImage small(2, 3, QImage::Format_Grayscale8);
    small.fill(90);
    EXPECT_EQ(AdaptiveThreshold(small, 8).size(), small.size());

    QImage deep(4, 1, QImage::Format_Grayscale16);
    // This format stores one quint16 per pixel, so the row can be written through a pointer of
    // that type. Dividing by 257 gives the eight-bit brightness that the band is stated in.
    auto* px = reinterpret_cast<quint16*>(deep.scanLine(0));
    px[0] = 300; // brightness about 1: below the band
    px[1] = 30000; // about 117: inside
    px[2] = 25700; // 100 exactly: the band's lower end
    px[3] = 60000; // about 233: above
    const QImage band = BandThreshold(deep, 100, 200);
    EXPECT_EQ(band.pixelIndex(0, 0), 0);
    EXPECT_EQ(band.pixelIndex(1, 0), 1);
    EXPECT_EQ(band.pixelIndex(2, 0), 1);
    EXPECT_EQ(band.pixelIndex(3, 0), 0);
}
