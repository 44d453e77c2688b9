#include "app/widgets/Core_StyleOverrides.h"

#include "app/widgets/MessageBoxes.h"
#include "core/SharedConstants.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

TEST(Core_StyleOverrides, IsFusionWithOwnExtensionIcons)
{
    Core_StyleOverrides style;
    ASSERT_NE(style.baseStyle(), nullptr);
    EXPECT_EQ(style.baseStyle()->name().toLower(), QStringLiteral("fusion"));
    // The icons come from the resources; only the routing is checked here.
    const QIcon other = style.standardIcon(QStyle::SP_DialogOkButton);
    const QIcon base = style.baseStyle()->standardIcon(QStyle::SP_DialogOkButton);
    EXPECT_EQ(other.isNull(), base.isNull());
    EXPECT_EQ(other.availableSizes(), base.availableSizes());
}

TEST(Core_StyleOverrides, TheSharedStyleSheetsToolBarGripsExist)
{
    // A missing style-sheet image is drawn as the icon engine's red "missing" square.
    InitAppWidgetResources();
    for (const char* path : { ":/res/icons/icoToolbarHandle_Horizontal_128.png",
             ":/res/icons/icoToolbarHandle_Vertical_128.png" }) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(SwitchStyleSheet.contains(QLatin1String(path)));
        const QImage grip { QLatin1String(path) };
        ASSERT_FALSE(grip.isNull());
        // Drawn in the reference black only, so that the grips take the theme's foreground colour.
        int drawn = 0;
        const QImage plain = grip.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) {
                const QRgb pixel = plain.pixel(x, y);
                if (qAlpha(pixel) == 0) continue;
                ++drawn;
                EXPECT_EQ(pixel & 0xFFFFFFu, 0u) << x << "," << y;
            }
        EXPECT_GT(drawn, 0);
    }
}
