/*
 * Renders small sets of boxes, lines, curves, bitmaps and arrays with RenderShapesToImage and
 * checks the size, format and chosen pixels of the result. A test makes operations, hands shapes
 * to the fixture with Own, sets the render mode and renders. The render also writes to the shared
 * settings: it leaves the design rectangle and the design-to-pixel mapping there, and At reads
 * that mapping to find a pixel. So a probe belongs to the latest rendering, and an image has to be
 * probed before the next one is made.
 */
#include "geometry/raster/RenderShapesToImage.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "geometry/raster/BitmapRenderSettings.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/tests/ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Lives at file level because a Qt message handler is a plain function pointer and can't carry a
// pointer to the test.
QStringList capturedDebug;

void CaptureMessages(QtMsgType, const QMessageLogContext&, const QString& message)
{
    capturedDebug.append(message);
}

PathShape* Box(float x0, float y0, float x1, float y1)
{
    return MakePolyline({ { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 } }, true);
}

PathShape* Line(float x0, float y0, float x1, float y1)
{
    return MakePolyline({ { x0, y0 }, { x1, y1 } }, false);
}

// Members are destroyed in reverse order, so the shapes in owned go before the layers they point
// to. That happens in the destructor, after TearDown has run.
class RenderShapesTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        // The application gets a pointer, not a copy, so a test can change prefs between two
        // renderings and the next one sees it.
        theApp.preferences = &prefs;
        // The lambda captures nothing, which is why criticals is static. Being static it also
        // outlives a test, so it has to be emptied here before the next one counts its messages.
        ShapeContext::criticalMessage = [](const QString& title, const QString& text) {
            criticals.append(title + QLatin1Char('|') + text);
        };
        criticals.clear();
        for (int i = 0; i < 3; ++i) {
            layers[i].index = i;
            layers[i].colour = QColor(10 * (i + 1), 0, 0);
        }
    }
    void TearDown() override
    {
        // Both globals refer to this fixture or its test data, so they are reset before the
        // fixture goes away.
        ShapeContext::criticalMessage = nullptr;
        theApp.preferences = nullptr;
        RegistryFixture::TearDown();
    }

    // A shape owned by the test, on a layer and an operation (none for null).
    Shape* Own(Shape* s, int layer, CutSetting* operation)
    {
        // Takes ownership first and returns the same pointer, so calls can sit directly inside a
        // shape list. Callers must not delete the shape.
        owned.emplace_back(s);
        s->SetLayer(&layers[layer]);
        if (operation) registry.AssignShape(s, operation);
        return s;
    }
    CutSetting* Operation(int type)
    {
        auto* cut = new CutSetting(type);
        registry.AddCut(cut);
        return cut;
    }
    // The pixel of a design point in the last rendering.
    QRgb At(const QImage& image, float x, float y) const
    {
        // The casts cut off the fraction and give the pixel that contains the point. Points
        // exactly on the far edge of the image would map one past the last pixel, so edge probes
        // elsewhere use offsets such as 0.05 mm, half a pixel.
        const QPointF p = settings.designToPixel.map(QPointF(x, y));
        return image.pixel(int(p.x()), int(p.y()));
    }

    Preferences prefs;
    Layer layers[3];
    BitmapRenderSettings settings;
    std::vector<std::unique_ptr<Shape>> owned;
    static inline QStringList criticals;
};

} // namespace

TEST_F(RenderShapesTest, SizeResolutionAndPlacementFollowTheSelection)
{
    CutSetting* profile = Operation(0);
    QList<Shape*> shapes { Own(Box(20, 30, 70, 80), 0, profile), Own(Box(60, 40, 120, 55), 0, profile) };
    // United bounds: 20..120 by 30..80, 100 x 50 mm.
    const QImage image = RenderShapesToImage(settings, shapes);
    // The scale is ten pixels a millimetre: 100 x 50 mm gives 1000 x 500 pixels, and 10000 dots
    // per metre says the same.
    ASSERT_EQ(image.size(), QSize(1000, 500));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(image.dotsPerMeterX(), 10000);
    EXPECT_EQ(image.dotsPerMeterY(), 10000);
    // The render stores the united bounds in settings. Design y grows upwards, so Bottom() is the
    // highest y, 30 + 50 = 80.
    EXPECT_NEAR(settings.imageRectDesign.x, 20, 1e-3f);
    EXPECT_NEAR(settings.imageRectDesign.Bottom(), 80, 1e-3f);

    std::unique_ptr<BitmapShape> bitmap(MakeBitmapShapeFromShapes(settings, shapes, &layers[1]));
    ASSERT_TRUE(bitmap);
    // The sources lie on layer 0, so the layer must come from the argument. The operation of the
    // sources is not passed on.
    EXPECT_EQ(bitmap->GetLayer(), &layers[1]);
    EXPECT_EQ(bitmap->GetFirstOperation(), nullptr);
    const Rect2 r = bitmap->GetBounds();
    EXPECT_NEAR(r.x, 20, 1e-3f);
    EXPECT_NEAR(r.y, 30, 1e-3f);
    EXPECT_NEAR(r.width, 100, 1e-3f);
    EXPECT_NEAR(r.height, 50, 1e-3f);
}

