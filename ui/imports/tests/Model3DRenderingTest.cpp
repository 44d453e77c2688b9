// What the viewport draws. Quick 3D renders only on a real GL surface, so
// this runs under Xvfb with the xcb platform (a ctest entry of its own) and
// skips elsewhere.
#include "app/Core_Theme.h"
#include "app/InputGlyphRenderer.h"
#include "app/UiStyle.h"
#include "shapes/model/ModelShape.h"
#include "ui/imports/Model3DImportWidget.h"
#include "ui/imports/Model3DViewport.h"
#include "ui/imports/tests/ModelFixtures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQuickWidget>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

bool Purple(QColor c)
{
    // The default brand colour is a violet: red and blue above green.
    return c.red() > c.green() + 20 && c.blue() > c.green() + 20;
}

} // namespace

TEST(ViewportRendering, ACubeShowsInTheModelColoursOverTheGridPlane)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs a GL surface (Xvfb)";
    Model3DViewport view;
    view.resize(480, 360);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(view.sceneReady());
    std::unique_ptr<ModelShape> cube(MakeBoxModel(40, 40, 40));
    view.setModel(cube.get());
    QImage frame;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            frame = view.quickWidget()->grabFramebuffer();
            return !frame.isNull() && Purple(frame.pixelColor(frame.width() / 2, frame.height() / 2));
        },
        10000));
    ASSERT_FALSE(frame.isNull());
    const QColor centre = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    EXPECT_TRUE(Purple(centre)) << centre.name().toStdString();
    // The top face looks at the camera: the warm colour, which leans from
    // the brand violet toward red.
    EXPECT_GT(centre.hslHueF(), 0.75);
    EXPECT_LT(centre.hslHueF(), 0.95);

    // Zoomed out by ten notches, the workspace plane shows around the cube
    // with its grey texture rather than the clear colour or the model.
    for (int i = 0; i < 10; ++i) {
        QWheelEvent e(QPointF(240, 180), QPointF(240, 180), QPoint(), QPoint(0, -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.quickWidget(), &e);
    }
    // The zoom shows once the next frame is drawn.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            frame = view.quickWidget()->grabFramebuffer();
            const QColor at = frame.pixelColor(frame.width() / 2 + 5, frame.height() / 4);
            return !Purple(at) && at != QColor(0xf0, 0xf0, 0xf0);
        },
        10000));
    const QColor plane = frame.pixelColor(frame.width() / 2 + 5, frame.height() / 4);
    EXPECT_FALSE(Purple(plane)) << plane.name().toStdString();
    EXPECT_LT(std::abs(plane.red() - plane.blue()), 30) << "the grey plane: " << plane.name().toStdString();
    EXPECT_NE(plane, QColor(0xf0, 0xf0, 0xf0)) << "not the clear colour";
    EXPECT_TRUE(Purple(frame.pixelColor(frame.width() / 2, frame.height() / 2))) << "the cube stays";
}

TEST(ViewportRendering, ImportPageWithItsHelpCard)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs a GL surface (Xvfb)";
    Core_Theme theme;
    UiStyle style;
    style.setTheme(&theme);
    InputGlyphRenderer glyphs(&style, &theme);
    Model3DImportWidget page;
    page.setUiStyle(&style);
    page.setTheme(&theme);
    page.setGlyphRenderer(&glyphs);
    page.resize(900, 560);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    std::unique_ptr<ModelShape> block(MakeBoxModel(60, 30, 20));
    page.setModel(block.get());
    page.viewport()->applyOrientationPreset(19);
    page.showHelpCard();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.helpCard() && page.helpCard()->isVisible(); }, 10000));
    const QImage picture = page.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(picture.save(QDir(folder).filePath("Model3DImportWidget.png")));
    }
}
