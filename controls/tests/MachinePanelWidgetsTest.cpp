/*
 * Exercises the position readout, the speed override buttons and the family of preset number
 * fields through their labels, actions and spin boxes. Most unit tests run a table of unit types:
 * a ControlUnitsGuard selects the type, the widget is told to refresh or update, and its texts and
 * limits are read back. Theme tests create a ThemeGuard before the widget and compare its style
 * sheets with the global UiStyle. Signal spies separate changes made by the user from those made
 * by code.
 */
#include "controls/EasyDistanceWidget.h"
#include "controls/EasyFloatWidget.h"
#include "controls/EasySpeedWidget.h"
#include "controls/PositionDisplayWidget.h"
#include "controls/SpeedOverrideWidget.h"

#include "PanelTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBoxLayout>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

QStringList texts(const QList<QAction*>& actions)
{
    QStringList out;
    for (const QAction* action : actions)
        out.append(action->text());
    return out;
}

QStringList axisTexts(const PositionDisplayWidget& readout)
{
    // Axis numbers run 0, 1, 2 for X, Y, Z.
    return { readout.axisLabel(0)->text(), readout.axisLabel(1)->text(), readout.axisLabel(2)->text() };
}

TEST(PositionDisplayWidget, ShowsOnlyTheAxesItWasGiven)
{
    ControlUnitsGuard units(0);
    PositionDisplayWidget readout(QStringLiteral("Machine (mm):"));
    EXPECT_EQ(readout.titleLabel()->text(), QStringLiteral("Machine (mm):"));
    // These are the texts of the form; the first refresh replaces them with "--" for axes without
    // a value.
    EXPECT_EQ(axisTexts(readout), QStringList({ "X:", "Y:", "Z:" }));
    readout.refresh();
    EXPECT_EQ(axisTexts(readout), QStringList({ "--", "--", "--" }));

    // -7.125 is exact in binary, so reading -7.13 instead of -7.12 fixes that halves round away
    // from zero. Z has never been given and stays "--".
    readout.setPosition(25.4f, -7.125f, std::nullopt);
    EXPECT_EQ(axisTexts(readout), QStringList({ "X: 25.40", "Y: -7.13", "--" }));
    // An absent value means "no news" for that axis: X and Y keep their earlier positions.
    readout.setPosition(std::nullopt, std::nullopt, 3.0f);
    EXPECT_EQ(axisTexts(readout), QStringList({ "X: 25.40", "Y: -7.13", "Z: 3.00" }));
    // Zero is a real position and must not be treated as absent.
    readout.setPosition(0.0f, std::nullopt, std::nullopt);
    EXPECT_EQ(axisTexts(readout), QStringList({ "X: 0.00", "Y: -7.13", "Z: 3.00" }));

    readout.setTitle(QStringLiteral("Workpiece (in):"));
    EXPECT_EQ(readout.titleLabel()->text(), QStringLiteral("Workpiece (in):"));
}

TEST(PositionDisplayWidget, ReadsInTheControlUnits)
{
    const struct
    {
        int type;
        const char* x;
    } cases[] = { { 0, "X: 25.40" }, { 1, "X: 25.40" }, { 2, "X: 1.00" }, { 3, "X: 1.00" }, { 4, "X: 1.00" },
        { 5, "X: 1.00" } };
    PositionDisplayWidget readout;
    // The position is given once, in millimetres, and converted at each refresh: 25.4 reads 25.40
    // for types 0 and 1, and 25.4 / 25.4 = 1.00 for the others.
    readout.setPosition(25.4f, std::nullopt, std::nullopt);
    for (const auto& c : cases) {
        ControlUnitsGuard units(c.type);
        readout.refresh();
        EXPECT_EQ(readout.axisLabel(0)->text(), QString::fromLatin1(c.x)) << c.type;
    }
}

TEST(PositionDisplayWidget, TakesTheAxisColoursOfTheTheme)
{
    ThemeGuard theme;
    PositionDisplayWidget readout;
    const char* names[] = { "PanelLabelX", "PanelLabelY", "PanelLabelZ" };
    for (int axis = 0; axis < 3; ++axis) {
        const QString sheet = UiStyle::global().styleSheet(QString::fromLatin1(names[axis]));
        // Without this check, two empty style sheets would compare equal and the test would prove
        // nothing.
        ASSERT_FALSE(sheet.isEmpty());
        EXPECT_EQ(readout.axisLabel(axis)->styleSheet(), sheet);
    }
}

