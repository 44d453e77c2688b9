#include "ui/assistants/ConvertToBitmapDialog.h"
#include "ui/assistants/BitmapDpiLimits.h"

#include "geometry/raster/BitmapRenderSettings.h"
#include "shapes/PathShape.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

std::unique_ptr<PathShape> box(float width, float height)
{
    auto shape = std::make_unique<PathShape>();
    const Point2 corners[] = { { 0, 0 }, { width, 0 }, { width, height }, { 0, height } };
    for (const Point2& c : corners)
        shape->AddVert(c);
    for (int i = 0; i < 4; ++i)
        shape->AddPrim(Prim::Line, i, (i + 1) % 4);
    return shape;
}

// The dialog over one box, its renderer counted and made to fail above a
// resolution.
struct Fixture
{
    explicit Fixture(
        float width, float height, int startDpi = 254, int mode = BitmapRenderSettings::RenderFillAll)
        : shape(box(width, height))
    {
        settings.dpi = startDpi;
        settings.renderMode = mode;
        dialog.render = [this](BitmapRenderSettings& s, const QList<Shape*>& shapes) {
            ++renders;
            rendered << s.dpi;
            EXPECT_EQ(shapes.size(), 1);
            if (throwing) throw std::runtime_error("renderer");
            if (s.dpi > failAbove) return QImage();
            QImage image(40, 20, QImage::Format_ARGB32);
            image.fill(Qt::red);
            return image;
        };
        dialog.Init(&settings, { shape.get() });
    }
    template<typename W> W* find(const char* name) { return dialog.findChild<W*>(QString::fromLatin1(name)); }
    QPushButton* ok() { return find<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok); }

    std::unique_ptr<PathShape> shape;
    BitmapRenderSettings settings;
    int renders = 0;
    QList<int> rendered;
    int failAbove = 100000;
    bool throwing = false;
    ConvertToBitmapDialog dialog;
};

} // namespace

TEST(ConvertToBitmapDialog, TheResolutionIsLimitedByAreaSideAndCap)
{
    struct Row
    {
        float width;
        float height;
        int maximum;
    };
    const Row rows[] = {
        { 100, 100, 2000 },
        { 1200, 1200, 690 },
        { 2000, 1000, 416 },
        { 1000, 2000, 416 },
        { 10000, 10, 83 },
        { 4380, 10, 190 },
        { 0, 10000, 83 },
        { 10000, 0, 83 },
        { 0, 0, 2000 },
        { 0, 100, 2000 },
    };
    for (const Row& row : rows)
        EXPECT_EQ(MaximumBitmapDpi(row.width, row.height), row.maximum) << row.width << " x " << row.height;
}

TEST(ConvertToBitmapDialog, StartsWithinTheRangeAndRendersOnce)
{
    struct Row
    {
        float width;
        int startDpi;
        int shownDpi;
        int maximum;
    };
    const Row rows[] = { { 4380, 254, 190, 190 }, { 100, 254, 254, 2000 }, { 2000, 300, 300, 416 } };
    for (const Row& row : rows) {
        Fixture f(row.width, 10, row.startDpi);
        EXPECT_EQ(f.settings.dpi, row.shownDpi) << row.width;
        EXPECT_EQ(f.find<QSpinBox>("sbDPI")->value(), row.shownDpi);
        EXPECT_EQ(f.find<QSlider>("sliderDPI")->value(), row.shownDpi);
        EXPECT_EQ(f.find<QSlider>("sliderDPI")->maximum(), row.maximum);
        EXPECT_EQ(f.find<QSpinBox>("sbDPI")->minimum(), 10);
        EXPECT_EQ(f.find<QLabel>("lblDPI_Max")->text(), QString::number(row.maximum));
        EXPECT_EQ(f.find<QLabel>("lblDPI_Min")->text(), "10");
        EXPECT_EQ(f.rendered, QList<int> { row.shownDpi }) << "one preview at the start";
        EXPECT_TRUE(f.ok()->isEnabled());
        EXPECT_EQ(f.dialog.previewPixmap().size(), QSize(40, 20));
    }
}

