/*
 * Types into the X and Y fields of a two-axis control as a user would and checks what its listener
 * is told. Values reach the listener in millimetres whatever unit is displayed, and writes made by
 * the owning code stay silent. The fixture starts from X 10 mm and Y 20 mm with a strict listener,
 * so each test declares the reports it wants and an extra one fails it. Further tests cover the
 * captions, the unit labels and keyboard focus.
 */
#include "controls/QXYControl.h"

#include "LocaleGuard.h"
#include "controls/ClickableLabel.h"
#include "controls/QNumEntry.h"
#include "controls/QXYControlChange.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QLineEdit>
#include <QTest>

namespace {

// The fixture wraps this in StrictMock, which turns a call without a matching expectation into a
// failure. Tests that expect silence therefore contain no explicit check.
class MockXYListener : public QXYControlChange
{
public:
    MOCK_METHOD(void, xyChanged, (QXYControl*, bool, float), (override));
};

class QXYControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Limits are set per unit before a unit is chosen. These calls already run against the
        // strict listener, so they also have to be silent.
        control.setMinMax(-1000, 1000, 1, 4, UnitMillimetres);
        control.setMinMax(-100, 100, 0.1f, 4, UnitInches);
        control.setUnits(UnitMillimetres);
        control.setValue(10.0f, 20.0f, UnitMillimetres);
    }
    // As the user types into a field and presses Return.
    static void type(QNumEntry* entry, const QString& text)
    {
        // Selecting everything first makes the typed text replace the old number instead of being
        // added to it.
        entry->lineEdit()->selectAll();
        QTest::keyClicks(entry, text);
        QTest::keyClick(entry, Qt::Key_Return);
    }

    LocaleGuard locale;
    ::testing::StrictMock<MockXYListener> listener;
    // Declared after the listener it points to, so it is built later and destroyed earlier.
    QXYControl control { nullptr, &listener };
};

