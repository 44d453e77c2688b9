// Pixel probes of rendered frames. The work area is 200 x 100 mm in a
// 400 x 200 pixel frame at one pixel per millimetre: scene (x, y) lands on
// pixel (100 + x, 150 - y). Antialiasing is off so that lines are crisp.
#include "editor/tests/ToolTestSupport.h"

#include "core/DashPatterns.h"
#include "editor/FrameRenderer.h"
#include "editor/ViewTransform.h"
#include "shapes/ArrayShape.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QPainter>

#include <functional>

namespace {

void AddCurve(PathShape& p, Point2 a, Point2 c0, Point2 c1, Point2 b)
{
    const int i = p.AddVert(Vert(a, c0, a));
    const int j = p.AddVert(Vert(b, b, c1));
    p.AddPrim(Prim::Bezier, i, j);
}

class FrameFixture : public ToolFixture
{
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        savedArea = theApp.workArea;
        theApp.workArea.viewOrigin = QPointF(0, 0);
        theApp.workArea.viewSize = { 200, 100 };
        theApp.workArea.stockSize = { 200, 100 };
        theApp.workArea.useDeviceArea = false;
        savedUnits = theApp.designUnits;
        prefs.Antialiasing = false;
        transform.SetExtent(theApp.workArea);
        transform.CentreOnSize();
        transform.zoom = 0.5f;
        for (Layer& l : layers)
            l.colour = QColor(200, 0, 0);
        layers[3].colour = QColor(0, 0, 210);
    }
    void TearDown() override
    {
        theApp.workArea = savedArea;
        theApp.designUnits = savedUnits;
        theApp.project = &project;
        ToolFixture::TearDown();
    }

    QImage Frame(UITool* tool = nullptr)
    {
        return renderer.Render(400, 200, 1.0, tool, nullptr).copy();
    }
    static QColor At(const QImage& image, int x, int y) { return image.pixelColor(x, y); }
    // Whether a pixel within one of (x, y) has the colour (alpha ignored).
    static bool Near(const QImage& image, int x, int y, const QColor& c, int tolerance = 0)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QColor p = image.pixelColor(x + dx, y + dy);
                if (std::abs(p.red() - c.red()) <= tolerance && std::abs(p.green() - c.green()) <= tolerance
                    && std::abs(p.blue() - c.blue()) <= tolerance)
                    return true;
            }
        return false;
    }
    static int Count(const QImage& image, const QRect& r, const std::function<bool(const QColor&)>& f)
    {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += f(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    }
    PathShape* Square(float x, float y, float side, int layer)
    {
        return AddPolyline({ { x, y }, { x + side, y }, { x + side, y + side }, { x, y + side } }, true, layer);
    }

    WorkArea savedArea;
    UnitInfo savedUnits;
    ViewTransform transform;
    FrameRenderer renderer { transform };
    const QColor background { 232, 232, 232 };
};

TEST_F(FrameFixture, BackgroundOutlineAndOriginMarker)
{
    QImage f = Frame();
    EXPECT_EQ(At(f, 380, 110), background);
    EXPECT_TRUE(Near(f, 100, 110, Qt::black)) << "the work area's left edge";
    // The origin marker: a half-transparent green square on the origin.
    const QColor marker = At(f, 102, 148);
    EXPECT_GT(marker.green(), marker.red() + 40);

    prefs.DarkBackground = true;
    f = Frame();
    EXPECT_EQ(At(f, 380, 110), QColor(72, 72, 72));
}

TEST_F(FrameFixture, GridShadesAndCentreCross)
{
    // Row 103 is scene y = 47, between the horizontal lines.
    QImage f = Frame();
    EXPECT_TRUE(Near(f, 110, 103, QColor(208, 208, 208))) << "a major line at 10 mm";
    EXPECT_EQ(At(f, 115, 103), background);
    const auto black = [](const QColor& c) { return c == Qt::black; };
    EXPECT_EQ(Count(f, QRect(195, 55, 11, 90), black), 0) << "no cross while it is off";

    prefs.GridShade = 255;
    f = Frame();
    EXPECT_EQ(At(f, 110, 103), background) << "shade 255 draws no grid";
    EXPECT_EQ(Count(f, QRect(195, 55, 11, 90), black), 0);

    prefs.ShowCenterCross = true;
    f = Frame();
    EXPECT_EQ(At(f, 110, 103), background);
    // The dashed cross through the stock's centre, 60 % of its size each way.
    EXPECT_GT(Count(f, QRect(199, 55, 3, 90), black), 20);
    EXPECT_GT(Count(f, QRect(105, 99, 190, 3), black), 40);
}

