// Pixel probes of rendered frames. The work area is 200 x 100 mm in a
// 400 x 200 pixel frame at one pixel per millimetre: scene (x, y) lands on
// pixel (100 + x, 150 - y). Antialiasing is off so that lines are crisp.
#include "editor/tests/ToolTestSupport.h"

#include "core/CutRegistry.h"
#include "core/DashPatterns.h"
#include "editor/FrameRenderer.h"
#include "editor/HairlineRasterizer.h"
#include "editor/ViewTransform.h"
#include "shapes/ArrayShape.h"
#include "shapes/SharedPathTable.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/tests/ShapeTestSupport.h"
#include "undo/UndoManager.h"
#include "undo/UndoMoveShapes.h"

#include <QPainter>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>

namespace {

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

    QImage Frame(UITool* tool = nullptr) { return renderer.Render(400, 200, 1.0, tool, nullptr).copy(); }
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
        return AddPolyline(
            { { x, y }, { x + side, y }, { x + side, y + side }, { x, y + side } }, true, layer);
    }

    WorkArea savedArea;
    UnitInfo savedUnits;
    ViewTransform transform;
    FrameRenderer renderer { transform };
    const QColor background { 232, 232, 232 };
};

// A closed star of 2 x corners points, radius r about (cx, cy), every
// other side a curve bulging out: small ones at fit zoom are what the kept
// copies are for.
PathShape* CurvedStar(float cx, float cy, float r, int corners)
{
    auto* p = new PathShape;
    for (int i = 0; i < 2 * corners; ++i) {
        const float a = float(i) * 3.14159265f / float(corners);
        const float rr = r * (i % 2 ? 0.6f : 1.0f);
        const Point2 at(cx + rr * std::cos(a), cy + rr * std::sin(a));
        const Point2 tangent(-std::sin(a) * r * 0.35f, std::cos(a) * r * 0.35f);
        p->AddVert(Vert(at, at + tangent, at - tangent));
    }
    for (int i = 0; i < 2 * corners; ++i)
        p->AddPrim(i % 2 ? Prim::Bezier : Prim::Line, i, (i + 1) % (2 * corners));
    return p;
}

bool IsBlue(QRgb c)
{
    return qBlue(c) > qRed(c) + 50 && qBlue(c) > qGreen(c) + 50;
}

// Pixels of a that an outline is drawn through (strongly blue; half cover
// or more when antialiased) with no blue pixel within one of them in b,
// inside the rectangle.
int AstrayPixels(const QImage& a, const QImage& b, const QRect& r, bool antialiased)
{
    int astray = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = a.pixel(x, y);
            if (!(antialiased ? qBlue(c) - qRed(c) >= 100 : IsBlue(c))) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = IsBlue(b.pixel(x + dx, y + dy));
            astray += !near;
        }
    return astray;
}