// The readouts refresh with every status report: one that changes nothing
// restyles no label (each restyle lays the window out again).
TEST(PositionDisplayWidget, ARefreshRestylesNoLabel)
{
    ThemeGuard theme;
    PositionDisplayWidget readout;
    readout.setPosition(1.0f, 2.0f, 3.0f);
    // Shown, as in the window: a label never polished is restyled at its show.
    readout.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&readout));
    struct StyleChanges : QObject
    {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            // Adds 1 for a style change and 0 for other events; returning false lets the label
            // handle the event as usual.
            count += event->type() == QEvent::StyleChange;
            return false;
        }
    } changes;
    for (int axis = 0; axis < 3; ++axis)
        readout.axisLabel(axis)->installEventFilter(&changes);
    for (int i = 0; i < 3; ++i) {
        readout.refresh();
        // X runs through 1, 2 and 3, so the label texts do change while the styles must not. The
        // absent Z keeps 3.00.
        readout.setPosition(1.0f + float(i), 2.0f, std::nullopt);
    }
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(axisTexts(readout), QStringList({ "X: 3.00", "Y: 2.00", "Z: 3.00" }));
    EXPECT_EQ(
        readout.axisLabel(0)->styleSheet(), UiStyle::global().styleSheet(QStringLiteral("PanelLabelX")));
}

TEST(SpeedOverrideWidget, ButtonsAskAndThePercentWaitsForTheOwner)
{
    SpeedOverrideWidget widget(1, QStringLiteral("Feed:"));
    QSignalSpy requested(&widget, &SpeedOverrideWidget::overrideRequested);
    // The codes name buttons, not amounts: 2 stands for +10%, 1 for +1%, and 0 resets.
    const struct
    {
        const char* text;
        int code;
    } buttons[] = { { "+10%", 2 }, { "+1%", 1 }, { "Reset", 0 }, { "-1%", -1 }, { "-10%", -2 } };
    for (const auto& b : buttons) {
        QPushButton* button = widget.button(b.code);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromLatin1(b.text));
        EXPECT_FALSE(button->icon().pixmap(16, 16).isNull()) << b.text;
        button->click();
        // Stops here if nothing was emitted, because takeFirst needs an entry. Taking it also
        // empties the spy for the next button.
        ASSERT_EQ(requested.count(), 1) << b.text;
        EXPECT_EQ(requested.takeFirst().at(0).toInt(), b.code);
        // A click only sends the request. The shown percentage stays at 100% until setPercent is
        // called.
        EXPECT_EQ(widget.percentLabel()->text(), QStringLiteral("100%"));
    }
    widget.setPercent(110);
    EXPECT_EQ(widget.percentLabel()->text(), QStringLiteral("110%"));
    EXPECT_EQ(widget.titleLabel()->text(), QStringLiteral("Feed:"));

    widget.setButtonIconSize(QSize(20, 20));
    for (int code = -2; code <= 2; ++code)
        EXPECT_EQ(widget.button(code)->iconSize(), QSize(20, 20));
}

TEST(SpeedOverrideWidget, OrientationOrdersTheButtons)
{
    SpeedOverrideWidget defaults;
    EXPECT_EQ(defaults.titleLabel()->text(), QStringLiteral("Override"));

    // Orientation 1 lays the buttons out in a row, 2 in a column.
    SpeedOverrideWidget row(1, QStringLiteral("Spindle:"));
    SpeedOverrideWidget column(2, QStringLiteral("Spindle:"));
    row.show();
    column.show();
    // Button positions are compared below, so both layouts must have been applied first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
    // Compares each button with its neighbour, from -2 and -1 up to 1 and 2. The codes grow to the
    // right in the row but upwards in the column.
    for (int code = -2; code < 2; ++code) {
        EXPECT_LT(row.button(code)->x(), row.button(code + 1)->x()) << "decreasing buttons come first";
        EXPECT_GT(column.button(code)->y(), column.button(code + 1)->y()) << "\"+10%\" is on top";
    }
    EXPECT_LT(row.percentLabel()->x(), row.button(-2)->x());
    EXPECT_LT(column.percentLabel()->y(), column.button(2)->y());
}

