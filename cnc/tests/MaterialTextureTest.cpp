#include "cnc/sim/MaterialTexture.h"

#include <QColor>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

int grey(QRgb c)
{
    return qGray(c);
}

double meanStep(const QImage& image, int dx, int dy)
{
    // The mean change of brightness from each pixel to its neighbour, wrapping
    // at the edges the way the renderer repeats the texture.
    double sum = 0;
    const int w = image.width();
    const int h = image.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            sum += std::abs(grey(image.pixel(x, y)) - grey(image.pixel((x + dx) % w, (y + dy) % h)));
    return sum / (w * h);
}

// The mean brightness step between two neighbouring lines (columns when
// vertical), the last line's neighbour being the first.
double lineStep(const QImage& image, bool vertical, int line)
{
    double sum = 0;
    const int n = vertical ? image.height() : image.width();
    const int next = (line + 1) % (vertical ? image.width() : image.height());
    for (int i = 0; i < n; ++i) {
        const QRgb a = vertical ? image.pixel(line, i) : image.pixel(i, line);
        const QRgb b = vertical ? image.pixel(next, i) : image.pixel(i, next);
        sum += std::abs(grey(a) - grey(b));
    }
    return sum / n;
}

// How much the seam where the texture repeats stands out from the biggest
// step between neighbouring lines inside it (a strip edge, a ring).
double seamExcess(const QImage& image, bool vertical)
{
    const int lines = vertical ? image.width() : image.height();
    double inside = 0;
    for (int line = 0; line + 1 < lines; ++line)
        inside = std::max(inside, lineStep(image, vertical, line));
    return lineStep(image, vertical, lines - 1) - inside;
}

double meanGrey(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += grey(image.pixel(x, y));
    return sum / (image.width() * image.height());
}

} // namespace

// Every material: the renderer's power-of-two size, the same picture each
// time, and no seam where the texture repeats across the stock.
TEST(MaterialTexture, EveryMaterialTilesWithoutASeamAndIsTheSameEachTime)
{
    const QStringList names = MaterialTexture::names();
    EXPECT_EQ(names.size(), 47);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QImage image = MaterialTexture::generate(name);
        ASSERT_EQ(image.size(), QSize(MaterialTexture::Size, MaterialTexture::Size));
        EXPECT_EQ(image, MaterialTexture::generate(name));
        // The step across each seam is no bigger than the steps inside.
        EXPECT_LE(seamExcess(image, true), 1.0);
        EXPECT_LE(seamExcess(image, false), 1.0);
    }
    EXPECT_EQ(MaterialTexture::cached(names.first()), MaterialTexture::generate(names.first()));
}

TEST(MaterialTexture, UnknownNamesAndSizesGiveNoTexture)
{
    EXPECT_TRUE(MaterialTexture::generate(QStringLiteral("Missing.jpg")).isNull());
    EXPECT_TRUE(MaterialTexture::generate(QStringLiteral("mdf.jpg")).isNull());
    EXPECT_TRUE(MaterialTexture::generate(QStringLiteral("MDF.jpg"), 0).isNull());
    EXPECT_TRUE(MaterialTexture::cached(QStringLiteral("Missing.jpg")).isNull());
}

struct GrainCase
{
    const char* file;
    // The direction the texture changes fastest in: across the grain, the brushing or the strips.
    bool changesDown;
    double ratio;
};

class MaterialGrain : public ::testing::TestWithParam<GrainCase>
{
};

// Wood grain and brushing run along the board (x): brightness changes much
// faster down the picture than along it. Plain colours and MDF have no direction.
TEST_P(MaterialGrain, RunsTheWayTheMaterialDoes)
{
    const QImage image = MaterialTexture::generate(QLatin1String(GetParam().file));
    const double along = meanStep(image, 1, 0);
    const double down = meanStep(image, 0, 1);
    if (GetParam().changesDown)
        EXPECT_GT(down, GetParam().ratio * along) << along << " " << down;
    else
        EXPECT_LT(std::abs(down - along), GetParam().ratio) << along << " " << down;
}

INSTANTIATE_TEST_SUITE_P(Cases, MaterialGrain,
    ::testing::Values(GrainCase { "WoodOakRedFlatsawn.jpg", true, 1.5 },
        GrainCase { "WoodOakRiftsawn.jpg", true, 1.5 }, GrainCase { "WoodPineFlatsawn.jpg", true, 1.5 },
        GrainCase { "MetalAluminumBrushed.jpg", true, 2.0 }, GrainCase { "MDF.jpg", false, 1.5 },
        GrainCase { "Color6Blue.jpg", false, 0.5 }));

TEST(MaterialTexture, SpeciesAndColoursKeepTheirTone)
{
    const auto mean
        = [](const char* file) { return meanGrey(MaterialTexture::generate(QLatin1String(file))); };
    // Walnut is a dark wood, maple a pale one; the plain colours are their colour.
    EXPECT_LT(mean("WoodWallnutBlackFlatsawn.jpg") + 60, mean("WoodMapleHardPeeled.jpg"));
    EXPECT_LT(mean("Color10Black.jpg"), 40);
    EXPECT_GT(mean("Color8White.jpg"), 230);
    const QImage red = MaterialTexture::generate(QStringLiteral("Color1Red.jpg"));
    const QColor centre = red.pixelColor(128, 128);
    EXPECT_GT(centre.red(), 180);
    EXPECT_LT(centre.green(), 60);
    // The grain shows through the paint, but the paint's colour stays.
    const QImage painted = MaterialTexture::generate(QStringLiteral("PaintedWood7Blue.jpg"));
    EXPECT_GT(meanStep(painted, 0, 1), 0.2);
    EXPECT_GT(painted.pixelColor(40, 40).blue(), painted.pixelColor(40, 40).red() + 80);
}