int DifferingPixels(const QImage& a, const QImage& b, const QRect& r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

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
        { 80, 0 },
        { 10, 0 },
        { 2.5, 1 },
        { 1, 1 },
        { 1.25, 2 },
        { 0.625, 3 },
        { 0.1, 2 },
        { 0.3125, 4 },
        { 0.078125, 4 }, // no more than four
        // Inch steps arrive through a scale that is not exact.
        { 25.4 * 0.03937008, 1 },
        { 3.175 * 0.03937008, 3 },
        { 12.7 * 0.03937008, 1 },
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
        SCOPED_TRACE(
            testing::Message() << "zoom " << c.zoom << " centre " << c.centre.x << ", " << c.centre.y);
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
        for (const QString& text : c.top)
            EXPECT_TRUE(top.contains(text)) << text.toStdString() << " in " << top.join(' ').toStdString();
        EXPECT_GT(sides, 0) << "the sides keep labels away from the corners";
        for (const QRectF& ink : inked)
            EXPECT_TRUE(QRectF(0, 0, 400, 200).contains(ink)) << "not cut by an edge";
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
    // 20 x 20 px: a curve whose controls lie within the display tolerance
    // of its chord is the chord; one that bends is flattened.
    curve({ 10, 10 }, { 15, 15.2f }, { 25, 24.8f }, { 30, 30 });
    EXPECT_EQ(renderer.stats.simple, 0);
    EXPECT_EQ(renderer.stats.points, 2);
    curve({ 10, 10 }, { 10, 20 }, { 20, 30 }, { 30, 30 });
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

// Distance from q to the segment a-b.
double SegmentDistance(const QPointF& q, const QPointF& a, const QPointF& b)
{
    const QPointF d = b - a;
    const double lengthSq = QPointF::dotProduct(d, d);
    const double t = lengthSq > 0 ? std::clamp(QPointF::dotProduct(q - a, d) / lengthSq, 0.0, 1.0) : 0.0;
    const QPointF e = a + t * d - q;
    return std::hypot(e.x(), e.y());
}

double PolylineDistance(const QPointF& q, const QList<QPointF>& line)
{
    double best = std::hypot(q.x() - line[0].x(), q.y() - line[0].y());
    for (qsizetype i = 1; i < line.size(); ++i)
        best = std::min(best, SegmentDistance(q, line[i - 1], line[i]));
    return best;
}

// Thinning keeps the ends, and no point of either line lies more than half a
// pixel from the other: runs of points about a pixel apart, as small shapes
// give, with zigzags below and above the limit, doubled points and a turn back.
TEST(ThinRun, KeepsTheEndsAndStaysWithinHalfAPixel)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> step(-1.2, 1.2);
    QList<QList<QPointF>> runs = {
        { { 0, 0 }, { 1, 0.3 }, { 2, 0 }, { 3, 0.3 }, { 4, 0 } },
        { { 0, 0 }, { 1, 0.7 }, { 2, 0 }, { 3, 0.7 }, { 4, 0 } },
        { { 0, 0 }, { 0, 0 }, { 0, 0 } },
        { { 0, 0 }, { 3, 0 }, { 0.2, 0.1 }, { 3, 0.2 } },
        { { 5, 5 }, { 5.2, 5.1 } },
    };
    for (int n = 0; n < 200; ++n) {
        QList<QPointF> run { { 10, 10 } };
        for (int i = 0; i < 3 + n % 17; ++i)
            run.append(run.last() + QPointF(step(random), step(random)));
        runs.append(run);
    }
    int dropped = 0;
    for (const QList<QPointF>& run : std::as_const(runs)) {
        QList<QPointF> thin = run;
        thin.resize(FrameRenderer::ThinRun(thin.data(), thin.size()));
        ASSERT_GE(thin.size(), std::min<qsizetype>(run.size(), 2));
        EXPECT_EQ(thin.first(), run.first());
        EXPECT_EQ(thin.last(), run.last());
        dropped += int(run.size() - thin.size());
        // Both ways: the vertices of each within half a pixel of the other
        // line, and points along each segment as well.
        using Pair = std::pair<const QList<QPointF>*, const QList<QPointF>*>;
        for (const auto& [from, to] : { Pair(&run, &thin), Pair(&thin, &run) })
            for (qsizetype i = 0; i < from->size(); ++i)
                for (double t : { 0.0, 0.25, 0.5, 0.75 }) {
                    const QPointF q
                        = i + 1 < from->size() ? (*from)[i] * (1 - t) + (*from)[i + 1] * t : (*from)[i];
                    EXPECT_LE(PolylineDistance(q, *to), 0.5 + 1e-9)
                        << "point " << i << " of " << from->size();
                }
    }
    EXPECT_GT(dropped, 300) << "thinning drops points at all";
    // A zigzag of 0.3 loses its inner points, one of 0.7 keeps them.
    QList<QPointF> flat = runs[0];
    EXPECT_EQ(FrameRenderer::ThinRun(flat.data(), flat.size()), 3);
    QList<QPointF> deep = runs[1];
    EXPECT_EQ(FrameRenderer::ThinRun(deep.data(), deep.size()), 5);
}