TEST(SpeedOverrideWidget, ShowingMakesTheLabelsBold)
{
    ThemeGuard theme;
    SpeedOverrideWidget widget;
    // The labels are checked after the show, which is when the bold style has to be in place.
    widget.show();
    const QString bold = UiStyle::global().styleSheet(QStringLiteral("LabelBold"));
    ASSERT_FALSE(bold.isEmpty());
    EXPECT_EQ(widget.titleLabel()->styleSheet(), bold);
    EXPECT_EQ(widget.percentLabel()->styleSheet(), bold);
}

TEST(EasyFloatWidget, DefaultFormAndPresetTexts)
{
    EasyFloatWidget defaults;
    EXPECT_EQ(defaults.captionLabel()->text(), QStringLiteral("Number"));
    EXPECT_EQ(defaults.presets(), QList<float>({ 0.1f, 1.0f, 10.0f, 100.0f }));
    EXPECT_EQ(texts(defaults.menu()->actions()), QStringList({ "0.1", "1", "10", "100" }));
    EXPECT_EQ(defaults.menuButton()->menu(), defaults.menu());

    // The texts keep at most six significant digits and switch to an exponent for very small or
    // large numbers: 1234567 becomes 1.23457e+06.
    EasyFloatWidget odd(QStringLiteral("Step"), { 0.000001f, 2.5f, 1234567.0f, 0.125f }, 0);
    EXPECT_EQ(texts(odd.presetActions()), QStringList({ "1e-06", "2.5", "1.23457e+06", "0.125" }));

    // With no presets the button still has its menu, just an empty one.
    EasyFloatWidget none(QStringLiteral("Step"), {}, 0);
    EXPECT_TRUE(none.menu()->actions().isEmpty());
    EXPECT_EQ(none.menuButton()->menu(), none.menu());
}

TEST(EasyFloatWidget, LayoutModes)
{
    // Mode 0 stacks the caption above the field, mode 1 puts it to the left, and mode 2 stacks
    // like 0 with a stretch at the end.
    const struct
    {
        int mode;
        bool horizontal;
        bool stretch;
        Qt::Alignment caption;
    } cases[] = {
        { 0, false, false, Qt::AlignCenter },
        { 1, true, false, Qt::AlignRight | Qt::AlignVCenter },
        { 2, false, true, Qt::AlignCenter },
    };
    for (const auto& c : cases) {
        EasyFloatWidget widget(QStringLiteral("Feed:"), { 1.0f }, c.mode);
        auto* layout = qobject_cast<QBoxLayout*>(widget.layout());
        ASSERT_NE(layout, nullptr);
        const bool horizontal = layout->direction() == QBoxLayout::LeftToRight;
        EXPECT_EQ(horizontal, c.horizontal) << c.mode;
        EXPECT_EQ(layout->itemAt(0)->widget(), widget.captionLabel());
        // The caption is item 0 and everything else shares item 1, so only the stretch of mode 2
        // makes a third.
        EXPECT_EQ(layout->count(), c.stretch ? 3 : 2) << c.mode;
        if (c.stretch) {
            EXPECT_NE(layout->itemAt(2)->spacerItem(), nullptr);
        }
        EXPECT_EQ(widget.captionLabel()->alignment(), c.caption) << c.mode;
        EXPECT_EQ(layout->contentsMargins(), QMargins(3, 0, 3, 0));
    }
}

TEST(EasyFloatWidget, BaseUnitsSetOnlyTheRange)
{
    EasyFloatWidget widget;
    // The maximum is raised first, or 2000 could not be entered. updateUnits then brings the limit
    // to 1000 and the value is clamped with it.
    widget.spinBox()->setMaximum(5000);
    widget.setValue(2000.0f);
    widget.updateUnits();
    EXPECT_EQ(widget.spinBox()->minimum(), 0.0);
    EXPECT_EQ(widget.spinBox()->maximum(), 1000.0);
    EXPECT_EQ(widget.spinBox()->singleStep(), 5.0);
    EXPECT_EQ(widget.spinBox()->decimals(), 1);
    EXPECT_EQ(widget.value(), 1000.0f);
    EXPECT_EQ(texts(widget.presetActions()), QStringList({ "0.1", "1", "10", "100" }));
    EXPECT_TRUE(widget.spinBox()->suffix().isEmpty());
}

