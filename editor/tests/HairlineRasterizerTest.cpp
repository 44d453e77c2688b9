#include "editor/HairlineRasterizer.h"

#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QTransform>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

QImage White(int w = 40, int h = 20)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

int CountNot(const QImage& image, QRgb c)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) != c;
    return n;
}

TEST(HairlineRasterizer, PolylinesCoverEachPixelOnce)
{
    QImage image = White();
    HairlineRasterizer r;
    r.Begin(image);
    r.SetColour(qRgb(0, 0, 0), 1.0);
    const QPointF line[] = { { 2, 5 }, { 12, 5 }, { 12, 15 } };
    r.DrawPolyline(line, 3);
    r.End();
    // Ten pixels along, ten down, and the last point.
    EXPECT_EQ(CountNot(image, qRgb(255, 255, 255)), 21);
    EXPECT_EQ(image.pixel(2, 5), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(12, 15), qRgb(0, 0, 0));

    // At a fifth of the opacity each pixel is blended once, joints too.
    image = White();
    r.Begin(image);
    r.SetColour(qRgb(0, 0, 0), 0.2);
    r.DrawPolyline(line, 3);
    r.End();
    for (const QPoint p : { QPoint(5, 5), QPoint(12, 5), QPoint(12, 10) })
        EXPECT_NEAR(qRed(image.pixel(p)), 204, 1) << p.x() << "," << p.y();
}

TEST(HairlineRasterizer, LinesFarOutsideAreClippedAndAntialiasingSharesCoverage)
{
    QImage image = White();
    HairlineRasterizer r;
    r.Begin(image);
    r.SetColour(qRgb(0, 0, 0), 1.0);
    const QPointF far[] = { { -1e9, 10 }, { 1e9, 10.0 } };
    r.DrawPolyline(far, 2);
    EXPECT_EQ(CountNot(image, qRgb(255, 255, 255)), 40) << "the one row across";
    const QPointF outside[] = { { -50, -50 }, { -10, -60 } };
    image.fill(Qt::white);
    r.DrawPolyline(outside, 2);
    EXPECT_EQ(CountNot(image, qRgb(255, 255, 255)), 0);

    // Half way between two rows: both get half.
    image.fill(Qt::white);
    r.SetAntialiased(true);
    const QPointF between[] = { { 5, 10 }, { 25, 10 } };
    r.DrawPolyline(between, 2);
    r.End();
    EXPECT_NEAR(qRed(image.pixel(15, 9)), 128, 2);
    EXPECT_NEAR(qRed(image.pixel(15, 10)), 128, 2);
}

// Shapes of a frame take turns among layer colours and opacities: each run
// gets its own, however often the pair changes.
TEST(HairlineRasterizer, EachRunGetsItsColourAndOpacity)
{
    struct Case
    {
        QRgb colour;
        qreal opacity;
        QRgb expected; // over white
    };
    const Case cases[] = {
        { qRgb(0, 0, 0), 1.0, qRgb(0, 0, 0) },
        { qRgb(0, 0, 0), 0.2, qRgb(204, 204, 204) },
        { qRgb(255, 0, 0), 1.0, qRgb(255, 0, 0) },
        { qRgb(0, 0, 0), 1.0, qRgb(0, 0, 0) },
        { qRgb(255, 0, 0), 0.5, qRgb(255, 128, 128) },
        { qRgba(0, 0, 255, 128), 1.0, qRgb(127, 127, 255) },
        { qRgb(0, 0, 0), 0.2, qRgb(204, 204, 204) },
    };
    QImage image = White();
    HairlineRasterizer r;
    r.Begin(image);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        r.SetColour(cases[i].colour, cases[i].opacity);
        r.DrawPoint(QPointF(2 + 3 * i + 0.5, 5.5));
    }
    r.End();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QRgb got = image.pixel(2 + 3 * i, 5);
        EXPECT_NEAR(qRed(got), qRed(cases[i].expected), 1) << i;
        EXPECT_NEAR(qGreen(got), qGreen(cases[i].expected), 1) << i;
        EXPECT_NEAR(qBlue(got), qBlue(cases[i].expected), 1) << i;
    }
}