// A page of small shapes, lines and curves, some turned, some across the
// frame's edges, from under a pixel to eight across, against each shape's own
// outline flattened finely and drawn in the same hairlines: every pixel of
// that reference has a shape pixel of the frame at most one pixel away (no
// shape that shows is culled or loses part of its outline), and every shape
// pixel of the frame has a reference pixel at most one pixel away (nothing
// simplified moves by a pixel or more). With and without antialiasing, and
// zoomed in, where no shape is small.
TEST_F(FrameFixture, SmallShapesDrawWithinAPixelOfTheirOutlines)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0, 1);
    QList<PathShape*> shapes;
    const auto addShape = [&](float cx, float cy, float radius = 0) {
        const int n = int(shapes.size());
        const float r = radius > 0 ? radius : 0.3f + 3.7f * unit(random);
        const int corners = 3 + n % 6;
        auto* p = new PathShape;
        for (int i = 0; i < 2 * corners; ++i) {
            const float a = float(i) * 3.14159265f / float(corners);
            const float rr = r * (i % 2 ? 0.55f + 0.3f * unit(random) : 1.0f);
            const Point2 tangent(-std::sin(a) * r * 0.2f, std::cos(a) * r * 0.2f);
            const Point2 at(rr * std::cos(a), rr * std::sin(a));
            p->AddVert(Vert(at, at + tangent, at - tangent));
        }
        for (int i = 0; i < 2 * corners; ++i)
            p->AddPrim((i + n) % 3 ? Prim::Line : Prim::Bezier, i, (i + 1) % (2 * corners));
        const float turn = n % 4 ? 0.0f : 0.7f * unit(random) + 0.2f;
        p->Transform = Matrix2(std::cos(turn), std::sin(turn), -std::sin(turn), std::cos(turn), cx, cy);
        Add(p, 3);
        shapes.append(p);
    };
    // The frame shows x from -100 to 300 and y from -50 to 150: a grid
    // inside, and along each edge shapes whose centres lie up to 3 mm
    // either side of it. Zoomed in it shows x from 80 to 120 and y from 40
    // to 60, where shapes reach less than half a millimetre in.
    for (int row = 0; row < 18; ++row)
        for (int column = 0; column < 38; ++column) {
            const float cx = -88 + 10.0f * float(column) + unit(random);
            const float cy = -38 + 10.0f * float(row) + unit(random);
            // Clear of the origin marker, which is drawn over the shapes, and
            // of the long ones below.
            const bool zoomedEdges = cx > 72 && cx < 128 && cy > 32 && cy < 68;
            if ((std::abs(cx) > 10 || std::abs(cy) > 10) && row != 14 && row != 15 && !zoomedEdges)
                addShape(cx, cy);
        }
    for (const Point2 c : { Point2(89, 47), Point2(99, 53), Point2(109, 47), Point2(114, 54) })
        addShape(c.x, c.y, 2.0f + unit(random));
    for (int k = 0; k < 4; ++k) {
        const float inside = 0.1f + 0.1f * float(k);
        addShape(80 - 1.5f + inside, 43 + 4.5f * float(k), 1.5f);
        addShape(120 + 1.5f - inside, 43 + 4.5f * float(k), 1.5f);
        addShape(86 + 9.0f * float(k), 40 - 1.5f + inside, 1.5f);
        addShape(86 + 9.0f * float(k), 60 + 1.5f - inside, 1.5f);
    }
    // Long zigzags under three pixels high, whose points lie 1.5 pixels off
    // the line between their neighbours: thinning them by more than a pixel
    // would cut off their corners.
    for (int k = 0; k < 9; ++k)
        for (const float y : { 104.0f, 111.0f }) {
            auto* p = new PathShape;
            for (int i = 0; i <= 26; ++i)
                p->AddVert(Point2(-80 + 40.0f * float(k) + 1.5f * float(i), y + (i % 2 ? 1.5f : 0.0f)));
            for (int i = 0; i < 26; ++i)
                p->AddPrim(Prim::Line, i, i + 1);
            Add(p, 3);
            shapes.append(p);
        }
    for (int k = 0; k < 33; ++k) {
        const float along = 6.0f * unit(random) - 3.0f;
        addShape(-90 + 12.0f * float(k), -50 + along);
        addShape(-90 + 12.0f * float(k), 150 + along);
    }
    for (int k = 0; k < 16; ++k) {
        const float across = 6.0f * unit(random) - 3.0f;
        addShape(-100 + across, -40 + 12.0f * float(k));
        addShape(300 + across, -40 + 12.0f * float(k));
    }
    const auto isShape = [](const QColor& c) { return c.blue() > c.red() + 50 && c.blue() > c.green() + 50; };
    const auto within = [](const QImage& image, int x, int y, const std::function<bool(QRgb)>& f) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int u = x + dx, v = y + dy;
                if (u >= 0 && v >= 0 && u < image.width() && v < image.height() && f(image.pixel(u, v)))
                    return true;
            }
        return false;
    };
    for (const float zoom : { 0.5f, 5.0f })
        for (const bool antialiased : { false, true }) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << " antialiasing " << antialiased);
            prefs.Antialiasing = antialiased;
            transform.zoom = zoom;
            const QImage frame = Frame();
            // Two references, each reaching a pixel past every edge of the
            // frame: the outlines drawn in the same hairlines, antialiased
            // when the frame is, and every pixel the outlines pass through.
            // The frame's outermost pixels are not judged: a line may touch
            // an edge row in one drawing and miss it in the other.
            constexpr int Margin = 2;
            QImage reference(
                frame.size() + QSize(2 * Margin, 2 * Margin), QImage::Format_ARGB32_Premultiplied);
            reference.fill(Qt::transparent);
            QImage passed(reference.size(), QImage::Format_Grayscale8);
            passed.fill(0);
            HairlineRasterizer lines;
            lines.Begin(reference);
            lines.SetColour(qRgb(0, 0, 210), 1.0);
            lines.SetAntialiased(antialiased);
            for (PathShape* p : std::as_const(shapes)) {
                const QTransform t = p->Transform.ToQTransform(transform.sceneToWidget)
                    * QTransform::fromTranslate(Margin, Margin);
                for (const QPolygonF& polygon : t.map(p->ToPainterPath()).toSubpathPolygons()) {
                    lines.DrawPolyline(polygon.constData(), int(polygon.size()));
                    for (qsizetype k = 1; k < polygon.size(); ++k) {
                        const QPointF a = polygon[k - 1], d = polygon[k] - a;
                        const int steps = 1 + int(10 * (std::fabs(d.x()) + std::fabs(d.y())));
                        for (int m = 0; m <= steps; ++m) {
                            const QPointF q = a + d * (double(m) / steps);
                            if (q.x() >= 0 && q.y() >= 0 && q.x() < passed.width() && q.y() < passed.height())
                                passed.setPixel(int(q.x()), int(q.y()), 255);
                        }
                    }
                }
            }
            lines.End();
            // An antialiased pixel at half cover or more is the one its line
            // passes through; paler ones are its neighbours.
            const auto drawnThrough
                = [&](const QColor& c) { return antialiased ? c.blue() - c.red() >= 100 : isShape(c); };
            int referencePixels = 0, missing = 0, astray = 0;
            for (int y = 1; y + 1 < frame.height(); ++y)
                for (int x = 1; x + 1 < frame.width(); ++x) {
                    if (qAlpha(reference.pixel(x + Margin, y + Margin)) >= 128) {
                        ++referencePixels;
                        if (!within(frame, x, y, [&](QRgb c) { return isShape(QColor(c)); })) ++missing;
                    }
                    if (drawnThrough(frame.pixelColor(x, y))
                        && !within(passed, x + Margin, y + Margin, [](QRgb c) { return qGray(c) != 0; }))
                        ++astray;
                }
            EXPECT_GT(referencePixels, zoom < 1 ? 5000 : 500);
            EXPECT_EQ(missing, 0) << "outline pixels with no shape pixel near";
            EXPECT_EQ(astray, 0) << "shape pixels away from every outline";
        }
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
    EXPECT_GT(
        Count(f, QRect(0, 125, 400, 1), [](const QColor& c) { return c == QColor(128, 128, 128); }), 100);
    EXPECT_GT(
        Count(f, QRect(155, 0, 1, 200), [](const QColor& c) { return c == QColor(128, 128, 128); }), 50);
    const QColor machine = At(f, 135, 75);
    EXPECT_GT(machine.red(), machine.green() + 40) << "the machine marker";
    EXPECT_TRUE(Near(f, 255, 75, QColor(0, 200, 200))) << "the overlay over the shape";
    EXPECT_FLOAT_EQ(tool.seen.x, -100);
    EXPECT_FLOAT_EQ(tool.seen.width, 400);
}