TEST(EasyDistanceWidget, FollowsTheControlUnits)
{
    // The first list holds the metric presets, the second the inch presets.
    EasyDistanceWidget widget(QStringLiteral("XY:"), { 0.1f, 1.0f, 10.0f }, { 0.01f, 0.1f, 1.0f }, 1);
    const struct
    {
        int type;
        QStringList actions;
        const char* suffix;
        int decimals;
        double minimum, maximum, step;
    } cases[] = {
        { 0, { "0.1 mm", "1 mm", "10 mm" }, " mm", 3, 0.1, 10000, 1 },
        { 1, { "0.1 mm", "1 mm", "10 mm" }, " mm", 3, 0.1, 10000, 1 },
        { 2, { "0.01 in", "0.1 in", "1 in" }, " in", 4, 0.001, 1000, 0.25 },
        { 3, { "0.01 in", "0.1 in", "1 in" }, " in", 4, 0.001, 1000, 0.25 },
        { 4, { "0.01 in", "0.1 in", "1 in" }, " in", 4, 0.001, 1000, 0.25 },
        { 5, { "0.01 in", "0.1 in", "1 in" }, " in", 4, 0.001, 1000, 0.25 },
    };
    // One widget goes through all cases, so each row also checks that nothing remains from the
    // unit before it.
    for (const auto& c : cases) {
        ControlUnitsGuard units(c.type);
        widget.updateUnits();
        EXPECT_EQ(texts(widget.presetActions()), c.actions) << c.type;
        EXPECT_EQ(widget.spinBox()->suffix(), QString::fromLatin1(c.suffix)) << c.type;
        EXPECT_EQ(widget.spinBox()->decimals(), c.decimals) << c.type;
        // QDoubleSpinBox rounds its limits to the decimals in force, so the decimals have to be
        // set before the range. With one decimal, a minimum of 0.001 would become 0.
        EXPECT_NEAR(widget.spinBox()->minimum(), c.minimum, 1e-6) << c.type;
        EXPECT_EQ(widget.spinBox()->maximum(), c.maximum) << c.type;
        EXPECT_EQ(widget.spinBox()->singleStep(), c.step) << c.type;
    }
}

TEST(EasyDistanceWidget, ValueIsKeptAndClampedAcrossUnits)
{
    EasyDistanceWidget widget(QStringLiteral("XY:"), { 1.0f, 10.0f }, { 0.1f, 1.0f }, 2);
    QSignalSpy changed(&widget, &EasyFloatWidget::valueChanged);
    {
        // This guard ends with the block, before the metric one is created, so the two do not
        // overlap.
        ControlUnitsGuard inches(3);
        widget.updateUnits();
        widget.setValue(0.05f);
        EXPECT_NEAR(widget.value(), 0.05f, 1e-6);
    }
    ControlUnitsGuard millimetres(0);
    // The number is kept, not converted: 0.05 in would be 1.27 mm, but the field holds on to 0.05
    // and the metric minimum lifts it to 0.1.
    widget.updateUnits();
    EXPECT_NEAR(widget.value(), 0.1f, 1e-6) << "clamped to the metric minimum";
    widget.presetActions().at(1)->trigger();
    EXPECT_EQ(widget.value(), 10.0f);
    // Neither setValue nor the clamping during the unit change may emit; the one signal comes from
    // the preset.
    EXPECT_EQ(changed.count(), 1) << "only the chosen preset is reported";
}

