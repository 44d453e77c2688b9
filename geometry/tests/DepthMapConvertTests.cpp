// The depth-map renderer on meshes built here: exact raw values, the cache,
// hole filling, pit removal, the cut-off and range mapping, delivery and the
// refusals (no model, too small, too large, nothing hit).
#include "geometry/raster/DepthMapConvert.h"
#include "geometry/tests/DepthMeshes.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/model/ModelShape.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Reads one 16-bit value without checking format or bounds, so the image must hold 16 bits per
// pixel and x and y must lie inside it.
quint16 Raw(const QImage& image, int x, int y)
{
    return reinterpret_cast<const quint16*>(image.constScanLine(y))[x];
}

// Every value of the raw raster inside its border.
QList<quint16> Inside(const QImage& raw)
{
    // The outermost pixel on every side is skipped because it stays 0 and would spoil a comparison
    // of surface values.
    QList<quint16> out;
    for (int y = 1; y < raw.height() - 1; ++y)
        for (int x = 1; x < raw.width() - 1; ++x)
            out << Raw(raw, x, y);
    return out;
}

// Three blocks side by side along x, 10 mm each, tops at 10, 5 and 2.5 mm.
std::unique_ptr<ModelShape> Steps()
{
    // At the default 10 px/mm each block is 100 pixels wide, so columns 50, 150 and 250 fall in
    // the middle of the three tops, at 1, 1/2 and 1/4 of the full height.
    auto m = std::make_unique<ModelShape>();
    AddBox(*m, 0, 0, 0, 10, 10, 10);
    AddBox(*m, 10, 0, 0, 20, 10, 5);
    AddBox(*m, 20, 0, 0, 30, 10, 2.5f);
    return m;
}

} // namespace

TEST(DepthMapConvert, FlatPlateStoresOneAndABlockTopStoresFullScale)
{
    struct Case
    {
        float depth;
        quint16 expected;
    };
    // A surface at the very bottom stores 1, not 0, which keeps 0 free to mean that nothing was
    // hit. A plate without any height therefore still differs from the border.
    for (const Case& k : { Case { 0.0f, 1 }, Case { 4.0f, 65535 } }) {
        ModelShape model;
        AddBox(model, 0, 0, 0, 10, 5, k.depth);
        DepthMapConvert c(&model);
        c.setResolution(2.0f);
        ASSERT_TRUE(c.render()) << k.depth;
        const QImage& raw = c.rawImage();
        // 10 x 5 mm at 2 px/mm gives 20 x 10 cells, plus one border pixel on each side.
        ASSERT_EQ(raw.size(), QSize(22, 12));
        for (quint16 v : Inside(raw))
            ASSERT_EQ(v, k.expected) << "depth " << k.depth;
        for (int x = 0; x < raw.width(); ++x)
            EXPECT_EQ(Raw(raw, x, 0), 0) << "the border stays empty";
    }
}

TEST(DepthMapConvert, ASecondRenderAtTheSameResolutionReusesTheModelsCache)
{
    ModelShape model;
    AddBox(model, 0, 0, 0, 40, 30, 3);
    QList<int> first;
    {
        DepthMapConvert c(&model);
        QObject::connect(&c, &DepthMapConvert::DepthCacheProgress, &c, [&](int p) { first << p; });
        ASSERT_TRUE(c.render());
        // No resolution was set, so this also pins the default of 10 px/mm: 40 x 30 mm becomes 400
        // x 300 cells, or 402 x 302 with the border.
        EXPECT_EQ(model.DepthCache.resolution, 10.0f);
        EXPECT_EQ(model.DepthCache.image.size(), QSize(402, 302));
    }
    EXPECT_EQ(first.size(), 30) << "one report every 10 rows";
    EXPECT_EQ(first.first(), 0);

    // A fresh converter on the same model, and the same converter again.
    DepthMapConvert c(&model);
    QStringList events;
    QObject::connect(
        &c, &DepthMapConvert::DepthCacheProgress, &c, [&](int p) { events << QString::number(p); });
    QObject::connect(&c, &DepthMapConvert::DepthCacheFinished, &c, [&] { events << "finished"; });
    ASSERT_TRUE(c.render());
    ASSERT_TRUE(c.render());
    // A render served from the cache reports 100 straight away and then finishes, whereas one that
    // casts rays starts at 0. This is how the tests tell the two apart.
    EXPECT_EQ(events, QStringList({ "100", "finished", "100", "finished" }));
    // width() and height() count cells without the border, while the raw image includes it.
    EXPECT_EQ(c.width(), 400);
    EXPECT_EQ(c.height(), 300);
    EXPECT_EQ(Raw(c.rawImage(), 200, 150), 65535);

    // Another resolution casts rays again.
    c.setResolution(5.0f);
    // Changing the resolution drops the converter's map at once, before the next render.
    EXPECT_FALSE(c.hasDepthMap());
    events.clear();
    ASSERT_TRUE(c.render());
    EXPECT_GT(events.size(), 2);
    EXPECT_EQ(model.DepthCache.resolution, 5.0f);
}