// A page with many shapes in view is drawn by several threads, each taking
// bands of rows: the frame must be the one a single thread draws, pixel for
// pixel, whatever crosses a band edge, whatever the painter draws between
// the small outlines (selected and dashed shapes, thick highlights, groups),
// antialiased or not and at a device pixel ratio above one.
TEST_F(FrameFixture, BandedFramesMatchOneThread)
{
    std::mt19937 random(9);
    std::uniform_real_distribution<float> unit(0, 1);
    layers[1].fade = 1;
    layers[2].type = 2;
    layers[4].colour = QColor(0, 160, 0, 140);
    for (int i = 0; i < 3000; ++i) {
        // Mostly a few pixels across; every tenth up to 40, every hundredth
        // across much of the frame.
        const float size = i % 100 == 0 ? 60 + 80 * unit(random)
            : i % 10 == 0               ? 40 * unit(random)
                                        : 0.5f + 4 * unit(random);
        const float cx = -100 + 200 * unit(random), cy = -50 + 100 * unit(random);
        auto* p = new PathShape;
        const int corners = 3 + i % 5;
        for (int k = 0; k < corners; ++k) {
            const float a = 6.2831853f * float(k) / float(corners) + unit(random);
            const Point2 at(cx + size * std::cos(a), cy + size * std::sin(a));
            const Point2 tangent(-std::sin(a) * size * 0.4f, std::cos(a) * size * 0.4f);
            p->AddVert(Vert(at, at + tangent, at - tangent));
        }
        for (int k = 0; k < corners; ++k)
            p->AddPrim(k % 2 ? Prim::Bezier : Prim::Line, k, (k + 1) % corners);
        Add(p, i % 5);
        if (i % 97 == 0) p->SetSelected(true);
    }
    auto* group = new GroupShape;
    for (int k = 0; k < 3; ++k) {
        PathShape* square = Square(-60 + 20.0f * float(k), 10, 15, 3);
        project.RemoveShape(square, false);
        group->AddChild(square, true);
    }
    Add(group, 3);
    renderer.highlightedLayer = nullptr;
    // Highlighted shapes are drawn by the painter in their thick pen.
    QList<Shape*> all;
    project.ListCurrentPageShapes(all, true);
    for (qsizetype k = 0; k < all.size(); k += 151)
        renderer.highlightedShapes.insert(all[k]);

    for (const bool antialiasing : { false, true })
        for (const qreal ratio : { 1.0, 1.5 }) {
            prefs.Antialiasing = antialiasing;
            renderer.bandedShapesAtLeast = std::numeric_limits<size_t>::max();
            const QImage alone = renderer.Render(400, 200, ratio, nullptr, nullptr).copy();
            EXPECT_EQ(renderer.stats.bands, 0);
            renderer.bandedShapesAtLeast = 1;
            renderer.bandThreads = 4;
            // The large and selected shapes the painter draws part the
            // small outlines into short runs: every run is handed out.
            renderer.bandRunAtLeast = 1;
            const QImage banded = renderer.Render(400, 200, ratio, nullptr, nullptr).copy();
            EXPECT_GT(renderer.stats.bands, 100);
            renderer.bandThreads = 0;
            renderer.bandRunAtLeast = 512;
            ASSERT_EQ(banded.size(), alone.size());
            int differing = 0;
            for (int y = 0; y < alone.height(); ++y)
                for (int x = 0; x < alone.width(); ++x)
                    differing += alone.pixel(x, y) != banded.pixel(x, y);
            EXPECT_EQ(differing, 0) << "antialiasing " << antialiasing << " ratio " << ratio;
            EXPECT_GT(renderer.stats.shapes, 2500);
        }
}

