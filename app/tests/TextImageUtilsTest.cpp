#include "app/ImageUtils.h"
#include "app/NormalizePath.h"
#include "app/TextUtils.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

int sign(int v)
{
    return (v > 0) - (v < 0);
}

} // namespace

TEST(NaturalCompare, Pairs)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        { "file2", "file10", -1 },
        { "a01", "a1", -1 }, // equal value: longer run first
        { "abc", "abcd", -1 },
        { "Apple", "apple", 0 },
        { "x9y", "x9z", -1 },
        { "a", "", 1 },
        { "", "", 0 },
        { "10", "9", 1 },
        { "a0", "a00", 1 },
        { "item123456789012345678901234567890", "item123456789012345678901234567891", -1 }, // beyond 64 bits
        { "v1.10", "v1.9", 1 },
        { "a1b", "ab", -1 },
    };
    for (const Case& c : cases) {
        const QString a = QString::fromLatin1(c.a), b = QString::fromLatin1(c.b);
        EXPECT_EQ(sign(NaturalCompare(a, b, false)), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(sign(NaturalCompare(b, a, false)), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(NaturalCompare, SortsAListAsPeopleExpect)
{
    QStringList names { "T10", "t2", "T1", "t01", "Tool", "T3b", "T3a" };
    std::sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return NaturalCompare(a, b, true) < 0; });
    EXPECT_EQ(names, (QStringList { "t01", "T1", "t2", "T3a", "T3b", "T10", "Tool" }));
}

TEST(CompareVersions, Table)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        { "1.0.00", "1.0.0", 0 },
        { "1.10.0", "1.9.9", 1 },
        { "1.9.9", "1.10.0", -1 },
        { "1.0", "1.0.0", -2 },
        { "1.0", "1.0", 0 },
        { "1.0.0.1", "1.0.0", -2 },
        { "1.x.0", "1.0.0", 0 },
        { "2..0", "1.9.9", 1 },
        { "0.0.1", "0.0.2", -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(ImageUtils, InvertLightness)
{
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixelColor(0, 0, QColor(255, 255, 255, 200));
    image.setPixelColor(1, 0, QColor(128, 128, 128, 255));
    image.setPixelColor(2, 0, QColor(255, 255, 255, 5)); // almost transparent
    image.setPixelColor(3, 0, QColor(200, 0, 0, 255));
    const QRgb almostTransparent = image.pixel(2, 0);

    ASSERT_TRUE(InvertImageLightness(&image));
    const QColor white = image.pixelColor(0, 0);
    EXPECT_EQ(white.alpha(), 200);
    EXPECT_LE(white.red() + white.green() + white.blue(), 3) << "white becomes black";
    EXPECT_NEAR(image.pixelColor(1, 0).red(), 128, 1) << "mid grey stays mid grey";
    EXPECT_EQ(image.pixel(2, 0), almostTransparent);
    const QColor red = image.pixelColor(3, 0);
    EXPECT_NEAR(red.hslHueF(), QColor(200, 0, 0).hslHueF(), 0.01);
    EXPECT_NEAR(red.lightnessF(), 1.0 - QColor(200, 0, 0).lightnessF(), 0.01);

    EXPECT_FALSE(InvertImageLightness(nullptr));
    QImage null;
    EXPECT_FALSE(InvertImageLightness(&null));
}

TEST(ImageUtils, PixmapCopyAndDrawOver)
{
    QImage black(2, 2, QImage::Format_ARGB32);
    black.fill(Qt::black);
    const QPixmap original = QPixmap::fromImage(black);
    const QPixmap inverted = InvertPixmapLightness(original);
    EXPECT_EQ(inverted.toImage().pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(original.toImage().pixelColor(0, 0), QColor(Qt::black)) << "works on a copy";

    QImage target(8, 8, QImage::Format_ARGB32);
    target.fill(Qt::blue);
    QImage source(2, 2, QImage::Format_ARGB32);
    source.fill(Qt::transparent);
    source.setPixelColor(1, 1, Qt::red);
    DrawImageOver(target, source);
    EXPECT_EQ(target.pixelColor(7, 7), QColor(Qt::red)) << "scaled to the whole target";
    EXPECT_EQ(target.pixelColor(0, 0), QColor(Qt::blue)) << "source over destination";
}

TEST(NormalizePath, Forms)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString real = QDir(tmp.path()).canonicalPath();
    QDir(real).mkpath("target");
    ASSERT_TRUE(QFile::link(real + "/target", real + "/link"));
    QFile(real + "/target/exists.txt").open(QIODevice::WriteOnly);

    EXPECT_EQ(NormalizePath(""), "");
    EXPECT_EQ(NormalizePath(real + "/link/exists.txt"), real + "/target/exists.txt");
    EXPECT_EQ(NormalizePath(real + "/link/new.txt"), real + "/target/new.txt") << "file not there yet";
    EXPECT_EQ(NormalizePath(real + "/link/../link/./new.txt"), real + "/target/new.txt");
    EXPECT_EQ(NormalizePath(real + "/nope/a/b/../c"), real + "/nope/a/c")
        << "missing folder resolved textually";

    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(real));
    EXPECT_EQ(NormalizePath("a/b/../c"), real + "/a/c");
    QDir::setCurrent(saved);
}