// A polyline a pixel clear of the image's edges takes the rasterizer's fast
// path; the same polyline in an image whose edges it comes near takes the
// clipped one. Small outlines in every direction, on and between pixel
// centres, aliased and antialiased, opaque and faded, must come out the
// same pixel for pixel where both images reach.
TEST(HairlineRasterizer, InsideAndNearTheEdgeAlike)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> place(1.0, 6.9);
    std::uniform_int_distribution<int> eighths(8, 55);
    std::vector<std::vector<QPointF>> polylines;
    for (int i = 0; i < 300; ++i) {
        std::vector<QPointF> points;
        const int n = 2 + i % 9;
        for (int k = 0; k < n; ++k) {
            // Every third on whole eighths, where centres and ends meet exactly.
            if (i % 3 == 0)
                points.emplace_back(eighths(random) / 8.0, eighths(random) / 8.0);
            else
                points.emplace_back(place(random), place(random));
        }
        if (i % 4 == 0) points.push_back(points.front());
        polylines.push_back(points);
    }
    struct Case
    {
        bool antialiased;
        qreal opacity;
    };
    for (const Case c :
        { Case { false, 1.0 }, Case { true, 1.0 }, Case { false, 0.3 }, Case { true, 0.3 } }) {
        int differing = 0, drawnPixels = 0;
        for (const std::vector<QPointF>& points : polylines) {
            // Points up to 6.9 are inside a 10-pixel image, not inside an 8-pixel one.
            QImage inside = White(10, 10), near = White(8, 8);
            for (QImage* image : { &inside, &near }) {
                HairlineRasterizer r;
                r.Begin(*image);
                r.SetAntialiased(c.antialiased);
                r.SetColour(qRgb(20, 40, 200), c.opacity);
                r.DrawPolyline(points.data(), int(points.size()));
                r.End();
            }
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    differing += inside.pixel(x, y) != near.pixel(x, y);
                    drawnPixels += near.pixel(x, y) != qRgb(255, 255, 255);
                }
        }
        EXPECT_EQ(differing, 0) << "antialiased " << c.antialiased << " opacity " << c.opacity;
        EXPECT_GT(drawnPixels, 300 * 4);
    }
}

// Over pixels of every shade, opaque outlines of several colours blended
// one over another come out of the walk inside the image as out of the
// checked walk near its edges, byte for byte.
TEST(HairlineRasterizer, OpaqueColoursOverAnyPixelsAlikeInsideAndNearTheEdge)
{
    std::mt19937 random(23);
    std::uniform_real_distribution<double> place(1.0, 6.9);
    const auto noise = [](int w, int h) {
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint v = uint(x * 73 + y * 151) * 2654435761u;
                image.setPixel(x, y, qRgb(int(v >> 24), int((v >> 16) & 0xff), int((v >> 8) & 0xff)));
            }
        return image;
    };
    const QRgb colours[]
        = { qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(20, 40, 200), qRgb(255, 1, 128), qRgb(7, 254, 99) };
    int differing = 0, changed = 0;
    for (int i = 0; i < 200; ++i) {
        QImage inside = noise(10, 10), near = noise(8, 8);
        const QImage before = near;
        const std::mt19937::result_type seed = random();
        for (QImage* image : { &inside, &near }) {
            // The same points in both images.
            std::mt19937 same(seed);
            HairlineRasterizer r;
            r.Begin(*image);
            r.SetAntialiased(true);
            for (const QRgb colour : colours) {
                std::vector<QPointF> points;
                for (int k = 0; k < 2 + i % 6; ++k)
                    points.emplace_back(place(same), place(same));
                r.SetColour(colour, 1.0);
                r.DrawPolyline(points.data(), int(points.size()));
            }
            r.End();
        }
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                differing += inside.pixel(x, y) != near.pixel(x, y);
                changed += near.pixel(x, y) != before.pixel(x, y);
            }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(changed, 200 * 20);
}