// A tiny outline across the frame's edge is drawn run by run rather than as
// a ring of pixels: it stays crisp after a smooth outline, which leaves the
// rasterizer antialiasing, and so comes out the same whichever thread's
// rasterizer, having drawn whichever outlines before, takes its band.
TEST_F(FrameFixture, TinyOutlinesAcrossTheEdgeStayCrispOneThreadOrBanded)
{
    prefs.Antialiasing = true;
    renderer.bandedShapesAtLeast = std::numeric_limits<size_t>::max();
    const QImage bare = Frame();
    const Point2 origin = transform.MapToScene(0, 0), far = transform.MapToScene(100, 100);
    const auto scene = [&](double x, double y) {
        return Point2(
            float(origin.x + (far.x - origin.x) * x / 100), float(origin.y + (far.y - origin.y) * y / 100));
    };
    const double pixel = std::fabs(far.x - origin.x) / 100;
    for (int y = 3; y < 192; y += 7) {
        Add(CurvedStar(scene(200, y + 5).x, scene(200, y + 5).y, float(5 * pixel), 4), 0);
        AddPolyline({ scene(-0.6, y), scene(1.6, y + 0.4), scene(0.4, y + 2) }, true, 0);
        AddPolyline({ scene(398.4, y + 1), scene(400.6, y + 1.4), scene(399.4, y + 3) }, true, 0);
    }
    const QRgb red = qRgb(200, 0, 0);
    // Edge pixels are the bare frame's or the outline's colour, nothing
    // between.
    const auto blended = [&](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (const int x : { 0, 1, 2, 397, 398, 399 }) {
                const QRgb p = image.pixel(x, y);
                n += p != bare.pixel(x, y) && p != red;
            }
        return n;
    };
    const QImage alone = Frame();
    EXPECT_EQ(blended(alone), 0);
    EXPECT_GT(
        Count(alone, QRect(0, 0, 3, 200), [](const QColor& c) { return c.rgb() == qRgb(200, 0, 0); }), 20);
    renderer.bandedShapesAtLeast = 1;
    renderer.bandThreads = 4;
    renderer.bandRunAtLeast = 1;
    for (const bool displayList : { false, true }) {
        renderer.displayList = displayList;
        for (int pass = 0; pass < 4; ++pass) {
            const QImage banded = Frame();
            EXPECT_GT(renderer.stats.bands, 0);
            EXPECT_EQ(blended(banded), 0) << "display list " << displayList << " pass " << pass;
            EXPECT_TRUE(banded == alone) << "display list " << displayList << " pass " << pass;
        }
    }
}