TEST_F(QXYControlTest, FormHoldsTheNamedControls)
{
    for (const char* name : { "lblX", "lblY", "lblXPostfix", "lblYPostfix" })
        EXPECT_NE(control.findChild<ClickableLabel*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(control.findChild<QNumEntry*>(QStringLiteral("sbX")), control.xEntry());
    EXPECT_EQ(control.findChild<QNumEntry*>(QStringLiteral("sbY")), control.yEntry());
    EXPECT_NE(control.findChild<QGridLayout*>(QStringLiteral("gridLayout")), nullptr);
    EXPECT_EQ(control.objectName(), QStringLiteral("QXYControl"));
}

TEST_F(QXYControlTest, ReportsOnlyChangesAboveHalfAThousandth)
{
    // 10.0004 is 0.0004 away from the stored 10, under the threshold of 0.0005, and must pass in
    // silence. 10.001 is beyond it and is reported.
    type(control.xEntry(), QStringLiteral("10.0004"));
    ::testing::Mock::VerifyAndClearExpectations(&listener);
    EXPECT_CALL(listener, xyChanged(&control, true, ::testing::FloatNear(10.001f, 1e-5f))).Times(1);
    type(control.xEntry(), QStringLiteral("10.001"));
    ::testing::Mock::VerifyAndClearExpectations(&listener);
    // In this callback true stands for X and false for Y.
    EXPECT_CALL(listener, xyChanged(&control, false, ::testing::FloatNear(7.0f, 1e-5f))).Times(1);
    type(control.yEntry(), QStringLiteral("7"));
}

TEST_F(QXYControlTest, InchDisplayReportsMillimetres)
{
    control.setUnits(UnitInches);
    EXPECT_EQ(
        control.findChild<ClickableLabel*>(QStringLiteral("lblXPostfix"))->text(), QStringLiteral("in"));
    // The typed 1 is in inches, the report is 25.4 mm.
    EXPECT_CALL(listener, xyChanged(&control, true, ::testing::FloatNear(25.4f, 1e-4f))).Times(1);
    type(control.xEntry(), QStringLiteral("1"));
}

TEST_F(QXYControlTest, OwnerWriteInInchesIsComparedInMillimetres)
{
    control.setUnits(UnitInches);
    control.setValue(1.0f, 2.0f, UnitInches);
    EXPECT_FLOAT_EQ(control.xValue(), 25.4f);
    // An edit to 1.0004 in (a change of 0.01 mm) would pass unnoticed against the stored inch number.
    EXPECT_CALL(listener, xyChanged(&control, true, ::testing::FloatNear(1.0004f * 25.4f, 1e-4f))).Times(1);
    type(control.xEntry(), QStringLiteral("1.0004"));
    ::testing::Mock::VerifyAndClearExpectations(&listener);
    // The flag has the opposite sense to the one in xyChanged: here true selects Y. The number is
    // read in the displayed unit, so 3 becomes 76.2 mm.
    control.setAxisValue(3.0f, true);
    EXPECT_FLOAT_EQ(control.yValue(), 3.0f * 25.4f);
    // Typing the value that is already stored is no change, so nothing may be reported.
    type(control.yEntry(), QStringLiteral("3"));
}

TEST_F(QXYControlTest, OwnerWritesReportNothing)
{
    control.setValue(1.0f, 2.0f, UnitMillimetres);
    control.setAxisValue(5.0f, false);
    control.setUnits(UnitInches);
    control.setMinMax(0, 10, 1, 2, UnitMillimetres);
    // Ends an edit without any typing. 5 mm is 0.19685 in and so on, and a rounded display of it
    // must not be mistaken for a new value.
    emit control.xEntry()->editingFinished();
}

TEST_F(QXYControlTest, UnitlessModeShowsInches)
{
    control.setUnits(UnitNone);
    EXPECT_EQ(
        control.findChild<ClickableLabel*>(QStringLiteral("lblYPostfix"))->text(), QStringLiteral("in"));
    // A caller's own postfix replaces the unit text.
    control.setPostfix(QStringLiteral("%"));
    EXPECT_EQ(control.findChild<ClickableLabel*>(QStringLiteral("lblXPostfix"))->text(), QStringLiteral("%"));
}

TEST_F(QXYControlTest, CaptionsFocusTheirFieldWithTextSelected)
{
    control.setLabels(QStringLiteral("W"), QStringLiteral("H"));
    control.show();
    control.activateWindow();
    // A widget has focus only while its window is active, so the checks below would fail without
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&control));
    for (const char* label : { "lblY", "lblXPostfix" }) {
        auto* caption = control.findChild<ClickableLabel*>(QString::fromLatin1(label));
        // The fourth character of the name tells the axis: lblY leads to the Y field, lblXPostfix
        // to the X field.
        QNumEntry* field = label[3] == 'Y' ? control.yEntry() : control.xEntry();
        QTest::mousePress(caption, Qt::LeftButton);
        // Checked between press and release, so focus has to move on the press already.
        EXPECT_TRUE(field->hasFocus()) << label;
        EXPECT_EQ(field->lineEdit()->selectedText(), field->lineEdit()->text()) << label;
        QTest::mouseRelease(caption, Qt::LeftButton);
    }
    EXPECT_GE(control.findChild<ClickableLabel*>(QStringLiteral("lblXPostfix"))->minimumWidth(),
        control.fontMetrics().horizontalAdvance(QStringLiteral("mm")));
}

} // namespace

namespace {

TEST_F(QXYControlTest, TheUnitLabelsKeepTheirWidthBetweenMillimetresAndInches)
{
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    auto* xUnit = control.findChild<ClickableLabel*>(QStringLiteral("lblXPostfix"));
    auto* yUnit = control.findChild<ClickableLabel*>(QStringLiteral("lblYPostfix"));
    EXPECT_EQ(xUnit->minimumWidth(), yUnit->minimumWidth());
    const int width = xUnit->width();
    for (const int units : { UnitInches, UnitMillimetres, UnitInches }) {
        control.setUnits(units);
        // Layout changes arrive as posted events; without this the old width would be measured and
        // the test would prove nothing.
        QCoreApplication::processEvents();
        EXPECT_EQ(xUnit->width(), width) << units;
        EXPECT_EQ(yUnit->width(), width) << units;
    }
}

} // namespace
