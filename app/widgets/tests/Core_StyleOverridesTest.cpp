#include "app/widgets/Core_StyleOverrides.h"

#include <QApplication>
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