// Drawn band by band, each band limited to its rows, polylines come out
// as when drawn over the whole image at once, also where they cross a
// band's edge, run along it or lie wholly outside it.
TEST(HairlineRasterizer, RowsDrawnBandByBandMatchTheWholeImage)
{
    std::mt19937 random(17);
    std::uniform_real_distribution<double> x(1.5, 38.5), y(1.5, 28.5), step(-6, 6);
    std::vector<std::vector<QPointF>> polylines;
    for (int i = 0; i < 200; ++i) {
        std::vector<QPointF> points { QPointF(x(random), y(random)) };
        for (int k = 0; k < 1 + i % 7; ++k) {
            const QPointF q = points.back() + QPointF(step(random), i % 5 == 0 ? 0.0 : step(random));
            points.emplace_back(std::clamp(q.x(), 1.5, 38.5), std::clamp(q.y(), 1.5, 28.5));
        }
        polylines.push_back(points);
    }
    for (const bool antialiased : { false, true }) {
        QImage whole = White(40, 30), banded = White(40, 30);
        HairlineRasterizer r;
        r.Begin(whole);
        r.SetAntialiased(antialiased);
        for (const std::vector<QPointF>& points : polylines) {
            r.SetColour(qRgba(20, 40, 200, 160), 1.0);
            r.DrawPolyline(points.data(), int(points.size()));
        }
        r.End();
        r.Begin(banded);
        r.SetAntialiased(antialiased);
        for (const auto& [first, end] :
            { std::pair { 0, 7 }, std::pair { 7, 8 }, std::pair { 8, 19 }, std::pair { 19, 30 } }) {
            r.SetRows(first, end);
            for (const std::vector<QPointF>& points : polylines) {
                r.SetColour(qRgba(20, 40, 200, 160), 1.0);
                r.DrawPolyline(points.data(), int(points.size()));
            }
        }
        r.End();
        int differing = 0;
        for (int row = 0; row < 30; ++row)
            for (int column = 0; column < 40; ++column)
                differing += whole.pixel(column, row) != banded.pixel(column, row);
        EXPECT_EQ(differing, 0) << "antialiased " << antialiased;
        EXPECT_GT(CountNot(whole, qRgb(255, 255, 255)), 600);
    }
}

// A point at infinity or not a number, as a broken file or transform could
// give, takes its two segments with it and nothing else: the rest of the
// polyline is drawn as without it, wherever it lies, and nothing is written
// outside the image.
TEST(HairlineRasterizer, PointsThatAreNotNumbersDrawNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QPointF rest[] = { { 9.5, 12.25 }, { 20, 4.5 }, { 30.5, 14 } };
    struct Case
    {
        QPointF bad;
        QPointF before; // inside, or at the edge
    };
    const Case cases[] = {
        { { nan, 6 }, { 5, 5 } },
        { { 6, nan }, { 5, 5 } },
        { { nan, nan }, { 0.2, 5 } },
        { { inf, 6 }, { 5, 5 } },
        { { -inf, inf }, { 0.2, 19.8 } },
    };
    for (const bool antialiased : { false, true }) {
        QImage expected = White();
        HairlineRasterizer r;
        r.Begin(expected);
        r.SetAntialiased(antialiased);
        r.SetColour(qRgb(0, 0, 0), 1.0);
        r.DrawPolyline(rest, 3);
        r.End();
        for (const Case& c : cases) {
            // Room around the image, to see that nothing lands outside it.
            QImage frame(40, 40, QImage::Format_ARGB32_Premultiplied);
            frame.fill(Qt::white);
            QImage image(frame.bits() + 10 * frame.bytesPerLine(), 40, 20, frame.bytesPerLine(),
                QImage::Format_ARGB32_Premultiplied);
            r.Begin(image);
            const QPointF points[] = { c.before, c.bad, rest[0], rest[1], rest[2] };
            r.DrawPolyline(points, 5);
            r.End();
            EXPECT_EQ(image, expected) << c.bad.x() << "," << c.bad.y() << " antialiased " << antialiased;
            EXPECT_EQ(CountNot(frame, qRgb(255, 255, 255)), CountNot(expected, qRgb(255, 255, 255)));
        }
    }
}