TEST(DepthMapConvert, HolesAreFilledFromTheirRimUpToAFewCells)
{
    // A square ring 30 mm across with a hole of the given width; at 10 px/mm
    // filling runs 5 passes, so only a hole up to about 10 cells closes.
    struct Case
    {
        // At 10 px/mm a 0.6 mm hole is 6 cells wide, and 5 passes working inwards from both sides
        // cover up to 10. A 12 mm hole is 120 cells wide and keeps an empty core.
        float hole;
        bool closes;
    };
    for (const Case& k : { Case { 0.6f, true }, Case { 12.0f, false } }) {
        ModelShape model;
        const float a = 15.0f - k.hole / 2, b = 15.0f + k.hole / 2;
        // Two strips span the full width below and above the hole, and two shorter boxes close it
        // left and right. With a hole of 12, a is 9 and b is 21.
        AddBox(model, 0, 0, 0, 30, a, 2);
        AddBox(model, 0, b, 0, 30, 30, 2);
        AddBox(model, 0, a, 0, a, b, 2);
        AddBox(model, b, a, 0, 30, b, 2);
        DepthMapConvert c(&model);
        ASSERT_TRUE(c.render());
        const QImage& raw = c.rawImage();
        const int mid = raw.width() / 2;
        EXPECT_EQ(Raw(raw, mid, mid) != 0, k.closes) << k.hole;
        if (!k.closes) {
            // Next to the rim the hole takes the ring's height, smoothed.
            const int rim = int(std::lround(a * 10.0f)) + 2; // first cells inside the hole
            EXPECT_GT(Raw(raw, mid, rim), 60000) << "filled from the rim";
            // Twelve cells further in is well past the reach of 5 passes, so the value must still
            // be 0.
            EXPECT_EQ(Raw(raw, mid, rim + 12), 0) << "the core stays empty";
        }
    }
}

TEST(DepthMapConvert, ADeepOneCellPitIsRaisedAndASpikeStays)
{
    // A plate with a 0.05 mm well at the raster sample (15, 14), whose
    // bottom is 1 mm down, or a 0.05 mm pillar 1 mm up.
    struct Case
    {
        float well;
        quint16 expected;
        quint16 around;
    };
    // With the well at 0 the heights run from 0 to 1, and the pit would store the lowest value if
    // it were not raised to the plate's 65535. With the pillar at 2 they run from 0 to 2, so the
    // plate at 1 stores about half, 32768, and the pillar keeps full scale.
    for (const Case& k : { Case { 0.0f, 65535, 65535 }, Case { 2.0f, 65535, 32768 } }) {
        ModelShape model;
        const float lo = 1.475f, hi = 1.525f;
        AddFlat(model, 0, 0, lo, 3, 1);
        AddFlat(model, hi, 0, 3, 3, 1);
        AddFlat(model, lo, 0, hi, lo, 1);
        AddFlat(model, lo, hi, hi, 3, 1);
        AddFlat(model, lo, lo, hi, hi, k.well);
        // The pillar case has no other surface at 0. Without this speck the range would start at
        // the plate itself, and the plate would no longer store 32768.
        if (k.well > 1.0f) AddFlat(model, 0, 0, 0.01f, 0.01f, 0); // keeps the bottom at 0
        DepthMapConvert c(&model);
        ASSERT_TRUE(c.render());
        ASSERT_EQ(c.width(), 30);
        // Raw coordinates are one higher than sample coordinates because of the border, so sample
        // (15, 14) is read at (16, 15). The well is 0.05 mm wide and samples are 0.1 mm apart, so
        // no neighbouring sample falls into it.
        EXPECT_EQ(Raw(c.rawImage(), 16, 15), k.expected) << "well " << k.well;
        EXPECT_EQ(Raw(c.rawImage(), 18, 15), k.around);
    }
}