TEST_F(RenderShapesTest, UpperShapesLandInTheUpperRowsUnlessMirrored)
{
    CutSetting* profile = Operation(0);
    // Squares in the upper left and lower right corners of 5..95 x 5..95.
    QList<Shape*> shapes { Own(Box(5, 85, 15, 95), 0, profile), Own(Box(85, 5, 95, 15), 0, profile) };
    QImage image = RenderShapesToImage(settings, shapes); // fill all
    ASSERT_EQ(image.size(), QSize(900, 900));
    // The upper left square covers columns and rows 0 to 99, so (50, 50) is its middle. Row 850 in
    // the same column lies in the empty lower left corner.
    EXPECT_GT(qAlpha(image.pixel(50, 50)), 0);
    EXPECT_EQ(qAlpha(image.pixel(50, 850)), 0);

    // The bitmap made of it keeps the square at the top in the design.
    std::unique_ptr<BitmapShape> bitmap(MakeBitmapShapeFromShapes(settings, shapes, &layers[0]));
    ASSERT_TRUE(bitmap);
    const QImage& stored = bitmap->SourceImage; // row 0 at the bitmap's lowest y
    ASSERT_EQ(stored.size(), QSize(900, 900));
    EXPECT_GT(qAlpha(stored.pixel(50, 850)), 0);
    EXPECT_EQ(qAlpha(stored.pixel(50, 50)), 0);

    prefs.mirrorY = true;
    image = RenderShapesToImage(settings, shapes);
    EXPECT_EQ(qAlpha(image.pixel(50, 50)), 0);
    EXPECT_GT(qAlpha(image.pixel(50, 850)), 0);
    // mirrorY is still set, so both flips apply here. The square first at the upper left moves to
    // the lower left with mirrorY and on to the lower right with mirrorX, which empties (50, 850)
    // again.
    prefs.mirrorX = true;
    image = RenderShapesToImage(settings, shapes);
    EXPECT_GT(qAlpha(image.pixel(850, 850)), 0);
    EXPECT_EQ(qAlpha(image.pixel(50, 850)), 0);
}

TEST_F(RenderShapesTest, FillAllFillsRingsAsRingsAndLeavesOpenPathsOut)
{
    CutSetting* pocket = Operation(1);
    // The inner box leaves a hole from 10 to 30 in both directions. The open line at y 45 draws
    // nothing but still stretches the bounds, so its place can be probed inside the image.
    QList<Shape*> shapes { Own(Box(0, 0, 40, 40), 0, pocket), Own(Box(10, 10, 30, 30), 0, pocket),
        Own(Line(0, 45, 40, 45), 0, pocket) };
    settings.renderMode = BitmapRenderSettings::RenderFillAll;
    const QImage image = RenderShapesToImage(settings, shapes);
    EXPECT_EQ(image.pixel(QPoint(int(settings.designToPixel.map(QPointF(5, 5)).x()),
                  int(settings.designToPixel.map(QPointF(5, 5)).y()))),
        qRgba(127, 127, 127, 255));
    EXPECT_EQ(qAlpha(At(image, 20, 20)), 0); // the hole
    EXPECT_EQ(qAlpha(At(image, 20, 45)), 0); // the open line

    settings.useLayerColors = true;
    const QImage coloured = RenderShapesToImage(settings, shapes);
    EXPECT_EQ(At(coloured, 5, 5), layers[0].colour.rgba());
}

TEST_F(RenderShapesTest, OperationModeOutlinesProfilesAndLeavesPocketsOut)
{
    CutSetting* profile = Operation(0);
    CutSetting* pocket = Operation(1);
    QList<Shape*> shapes { Own(Box(0, 0, 40, 40), 0, profile), Own(Box(50, 0, 90, 40), 1, pocket) };
    settings.renderMode = BitmapRenderSettings::RenderUseCutSettings;
    // The edge probes sit half a pixel inside the box, where an outline of this width covers them.
    settings.penWidth = 3;
    const QImage image = RenderShapesToImage(settings, shapes);
    EXPECT_GT(qAlpha(At(image, 20, 0.05f)), 0); // the profile's edge
    EXPECT_EQ(qAlpha(At(image, 20, 20)), 0); // not filled
    EXPECT_EQ(qAlpha(At(image, 70, 0.05f)), 0); // no pocket
    EXPECT_EQ(qAlpha(At(image, 70, 20)), 0);
    // The pocket counts as having an operation although this mode draws nothing for it, so no
    // message is raised.
    EXPECT_TRUE(criticals.isEmpty());
}

