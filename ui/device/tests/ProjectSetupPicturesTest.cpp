/*
 * Renders each SVG drawing found on disk at the size of the PNG of the same name in the resources
 * and compares the two pixel by pixel. A picture passes while the mean grey difference stays under
 * 4 of 255 levels, which leaves room for small rendering differences.
 */
#include "ui/device/widgets/DeviceWidgetsResources.h"

#include <QDir>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <cstdlib>

// Every project set-up picture, light and dark, is its drawing as it is now.
TEST(ProjectSetupPictures, EveryPictureIsItsCurrentDrawingInBothThemes)
{
    InitDeviceWidgetsResources();
    const QString drawings = QStringLiteral(QM_SETUP_PICTURE_DRAWINGS);
    const QStringList files = QDir(drawings).entryList({ QStringLiteral("*.svg") }, QDir::Files);
    EXPECT_EQ(files.size(), 16);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        QString stem = file;
        // Drops ".svg", four characters, so a drawing "a.svg" is compared with "a.png".
        stem.chop(4);
        const QImage stored = QImage(QStringLiteral(":/res/graphics/") + stem + QLatin1String(".png"))
                                  .convertToFormat(QImage::Format_RGB32);
        // A null picture has no pixels, so going on would divide by zero in the mean below.
        ASSERT_FALSE(stored.isNull());
        QImageReader reader(drawings + QLatin1Char('/') + file);
        reader.setScaledSize(stored.size());
        const QImage drawn = reader.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(drawn.isNull()) << reader.errorString().toStdString();
        double sum = 0;
        for (int y = 0; y < stored.height(); ++y)
            for (int x = 0; x < stored.width(); ++x)
                sum += std::abs(qGray(stored.pixel(x, y)) - qGray(drawn.pixel(x, y)));
        EXPECT_LT(sum / (stored.width() * stored.height()), 4.0);
    }
}