TEST(DepthMapConvert, CutoffHidesWhatLiesBelowAndStretchesTheRest)
{
    auto model = Steps();
    DepthMapConvert c(model.get());
    ASSERT_TRUE(c.render());
    // The heights run from 0 to 10 mm, so 0.5 puts the plane at 5 mm, exactly on the middle
    // block's top. The range 5 to 10 mm is then stretched over the whole scale.
    c.setCutoff(0.5f);
    const QImage out = c.outputImage();
    const QImage mask = c.maskImage();
    ASSERT_EQ(out.format(), QImage::Format_Grayscale16);
    const int y = out.height() / 2;
    EXPECT_EQ(Raw(out, 50, y), 65535) << "the top";
    EXPECT_EQ(Raw(out, 150, y), 0) << "mid-height maps to black";
    // The middle and the low block are both 0 in the output; the mask is what separates a surface
    // mapped to black from background.
    EXPECT_EQ(Raw(out, 250, y), 0);
    EXPECT_EQ(qAlpha(mask.pixel(50, y)), 255);
    EXPECT_EQ(qAlpha(mask.pixel(150, y)), 255) << "on the plane is still inside";
    EXPECT_EQ(qAlpha(mask.pixel(250, y)), 0) << "below the plane is background";

    // Automatic depth maps the visible range instead: 2.5 .. 10 mm.
    c.setAutoDepth(true);
    const QImage autoOut = c.outputImage();
    EXPECT_LE(Raw(autoOut, 250, y), 2) << "the lowest visible surface is the new black";
    EXPECT_EQ(qAlpha(c.maskImage().pixel(250, y)), 255);
    // The middle top lies (5 - 2.5) / (10 - 2.5) = 1/3 of the way up the visible range. The
    // cut-off of 0.5 is still set but no longer hides the lowest block.
    EXPECT_NEAR(Raw(autoOut, 150, y), 65535 / 3, 2);
}

TEST(DepthMapConvert, SettersInvalidateOnlyRealChanges)
{
    auto model = Steps();
    DepthMapConvert c(model.get());
    ASSERT_TRUE(c.render());
    // Asking for the output performs the pending mapping and clears the dirty flag, so each later
    // check starts from a clean state.
    c.outputImage();
    ASSERT_FALSE(c.isDirty());
    // A value out of range is ignored rather than clamped: the cut-off stays 0 and the mapping
    // stays valid.
    c.setCutoff(1.5f);
    EXPECT_FALSE(c.isDirty());
    EXPECT_EQ(c.cutoff(), 0.0f);
    c.setCutoff(0.5f);
    EXPECT_TRUE(c.isDirty());
    c.outputImage();
    c.setCutoff(0.5f);
    EXPECT_FALSE(c.isDirty());
    c.setInvert(true);
    c.setTraceOutline(true);
    EXPECT_FALSE(c.isDirty()) << "inversion and outline need no new mapping";
}

