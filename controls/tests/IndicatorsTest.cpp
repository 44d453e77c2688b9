/*
 * Compares rendered pixels rather than widget state: the picture a label shows is set against one
 * loaded from the same resource path and scaled to the size the test expects. The FieldWarning
 * tests first publish a theme through ThemeScope, since the scheme decides whether the critical
 * picture is inverted. The StatusWidget test needs no theme and walks through the type numbers
 * instead.
 */
#include "controls/ControlsResources.h"
#include "controls/FieldWarning.h"
#include "controls/StatusWidget.h"

#include "app/Core_Theme.h"
#include "app/ImageUtils.h"
#include "core/AppContext.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>

#include <memory>

namespace {

QImage imageOf(const QLabel& label)
{
    // Both sides of a comparison are brought to ARGB32, because QImage can report images of
    // different formats as unequal even when they look alike.
    return label.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage expectedIcon(const char* path, int side)
{
    // The smooth filter has to match the widget's own scaling, as the comparison is exact to the
    // pixel.
    return QPixmap(QString::fromLatin1(path))
        .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

bool isBlank(const QImage& image)
{
    // A null image has no rows, so a label without a pixmap counts as blank just like a fully
    // transparent one.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) return false;
    return true;
}

// The indicators read the colour scheme from the published theme.
class ThemeScope
{
public:
    explicit ThemeScope(bool dark)
    {
        theme.loadBuiltIn(dark);
        theApp.theme = &theme;
    }
    // Clears the pointer instead of restoring an earlier one, so no theme is published once a
    // nested scope has ended.
    ~ThemeScope() { theApp.theme = nullptr; }

    Core_Theme theme;
};

TEST(ControlsResources, EveryAlertPictureLoads)
{
    InitControlsResources();
    // A path that cannot be loaded gives a null pixmap of size 0x0, which fails the size check.
    for (const char* path : { ":/res/icons/icoAlertInformation64.png", ":/res/icons/icoAlertQuestion64.png",
             ":/res/icons/icoAlertWarning-Black64.png", ":/res/icons/icoAlertCritical64.png",
             ":/res/icons/icoAlertTick64.png" })
        EXPECT_EQ(QPixmap(QString::fromLatin1(path)).size(), QSize(64, 64)) << path;
}

TEST(FieldWarning, ShowsWarningOrCriticalWithTheMessageAsTip)
{
    ThemeScope light(false);
    FieldWarning warning;
    EXPECT_FALSE(warning.isShown());
    EXPECT_TRUE(warning.toolTip().isEmpty());
    EXPECT_TRUE(isBlank(imageOf(warning)));

    warning.setShown(true);
    EXPECT_TRUE(warning.toolTip().isEmpty()) << "shown without a message";
    EXPECT_EQ(imageOf(warning), expectedIcon(":/res/icons/icoAlertWarning-Black64.png", 16));

    warning.setMessage(QStringLiteral("Too deep"));
    EXPECT_EQ(warning.toolTip(), QStringLiteral("Too deep")) << "a shown indicator updates its tip at once";
    warning.setCritical(true);
    EXPECT_EQ(imageOf(warning), expectedIcon(":/res/icons/icoAlertWarning-Black64.png", 16))
        << "the flag waits for the next show";
    // The indicator is already shown, yet this call has to choose the picture again. An early
    // return for an unchanged value would leave the warning icon in place.
    warning.setShown(true);
    EXPECT_EQ(imageOf(warning), expectedIcon(":/res/icons/icoAlertCritical64.png", 16));

    warning.setShown(false);
    EXPECT_TRUE(isBlank(imageOf(warning)));
    EXPECT_TRUE(warning.toolTip().isEmpty());
    warning.setMessage(QStringLiteral("Later"));
    EXPECT_TRUE(warning.toolTip().isEmpty()) << "a clear indicator keeps the message for later";
}

TEST(FieldWarning, CriticalIsInvertedInTheDarkScheme)
{
    ThemeScope dark(true);
    ASSERT_EQ(dark.theme.colorScheme(), Core_Theme::Dark);
    FieldWarning warning;
    warning.setCritical(true);
    warning.setShown(true);
    // Scaling comes before inverting. The other order could round the blended edge pixels
    // differently and break the exact match.
    const QImage inverted
        = InvertPixmapLightness(QPixmap::fromImage(expectedIcon(":/res/icons/icoAlertCritical64.png", 16)))
              .toImage()
              .convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(imageOf(warning), inverted);
}

TEST(FieldWarning, LastIndicatorFreesTheSharedPictures)
{
    ThemeScope light(false);
    auto first = std::make_unique<FieldWarning>();
    auto second = std::make_unique<FieldWarning>();
    // One indicator is still alive here, so the pictures must stay; they go with the second one.
    first.reset();
    EXPECT_TRUE(FieldWarning::sharedPixmapsExist());
    second.reset();
    EXPECT_FALSE(FieldWarning::sharedPixmapsExist());
    {
        // Made again for the next indicator, now in the dark scheme.
        ThemeScope dark(true);
        FieldWarning again;
        EXPECT_TRUE(FieldWarning::sharedPixmapsExist());
        again.setCritical(true);
        again.setShown(true);
        // A difference from the plain icon shows that the light pictures were not carried over.
        EXPECT_NE(imageOf(again), expectedIcon(":/res/icons/icoAlertCritical64.png", 16));
    }
}

TEST(StatusWidget, ShowsThePictureOfEachTypeAndTheText)
{
    StatusWidget status;
    // The cast truncates: a ratio of 1.5 gives 30 pixels, and 1.33 gives 26.
    const int side = static_cast<int>(status.devicePixelRatioF() * 20);
    // The position in this array is the status type, from 0 for information to 4 for the tick.
    const char* pictures[] = { ":/res/icons/icoAlertInformation64.png", ":/res/icons/icoAlertQuestion64.png",
        ":/res/icons/icoAlertWarning-Black64.png", ":/res/icons/icoAlertCritical64.png",
        ":/res/icons/icoAlertTick64.png" };
    for (int type = 0; type < 5; ++type) {
        status.setStatus(QStringLiteral("State %1").arg(type), type);
        EXPECT_EQ(imageOf(*status.iconLabel()), expectedIcon(pictures[type], side)) << type;
        EXPECT_EQ(status.textLabel()->text(), QStringLiteral("State %1").arg(type));
    }
    // The loop ended on type 4, so the tick is the picture that must remain.
    status.setStatus(QStringLiteral("Unknown"), 9);
    EXPECT_EQ(imageOf(*status.iconLabel()), expectedIcon(pictures[4], side)) << "other types keep the icon";
    EXPECT_EQ(status.textLabel()->text(), QStringLiteral("Unknown"));
    EXPECT_TRUE(status.textLabel()->styleSheet().contains(QLatin1String("font-weight: bold")));
}

} // namespace