TEST_F(FrameFixture, MinorLinesFadeInAboveEightyPixels)
{
    // 9 px/mm: a 10 mm step is 90 px, t = 0.25, the minor grey 229.
    transform.zoom = 4.5f;
    QImage f = Frame();
    EXPECT_TRUE(Near(f, 200, 103, QColor(208, 208, 208))) << "the major line at x = 100";
    EXPECT_TRUE(Near(f, 209, 103, QColor(229, 229, 229))) << "the minor line at 101 mm";

    // Inch units divide a step into 8: a minor line at 1.25 mm, none at 1 mm.
    theApp.designUnits.SetType(3);
    f = Frame();
    EXPECT_TRUE(Near(f, 211, 103, QColor(229, 229, 229)));
    EXPECT_FALSE(Near(f, 209, 103, QColor(229, 229, 229)));

    // At 18 px/mm (180 px a step) the minor lines have their final grey.
    theApp.designUnits.SetType(0);
    transform.zoom = 9.0f;
    f = Frame();
    EXPECT_TRUE(Near(f, 218, 103, QColor(220, 220, 220)));
}

TEST(EdgeLabelDecimals, AsManyAsTheStepNeeds)
{
    const struct
    {
        double step;
        int decimals;
    } cases[] = {
        { 80, 0 }, { 10, 0 }, { 2.5, 1 }, { 1, 1 }, { 1.25, 2 }, { 0.625, 3 }, { 0.1, 2 }, { 0.3125, 4 },
        { 0.078125, 4 }, // no more than four
        // Inch steps arrive through a scale that is not exact.
        { 25.4 * 0.03937008, 1 }, { 3.175 * 0.03937008, 3 }, { 12.7 * 0.03937008, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameRenderer::EdgeLabelDecimals(c.step), c.decimals) << c.step;
}

TEST_F(FrameFixture, EdgeLabelsShowTheirStepAndKeepTheCornersClear)
{
    const struct
    {
        float zoom; // 2 px/mm at zoom 1
        Point2 centre;
        QStringList top; // some of the top row's texts
    } cases[] = {
        { 15.0f, { 100, 50 }, { "95.0", "97.5", "100.0", "102.5", "105.0" } },
        // A label of each row right at the top left corner.
        { 15.0f, { 106, 50 }, { "100.0", "102.5" } },
        { 15.0f, { 106, 50.3f }, { "100.0", "102.5" } },
        { 30.0f, { 100, 50 }, { "97.50", "98.75", "100.00", "101.25" } },
        { 0.5f, { 100, 50 }, { "0", "80", "160" } },
        // Steps of 1/128 mm: four decimals, and labels too long for their
        // spacing give way to their neighbours.
        { 3000.0f, { 100, 50 }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " centre " << c.centre.x << ", " << c.centre.y);
        transform.zoom = c.zoom;
        transform.centreX = c.centre.x;
        transform.centreY = c.centre.y;
        Frame();
        const QFontMetricsF metrics(renderer.font);
        const QList<FrameRenderer::EdgeLabel> labels = renderer.EdgeLabels(metrics);
        QStringList top;
        QList<QRectF> inked;
        int sides = 0;
        for (const FrameRenderer::EdgeLabel& label : labels) {
            if (label.alignment & Qt::AlignTop) top << label.text;
            if (label.alignment & Qt::AlignLeft) ++sides;
            inked << metrics.boundingRect(label.box, label.alignment, label.text);
        }
        for (const QString& text : c.top) EXPECT_TRUE(top.contains(text)) << text.toStdString() << " in " << top.join(' ').toStdString();
        EXPECT_GT(sides, 0) << "the sides keep labels away from the corners";
        for (const QRectF& ink : inked) EXPECT_TRUE(QRectF(0, 0, 400, 200).contains(ink)) << "not cut by an edge";
        for (qsizetype i = 0; i < inked.size(); ++i)
            for (qsizetype j = i + 1; j < inked.size(); ++j)
                EXPECT_FALSE(inked[i].intersects(inked[j]))
                    << labels[i].text.toStdString() << " and " << labels[j].text.toStdString();
    }
}

TEST_F(FrameFixture, AnOpaqueOverlayMakesTheGridFaint)
{
    QImage picture(200, 100, QImage::Format_Grayscale8);
    picture.fill(0);
    picture.setDotsPerMeterX(1000);
    picture.setDotsPerMeterY(1000);
    BitmapShape overlay;
    ASSERT_TRUE(overlay.SetImage(picture, false, true));
    renderer.backgroundCapture = &overlay;
    renderer.backgroundCaptureOpacity = 1.0f;
    QImage f = Frame();
    const QColor line = At(f, 110, 103).red() > At(f, 111, 103).red() ? At(f, 110, 103) : At(f, 111, 103);
    EXPECT_GT(line.red(), 15) << "grid alpha 32 over the black picture";
    EXPECT_LT(line.red(), 40);
    EXPECT_LT(At(f, 115, 103).red(), 10) << "the picture itself";

    renderer.backgroundCaptureOpacity = 0.5f;
    f = Frame();
    EXPECT_GT(At(f, 115, 103).red(), 90) << "half the picture over the background";
    renderer.backgroundCapture = nullptr;
}

TEST_F(FrameFixture, StockBandOnlyOnTheDeviceBed)
{
    QImage f = Frame();
    EXPECT_EQ(At(f, 98, 100), background);
    theApp.workArea.useDeviceArea = true;
    f = Frame();
    const QColor band = At(f, 98, 100);
    EXPECT_GT(band.blue(), band.red() + 30) << band.name().toStdString();
}

TEST_F(FrameFixture, ShapesInLayerColours)
{
    // Edges off the grid lines, which lie at multiples of 10 mm.
    Square(23, 23, 24, 0);
    Square(63, 23, 24, 3);
    Square(103, 23, 24, 4);
    Square(143, 23, 24, 5);
    PathShape* loose = Square(23, 63, 24, 0);
    layers[4].hide = 1;
    layers[5].fade = 1;
    loose->SetLayer(nullptr);
    const QImage f = Frame();
    EXPECT_TRUE(Near(f, 135, 127, QColor(200, 0, 0))) << "layer 0";
    EXPECT_TRUE(Near(f, 175, 127, QColor(0, 0, 210))) << "layer 3";
    EXPECT_FALSE(Near(f, 215, 127, QColor(200, 0, 0), 30)) << "the hidden layer draws nothing";
    // 20 % of the layer colour over the background.
    EXPECT_TRUE(Near(f, 255, 127, QColor(226, 186, 186), 3)) << "faded";
    EXPECT_TRUE(Near(f, 135, 87, QColor(255, 255, 0))) << "no layer: yellow";
}

TEST_F(FrameFixture, WithoutAProjectTheRestIsStillDrawn)
{
    Square(23, 23, 24, 0);
    theApp.project = nullptr;
    const QImage f = Frame();
    EXPECT_FALSE(Near(f, 135, 127, QColor(200, 0, 0), 30)) << "no shapes";
    EXPECT_EQ(At(f, 102, 148).green(), At(f, 102, 148).red()) << "no origin marker";
    EXPECT_TRUE(Near(f, 110, 100, QColor(208, 208, 208))) << "the grid";
    EXPECT_TRUE(Near(f, 100, 110, Qt::black)) << "the work area";
    EXPECT_GT(Count(f, QRect(80, 4, 40, 16), [](const QColor& c) { return c.red() < 200; }), 0) << "a label";
}

TEST_F(FrameFixture, LevelOfDetail)
{
    const auto curve = [&](Point2 a, Point2 c0, Point2 c1, Point2 b) {
        auto* p = new PathShape;
        AddCurve(*p, a, c0, c1, b);
        Add(p, 0);
        Frame();
        project.RemoveShape(p, false);
        delete p;
    };
    // 0.8 x 0.8 px: one point.
    curve({ 10, 10 }, { 10.8f, 10 }, { 10.8f, 10.8f }, { 10.8f, 10.8f });
    EXPECT_EQ(renderer.stats.pointShapes, 1);
    EXPECT_EQ(renderer.stats.points, 1);
    // 2 x 50 px keeps the chord: the curve adds only its end point.
    curve({ 10, 10 }, { 11.5f, 20 }, { 11.5f, 40 }, { 12, 60 });
    EXPECT_EQ(renderer.stats.simple, 1);
    EXPECT_EQ(renderer.stats.points, 2);
    // 10 x 50 px flattens the curve.
    curve({ 10, 10 }, { 30, 20 }, { 30, 40 }, { 12, 60 });
    EXPECT_EQ(renderer.stats.simple, 0);
    EXPECT_GT(renderer.stats.points, 4);
}

TEST_F(FrameFixture, ACurveOffScreenSplitsThePolyline)
{
    // A line down out of the view, a curve wholly below it, a line back up.
    auto* p = new PathShape;
    p->AddVert(Point2(50, 50));
    p->AddVert(Vert(Point2(60, -100), Point2(62, -120), Point2(60, -100)));
    p->AddVert(Vert(Point2(70, -100), Point2(70, -100), Point2(68, -120)));
    p->AddVert(Point2(80, 50));
    p->AddPrim(Prim::Line, 0, 1);
    p->AddPrim(Prim::Bezier, 1, 2);
    p->AddPrim(Prim::Line, 2, 3);
    Add(p, 0);
    Frame();
    EXPECT_EQ(renderer.stats.runs, 2);
    // With a control point reaching into the view the curve is drawn and
    // the path stays one run.
    QList<Vert> verts = p->verts();
    verts[1].c0 = Point2(62, 40);
    p->Verts.Replace(verts);
    p->InvalidateAll();
    Frame();
    EXPECT_EQ(renderer.stats.runs, 1);
}

// The shift that best lays one row of pixels over another.
int BestShift(const QImage& a, const QImage& b, int y, int x0, int x1)
{
    int best = 0, bestScore = -1;
    for (int s = -4; s <= 4; ++s) {
        int score = 0;
        for (int x = x0; x <= x1; ++x)
            score += (a.pixelColor(x, y).green() == b.pixelColor(x + s, y).green()) ? 1 : 0;
        if (score > bestScore) {
            bestScore = score;
            best = s;
        }
    }
    return best;
}

TEST_F(FrameFixture, SelectionDashesStepWithThePhaseAlongThePath)
{
    PathShape* line = AddPolyline({ { 20, 43 }, { 180, 43 } }, false, 3);
    line->SetSelected(true);
    int shift[2] = { 0, 0 };
    for (int direction = 0; direction < 2; ++direction) {
        line->Direction = direction;
        renderer.antsPhase = 0;
        const QImage before = Frame();
        renderer.antsPhase = 1;
        const QImage after = Frame();
        shift[direction] = BestShift(before, after, 107, 140, 260);
    }
    EXPECT_EQ(std::abs(shift[0]), 1);
    EXPECT_EQ(shift[1], -shift[0]) << "the other orientation runs the other way";
}

TEST_F(FrameFixture, VirtualArrayCopiesGetTheContrastPass)
{
    PathShape* source = Square(23, 23, 10, 0);
    auto* array = new ArrayShape;
    array->Params.Columns = 3;
    array->Params.Rows = 1;
    array->AddSourceShapes({ source });
    Add(array, 0);
    const QImage f = Frame();
    const auto black = [](const QColor& c) { return c == Qt::black; };
    const auto red = [](const QColor& c) { return c == QColor(200, 0, 0); };
    // The sources' place is left to the source itself.
    const QRect first(122, 116, 12, 12);
    EXPECT_GT(Count(f, first, red), 20);
    EXPECT_EQ(Count(f, first, black), 0);
    // The next copy, 15 mm on: layer colour under the 20, 20 contrast dashes.
    const QRect second(137, 116, 12, 12);
    EXPECT_GT(Count(f, second, red), 5);
    EXPECT_GT(Count(f, second, black), 5);
    array->ReleaseSources();
}

TEST_F(FrameFixture, FilledViewDrawsLayerByLayer)
{
    layers[5].colour = QColor(0, 150, 0);
    layers[2].colour = QColor(150, 0, 150);
    Square(23, 23, 24, 5);
    Square(23, 23, 24, 2);
    QImage f = Frame();
    EXPECT_TRUE(Near(f, 135, 127, layers[2].colour)) << "page order: the later shape on top";
    prefs.FilledView = true;
    f = Frame();
    EXPECT_TRUE(Near(f, 135, 127, layers[5].colour)) << "layer order: the higher layer on top";
    EXPECT_FALSE(Near(f, 135, 127, layers[2].colour));
}

class OverlayTool : public UITool
{
public:
    using UITool::UITool;
    void MousePress(const Point2&) override { }
    void ModifiersChanged() override { }
    void MouseMove(const Point2&) override { }
    void MouseRelease(const Point2&) override { }
    void Paint(QPainter* painter, const QTransform& t) override
    {
        seen = visibleSceneRect;
        painter->fillRect(QRectF(t.map(QPointF(150, 80)), QSizeF(10, 10)), QColor(0, 200, 200));
    }
    const char* ToolName() const override { return "Overlay"; }
    Rect2 seen {};
};

TEST_F(FrameFixture, CursorMarkersAndToolOverlayComeLast)
{
    Square(143, 63, 24, 0);
    OverlayTool tool(&view);
    renderer.readoutValid = true;
    renderer.readoutPoint = Point2(55, 25);
    prefs.ShowFullSpanCursor = true;
    renderer.machineMarkerShown = true;
    renderer.machinePosition = Point2(35, 75);
    const QImage f = Frame(&tool);
    EXPECT_GT(Count(f, QRect(0, 125, 400, 1), [](const QColor& c) { return c == QColor(128, 128, 128); }), 100);
    EXPECT_GT(Count(f, QRect(155, 0, 1, 200), [](const QColor& c) { return c == QColor(128, 128, 128); }), 50);
    const QColor machine = At(f, 135, 75);
    EXPECT_GT(machine.red(), machine.green() + 40) << "the machine marker";
    EXPECT_TRUE(Near(f, 255, 75, QColor(0, 200, 200))) << "the overlay over the shape";
    EXPECT_FLOAT_EQ(tool.seen.x, -100);
    EXPECT_FLOAT_EQ(tool.seen.width, 400);
}

} // namespace
