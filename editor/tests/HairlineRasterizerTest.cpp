#include "editor/HairlineRasterizer.h"

#include <QImage>

#include <gtest/gtest.h>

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

TEST(HairlineRasterizer, OnlyPremultipliedImages)
{
    QImage image(10, 10, QImage::Format_RGB32);
    HairlineRasterizer r;
    r.Begin(image);
    EXPECT_FALSE(r.Active());
}

} // namespace
