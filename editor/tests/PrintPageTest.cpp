// The printed page, drawn onto an image that stands for a 200 x 280 mm
// printable area at 4 dots per millimetre.
#include "editor/tests/ToolTestSupport.h"

#include "editor/FrameRenderer.h"
#include "editor/ViewTransform.h"

#include <QPainter>

namespace {

// The renderer is bound to the fixture's own transform, so a print that leaves the view moved
// shows up there. Layer 2 is blue and the others red, which lets a test tell shapes apart by pixel
// colour.
class PrintPage : public ToolFixture
{
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        for (Layer& l : layers)
            l.colour = QColor(200, 0, 0);
        // Has to follow the loop, which sets this layer to red as well.
        layers[2].colour = QColor(0, 0, 200);
        transform.SetExtent(0, 0, 300, 200);
        transform.SetWidgetSize(400, 300);
        transform.CentreOnSize();
        transform.Update();
    }
    PathShape* Rect(float x, float y, float w, float h, int layer = 0)
    {
        return AddPolyline({ { x, y }, { x + w, y }, { x + w, y + h }, { x, y + h } }, true, layer);
    }
    QImage Print(bool colour)
    {
        QImage page(800, 1120, QImage::Format_ARGB32_Premultiplied);
        page.fill(Qt::white);
        QPainter painter(&page);
        renderer.PrintPage(painter, page.size(), QSizeF(200, 280), colour);
        // Painting is finished before the image is handed out, so no painter is left active on it.
        painter.end();
        return page;
    }
    // The box of every pixel that is not white.
    static QRect Inked(const QImage& page)
    {
        // Starts as a null rectangle, and united() with a null one returns the other, so the first
        // inked pixel sets the box and a blank page gives a null box.
        QRect r;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.pixel(x, y) != qRgb(255, 255, 255)) r = r.united(QRect(x, y, 1, 1));
        return r;
    }

    ViewTransform transform;
    FrameRenderer renderer { transform };
};

TEST_F(PrintPage, TrueSizeCentredAndTheViewGivenBack)
{
    Rect(10, 10, 100, 50);
    // Moves the view away from its SetUp state; the print must neither take its scale from this
    // nor leave it changed.
    transform.zoom = 3;
    transform.centreX = 7;
    transform.Update();
    const QImage page = Print(true);
    const QRect inked = Inked(page);
    // 100 x 50 mm is 400 x 200 dots in the middle of 800 x 1120.
    EXPECT_NEAR(inked.left(), 200, 1);
    EXPECT_NEAR(inked.right(), 600, 1);
    EXPECT_NEAR(inked.top(), 460, 1);
    EXPECT_NEAR(inked.bottom(), 660, 1);
    EXPECT_FLOAT_EQ(transform.zoom, 3);
    EXPECT_FLOAT_EQ(transform.centreX, 7);
    // The derived scale is checked too. The extent fits the widget by its width (400 / 300 = 1.33,
    // against 300 / 200 = 1.5), so zoom 3 gives 4 pixels per millimetre.
    EXPECT_FLOAT_EQ(transform.pixelsPerMillimetre, 3 * 400.0f / 300);
}

TEST_F(PrintPage, AWiderDesignShrinksToThePage)
{
    // Twice the 200 mm page width, so the scale drops to 200 / 400 = 0.5 and the rectangle spans
    // all 800 dots.
    Rect(0, 0, 400, 50);
    const QRect inked = Inked(Print(true));
    EXPECT_LE(inked.left(), 1);
    EXPECT_GE(inked.right(), 798);
    EXPECT_NEAR(inked.height(), 100, 2) << "half size: 50 mm at 2 dots each";
}

TEST_F(PrintPage, MirrorXMirrors)
{
    Rect(0, 0, 100, 50);
    Rect(0, 0, 10, 10, 2); // a blue mark at the left end
    // Counts blue pixels on each side of column 400. The 100 mm design covers columns 200 to 600,
    // so the 10 mm mark lies near 200 to 240, or 560 to 600 when mirrored. A page without blue
    // also gives 1, so it is the check for -1 that proves the mark is drawn.
    const auto markSide = [&] {
        const QImage page = Print(true);
        int left = 0, right = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.pixelColor(x, y) == QColor(0, 0, 200)) (x < 400 ? left : right)++;
        return left > right ? -1 : 1;
    };
    EXPECT_EQ(markSide(), -1);
    prefs.mirrorX = true;
    EXPECT_EQ(markSide(), 1);
    prefs.mirrorX = false;
}

TEST_F(PrintPage, ColourHairlinesOrBlackLines)
{
    Rect(10, 10, 100, 50, 2);
    QImage page = Print(true);
    EXPECT_EQ(page.pixelColor(400, 660), QColor(0, 0, 200));
    page = Print(false);
    EXPECT_EQ(page.pixelColor(400, 660), QColor(Qt::black));
    // One dot thick.
    int thick = 0;
    // These 20 rows hold the edge at 660 but not the opposite one at 460.
    for (int y = 650; y < 670; ++y)
        thick += page.pixelColor(400, y) == QColor(Qt::black) ? 1 : 0;
    EXPECT_EQ(thick, 1);
}

TEST_F(PrintPage, APrintAfterAScreenFrameKeepsItsOwnPens)
{
    PathShape* curve = new PathShape;
    const int a = curve->AddVert(Vert(Point2(10, 10), Point2(40, 30), Point2(10, 10)));
    const int b = curve->AddVert(Vert(Point2(110, 10), Point2(110, 10), Point2(80, 30)));
    curve->AddPrim(Prim::Bezier, a, b);
    curve->AddPrim(Prim::Line, b, a);
    Add(curve, 2);
    // theApp outlives the test, so the work area is put back right after the frame, before an
    // ASSERT that may end the test.
    const WorkArea saved = theApp.workArea;
    theApp.workArea.viewOrigin = QPointF(0, 0);
    theApp.workArea.viewSize = { 300, 200 };
    renderer.Render(400, 300, 1.0, nullptr, nullptr);
    theApp.workArea = saved;
    ASSERT_EQ(renderer.stats.shapes, 1) << "the frame drew the curve";
    const QImage page = Print(false);
    int blue = 0, black = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // The layer's blue (0, 0, 200) passes both tests; white fails on its red and black on
            // its blue.
            blue += c.blue() > 150 && c.red() < 100;
            black += c == Qt::black;
        }
    EXPECT_EQ(blue, 0);
    // The 100 mm closing line is about 400 dots long and the curve is longer still, so with both
    // drawn the count lies well above the bound.
    EXPECT_GT(black, 400);
}

TEST_F(PrintPage, HiddenLayersAreNeitherPrintedNorBounded)
{
    Rect(10, 10, 100, 50);
    // If this shape counted, the design would span 10 to 320 instead of 10 to 110, and the visible
    // rectangle would be shifted and shrunk.
    Rect(300, 10, 20, 20, 2);
    layers[2].hide = 1;
    const QImage page = Print(true);
    const QRect inked = Inked(page);
    EXPECT_NEAR(inked.left(), 200, 1);
    EXPECT_NEAR(inked.right(), 600, 1);
    Rect2 bounds;
    ASSERT_TRUE(FrameRenderer::PrintBounds(bounds));
    EXPECT_FLOAT_EQ(bounds.width, 100);
}

} // namespace