TEST(HairlineRasterizer, OnlyPremultipliedImages)
{
    QImage image(10, 10, QImage::Format_RGB32);
    HairlineRasterizer r;
    r.Begin(image);
    EXPECT_FALSE(r.Active());
}

// The design view draws its grid with the rasterizer: across and along lines,
// at whole and fractional places, under the view's scale and offset (y up),
// reaching past the image or not, must cover the pixels the painter's cosmetic
// pen covers.
TEST(HairlineRasterizer, GridLinesMatchThePainter)
{
    const QLineF lines[] = {
        { 0, 0, 0, 50 },
        { 3.3, -5, 3.3, 40 },
        { 7.5, 2, 7.5, 2.6 },
        { 12.25, -100, 12.25, 100 },
        { -10, 4, 60, 4 },
        { -2, 9.7, 20.2, 9.7 },
        { 1, 15.5, 30.5, 15.5 },
        { 0.4, 18.01, 0.9, 18.01 },
    };
    const QTransform views[] = {
        QTransform(1, 0, 0, -1, 0.5, 39.5),
        QTransform(2.37, 0, 0, -2.37, -3.1, 41.3),
        QTransform(0.61, 0, 0, -0.61, 4.25, 30.0),
    };
    for (const QTransform& t : views) {
        QImage painted = White(), drawn = White();
        {
            QPainter painter(&painted);
            painter.setTransform(t);
            painter.setPen(QPen(QColor(120, 120, 120), 0));
            painter.drawLines(lines, int(std::size(lines)));
        }
        HairlineRasterizer r;
        r.Begin(drawn);
        r.SetColour(qRgb(120, 120, 120), 1.0);
        for (const QLineF& line : lines) {
            const QPointF ends[2] = { t.map(line.p1()), t.map(line.p2()) };
            r.DrawPolyline(ends, 2);
        }
        r.End();
        int differing = 0;
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x)
                differing += painted.pixel(x, y) != drawn.pixel(x, y);
        EXPECT_EQ(differing, 0) << "scale " << t.m11();
        EXPECT_GT(CountNot(drawn, qRgb(255, 255, 255)), 40);
    }
}

} // namespace

namespace {

// The smallest distance from a pixel's centre to a polyline, in pixels.
double DistanceToPolyline(QPointF centre, const std::vector<QPointF>& points)
{
    double best = std::numeric_limits<double>::max();
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const QPointF a = points[i], b = points[i + 1], d = b - a;
        const double lengthSq = QPointF::dotProduct(d, d);
        const double t
            = lengthSq > 0 ? std::clamp(QPointF::dotProduct(centre - a, d) / lengthSq, 0.0, 1.0) : 0.0;
        best = std::min(best, QLineF(centre, a + t * d).length());
    }
    if (points.size() == 1) best = QLineF(centre, points[0]).length();
    return best;
}

} // namespace

