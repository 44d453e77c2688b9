// The size entry per axis: percent and size display, the linked change in
// percentage points, limits, reset and what it keeps before its first show.
#include "ui/imports/MultiAxisSizeWidget.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Shown, so that its controls exist.
struct ShownSizeWidget
{
    // The widget is created but not shown, so a test can set limits, bases and steps first and
    // call show() when it is ready.
    explicit ShownSizeWidget(int axes = 3)
        : widget(nullptr, axes)
    {
    }
    // The spin boxes are created by the first show, so they have to be fetched after it. Until
    // then the list is empty.
    void show()
    {
        widget.show();
        spins = widget.spinBoxes();
    }
    MultiAxisSizeWidget widget;
    // Borrowed from the widget, which owns them.
    QList<QDoubleSpinBox*> spins;
};

} // namespace

// A linked edit adds the same number of percentage points to the other axes, rather than
// multiplying them by the same factor.
TEST(MultiAxisSizeWidget, LinkedPercentEditMovesEveryAxisByTheSamePoints)
{
    ShownSizeWidget s;
    s.show();
    // The loop below indexes the list, so a wrong count has to end the test here.
    ASSERT_EQ(s.spins.size(), 3);
    EXPECT_TRUE(s.widget.isLinked());
    EXPECT_FALSE(s.widget.inSizeMode());
    QSignalSpy changed(&s.widget, &MultiAxisSizeWidget::ValuesChanged);
    // setValue on a spin box takes the same path as typing. Going from 100 to 150 adds 50 points
    // to all three axes, and with a base of 100 the size is 150 too.
    s.spins[0]->setValue(150);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(s.spins[i]->value(), 150.0) << i;
        EXPECT_FLOAT_EQ(s.widget.size(i), 150.0f) << i;
        EXPECT_FLOAT_EQ(s.widget.scale(i), 1.5f);
    }
    EXPECT_EQ(changed.count(), 1) << "one refresh for the whole linked change";

    // Bases 10 and 20 at 100 %: 10 -> 200 % adds 100 points to the second.
    ShownSizeWidget two(2);
    two.widget.setBaseSizes({ 10, 20 });
    two.show();
    // New bases alone don't change the entered sizes. The reset takes them over, so both axes
    // start at 100 %.
    two.widget.onButtonResetClicked();
    two.spins[0]->setValue(200);
    EXPECT_FLOAT_EQ(two.widget.size(0), 20.0f);
    EXPECT_FLOAT_EQ(two.widget.size(1), 40.0f);

    // Unlinked, the other axes stay.
    two.widget.linkButton()->click();
    EXPECT_FALSE(two.widget.isLinked());
    // 50 % of the base 20 is 10, and without the link the first axis keeps its 20.
    two.spins[1]->setValue(50);
    EXPECT_FLOAT_EQ(two.widget.size(0), 20.0f);
    EXPECT_FLOAT_EQ(two.widget.size(1), 10.0f);
}

TEST(MultiAxisSizeWidget, LimitsStopThePartnerAndResetKeepsThem)
{
    ShownSizeWidget s(2);
    s.widget.setMaximumSizes(120);
    s.show();
    s.widget.setSizeMode();
    // In size mode the entry is a length, yet the link still works in points: 115 on a base of 100
    // is +15, so the partner also goes to 115.
    s.spins[0]->setValue(115);
    EXPECT_FLOAT_EQ(s.widget.size(0), 115.0f);
    EXPECT_FLOAT_EQ(s.widget.size(1), 115.0f);
    s.widget.setBaseSizes({ 50, 110 });
    s.widget.onButtonResetClicked();
    // Going from 50 to 100 means 200 %. The partner would need 110 * 2 = 220 and is held at 120,
    // without pulling the edited axis back.
    s.spins[0]->setValue(100); // +100 % of 110 would be 220
    EXPECT_FLOAT_EQ(s.widget.size(0), 100.0f) << "the edited axis keeps its value";
    EXPECT_FLOAT_EQ(s.widget.size(1), 120.0f) << "the partner stops at its maximum";

    // A base below the minimum resets to the minimum.
    ShownSizeWidget low(1);
    low.widget.setMinimumSizes(5);
    low.widget.setBaseSizes({ 2 });
    low.show();
    low.widget.onButtonResetClicked();
    EXPECT_FLOAT_EQ(low.widget.size(0), 5.0f);

    // Crossed limits: the minimum wins.
    EXPECT_FLOAT_EQ(low.widget.clampSize(0, 1), 5.0f);
    EXPECT_FLOAT_EQ(low.widget.clampSize(7, 1), 1.0f) << "an axis beyond the count is left alone";
    // For an axis that doesn't exist the ratio is 0, while clampSize hands the size back as it
    // was.
    EXPECT_FLOAT_EQ(low.widget.toRatio(7, 1), 0.0f);
}