TEST(ConvertToBitmapDialog, SliderAndSpinBoxFollowEachOtherWithOneRenderEach)
{
    Fixture f(100, 100);
    auto* slider = f.find<QSlider>("sliderDPI");
    auto* spin = f.find<QSpinBox>("sbDPI");
    slider->setValue(400);
    EXPECT_EQ(spin->value(), 400);
    EXPECT_EQ(f.settings.dpi, 400);
    spin->setValue(120);
    EXPECT_EQ(slider->value(), 120);
    EXPECT_EQ(f.settings.dpi, 120);
    EXPECT_EQ(f.rendered, (QList<int> { 254, 400, 120 }));
}

TEST(ConvertToBitmapDialog, AFailedRenderLowersTheMaximumAndHoldsOkUntilALowerOneWorks)
{
    Fixture f(100, 100);
    f.failAbove = 300;
    auto* slider = f.find<QSlider>("sliderDPI");
    slider->setValue(500);
    EXPECT_FALSE(f.ok()->isEnabled());
    EXPECT_EQ(slider->maximum(), 500);
    EXPECT_EQ(f.find<QSpinBox>("sbDPI")->maximum(), 500);
    EXPECT_EQ(f.find<QLabel>("lblDPI_Max")->text(), "500");
    EXPECT_EQ(f.dialog.previewPixmap().size(), QSize(1024, 1024)) << "the failure picture";

    slider->setValue(400);
    EXPECT_FALSE(f.ok()->isEnabled());
    EXPECT_EQ(slider->maximum(), 400);
    slider->setValue(250);
    EXPECT_TRUE(f.ok()->isEnabled());
    EXPECT_EQ(slider->maximum(), 400) << "the maximum stays lowered";
    EXPECT_EQ(f.dialog.previewPixmap().size(), QSize(40, 20));

    f.throwing = true;
    slider->setValue(200);
    EXPECT_FALSE(f.ok()->isEnabled()) << "an exception counts as a failed render";
    EXPECT_EQ(slider->maximum(), 200);
}

TEST(ConvertToBitmapDialog, TheRenderTypeFollowsTheRadioButtons)
{
    struct Row
    {
        int stored;
        const char* checked;
    };
    const Row rows[] = { { 0, "rbRender_NoFill" }, { 1, "rbRender_FillAll" }, { 2, "rbRender_UseCuts" },
        { 7, "rbRender_FillAll" } };
    for (const Row& row : rows) {
        Fixture f(100, 100, 254, row.stored);
        EXPECT_TRUE(f.find<QRadioButton>(row.checked)->isChecked()) << row.stored;
    }

    Fixture f(100, 100, 254, BitmapRenderSettings::RenderUseCutSettings);
    QTest::mouseClick(f.find<QRadioButton>("rbRender_FillAll"), Qt::LeftButton);
    EXPECT_EQ(f.settings.renderMode, BitmapRenderSettings::RenderFillAll);
    QTest::mouseClick(f.find<QRadioButton>("rbRender_NoFill"), Qt::LeftButton);
    EXPECT_EQ(f.settings.renderMode, BitmapRenderSettings::RenderOutlines);
    EXPECT_EQ(f.renders, 3) << "the first preview and one per change";
}

TEST(ConvertToBitmapDialog, ThePreviewComesFromTheCommandsRenderer)
{
    auto shape = box(20, 10);
    BitmapRenderSettings settings;
    settings.dpi = 100;
    settings.renderMode = BitmapRenderSettings::RenderOutlines;
    ConvertToBitmapDialog dialog;
    dialog.Init(&settings, { shape.get() });
    const QPixmap& preview = dialog.previewPixmap();
    ASSERT_FALSE(preview.isNull());
    // 20 x 10 mm at 100 DPI: about 79 x 39 pixels.
    EXPECT_NEAR(preview.width(), 79, 2);
    EXPECT_NEAR(preview.height(), 39, 2);
    EXPECT_EQ(dialog.windowTitle(), "Convert to Bitmap");
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
}
