#include "app/widgets/InteractiveAspectQLabel.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

TEST(AspectQLabel, HeightFollowsTheRatio)
{
    AspectQLabel label;
    EXPECT_DOUBLE_EQ(label.aspectRatio(), 0.5);
    EXPECT_TRUE(label.sizePolicy().hasHeightForWidth());
    label.setAspectRatio(0.75);
    EXPECT_EQ(label.heightForWidth(640), 480);
    EXPECT_EQ(label.sizeHint(), QSize(100, 75));
    EXPECT_EQ(label.minimumSizeHint(), QSize(16, 12));
    label.setAspectRatio(0.01);
    EXPECT_EQ(label.sizeHint(), QSize(100, 1));
    EXPECT_EQ(label.minimumSizeHint(), QSize(16, 1));
}

TEST(AspectQLabel, ShowsThePictureScaledToItsSize)
{
    QPixmap picture(200, 100);
    picture.fill(Qt::red);
    QWidget host;
    host.resize(300, 300);
    AspectQLabel label(&host);
    host.show();
    label.resize(1, 50);
    label.setSourcePixmap(picture);
    EXPECT_TRUE(label.pixmap().isNull()) << "1 pixel wide: nothing scaled";
    label.resize(100, 100);
    EXPECT_EQ(label.pixmap().size(), QSize(100, 50));

    // A provider makes the picture for the label's size instead.
    QList<QSize> asked;
    label.setPixmapProvider([&asked](const QSize& size) {
        asked << size;
        QPixmap p(size / 2);
        p.fill(Qt::blue);
        return p;
    });
    label.resize(80, 60);
    EXPECT_EQ(asked.last(), QSize(80, 60));
    EXPECT_EQ(label.pixmap().size(), QSize(40, 30));
    const int calls = int(asked.size());
    label.resize(80, 1);
    EXPECT_EQ(asked.size(), calls) << "1 pixel high: the provider is not asked";
}

TEST(InteractiveAspectQLabel, DoubleClicksMapToPicturePixels)
{
    QPixmap picture(100, 50);
    picture.fill(Qt::green);
    QWidget host;
    host.resize(300, 300);
    InteractiveAspectQLabel label(&host);
    host.show();
    label.resize(200, 200); // the picture shows 200 x 100, centred: rows 50 to 149
    label.setSourcePixmap(picture);
    ASSERT_EQ(label.pixmap().size(), QSize(200, 100));
    QSignalSpy clicks(&label, &InteractiveAspectQLabel::imageDoubleClicked);

    QTest::mouseDClick(&label, Qt::LeftButton, {}, QPoint(100, 20)); // letterbox margin
    EXPECT_EQ(clicks.size(), 0);
    QTest::mouseDClick(&label, Qt::RightButton, {}, QPoint(100, 100));
    EXPECT_EQ(clicks.size(), 0);
    QTest::mouseDClick(&label, Qt::LeftButton, {}, QPoint(0, 50));
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toPointF(), QPointF(0, 0));
    QTest::mouseDClick(&label, Qt::LeftButton, {}, QPoint(150, 125));
    ASSERT_EQ(clicks.size(), 2);
    EXPECT_EQ(clicks.at(1).at(0).toPointF(), QPointF(150, 75));
}