TEST(EasySpeedWidget, TakesTheListOfTheSpeedUnit)
{
    // The four lists follow speed types 0 to 3. Their numbers differ by the unit: 5 mm/s times 60
    // gives 300 mm/m, and 0.2 in/s times 60 gives 12 in/m.
    EasySpeedWidget widget(QStringLiteral("Speed: XY:"), { 5.0f, 50.0f }, { 300.0f, 3000.0f }, { 0.2f, 2.0f },
        { 12.0f, 120.0f }, 1);
    // Types 4 and 5 use the metric lists of 0 and 1, although distances are shown in inches for
    // those same types. Speed and distance units therefore cannot be derived from each other.
    const struct
    {
        int type;
        QList<float> presets;
        QStringList actions;
        const char* suffix;
    } cases[] = {
        { 0, { 5.0f, 50.0f }, { "5 mm/s", "50 mm/s" }, " mm/s" },
        { 1, { 300.0f, 3000.0f }, { "300 mm/m", "3000 mm/m" }, " mm/m" },
        { 2, { 0.2f, 2.0f }, { "0.2 in/s", "2 in/s" }, " in/s" },
        { 3, { 12.0f, 120.0f }, { "12 in/m", "120 in/m" }, " in/m" },
        { 4, { 5.0f, 50.0f }, { "5 mm/s", "50 mm/s" }, " mm/s" },
        { 5, { 300.0f, 3000.0f }, { "300 mm/m", "3000 mm/m" }, " mm/m" },
    };
    for (const auto& c : cases) {
        ControlUnitsGuard units(c.type);
        widget.updateUnits();
        EXPECT_EQ(widget.presets(), c.presets) << c.type;
        EXPECT_EQ(texts(widget.presetActions()), c.actions) << c.type;
        EXPECT_EQ(widget.spinBox()->suffix(), QString::fromLatin1(c.suffix)) << c.type;
        // The limit must be well above the 1000 of the plain number field, or the 3000 preset
        // would be clamped when chosen.
        EXPECT_EQ(widget.spinBox()->maximum(), 99999.0);
        EXPECT_EQ(widget.spinBox()->decimals(), 1);
        widget.presetActions().at(1)->trigger();
        EXPECT_FLOAT_EQ(widget.value(), c.presets.at(1)) << c.type;
    }
}

TEST(EasyFloatWidget, OnlyTheUserChangesAreReported)
{
    EasyFloatWidget widget;
    QSignalSpy changed(&widget, &EasyFloatWidget::valueChanged);
    // A value set from code stays silent.
    widget.setValue(42.0f);
    EXPECT_EQ(widget.value(), 42.0f);
    EXPECT_EQ(changed.count(), 0);
    widget.presetActions().at(2)->trigger();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.takeFirst().at(0).toFloat(), 10.0f);
    widget.presetActions().at(2)->trigger();
    EXPECT_EQ(changed.count(), 0) << "the same preset again changes nothing";
    // Changing the spin box directly counts as a user change. The silence of setValue must
    // therefore not come from leaving the spin box unconnected.
    widget.spinBox()->setValue(12.5);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.takeFirst().at(0).toFloat(), 12.5f);
}

TEST(EasyFloatWidget, HiddenUnitsDropTheSuffixUntilShown)
{
    EasyFloatWidget widget;
    widget.setUnitText(QStringLiteral(" mm"));
    EXPECT_EQ(widget.spinBox()->suffix(), QStringLiteral(" mm"));
    widget.setShowUnits(false);
    EXPECT_TRUE(widget.spinBox()->suffix().isEmpty());
    // The new text is remembered while hidden, so showing the units again gives " in" and not the
    // earlier " mm".
    widget.setUnitText(QStringLiteral(" in"));
    EXPECT_TRUE(widget.spinBox()->suffix().isEmpty());
    widget.setShowUnits(true);
    EXPECT_EQ(widget.spinBox()->suffix(), QStringLiteral(" in"));
}

TEST(EasyFloatWidget, MenuButtonIsSquareAtTheSpinBoxHeight)
{
    for (int mode : { 0, 1, 2 }) {
        EasyFloatWidget widget(QStringLiteral("Feed:"), { 1.0f, 2.0f }, mode);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        // Evaluated anew at each poll, since the button may take its size only after further
        // events have been handled.
        const auto square = [&] {
            const int side = widget.spinBox()->height();
            return widget.menuButton()->size() == QSize(side, side);
        };
        EXPECT_TRUE(QTest::qWaitFor(square, 10000)) << mode;
        // Growing the widget in both directions must not stretch the button out of its square.
        widget.resize(widget.width() + 80, widget.height() + 40);
        EXPECT_TRUE(QTest::qWaitFor(square, 10000)) << mode;
    }
}

TEST(EasyFloatWidget, CaptionCanChange)
{
    EasyFloatWidget widget;
    widget.setCaption(QStringLiteral("Z:"));
    EXPECT_EQ(widget.captionLabel()->text(), QStringLiteral("Z:"));
}

} // namespace