TEST(DepthMapConvert, InvertedOpaqueBackgroundIsWhite)
{
    struct Case
    {
        bool sixteen;
        QImage::Format format;
        int white;
    };
    for (const Case& k : { Case { true, QImage::Format_Grayscale16, 65535 },
             Case { false, QImage::Format_Grayscale8, 255 } }) {
        auto model = Steps();
        DepthMapConvert c(model.get());
        c.setSixteenBit(k.sixteen);
        ASSERT_TRUE(c.render());
        c.setInvert(true);
        const QImage out = c.outputImage();
        ASSERT_EQ(out.format(), k.format);
        // The 8-bit image has one byte per pixel and is indexed directly; Raw would read two
        // pixels as one value.
        const int border = k.sixteen ? Raw(out, 0, 0) : out.constScanLine(0)[0];
        const int top = k.sixteen ? Raw(out, 50, 50) : out.constScanLine(50)[50];
        EXPECT_EQ(border, k.white);
        EXPECT_EQ(top, 0) << "the top is black once inverted";
        // Asking again does not invert twice.
        const QImage again = c.outputImage();
        // A second inversion of the same pixels would turn the white border back to 0.
        EXPECT_EQ(k.sixteen ? Raw(again, 0, 0) : again.constScanLine(0)[0], k.white);
    }
}

TEST(DepthMapConvert, TransparentBackgroundKeepsTheSurfaceOpaque)
{
    auto model = Steps();
    DepthMapConvert c(model.get());
    c.setSixteenBit(false);
    c.setTransparentBackground(true);
    c.setCutoff(0.5f);
    ASSERT_TRUE(c.render());
    const QImage out = c.outputImage();
    ASSERT_EQ(out.format(), QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(out.pixel(250, 50)), 0) << "below the cut-off";
    // The highest surface maps to 255 in all three colour channels and is fully opaque, while
    // hidden surfaces share the border's alpha of 0.
    EXPECT_EQ(out.pixel(50, 50), qRgba(255, 255, 255, 255));
}

TEST(DepthMapConvert, SizeAndResolutionOfTheDeliveredImage)
{
    ModelShape model;
    AddBox(model, 0, 0, 0, 100, 50, 5);
    DepthMapConvert c(&model);
    ASSERT_TRUE(c.render());
    EXPECT_EQ(c.width(), 1000);
    EXPECT_EQ(c.height(), 500);
    const QImage out = c.outputImage();
    EXPECT_EQ(out.size(), QSize(1002, 502));
    // 10 px/mm times 1000 mm per metre. The physical width follows from the bordered image: 1002 /
    // 10 = 100.2 mm.
    EXPECT_EQ(out.dotsPerMeterX(), 10000);
    EXPECT_EQ(out.dotsPerMeterY(), 10000);
    // The border pixel on each side belongs to the physical size.
    EXPECT_NEAR(c.imageSizeMM().x, 100.2f, 1e-3f);
    EXPECT_NEAR(c.imageSizeMM().y, 50.2f, 1e-3f);
}

TEST(DepthMapConvert, EqualisingCountsTheWholeImage)
{
    // A block on the left half; a speck at the far corner widens the raster.
    ModelShape model;
    AddBox(model, 0, 0, 0, 10, 10, 1);
    model.AddTriangle(Point3(19.9f, 9.9f, 0), Point3(20, 9.9f, 0), Point3(20, 10, 0), Point3(), 0);
    DepthMapConvert c(&model);
    c.setEqualize(true);
    ASSERT_TRUE(c.render());
    const QImage out = c.outputImage();
    int brightest = 0;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            brightest = std::max<int>(brightest, Raw(out, x, y));
    // The block covers 100 x 100 = 10000 of the 202 x 102 = 20604 pixels, about 0.49. Dividing by
    // the covered pixels alone would bring the brightest value close to 1.
    EXPECT_NEAR(brightest / 65535.0, 0.5, 0.03);
}