// An outline a few pixels across is the ring of pixels its points fall in,
// joined where two points lie apart: every point's pixel is drawn, every
// pixel drawn lies within a pixel of the outline, a closed ring has no gap,
// and each pixel is blended once however many points fall in it. Larger
// outlines, and ones near the edge or holding a point that is not a number,
// come out as DrawPolyline draws their runs.
TEST(HairlineRasterizer, TinyOutlinesAreRingsOfPixels)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 200; ++i) {
        // A closed ring of 4 to 12 points about a centre, up to 3 pixels
        // across, with points as close as a tenth of a pixel.
        const QPointF centre(8 + unit(random), 8 + unit(random));
        const double radius = 0.3 + 1.2 * unit(random);
        const int n = 4 + i % 9;
        std::vector<QPointF> points;
        for (int k = 0; k < n; ++k) {
            const double a = 6.2831853 * k / n;
            points.push_back(centre + radius * QPointF(std::cos(a), std::sin(a)));
        }
        points.push_back(points.front());
        QImage image = White(20, 20);
        HairlineRasterizer r;
        r.Begin(image);
        r.SetColour(qRgb(0, 0, 0), 0.3);
        const int ends[] = { int(points.size()) };
        r.DrawTinyRuns(points.data(), ends, 1);
        r.End();
        for (const QPointF& p : points)
            EXPECT_NE(image.pixel(int(p.x()), int(p.y())), qRgb(255, 255, 255)) << i;
        int drawn = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const QRgb p = image.pixel(x, y);
                if (p == qRgb(255, 255, 255)) continue;
                ++drawn;
                EXPECT_NEAR(qRed(p), 179, 1) << "blended once, " << i;
                EXPECT_LT(DistanceToPolyline(QPointF(x + 0.5, y + 0.5), points), 1.5)
                    << i << " at " << x << "," << y;
                // Closed: every pixel has a drawn neighbour, unless the ring
                // is a single pixel.
                int neighbours = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        neighbours += (dx || dy) && image.pixel(x + dx, y + dy) != qRgb(255, 255, 255);
                if (radius > 1) {
                    EXPECT_GT(neighbours, 0) << i;
                }
            }
        EXPECT_GT(drawn, 0);
    }

    // Two runs: the second is drawn, and nothing joins it to the first.
    {
        QImage image = White(20, 20);
        HairlineRasterizer r;
        r.Begin(image);
        r.SetColour(qRgb(0, 0, 0), 1.0);
        const QPointF points[] = { { 5.5, 5.5 }, { 6.5, 5.5 }, { 9.5, 8.5 }, { 10.5, 8.5 } };
        const int ends[] = { 2, 4 };
        r.DrawTinyRuns(points, ends, 2);
        r.End();
        EXPECT_EQ(CountNot(image, qRgb(255, 255, 255)), 4);
        EXPECT_EQ(image.pixel(10, 8), qRgb(0, 0, 0));
    }

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Fallback
    {
        const char* what;
        std::vector<QPointF> points;
    };
    const Fallback fallbacks[] = {
        { "wider than the mask", { { 2.5, 5 }, { 12.5, 5.5 }, { 12.5, 6.5 } } },
        { "at the edge", { { 0.5, 5 }, { 2.5, 5.5 }, { 1, 7 } } },
        { "not a number", { { 5, 5 }, { nan, 6 }, { 6, 7 }, { 7, 5 } } },
    };
    for (const Fallback& f : fallbacks) {
        QImage expected = White(20, 20), got = White(20, 20), afterSmooth = White(20, 20);
        HairlineRasterizer r;
        r.Begin(expected);
        r.SetColour(qRgb(0, 0, 0), 1.0);
        r.DrawPolyline(f.points.data(), int(f.points.size()));
        r.Begin(got);
        const int ends[] = { int(f.points.size()) };
        r.DrawTinyRuns(f.points.data(), ends, 1);
        // Crisp as well after an antialiased outline, which leaves the
        // rasterizer antialiasing; and it still is afterwards.
        r.Begin(afterSmooth);
        r.SetAntialiased(true);
        r.DrawTinyRuns(f.points.data(), ends, 1);
        const QPointF smooth[] = { { 3.5, 15.2 }, { 16.5, 17.8 } };
        r.DrawPolyline(smooth, 2);
        r.End();
        EXPECT_EQ(got, expected) << f.what;
        QImage expectedAfterSmooth = expected;
        r.Begin(expectedAfterSmooth);
        r.SetAntialiased(true);
        r.DrawPolyline(smooth, 2);
        r.End();
        EXPECT_EQ(afterSmooth, expectedAfterSmooth) << f.what;
    }
}
