/*
 * Draws layer and palette icons into images and reads pixels back, so that colour, size and
 * transparency are what is tested. Plain swatches are made from a theme and looked up by index in
 * a shared list, which one test replaces and then restores. Palette icons are made straight from a
 * list of colours, with or without a label, and are compared between those two forms and between
 * their normal and selected looks.
 */
#include "app/widgets/LayerIcons.h"
#include "app/Core_Theme.h"

#include <QImage>

#include <gtest/gtest.h>

TEST(LayerIcons, OneSwatchPerLayerInTheThemesColours)
{
    Core_Theme theme;
    ASSERT_TRUE(theme.loadBuiltIn(false));
    const QList<QIcon> icons = MakeLayerIcons(theme);
    ASSERT_EQ(icons.size(), Core_Theme::LayerCount);
    // Takes in both ends of the list, so that a shift by one entry would show.
    for (int i : { 0, 7, 29, 31 }) {
        SCOPED_TRACE(i);
        const QImage swatch = icons.at(i).pixmap(QSize(32, 32)).toImage();
        EXPECT_EQ(swatch.width(), swatch.height());
        EXPECT_EQ(swatch.pixelColor(16, 16), theme.layerColor(i));
    }
}

TEST(LayerIcons, MissingEntriesGiveEmptyIcons)
{
    // The icon list is shared by the whole process, so it is kept here and put back at the end for
    // the other tests.
    const QList<QIcon> saved = LayerIcons();
    SetLayerIcons({});
    EXPECT_TRUE(LayerIcon(0).isNull());
    // This theme has loaded nothing, yet it must still give usable icons. Valid indexes are 0 to
    // 31; 32 and -1 give an empty icon instead of reading outside the list.
    Core_Theme theme;
    SetLayerIcons(MakeLayerIcons(theme));
    EXPECT_FALSE(LayerIcon(3).isNull());
    EXPECT_TRUE(LayerIcon(32).isNull());
    EXPECT_TRUE(LayerIcon(-1).isNull());
    SetLayerIcons(saved);
}

TEST(LayerIcons, PaletteLabelsNumberLayersAndNameToolLayers)
{
    const struct
    {
        int index;
        const char* label;
    } rows[] = { { 0, "00" }, { 7, "07" }, { 29, "29" }, { 30, "T1" }, { 31, "T2" } };
    // The second argument, 30, is the first tool layer: 30 becomes T1 and 31 becomes T2, while
    // lower indexes are padded to two digits, as 7 to 07.
    for (const auto& row : rows)
        EXPECT_EQ(PaletteLabel(row.index, 30), QLatin1String(row.label)) << row.index;
}

namespace {
// How many pixels of the image are (nearly) the colour.
int countNear(const QImage& image, const QColor& colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Only opaque pixels count, and each channel may be off by up to 7, which leaves out
            // the blended edges of the letters.
            if (c.alpha() == 255 && qAbs(c.red() - colour.red()) < 8 && qAbs(c.green() - colour.green()) < 8
                && qAbs(c.blue() - colour.blue()) < 8)
                ++n;
        }
    return n;
}
} // namespace

TEST(LayerIcons, PaletteIconsCarryTheirLabelInAReadableInk)
{
    // A light and a dark colour, which need black and white ink in turn.
    const QList<QColor> colours { QColor(255, 230, 0), QColor(0, 0, 140) };
    const QList<PaletteIcon> plain = MakePaletteIcons(colours, 1, false, 64, 1.0);
    const QList<PaletteIcon> labelled = MakePaletteIcons(colours, 1, true, 64, 1.0);
    ASSERT_EQ(labelled.size(), 2);
    const struct
    {
        int index;
        QColor ink;
    } rows[] = { { 0, Qt::black }, { 1, Qt::white } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        const QImage without = plain.at(row.index).normal.pixmap(QSize(64, 64)).toImage();
        const QImage with = labelled.at(row.index).normal.pixmap(QSize(64, 64)).toImage();
        // The unlabelled icon holds no pixel of the ink, so those counted in the labelled one come
        // from the label.
        EXPECT_EQ(countNear(without, row.ink), 0);
        EXPECT_GT(countNear(with, row.ink), 20);
        // The inset leaves a transparent frame; the swatch keeps its colour there.
        EXPECT_EQ(with.pixelColor(1, 1).alpha(), 0);
        EXPECT_EQ(with.pixelColor(8, 8), colours.at(row.index));
    }
}

TEST(LayerIcons, WidePaletteIconsAreHalfAgainAsWideAndSelectedOnesLoseTheirFrame)
{
    const QList<PaletteIcon> icons = MakePaletteIcons({ QColor(200, 0, 0) }, 30, false, 100, 1.0);
    const QList<QSize> sizes = icons.at(0).wide.availableSizes();
    ASSERT_FALSE(sizes.isEmpty());
    // Height 100 gives width 150.
    EXPECT_EQ(sizes.constFirst(), QSize(150, 100));
    const QImage normal = icons.at(0).wide.pixmap(QSize(150, 100), QIcon::Normal).toImage();
    const QImage selected = icons.at(0).wide.pixmap(QSize(150, 100), QIcon::Selected).toImage();
    // Column 2 is coloured in the normal picture and transparent in the selected one, while the
    // centre at (75, 50) keeps its colour in both.
    EXPECT_EQ(normal.pixelColor(2, 50), QColor(200, 0, 0));
    EXPECT_EQ(selected.pixelColor(2, 50).alpha(), 0);
    EXPECT_EQ(selected.pixelColor(75, 50), QColor(200, 0, 0));
}
