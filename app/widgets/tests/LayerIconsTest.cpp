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
    for (int i : { 0, 7, 29, 31 }) {
        SCOPED_TRACE(i);
        const QImage swatch = icons.at(i).pixmap(QSize(32, 32)).toImage();
        EXPECT_EQ(swatch.width(), swatch.height());
        EXPECT_EQ(swatch.pixelColor(16, 16), theme.layerColor(i));
    }
}

TEST(LayerIcons, MissingEntriesGiveEmptyIcons)
{
    const QList<QIcon> saved = LayerIcons();
    SetLayerIcons({});
    EXPECT_TRUE(LayerIcon(0).isNull());
    Core_Theme theme;
    SetLayerIcons(MakeLayerIcons(theme));
    EXPECT_FALSE(LayerIcon(3).isNull());
    EXPECT_TRUE(LayerIcon(32).isNull());
    EXPECT_TRUE(LayerIcon(-1).isNull());
    SetLayerIcons(saved);
}
