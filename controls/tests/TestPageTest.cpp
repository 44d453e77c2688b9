// One page holding every common widget in the light and the dark theme. Run
// with QM_SCREENSHOT_DIR set (under a real X server) to save a picture of
// each theme for a look by eye.
#include "controls/BlockEdit.h"
#include "controls/ClickableLabel.h"
#include "controls/ElidedLabel.h"
#include "controls/FieldWarning.h"
#include "controls/FlowLayout.h"
#include "controls/FoldedButton.h"
#include "controls/HintListWidget.h"
#include "controls/HoverPushButton.h"
#include "controls/KXLineEdit.h"
#include "controls/QNumEdit.h"
#include "controls/QNumEntry.h"
#include "controls/QXYControl.h"
#include "controls/RangeSlider.h"
#include "controls/SmartDoubleSpinBox.h"
#include "controls/StatusWidget.h"

#include "LocaleGuard.h"
#include "app/Core_Theme.h"
#include "core/AppContext.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// The static runs setStyle() on the first call only, so both theme runs share one style, which the
// application owns.
QStyle* fusion()
{
    static QStyle* style = QApplication::setStyle(QStringLiteral("fusion"));
    return style;
}

// Widgets are created without a parent; adding them to the form makes them children of the page,
// so the returned pointer owns them all.
std::unique_ptr<QWidget> buildPage()
{
    auto page = std::make_unique<QWidget>();
    page->setWindowTitle(QStringLiteral("Common widgets"));
    auto* form = new QFormLayout(page.get());

    auto* entry = new QNumEntry;
    entry->setSuffix(QStringLiteral(" mm"));
    entry->setDisplayValue(12345.678f);
    form->addRow(QStringLiteral("Number entry"), entry);

    auto* percent = new QNumEntry;
    // Set before the value, so that the 40 percent are kept as a percentage.
    percent->rewritePercentAsValue = false;
    percent->setValue(40.0f, UnitPercent);
    form->addRow(QStringLiteral("Kept percentage"), percent);

    auto* smart = new SmartDoubleSpinBox;
    // The range comes before the value: a QDoubleSpinBox starts with a maximum of 99.99 and would
    // clamp 2500.5 to that.
    smart->setRange(0, 100000);
    smart->setDecimals(2);
    smart->setSuffix(QStringLiteral(" mm/s"));
    smart->setValue(2500.5);
    form->addRow(QStringLiteral("Smart spin box"), smart);

    auto* xy = new QXYControl;
    xy->setLabels(QStringLiteral("X"), QStringLiteral("Y"));
    xy->setMinMax(-10000, 10000, 1, 3, UnitMillimetres);
    xy->setUnits(UnitMillimetres);
    xy->setValue(120.5f, -42.25f, UnitMillimetres);
    form->addRow(QStringLiteral("X/Y pair"), xy);

    auto* numEdit = new QNumEdit;
    numEdit->setLabel(QStringLiteral("Rotate"));
    numEdit->setDecimals(2);
    numEdit->setRange(-360, 360);
    numEdit->setValue(45.0f);
    form->addRow(QStringLiteral("Labelled field"), numEdit);

    auto* line = new KXLineEdit;
    line->setText(QStringLiteral("Pocket 1"));
    auto* warnings = new QHBoxLayout;
    warnings->addWidget(line);
    auto* warning = new FieldWarning;
    warning->setMessage(QStringLiteral("Deeper than the flute length"));
    // Shown explicitly, because the test skips hidden widgets and would not check their size.
    warning->setShown(true);
    auto* critical = new FieldWarning;
    critical->setCritical(true);
    critical->setShown(true);
    warnings->addWidget(warning);
    warnings->addWidget(critical);
    form->addRow(QStringLiteral("Line edit, warnings"), warnings);

    auto* statuses = new QHBoxLayout;
    // The position of a text is also its status type, from 0 for "Ready" to 4 for "Done"; the loop
    // below relies on that.
    const char* texts[] = { "Ready", "Ask", "Check", "Failed", "Done" };
    for (int type = 0; type < 5; ++type) {
        auto* status = new StatusWidget;
        status->setStatus(QString::fromLatin1(texts[type]), type);
        statuses->addWidget(status);
    }
    form->addRow(QStringLiteral("Status lines"), statuses);

    auto* slider = new RangeSlider;
    slider->setRange(0, 300);
    // The three ranges join without a gap and fill 0 to 300; the value 120 lies in the second.
    slider->setRanges({ { 0, 80 }, { 80, 200 }, { 200, 300 } });
    slider->setValue(120);
    slider->setMinimumWidth(300);
    form->addRow(QStringLiteral("Range slider"), slider);

    auto* buttons = new QHBoxLayout;
    auto* folded = new FoldedButton;
    folded->setText(QStringLiteral("Mirror"));
    // The actions have the button as parent and are deleted with it.
    for (const char* name : { "Vertically", "Horizontally", "Across Line" })
        folded->addPanelAction(new QAction(QString::fromLatin1(name), folded), QString::fromLatin1(name));
    buttons->addWidget(folded);
    auto* hover = new HoverPushButton;
    hover->setText(QStringLiteral("Union"));
    buttons->addWidget(hover);
    auto* caption = new ClickableLabel;
    caption->setText(QStringLiteral("Clickable caption"));
    buttons->addWidget(caption);
    // Takes up the spare width, so the buttons stay together at the left.
    buttons->addStretch();
    form->addRow(QStringLiteral("Buttons"), buttons);

    // The flow layout gets a widget of its own, which owns it and becomes the parent of the seven
    // buttons.
    auto* flowHost = new QWidget;
    auto* flow = new FlowLayout(0, 4, 4);
    flowHost->setLayout(flow);
    for (int i = 1; i <= 7; ++i)
        flow->addWidget(new QPushButton(QStringLiteral("Profile %1").arg(i)));
    form->addRow(QStringLiteral("Flow layout"), flowHost);

    auto* elided = new ElidedLabel(QStringLiteral("C:/Jobs/Customer orders/2026/a very long sign name.qnpj"));
    // The limit of 220 pixels is there to make the long path too wide for its label.
    elided->setMaximumWidth(220);
    form->addRow(QStringLiteral("Elided label"), elided);

    auto* block = new BlockEdit;
    block->setPlaceholderText(QStringLiteral("G0 Z{SafeZ}\nM5"));
    // Limited in height, like the list below, so that the page stays short enough for one picture.
    block->setMaximumHeight(50);
    form->addRow(QStringLiteral("Block editor"), block);

    auto* hints = new HintListWidget;
    hints->hintText = QStringLiteral("Drop files here to attach them");
    hints->setMaximumHeight(60);
    form->addRow(QStringLiteral("List with hint"), hints);
    return page;
}