TEST(DepthMapConvert, RefusesWithoutModelTooSmallOrTooLarge)
{
    DepthMapConvert none(nullptr);
    int noneFinished = 0;
    QObject::connect(&none, &DepthMapConvert::DepthCacheFinished, &none, [&] { ++noneFinished; });
    EXPECT_FALSE(none.render());
    // Without a model the render returns before signalling anything. The refusals for size below
    // do emit the finished signal once, although render() returns false.
    EXPECT_EQ(noneFinished, 0);
    EXPECT_TRUE(none.outputImage().isNull());
    EXPECT_TRUE(none.maskImage().isNull());

    struct Case
    {
        // A side of 0.04 mm at 10 px/mm is 0.4 of a cell. The large case needs 17000 x 17000 =
        // 289,000,000 cells, while 2^28 is 268,435,456.
        float side;
        float resolution;
    };
    // Under one cell, and 17000 x 17000 cells (above 2^28).
    for (const Case& k : { Case { 0.04f, 10.0f }, Case { 1700.0f, 10.0f } }) {
        ModelShape model;
        AddBox(model, 0, 0, 0, k.side, k.side, 1);
        DepthMapConvert c(&model);
        c.setResolution(k.resolution);
        int finished = 0;
        QObject::connect(&c, &DepthMapConvert::DepthCacheFinished, &c, [&] { ++finished; });
        EXPECT_FALSE(c.render()) << k.side;
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(c.hasDepthMap());
        EXPECT_TRUE(c.outputImage().isNull());
        EXPECT_TRUE(model.DepthCache.image.isNull());
    }
}

TEST(DepthMapConvert, AFailedRenderKeepsTheModelsEarlierCache)
{
    // 1700 mm renders at 1 px/mm but not at 10.
    ModelShape model;
    AddBox(model, 0, 0, 0, 1700, 1700, 1);
    DepthMapConvert c(&model);
    c.setResolution(1.0f);
    ASSERT_TRUE(c.render());
    // The cache key identifies the image data itself, so an equal key later shows that the very
    // same image was kept and not replaced by one that looks alike.
    const qint64 key = model.DepthCache.image.cacheKey();
    c.setResolution(10.0f);
    EXPECT_FALSE(c.render());
    EXPECT_FALSE(c.hasDepthMap());
    EXPECT_EQ(model.DepthCache.image.cacheKey(), key);
    EXPECT_EQ(model.DepthCache.resolution, 1.0f);
    // The model's settings also keep the resolution of the last render that succeeded, so they go
    // on matching the cached image.
    EXPECT_EQ(model.DepthSettings.dotsPerMillimetre, 1.0f);
}

TEST(DepthMapConvert, RaysThatHitNothingGiveAnEmptyImage)
{
    // One upright triangle: seen from above it is a line.
    ModelShape model;
    model.AddTriangle(Point3(0, 0, 0), Point3(10, 10, 0), Point3(0, 0, 10), Point3(), 0);
    DepthMapConvert c(&model);
    c.setSixteenBit(false);
    // Hitting nothing is not a refusal: render() succeeds and delivers an image that is 0
    // throughout, with a fully transparent mask.
    ASSERT_TRUE(c.render());
    const QImage out = c.outputImage();
    const QImage mask = c.maskImage();
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            ASSERT_EQ(out.constScanLine(y)[x], 0);
            ASSERT_EQ(qAlpha(mask.pixel(x, y)), 0);
        }
}

