/*
 * Checks AddIconBadge by painting a red badge over plain blue icons and sampling single pixels, so
 * the colour alone tells whether the badge reached that spot.
 */
#include "app/widgets/AddIconBadge.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A badge whose mark fills the lower right quarter; the rest is transparent.
QString writeBadge(const QTemporaryDir& dir)
{
    QImage badge(128, 128, QImage::Format_ARGB32);
    badge.fill(Qt::transparent);
    // The temporary painter is destroyed at the end of this statement, which finishes the painting
    // before the image is saved.
    QPainter(&badge).fillRect(64, 64, 64, 64, Qt::red);
    const QString path = dir.filePath(QStringLiteral("badge.png"));
    badge.save(path);
    return path;
}

QPixmap solid(int side, const QColor& color)
{
    QPixmap pixmap(side, side);
    pixmap.fill(color);
    return pixmap;
}

QRgb pixelAt(const QIcon& icon, int side, int x, int y)
{
    // The device pixel ratio is fixed at 1.0 so that x and y count real pixels whatever the
    // screen's scaling.
    return icon.pixmap(QSize(side, side), 1.0).toImage().pixel(x, y);
}

TEST(AddIconBadge, PaintsTheBadgeOverEverySize)
{
    QTemporaryDir dir;
    const QString badge = writeBadge(dir);
    QIcon icon;
    icon.addPixmap(solid(32, Qt::blue));
    icon.addPixmap(solid(64, Qt::blue));
    AddIconBadge(icon, badge);
    ASSERT_EQ(icon.availableSizes().size(), 2);
    // The mark starts at half the side: at 32 pixels it covers 16 to 31, so (28, 28) is red while
    // (28, 4) lies above it and stays blue.
    const struct
    {
        int side, x, y;
        QColor color;
    } probes[] = { { 32, 4, 4, Qt::blue }, { 32, 28, 28, Qt::red }, { 32, 28, 4, Qt::blue },
        { 64, 10, 10, Qt::blue }, { 64, 60, 60, Qt::red }, { 64, 10, 60, Qt::blue } };
    for (const auto& p : probes)
        EXPECT_EQ(QColor(pixelAt(icon, p.side, p.x, p.y)), p.color) << p.side << " " << p.x << "," << p.y;
}

TEST(AddIconBadge, LeavesTheIconWhenThereIsNothingToPaint)
{
    QTemporaryDir dir;
    QIcon empty;
    AddIconBadge(empty, writeBadge(dir));
    EXPECT_TRUE(empty.isNull());

    QIcon icon(solid(32, Qt::blue));
    AddIconBadge(icon, dir.filePath(QStringLiteral("missing.png")));
    // This pixel would be red had a badge been painted.
    EXPECT_EQ(QColor(pixelAt(icon, 32, 28, 28)), QColor(Qt::blue));
}

} // namespace
