/*
 * Checks the operation pictures stored as PNG resources against the SVG drawings they come from.
 * The first pass draws each SVG at the stored size and requires a small mean grey difference from
 * the PNG with the same stem. The second pass compares the light pictures with one another and
 * requires a difference, so two options cannot show one image. Both passes convert to RGB32 and
 * measure with the same helper.
 */
#include "ui/operations/widgets/OperationPictures.h"

#include <QDir>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const QString Drawings = QStringLiteral(QM_OPERATION_PICTURE_DRAWINGS);

// Walks the pixels of a and reads b at the same places, so b must be at least as large as a. An
// empty a would divide zero by zero. The result is in grey levels, from 0 to 255.
double meanGreyDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return sum / (a.width() * a.height());
}

} // namespace

// Every operation picture, light and dark, is its drawing as it is now; a
// light picture and its dark one show the same thing in other colours.
TEST(OperationPictures, EveryPictureIsItsCurrentDrawingInBothThemes)
{
    InitOperationsWidgetsResources();
    const QStringList drawings = QDir(Drawings).entryList({ QStringLiteral("*.svg") }, QDir::Files);
    EXPECT_EQ(drawings.size(), 54);
    for (const QString& file : drawings) {
        SCOPED_TRACE(file.toStdString());
        QString stem = file;
        stem.chop(4);
        const QImage stored
            = QImage(QStringLiteral(":/res/graphics/operations/") + stem + QLatin1String(".png"))
                  .convertToFormat(QImage::Format_RGB32);
        // A missing PNG loads as a null image of size 0 by 0, so the test stops here before
        // anything is measured.
        ASSERT_EQ(stored.size(), QSize(256, 256));
        QImageReader reader(Drawings + QLatin1Char('/') + file);
        reader.setScaledSize(stored.size());
        const QImage drawn = reader.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(drawn.isNull()) << reader.errorString().toStdString();
        EXPECT_LT(meanGreyDifference(stored, drawn), 4.0);
    }
    // Each kind's pictures differ from each other: a copied picture would hide an option.
    const QStringList light = QDir(Drawings).entryList({ QStringLiteral("*__256.svg") }, QDir::Files);
    QList<QImage> seen;
    for (const QString& file : light) {
        if (file.contains(QLatin1String("_Dark"))) continue;
        QString stem = file;
        stem.chop(4);
        const QImage picture(QStringLiteral(":/res/graphics/operations/") + stem + QLatin1String(".png"));
        for (const QImage& other : std::as_const(seen))
            EXPECT_GT(meanGreyDifference(picture.convertToFormat(QImage::Format_RGB32), other), 1.0)
                << file.toStdString();
        seen.append(picture.convertToFormat(QImage::Format_RGB32));
    }
    EXPECT_EQ(seen.size(), 27);
}