TEST(DepthMapConvert, PartIdsMapTheTopmostPartAndLeaveTheCacheAlone)
{
    // Part 0 a low slab over the whole footprint, part 1 a tall block on it.
    ModelShape model;
    AddBox(model, 0, 0, 0, 20, 10, 1);
    const qsizetype slab = model.Faces.size();
    AddBox(model, 0, 0, 0, 10, 10, 5);
    // There is one id per face, in the order the faces were added. All start as part 1, and the
    // faces counted before the second box become part 0.
    QList<int> ids(model.Faces.size(), 1);
    for (qsizetype i = 0; i < slab; ++i)
        ids[i] = 0;
    DepthMapConvert c(&model);
    c.setPartIds(ids);
    ASSERT_TRUE(c.render());
    EXPECT_TRUE(model.DepthCache.image.isNull());
    // The part map has no border, so a cell is found at y * 200 + x. Column 50 is 5 mm in, on the
    // block, and column 150 is 15 mm in, where only the slab lies.
    ASSERT_EQ(c.partMap().size(), 200 * 100);
    EXPECT_EQ(c.partMap()[50 * 200 + 50], 1);
    EXPECT_EQ(c.partMap()[50 * 200 + 150], 0);
    // A second render casts rays again rather than taking a cache.
    QList<int> seen;
    QObject::connect(&c, &DepthMapConvert::DepthCacheProgress, &c, [&](int p) { seen << p; });
    ASSERT_TRUE(c.render());
    // A render served from the cache would report 100 first.
    EXPECT_EQ(seen.first(), 0);

    // One bitmap per part window; a part hidden under another gives none,
    // and so does a rectangle outside the model box.
    QList<Rect2> rects(3);
    // The windows are laid out from the model box's own corner, so they stay aligned with the part
    // map wherever that box starts.
    const Box3& box = c.modelBox();
    rects[0] = Rect2::FromPoint(Point2(box.x, box.y));
    rects[0].AddPoint(Point2(box.x + 20, box.y + 10));
    rects[1] = Rect2::FromPoint(Point2(box.x, box.y));
    rects[1].AddPoint(Point2(box.x + 10, box.y + 10));
    rects[2] = Rect2::FromPoint(Point2(box.x + 40, box.y + 40));
    rects[2].AddPoint(Point2(box.x + 50, box.y + 50));
    // The caller owns the returned shapes, hence the qDeleteAll below. Windows without visible
    // cells are left out, so a position in the result need not equal the part id.
    QList<BitmapShape*> bitmaps = c.makePartBitmapShapes(rects, nullptr, nullptr);
    ASSERT_EQ(bitmaps.size(), 2);
    // Part 0 shows only where the block does not cover it: the right half.
    EXPECT_NEAR(bitmaps[0]->WidthMm, 10.0f, 0.2f);
    // Part 0's window is 20 mm wide, but its bitmap is trimmed to the visible 10 mm and begins
    // where the block ends.
    EXPECT_GT(bitmaps[0]->GetBounds().x, model.GetBounds().x + 9.0f);
    qDeleteAll(bitmaps);

    // Hidden entirely: a part lying under the block only.
    ModelShape hidden;
    AddBox(hidden, 0, 0, 0, 10, 10, 5);
    const qsizetype top = hidden.Faces.size();
    AddBox(hidden, 2, 2, 0, 8, 8, 1);
    // The tall block was added first this time, so it is part 0 and the covered slab keeps id 1.
    QList<int> hiddenIds(hidden.Faces.size(), 1);
    for (qsizetype i = 0; i < top; ++i)
        hiddenIds[i] = 0;
    DepthMapConvert h(&hidden);
    h.setPartIds(hiddenIds);
    ASSERT_TRUE(h.render());
    QList<Rect2> both(2);
    both[0] = Rect2::FromPoint(Point2(h.modelBox().x, h.modelBox().y));
    both[0].AddPoint(Point2(h.modelBox().x + 10, h.modelBox().y + 10));
    both[1] = Rect2::FromPoint(Point2(h.modelBox().x + 2, h.modelBox().y + 2));
    both[1].AddPoint(Point2(h.modelBox().x + 8, h.modelBox().y + 8));
    bitmaps = h.makePartBitmapShapes(both, nullptr, nullptr);
    EXPECT_EQ(bitmaps.size(), 1);
    qDeleteAll(bitmaps);
}