// Small outlines drawn from their kept copies lie within a pixel of the
// same outlines drawn from their paths; large ones, and the selected ones
// the painter draws in dashes, come out exactly as without copies.
TEST_F(FrameFixture, KeptCopiesOfSmallOutlinesMatchTheirPaths)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(0, 1);
    // Left of x = 95 (pixel 195): stars 4 to 40 pixels across.
    int small = 0;
    for (int row = 0; row < 9; ++row)
        for (int column = 0; column < 9; ++column) {
            const float r = row == 8 ? 12 + 8 * unit(random) : 2 + 5 * unit(random);
            Add(CurvedStar(-88 + 20.0f * float(column), -38 + 20.0f * float(row) - (row == 8 ? 6 : 0), r,
                    3 + (row + column) % 4),
                3);
            ++small;
        }
    // Right of it: two stars too large for copies and three selected small
    // ones.
    Add(CurvedStar(160, 50, 35, 5), 3);
    Add(CurvedStar(245, 45, 30, 7), 3);
    for (int k = 0; k < 3; ++k)
        Add(CurvedStar(130 + 50.0f * float(k), 125, 6, 4), 3)->SetSelected(true);
    const QRect left(1, 1, 193, 197), right(205, 0, 195, 200);
    struct Mode
    {
        bool banded;
        bool antialiased;
    };
    for (const Mode m :
        { Mode { false, false }, Mode { false, true }, Mode { true, false }, Mode { true, true } }) {
        SCOPED_TRACE(testing::Message() << "banded " << m.banded << " antialiasing " << m.antialiased);
        prefs.Antialiasing = m.antialiased;
        renderer.bandedShapesAtLeast = m.banded ? 1 : std::numeric_limits<size_t>::max();
        renderer.bandThreads = m.banded ? 4 : 0;
        renderer.bandRunAtLeast = m.banded ? 1 : 512;
        renderer.outlineLod = false;
        const QImage paths = Frame();
        EXPECT_EQ(renderer.stats.lodOutlines, 0);
        renderer.outlineLod = true;
        const QImage made = Frame();
        EXPECT_EQ(renderer.stats.lodOutlines, small);
        const QImage kept = Frame();
        EXPECT_EQ(renderer.stats.lodOutlines, small);
        EXPECT_EQ(renderer.stats.lodBuilt, 0) << "the copies are kept from frame to frame";
        EXPECT_EQ(DifferingPixels(made, kept, made.rect()), 0);
        EXPECT_EQ(renderer.stats.bands > 0, m.banded);
        EXPECT_EQ(AstrayPixels(kept, paths, left, m.antialiased), 0) << "drawn where the paths are not";
        EXPECT_EQ(AstrayPixels(paths, kept, left, m.antialiased), 0) << "paths missing from the copies";
        EXPECT_EQ(DifferingPixels(kept, paths, right), 0);
        EXPECT_GT(Count(kept, right, [](const QColor& c) { return IsBlue(c.rgb()); }), 400);
    }
    renderer.bandedShapesAtLeast = 4096;
    renderer.bandThreads = 0;
    renderer.bandRunAtLeast = 512;
}