// The parameter is true for the dark theme and false for the light one.
class TestPage : public ::testing::TestWithParam<bool>
{
};

TEST_P(TestPage, HoldsEveryWidgetInBothThemes)
{
    const bool dark = GetParam();
    LocaleGuard locale;
    fusion();
    // Saved after the style is set and before the theme is applied, so the restore at the end
    // brings back the palette without the theme's colours.
    const QPalette savedPalette = QGuiApplication::palette();
    Core_Theme theme;
    ASSERT_TRUE(theme.loadBuiltIn(dark));
    theme.apply();
    theApp.theme = &theme;

    {
        // The inner scope destroys the page while the theme is still in place, before theApp.theme
        // is cleared.
        auto page = buildPage();
        // At least 640 pixels wide; the height stays as the size hint gives it.
        page->resize(page->sizeHint().expandedTo(QSize(640, 0)));
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        for (QWidget* child : page->findChildren<QWidget*>()) {
            // Leaves out separate windows and hidden children, for which no layout has to provide
            // a size.
            if (child->isWindow() || !child->isVisibleTo(page.get())) continue;
            // isEmpty() is true as soon as width or height is zero, so a widget squeezed flat in
            // one direction fails too; the class name tells which one.
            EXPECT_FALSE(child->size().isEmpty()) << child->metaObject()->className();
        }
        const QImage picture = page->grab().toImage();
        EXPECT_FALSE(picture.isNull());
        // Empty when the variable is not set, and then no picture is saved. The folder must exist,
        // because saving an image does not create it.
        const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            const QString path = QDir(folder).filePath(dark ? QStringLiteral("common-widgets-dark.png")
                                                            : QStringLiteral("common-widgets-light.png"));
            EXPECT_TRUE(picture.save(path)) << path.toStdString();
        }
    }

    // The pointer refers to a local object, so it has to be cleared before the function ends.
    theApp.theme = nullptr;
    QGuiApplication::setPalette(savedPalette);
}

// The function names the two runs, so a report reads
// Themes/TestPage.HoldsEveryWidgetInBothThemes/Light or /Dark instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Themes, TestPage, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Dark" : "Light"; });

} // namespace