TEST(DepthMapConvert, BitmapShapeIsFlippedCentredAndOptionallyOutlined)
{
    // Higher at larger Y: the back half of the footprint is a tall block.
    ModelShape model;
    AddBox(model, 0, 0, 0, 20, 10, 1);
    AddBox(model, 0, 5, 0, 20, 10, 4);
    model.SetTransform(Matrix2(Point2(100, 50)));
    // The bounds are refreshed after the move, so mb describes the footprint at its new place and
    // serves as the reference for both placement checks.
    model.UpdateBounds(0);
    const Rect2 mb = model.GetBounds();
    DepthMapConvert c(&model);
    c.setSixteenBit(false);
    ASSERT_TRUE(c.render());
    std::unique_ptr<Shape> shape(c.makeBitmapShape(nullptr, nullptr));
    ASSERT_TRUE(shape);
    ASSERT_EQ(shape->GetType(), ShapeType::Bitmap);
    auto* bitmap = static_cast<BitmapShape*>(shape.get());
    const QImage stored = bitmap->SourceImage;
    ASSERT_FALSE(stored.isNull());
    const QImage grey = stored.convertToFormat(QImage::Format_Grayscale8);
    // Row 10 lies about 1 mm from the low-Y edge, on the 1 mm slab, and the other row about 9 mm
    // in, on the 4 mm block. The darker value must therefore come first.
    EXPECT_LT(grey.constScanLine(10)[100], grey.constScanLine(grey.height() - 10)[100])
        << "the first row holds the smallest Y";
    const Rect2 b = bitmap->GetBounds();
    EXPECT_NEAR(b.x + b.width / 2, mb.x + mb.width / 2, 1e-3f);
    EXPECT_NEAR(b.y + b.height / 2, mb.y + mb.height / 2, 1e-3f);
    EXPECT_NEAR(b.width, 20.2f, 0.01f);

    c.setTraceOutline(true);
    // Declared before the group so that it is destroyed after it, since the shapes refer to this
    // layer.
    Layer layer;
    std::unique_ptr<Shape> grouped(c.makeBitmapShape(&layer, nullptr));
    ASSERT_TRUE(grouped);
    ASSERT_EQ(grouped->GetType(), ShapeType::Group);
    auto* group = static_cast<GroupShape*>(grouped.get());
    auto* first = static_cast<Shape*>(group->Children.head);
    // The children form a linked list with the bitmap at its head and the traced outline after it,
    // so both must exist before they are inspected.
    ASSERT_TRUE(first && first->next);
    EXPECT_EQ(first->GetType(), ShapeType::Bitmap);
    EXPECT_EQ(first->GetLayer(), &layer);
    const Rect2 outline = static_cast<Shape*>(first->next)->GetBounds();
    EXPECT_NEAR(outline.width, 20.0f, 0.3f);
    EXPECT_NEAR(outline.height, 10.0f, 0.3f);
    const Rect2 gb = grouped->GetBounds();
    EXPECT_NEAR(gb.x + gb.width / 2, mb.x + mb.width / 2, 1e-3f);
}

TEST(DepthMapConvert, InstalledRendererGivesTheModelItsDepthMap)
{
    ModelShape model;
    AddBox(model, 0, 0, 0, 10, 5, 2);
    float resolution = -1.0f;
    DepthMapSettings settings;
    // A resolution of 0 is refused. The third argument is also an output: it goes from -1 to 0
    // here and to 20 after the successful call.
    settings.dotsPerMillimetre = 0.0f;
    EXPECT_TRUE(RenderModelDepthMapImage(&model, settings, resolution, {}).isNull());
    EXPECT_EQ(resolution, 0.0f);
    EXPECT_TRUE(RenderModelDepthMapImage(nullptr, DepthMapSettings(), resolution, {}).isNull());

    settings.dotsPerMillimetre = 20.0f;
    settings.bitDepth = 8;
    int reports = 0;
    const QImage direct = RenderModelDepthMapImage(&model, settings, resolution, [&](int) { ++reports; });
    EXPECT_EQ(resolution, 20.0f);
    EXPECT_GT(reports, 0);
    // At 20 px/mm the 10 x 5 mm box gives 200 x 100 cells plus the border.
    EXPECT_EQ(direct.size(), QSize(202, 102));
    EXPECT_EQ(direct.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(direct.dotsPerMeterX(), 20000);

    InstallDepthMapRenderer();
    // A fresh model holds no earlier map, so the image must come through the installed hook; its
    // 102 x 52 pixels correspond to 10 px/mm.
    ModelShape other;
    AddBox(other, 0, 0, 0, 10, 5, 2);
    const QImage& map = other.GetDepthMap();
    ASSERT_FALSE(map.isNull());
    EXPECT_EQ(map.size(), QSize(102, 52));
    EXPECT_FALSE(other.DepthMapDirty);
    // The hook lives in a shared service object that outlasts this test. Clearing it keeps later
    // tests in the same process from rendering through it.
    ModelShapeServices::Get().renderDepthMap = nullptr;
}