TEST_F(RenderShapesTest, LayersWithoutOperationRaiseOneMessageAndOutlinesDrawThemYellow)
{
    CutSetting* profile = Operation(0);
    // Two layers lack an operation here, yet the comparison below allows exactly one message for a
    // rendering.
    QList<Shape*> shapes { Own(Box(0, 0, 40, 40), 0, profile), Own(Box(50, 0, 90, 40), 1, nullptr),
        Own(Box(0, 50, 40, 90), 2, nullptr) };
    settings.penWidth = 3;
    for (int mode : { BitmapRenderSettings::RenderFillAll, BitmapRenderSettings::RenderUseCutSettings }) {
        // Messages pile up in the list, so it is emptied for each mode; otherwise the second pass
        // would find two.
        criticals.clear();
        settings.renderMode = mode;
        const QImage image = RenderShapesToImage(settings, shapes);
        ASSERT_FALSE(image.isNull()) << mode;
        EXPECT_EQ(criticals,
            QStringList { QStringLiteral(
                "Convert to bitmap Error|Shape must be assigned to an operation to convert properly") })
            << mode;
        // The layer with an operation is drawn (filled, or its outline).
        const float y = mode == BitmapRenderSettings::RenderFillAll ? 20.0f : 39.95f;
        // A filled box is probed in its middle, an outlined one at y 39.95, just inside its top
        // edge at 40.
        EXPECT_GT(qAlpha(At(image, 20, y)), 0) << mode;
        EXPECT_EQ(qAlpha(At(image, 70, y)), 0) << mode;
        EXPECT_EQ(qAlpha(At(image, 20, 70)), 0) << mode;
    }

    criticals.clear();
    settings.renderMode = BitmapRenderSettings::RenderOutlines;
    settings.penWidth = 3;
    const QImage outlines = RenderShapesToImage(settings, shapes);
    EXPECT_TRUE(criticals.isEmpty());
    EXPECT_EQ(At(outlines, 70, 0.05f), qRgb(255, 255, 0));
    EXPECT_EQ(At(outlines, 20, 0.05f), qRgb(127, 127, 127));
}

TEST_F(RenderShapesTest, HiddenLayersWithOperationsAreNotDrawn)
{
    CutSetting* profile = Operation(0);
    layers[1].hide = 1;
    // The first two boxes share one operation, so the difference between them can come only from
    // the hidden layer. The third is on that hidden layer without any operation.
    QList<Shape*> shapes { Own(Box(0, 0, 40, 40), 0, profile), Own(Box(50, 0, 90, 40), 1, profile),
        Own(Box(0, 50, 40, 90), 1, nullptr) };
    settings.penWidth = 3;
    for (int mode : { BitmapRenderSettings::RenderOutlines, BitmapRenderSettings::RenderFillAll }) {
        settings.renderMode = mode;
        const QImage image = RenderShapesToImage(settings, shapes);
        EXPECT_GT(qAlpha(At(image, 20, 0.05f)), 0) << mode;
        EXPECT_EQ(qAlpha(At(image, 70, 0.05f)), 0) << mode;
        EXPECT_EQ(qAlpha(At(image, 70, 20)), 0) << mode;
    }
    // Without an operation the hidden layer's shape still shows in yellow.
    settings.renderMode = BitmapRenderSettings::RenderOutlines;
    // The rendering is an argument, so it has finished and updated settings before At reads the
    // mapping.
    EXPECT_EQ(At(RenderShapesToImage(settings, shapes), 20, 50.05f), qRgb(255, 255, 0));
}

TEST_F(RenderShapesTest, CurvesAreFlattenedWithinTheDisplayTolerance)
{
    CutSetting* pocket = Operation(1);
    // A half disc: the curve from (40, 0) over (20, 20) back to (0, 0).
    auto* half = new PathShape;
    half->AddVert(Vert(Point2(0, 0), Point2(1, 0), Point2(1, 0)));
    half->AddVert(Vert(Point2(40, 0), Point2(40, 26.67f), Point2(1, 0)));
    // The bezier runs from vertex 1 to vertex 0, with (40, 26.67) and this point as its control
    // points. At t = 0.5 its height is 0.75 * 26.67, about 20.
    half->Verts.list[0].c1 = Point2(0, 26.67f);
    half->AddPrim(Prim::Line, 0, 1);
    half->AddPrim(Prim::Bezier, 1, 0);
    QList<Shape*> shapes { Own(half, 0, pocket) };
    const QImage image = RenderShapesToImage(settings, shapes);
    ASSERT_EQ(image.width(), 400);
    // At t = 0.8 the curve passes (4.16, 12.8): a pixel (0.1 mm) tolerance.
    EXPECT_GT(qAlpha(At(image, 4.16f, 12.4f)), 200);
    EXPECT_EQ(qAlpha(At(image, 4.16f, 13.2f)), 0);
    EXPECT_GT(qAlpha(At(image, 20, 19.8f)), 200);
    EXPECT_GT(qAlpha(At(image, 2, 2)), 0);
}