// A copy is made again when what it was made from changes, however the
// change was made: here the points are written straight into the path's
// lists, as a tool dragging a node does, without telling anyone.
TEST_F(FrameFixture, AnEditedOutlineIsDrawnFromItsNewPoints)
{
    SharedPrimTable primTable;
    SharedVertTable vertTable;
    struct Case
    {
        const char* name;
        std::function<void(PathShape&)> edit;
        int madeAgain;
        bool inTables = false;
    };
    const Case cases[] = {
        { "a corner moved out", [](PathShape& p) { p.Verts.list[0].pos += Point2(7, 0); }, 1 },
        { "a curve's control moved",
            [](PathShape& p) {
                p.Verts.list[1].c0 += Point2(0, 9);
                p.Verts.list[2].c1 += Point2(0, 9);
            },
            1 },
        { "curves made lines",
            [](PathShape& p) {
                for (Prim& q : p.Prims.list)
                    q.type = Prim::Line;
            },
            1 },
        { "turned and stretched", [](PathShape& p) { p.Transform = Matrix2(0, 1.6f, -1.6f, 0, 0, 0); }, 1 },
        { "moved", [](PathShape& p) { p.Transform.dx += 30; }, 0 },
        { "in the project's tables, a corner moved out",
            [](PathShape& p) { p.Verts.list[0].pos += Point2(7, 0); }, 1, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathShape* star = CurvedStar(0, 50, 14, 4);
        if (c.inTables) RegisterSharedPathData(star, &primTable, &vertTable);
        Add(star, 3);
        Add(CurvedStar(-60, 50, 8, 5), 3);
        const QImage before = Frame();
        EXPECT_EQ(renderer.stats.lodOutlines, 2);
        c.edit(*star);
        const QImage after = Frame();
        EXPECT_EQ(renderer.stats.lodOutlines, 2);
        EXPECT_EQ(renderer.stats.lodBuilt, c.madeAgain);
        renderer.outlineLod = false;
        const QImage paths = Frame();
        renderer.outlineLod = true;
        EXPECT_GT(DifferingPixels(before, paths, paths.rect()), 10) << "the edit shows";
        EXPECT_EQ(AstrayPixels(after, paths, paths.rect().adjusted(1, 1, -1, -1), false), 0);
        EXPECT_EQ(AstrayPixels(paths, after, paths.rect().adjusted(1, 1, -1, -1), false), 0);
        QList<Shape*> all;
        project.ListCurrentPageShapes(all, true);
        for (Shape* s : std::as_const(all)) {
            project.RemoveShape(s, false);
            delete s;
        }
    }
}

// Zooming within a power of two keeps the copies; into the next power
// they are made again, and at every zoom they stay within a pixel.
TEST_F(FrameFixture, KeptCopiesFollowTheZoomBucket)
{
    for (int k = 0; k < 12; ++k)
        Add(CurvedStar(40 + 12.0f * float(k), 50, 4, 3 + k % 4), 3);
    FrameRenderer fromPaths { transform };
    fromPaths.outlineLod = false;
    struct Step
    {
        float zoom;
        int madeAgain;
    };
    // At zoom 0.5 a millimetre is a pixel.
    for (const Step step : { Step { 0.5f, 12 }, Step { 0.55f, 0 }, Step { 0.99f * 0.5f * 2, 0 },
             Step { 1.1f, 12 }, Step { 0.6f, 12 } }) {
        SCOPED_TRACE(testing::Message() << "zoom " << step.zoom);
        transform.zoom = step.zoom;
        const QImage kept = Frame();
        EXPECT_EQ(renderer.stats.lodOutlines, 12);
        EXPECT_EQ(renderer.stats.lodBuilt, step.madeAgain);
        const QImage paths = fromPaths.Render(400, 200, 1.0, nullptr, nullptr).copy();
        EXPECT_EQ(AstrayPixels(kept, paths, paths.rect().adjusted(1, 1, -1, -1), false), 0);
        EXPECT_EQ(AstrayPixels(paths, kept, paths.rect().adjusted(1, 1, -1, -1), false), 0);
    }
    // Zoomed in until they are too large for copies, the paths have their
    // lists to themselves again.
    transform.zoom = 5;
    Frame();
    EXPECT_EQ(renderer.stats.lodOutlines, 0);
    EXPECT_GT(renderer.stats.shapes, 0);
    QList<Shape*> all;
    project.ListCurrentPageShapes(all, true);
    for (Shape* s : std::as_const(all)) {
        EXPECT_TRUE(s->GetPath()->Prims.list.isDetached());
        EXPECT_TRUE(s->GetPath()->Verts.list.isDetached());
    }
}

// A page drawn in bands comes from the display list the renderer keeps: the
// same picture as collecting the page anew every frame, whatever changed in
// between, told or not; an item is made again alone when its shape changed.
TEST_F(FrameFixture, TheDisplayListDrawsWhatCollectingDraws)
{
    FrameRenderer collected { transform };
    collected.displayList = false;
    for (FrameRenderer* r : { &renderer, &collected }) {
        r->bandedShapesAtLeast = 1;
        r->bandThreads = 4;
        r->bandRunAtLeast = 1;
    }
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0, 1);
    // Stars from under a pixel to about 20 across, a few large ones the
    // painter draws, and a faded layer.
    const auto fill = [&] {
        for (int i = 0; i < 240; ++i) {
            const float r = i % 40 == 0 ? 25 + 10 * unit(random) : 0.3f + 9 * unit(random);
            Add(CurvedStar(-95 + 190 * unit(random), -45 + 90 * unit(random), r, 3 + i % 4), 3 + i % 3);
        }
    };
    layers[5].fade = 1;
    // Highlights come from the operation in focus.
    CutRegistry registry;
    auto* cut = new CutSetting(0);
    registry.AddCut(cut);
    theApp.cutRegistry = &registry;
    CutSetting* focused = nullptr;
    SharedPrimTable primTable;
    SharedVertTable vertTable;
    const auto draw = [&](FrameRenderer& r) { return r.Render(400, 200, 1.0, nullptr, focused).copy(); };
    struct Case
    {
        const char* name;
        std::function<void(PathShape& star)> change;
        // Items made again, or -1 where it does not matter.
        int madeAgain;
        bool shows = true;
    };
    const Case cases[] = {
        { "nothing", [](PathShape&) {}, 0, false },
        { "a corner written into the path, telling nobody",
            [](PathShape& p) { p.Verts.list[0].pos += Point2(6, 3); }, 1 },
        { "turned without telling", [](PathShape& p) { p.Transform = Matrix2(0, 1, -1, 0, 0, 0); }, 1 },
        { "in the project's tables, a corner written into the path",
            [&](PathShape& p) {
                RegisterSharedPathData(&p, &primTable, &vertTable);
                draw(renderer);
                p.Verts.list[0].pos += Point2(6, 3);
            },
            1 },
        { "moved by an undo step",
            [](PathShape& p) { UndoManager::Instance().Push(new UndoMoveShapes(&p, Point2(30, -10))); }, 1 },
        { "moved and the move undone",
            [&](PathShape& p) {
                UndoManager::Instance().Push(new UndoMoveShapes(&p, Point2(30, -10)));
                draw(renderer);
                UndoManager::Instance().Undo();
            },
            1, false },
        { "selected", [](PathShape& p) { p.SetSelected(true); }, 1 },
        { "moved to another layer", [this](PathShape& p) { p.SetLayer(&layers[4]); }, 1 },
        { "highlighted",
            [&](PathShape& p) {
                registry.AssignShape(&p, cut);
                focused = cut;
            },
            1 },
        { "its layer highlighted",
            [&](PathShape&) {
                cut->doAutoUseLayer = true;
                cut->autoUseLayer = 3;
                focused = cut;
            },
            -1 },
        { "its layer hidden", [this](PathShape&) { layers[3].hide = true; }, -1 },
        { "its layer's colour changed", [this](PathShape&) { layers[3].colour = QColor(0, 150, 0); }, -1 },
        { "deleted",
            [this](PathShape& p) {
                project.RemoveShape(&p, false);
                delete &p;
            },
            0 },
        { "another page shown",
            [this](PathShape&) {
                project.AddPage();
                for (int i = 0; i < 30; ++i) {
                    PathShape* q = CurvedStar(-90 + 6.0f * float(i), 20, 2 + 0.2f * float(i), 4);
                    q->SetLayer(&layers[3]);
                    project.InsertShapeOnPage(q, false, 1, false, nullptr);
                }
                project.currentPage = 1;
            },
            30 },
        { "zoomed within the bucket", [this](PathShape&) { transform.zoom = 0.6f; }, -1 },
        { "zoomed into the next bucket", [this](PathShape&) { transform.zoom = 1.3f; }, -1 },
    };
    for (const bool antialiased : { false, true })
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (antialiased ? ", antialiased" : ""));
            prefs.Antialiasing = antialiased;
            transform.zoom = 0.5f;
            fill();
            PathShape* star = CurvedStar(0, 0, 8, 5);
            Add(star, 3);
            fill();
            const QImage first = draw(renderer);
            EXPECT_GT(renderer.stats.listBuilt, 400);
            EXPECT_GT(renderer.stats.bands, 0);
            EXPECT_EQ(DifferingPixels(first, draw(collected), first.rect()), 0);
            const bool zoomOnly = std::string(c.name).starts_with("zoomed");
            c.change(*star);
            const QImage after = draw(renderer);
            const int madeAgain = renderer.stats.listBuilt;
            const int copiesMade = renderer.stats.lodBuilt;
            const QImage expected = draw(collected);
            EXPECT_EQ(DifferingPixels(after, expected, after.rect()), 0);
            if (c.madeAgain >= 0) {
                EXPECT_EQ(madeAgain, c.madeAgain);
            }
            if (zoomOnly) {
                // Within the bucket only outlines that changed class get
                // copies; in the next one every copy is made again.
                if (transform.zoom > 1)
                    EXPECT_EQ(copiesMade, renderer.stats.lodOutlines);
                else
                    EXPECT_LT(copiesMade, renderer.stats.lodOutlines / 4);
            }
            if (c.shows)
                EXPECT_GT(DifferingPixels(first, after, after.rect()), 0) << "the change shows";
            else
                EXPECT_EQ(DifferingPixels(first, after, after.rect()), 0);

            focused = nullptr;
            cut->doAutoUseLayer = false;
            layers[3].hide = false;
            layers[3].colour = QColor(0, 0, 210);
            UndoManager::Instance().Clear();
            for (int page = 0; page < project.PageCount(); ++page) {
                project.currentPage = page;
                QList<Shape*> all;
                project.ListCurrentPageShapes(all, true);
                for (Shape* s : std::as_const(all)) {
                    project.RemoveShape(s, false);
                    delete s;
                }
            }
            project.currentPage = 0;
        }
    theApp.cutRegistry = nullptr;
}

} // namespace