TEST(MultiAxisSizeWidget, ABaseOfZeroShowsZeroPercentAndMovesNoPartner)
{
    ShownSizeWidget s(2);
    s.widget.setBaseSizes({ 0, 40 });
    s.show();
    EXPECT_DOUBLE_EQ(s.spins[0]->value(), 0.0);
    EXPECT_FLOAT_EQ(s.widget.scale(0), 0.0f);
    // A percentage of a zero base can't give a length, so the entry below needs size mode.
    s.widget.setSizeMode();
    s.spins[0]->setValue(300);
    EXPECT_FLOAT_EQ(s.widget.size(0), 300.0f);
    // The partner still has its starting size of 100, not its base of 40, because no reset has run
    // since the bases were set.
    EXPECT_FLOAT_EQ(s.widget.size(1), 100.0f) << "no ratio change on a zero base";
}

TEST(MultiAxisSizeWidget, DisplayModesConfigureTheSpinBoxes)
{
    ShownSizeWidget s(2);
    // Step, decimals and suffix belong to size mode. In percent mode the boxes must keep " %", two
    // decimals and a step of 1.
    s.widget.setSizeSteps(2.5f);
    s.widget.setSizeDecimals(3);
    s.widget.setSizeSuffix(QStringLiteral(" in"));
    s.widget.setBaseSizes({ 4, 8 });
    s.show();
    s.widget.onButtonResetClicked();
    for (QDoubleSpinBox* spin : s.spins) {
        EXPECT_EQ(spin->suffix(), " %");
        EXPECT_EQ(spin->decimals(), 2);
        EXPECT_DOUBLE_EQ(spin->singleStep(), 1.0);
    }
    // The button is checked in percent mode and unchecked in size mode.
    EXPECT_TRUE(s.widget.scaleModeButton()->isChecked());
    s.widget.scaleModeButton()->click();
    EXPECT_TRUE(s.widget.inSizeMode());
    EXPECT_FALSE(s.widget.scaleModeButton()->isChecked());
    EXPECT_EQ(s.spins[1]->suffix(), " in");
    EXPECT_EQ(s.spins[1]->decimals(), 3);
    EXPECT_DOUBLE_EQ(s.spins[1]->singleStep(), 2.5);
    EXPECT_DOUBLE_EQ(s.spins[1]->value(), 8.0);
    // Switching changes the display alone: size 8 on base 8 reads 8.0 in one mode and 100 % in the
    // other.
    s.widget.scaleModeButton()->click();
    EXPECT_DOUBLE_EQ(s.spins[1]->value(), 100.0);
}

// Uses the bare widget, because the test needs the state before the controls are built.
TEST(MultiAxisSizeWidget, SettingsMadeBeforeTheFirstShowHold)
{
    MultiAxisSizeWidget w(nullptr, 3);
    w.setTitle(QStringLiteral("Size"));
    w.setAxisNames({ QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z") });
    w.setSizeMode();
    w.setBaseSizes({ 10, 20, 30 });
    // The scales are kept and multiplied with the bases at the first show: 30 * 2 = 60 on the
    // third axis.
    w.setScales({ 2, 2, 2 });
    w.setButtonToolTips(QStringLiteral("link"), QStringLiteral("mode"), QStringLiteral("reset"));
    EXPECT_FALSE(w.isBuilt());
    EXPECT_FLOAT_EQ(w.scale(0), 0.0f) << "nothing entered before the first show";
    w.show();
    ASSERT_TRUE(w.isBuilt());
    // Fetched after show(), since there are no spin boxes before it.
    const QList<QDoubleSpinBox*> spins = w.spinBoxes();
    EXPECT_DOUBLE_EQ(spins[2]->value(), 60.0);
    EXPECT_EQ(spins[2]->suffix(), " mm");
    EXPECT_EQ(w.axisLabels()[1]->text(), "Y");
    EXPECT_EQ(w.linkButton()->toolTip(), "link");
    EXPECT_EQ(w.scaleModeButton()->toolTip(), "mode");
    EXPECT_EQ(w.resetButton()->toolTip(), "reset");
    EXPECT_FALSE(w.scaleModeButton()->isChecked());
    w.setButtonToolTips(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"));
    EXPECT_EQ(w.linkButton()->toolTip(), "link") << "only before the first show";
    // Without a style the built-in look.
    EXPECT_EQ(w.resetButton()->styleSheet(), "QToolButton { padding: 4px; }");
    EXPECT_EQ(w.resetButton()->iconSize(), QSize(18, 18));

    // Locks the values and the link, but the mode button stays usable so the display can still be
    // switched.
    w.setEditable(false);
    EXPECT_FALSE(spins[0]->isEnabled());
    EXPECT_FALSE(w.linkButton()->isEnabled());
    EXPECT_TRUE(w.scaleModeButton()->isEnabled());
}