TEST_F(RenderShapesTest, BitmapsAndArrayCopiesAreDrawn)
{
    CutSetting* image = Operation(19);
    QImage pixels(10, 10, QImage::Format_Grayscale8);
    pixels.fill(0);
    // 1000 dots per metre is one pixel a millimetre, so ten pixels make a bitmap 10 mm wide.
    // Rendered at ten pixels a millimetre it becomes 100 x 100.
    pixels.setDotsPerMeterX(1000);
    pixels.setDotsPerMeterY(1000);
    auto* bitmap = new BitmapShape;
    ASSERT_TRUE(bitmap->SetImage(pixels, false, true));
    bitmap->SetTransform(Matrix2(Point2(5, 5))); // 0..10 x 0..10
    Own(bitmap, 0, image);
    for (int mode : { BitmapRenderSettings::RenderOutlines, BitmapRenderSettings::RenderUseCutSettings }) {
        settings.renderMode = mode;
        const QImage out = RenderShapesToImage(settings, { bitmap });
        ASSERT_EQ(out.size(), QSize(100, 100)) << mode;
        // qRgb gives full alpha, so a transparent black pixel would fail here.
        EXPECT_EQ(out.pixel(50, 50), qRgb(0, 0, 0)) << mode;
    }

    // Three copies of a square 20 mm apart; the first copy is the source.
    CutSetting* profile = Operation(0);
    Shape* square = Own(Box(0, 0, 10, 10), 0, profile);
    auto* array = new ArrayShape;
    Own(array, 0, nullptr);
    array->Params.CopyTransforms = { { Matrix2(), Matrix2(Point2(20, 0)), Matrix2(Point2(40, 0)) } };
    array->Dirty = 0;
    array->Sources = { square };
    settings.renderMode = BitmapRenderSettings::RenderOutlines;
    settings.penWidth = 3;
    const QImage copies = RenderShapesToImage(settings, { square, array });
    // The copies cover x 0..10, 20..30 and 40..50, together 50 mm or 500 pixels. The probes below
    // hit the left edges of the second and third copy, then the unfilled middle of the third.
    EXPECT_EQ(copies.width(), 500); // the array's bounds hold its copies
    EXPECT_GT(qAlpha(At(copies, 20.05f, 5)), 0);
    EXPECT_GT(qAlpha(At(copies, 40.05f, 5)), 0);
    EXPECT_EQ(qAlpha(At(copies, 45, 5)), 0);
    // The square belongs to owned, not to the array. Emptying the list leaves the array without a
    // pointer to it when the fixture deletes both.
    array->Sources.clear();
}

TEST_F(RenderShapesTest, LargeImagesUseTwoBytesAPixel)
{
    CutSetting* profile = Operation(0);
    // 4200 x 4100 pixels, past 16 777 216.
    QList<Shape*> shapes { Own(Box(0, 0, 420, 410), 0, profile) };
    settings.renderMode = BitmapRenderSettings::RenderOutlines;
    const QImage image = RenderShapesToImage(settings, shapes);
    EXPECT_EQ(image.size(), QSize(4200, 4100));
    // 4200 * 4100 is 17 220 000 pixels, which take about 34 MB at two bytes each instead of 69 MB
    // at four.
    EXPECT_EQ(image.format(), QImage::Format_ARGB4444_Premultiplied);
}

TEST_F(RenderShapesTest, NothingToRenderGivesNoImageAndSaysWhy)
{
    CutSetting* profile = Operation(0);
    struct Case
    {
        const char* name;
        QList<Shape*> shapes;
    };
    const Case cases[] = {
        { "empty list", {} },
        { "flat bounds", { Own(Line(0, 5, 50, 5), 0, profile) } },
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the message of the first can't satisfy the check of the
        // second.
        capturedDebug.clear();
        const QtMessageHandler previous = qInstallMessageHandler(CaptureMessages);
        const QImage image = RenderShapesToImage(settings, c.shapes);
        BitmapShape* bitmap = MakeBitmapShapeFromShapes(settings, c.shapes, &layers[0]);
        // The handler is process-wide, so the earlier one is put back before any check can report
        // a failure.
        qInstallMessageHandler(previous);
        EXPECT_TRUE(image.isNull()) << c.name;
        EXPECT_EQ(bitmap, nullptr) << c.name;
        EXPECT_TRUE(capturedDebug.contains(QStringLiteral("Unable to create bitmap buffer"))) << c.name;
        // Does nothing for the expected null and frees the bitmap if the check above failed.
        delete bitmap;
    }
}
