/*
 * Tests the label that keeps a height-to-width ratio and scales its picture to fit, and the
 * interactive variant that reports double clicks on the picture. The tests use real widgets in a
 * shown host, and read back the resulting pixmap, the provider's requests or the emitted signals.
 */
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
    // 16 * 0.01 is 0.16, which would leave no height; the hints are expected to stop at 1 pixel.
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
    // The host is shown before the label is resized, because Qt holds back the resize event of a
    // hidden widget until it is shown.
    host.show();
    label.resize(1, 50);
    label.setSourcePixmap(picture);
    EXPECT_TRUE(label.pixmap().isNull()) << "1 pixel wide: nothing scaled";
    label.resize(100, 100);
    EXPECT_EQ(label.pixmap().size(), QSize(100, 50));
    label.resize(1, 100);
    EXPECT_EQ(label.pixmap().size(), QSize(100, 50)) << "1 pixel wide: the pixmap shown stays";

    // A provider makes the picture for the label's size instead.
    QList<QSize> asked;
    label.setPixmapProvider([&asked](const QSize& size) {
        asked << size;
        // Half the requested size makes it visible that the provider's pixmap is used as it comes:
        // 80 x 60 is asked for and 40 x 30 stays 40 x 30.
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
    struct Click
    {
        Qt::MouseButton button;
        QPoint at;
        bool emitted;
        // Expected position in the pixmap as shown, not in the source picture; not checked when no
        // signal is expected. In the first case (150, 125) less the top margin of 50 gives (150,
        // 75), which lies outside the 100 x 50 source.
        QPointF pixel;
    };
    struct Case
    {
        const char* what;
        QSize picture;
        QSize label;
        QSize shown;
        QList<Click> clicks;
    };
    const Case cases[] = {
        // Shown 200 x 100, centred: rows 50 to 149.
        { "margins above and below", QSize(100, 50), QSize(200, 200), QSize(200, 100),
            { { Qt::LeftButton, QPoint(100, 20), false, {} },
                { Qt::RightButton, QPoint(100, 100), false, {} },
                { Qt::LeftButton, QPoint(0, 50), true, QPointF(0, 0) },
                { Qt::LeftButton, QPoint(150, 125), true, QPointF(150, 75) } } },
        // Shown 100 x 100, centred: columns 50 to 149.
        { "margins beside", QSize(40, 40), QSize(200, 100), QSize(100, 100),
            { { Qt::LeftButton, QPoint(20, 50), false, {} }, { Qt::LeftButton, QPoint(180, 50), false, {} },
                { Qt::LeftButton, QPoint(50, 0), true, QPointF(0, 0) },
                { Qt::RightButton, QPoint(60, 10), false, {} } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QPixmap picture(c.picture);
        picture.fill(Qt::green);
        QWidget host;
        host.resize(300, 300);
        InteractiveAspectQLabel label(&host);
        host.show();
        label.resize(c.label);
        label.setSourcePixmap(picture);
        // The expected margins follow from the shown size, so a wrong scale stops the test before
        // any click is judged.
        ASSERT_EQ(label.pixmap().size(), c.shown);
        QSignalSpy clicks(&label, &InteractiveAspectQLabel::imageDoubleClicked);
        for (const Click& click : c.clicks) {
            // Comparing with the count before the click catches both a missing signal and a
            // doubled one.
            const qsizetype before = clicks.size();
            QTest::mouseDClick(&label, click.button, {}, click.at);
            ASSERT_EQ(clicks.size(), before + (click.emitted ? 1 : 0)) << click.at.x() << "," << click.at.y();
            if (click.emitted) {
                EXPECT_EQ(clicks.last().at(0).toPointF(), click.pixel);
            }
        }
    }
}
