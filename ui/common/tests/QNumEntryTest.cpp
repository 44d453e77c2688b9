/*
 * Checks how a number field turns typed text into a value and writes it back. Text is evaluated as
 * an expression with units, clamped to the range of the current unit system and rewritten with
 * grouping, decimals and suffix. The fixture acts as the user by setting the line edit's text and
 * then calling the slot for leaving the field, while the setters are checked against the shown
 * text. Range, step and decimals exist separately for millimetres and inches, so switching units
 * changes both the number and its format. The focus tests at the end need an active window.
 */
#include "ui/common/QNumEntry.h"

#include "DerivedNumEntry.h"
#include "LocaleGuard.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Lets expected texts be written with ordinary spaces. It replaces every space, so it does not
// suit texts with a suffix, where the space before the unit stays an ordinary one.
QString thin(QString text)
{
    return text.replace(QLatin1Char(' '), ThinSpace);
}

class QNumEntryTest : public ::testing::Test
{
protected:
    // As the user leaves the field after typing.
    void enter(const QString& text)
    {
        // QLineEdit::setText() does not report the end of an edit, so the slot is called by hand.
        entry.lineEdit()->setText(text);
        entry.lineEdit_updateValueAfterEdit();
    }
    QString shown() const { return entry.lineEdit()->text(); }

    // Declared before the field, so the locale is in force when the field is built and until it is
    // destroyed.
    LocaleGuard locale;
    QNumEntry entry;
};

TEST_F(QNumEntryTest, NewFieldIsEmptyWithoutValue)
{
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_FALSE(entry.hasValue());
    EXPECT_FALSE(entry.keyboardTracking());
}

// The default metric range is 0 to 10 000 000: 20 000 000 is cut to the upper end and -5 to 0.
// Millimetres show two decimals, inches four.
TEST_F(QNumEntryTest, WritesClampedGroupedValues)
{
    entry.setDisplayValue(20000000.0f);
    EXPECT_EQ(shown(), thin(QStringLiteral("10 000 000.00")));
    EXPECT_FLOAT_EQ(entry.currentValue(), 10000000.0f);
    entry.setDisplayValue(-5.0f);
    EXPECT_EQ(shown(), QStringLiteral("0.00"));
    entry.setUnits(UnitInches);
    entry.setDisplayValue(0.5f);
    EXPECT_EQ(shown(), QStringLiteral("0.5000"));
    entry.setSuffix(QStringLiteral(" in"));
    EXPECT_EQ(shown(), QStringLiteral("0.5000 in"));
}

TEST_F(QNumEntryTest, NegativeValuesGroupAfterTheSign)
{
    entry.setMinMax(-1e7f, 1e7f, 1.0f, 0, UnitMillimetres);
    entry.setDisplayValue(-1234567.0f);
    EXPECT_EQ(shown(), thin(QStringLiteral("-1 234 567")));
}

// Output uses the comma of the locale, but input accepts both signs as the decimal point: 2.5+1,5
// is 4. The inner guard ends with the test, before the fixture's own.
TEST_F(QNumEntryTest, CommaDecimalLocaleWritesAndReadsItsPoint)
{
    LocaleGuard german(QLocale(QLocale::German, QLocale::Germany));
    entry.setDisplayValue(1234.5f);
    EXPECT_EQ(shown(), thin(QStringLiteral("1 234,50")));
    enter(QStringLiteral("2.5+1,5"));
    EXPECT_FLOAT_EQ(entry.currentValue(), 4.0f);
    EXPECT_EQ(shown(), QStringLiteral("4,00"));
}

TEST_F(QNumEntryTest, SettersWriteWithoutTextChanged)
{
    QSignalSpy spy(&entry, &QNumEntry::textChanged);
    entry.setDisplayValue(3.0f);
    entry.setValue(1.0f, UnitInches);
    EXPECT_EQ(spy.count(), 0);
    QTest::keyClicks(&entry, QStringLiteral("5"));
    // Typing has to report the change, but how many signals one key causes is left open.
    EXPECT_GE(spy.count(), 1);
}

// Half an inch is 0.5 times 25.4, or 12.70 mm; 2 ft is 609.60 mm; 5000 exceeds the maximum and
// becomes 1000. Leaving the field reports the end of editing once.
TEST_F(QNumEntryTest, EditsAreEvaluatedClampedAndRewritten)
{
    entry.setMinMax(0, 1000, 1, 2, UnitMillimetres);
    entry.setSuffix(QStringLiteral(" mm"));
    QSignalSpy finished(&entry, &QAbstractSpinBox::editingFinished);
    enter(QStringLiteral("1/2in"));
    EXPECT_EQ(shown(), QStringLiteral("12.70 mm"));
    EXPECT_FLOAT_EQ(entry.currentValue(), 12.7f);
    EXPECT_EQ(finished.count(), 1);
    enter(QStringLiteral("2ft"));
    EXPECT_EQ(shown(), QStringLiteral("609.60 mm"));
    enter(QStringLiteral("5000"));
    EXPECT_EQ(shown(), QStringLiteral("1\u2009000.00 mm"));
    EXPECT_FLOAT_EQ(entry.valueAsEntered(false), 1000.0f);
}

// Text that cannot be evaluated stays visible for correction. Meanwhile the field reports 42 as
// its last good value, says it has no value, offers no steps and rates the text as unfinished, not
// invalid.
TEST_F(QNumEntryTest, TextThatDoesNotEvaluateKeepsTextAndLastGoodValue)
{
    entry.setDisplayValue(42.0f);
    for (const char* bad : { "2ft6in", "0/0", "abc", "5mm%" }) {
        enter(QString::fromLatin1(bad));
        EXPECT_EQ(shown(), QString::fromLatin1(bad));
        EXPECT_FLOAT_EQ(entry.valueAsEntered(true), 42.0f) << bad;
        EXPECT_FALSE(entry.hasValue()) << bad;
        EXPECT_EQ(entry.stepEnabled(), QAbstractSpinBox::StepNone) << bad;
        QString text = QString::fromLatin1(bad);
        int pos = 0;
        EXPECT_EQ(entry.validate(text, pos), QValidator::Intermediate) << bad;
        QString fixed = text;
        entry.fixup(fixed);
        EXPECT_EQ(fixed, text);
    }
}

// Comparisons with NaN are false, so clamping to a range would not reliably stop it; the setters
// have to ignore it.
TEST_F(QNumEntryTest, SetterGivenNaNKeepsTheShownValue)
{
    entry.setDisplayValue(7.0f);
    entry.setDisplayValue(std::nanf(""));
    entry.setValue(std::nanf(""), UnitInches);
    EXPECT_EQ(shown(), QStringLiteral("7.00"));
    EXPECT_FLOAT_EQ(entry.currentValue(), 7.0f);
}

// An Invalid answer would make the spin box refuse the keystroke, and half-typed expressions such
// as "(((" could never be completed.
TEST_F(QNumEntryTest, ValidateNeverSaysInvalid)
{
    for (const char* text : { "", "-", "1,2,3..", "(((", "12.5", "%%" }) {
        QString input = QString::fromLatin1(text);
        int pos = 0;
        EXPECT_NE(entry.validate(input, pos), QValidator::Invalid) << text;
        EXPECT_EQ(input, QString::fromLatin1(text));
    }
}

// Unless set otherwise, one percent stands for one millimetre: 50% is 50 mm, or 50 / 25.4 in
// inches. Asking for a percentage when the text has no percent sign returns -1.
TEST_F(QNumEntryTest, PercentWithDefaultUnitsMeansMillimetres)
{
    entry.lineEdit()->setText(QStringLiteral("50%"));
    EXPECT_FLOAT_EQ(entry.valueAsEntered(false), 50.0f);
    EXPECT_FLOAT_EQ(entry.value(UnitPercent, false), 50.0f);
    entry.setUnits(UnitInches);
    entry.lineEdit()->setText(QStringLiteral("50%"));
    EXPECT_FLOAT_EQ(entry.valueAsEntered(false), 50.0f / 25.4f);
    entry.lineEdit()->setText(QStringLiteral("50"));
    EXPECT_FLOAT_EQ(entry.value(UnitPercent, false), -1.0f);
}

TEST_F(QNumEntryTest, PercentOfAToolDiameter)
{
    // One percent of 6 mm is 0.06 mm, so 50% gives 3 mm. The second unit is the same length in
    // inches.
    entry.percentUnitMm = 0.06; // 6 mm tool
    entry.percentUnitOther = 0.06 / 25.4;
    enter(QStringLiteral("50%"));
    EXPECT_FLOAT_EQ(entry.currentValue(), 3.0f);
    EXPECT_EQ(shown(), QStringLiteral("3.00")) << "rewritten as the value by default";
}

TEST_F(QNumEntryTest, KeptPercentIsClampedInTextButNotInValue)
{
    entry.rewritePercentAsValue = false;
    entry.percentUnitMm = 0.06;
    enter(QStringLiteral("150%"));
    EXPECT_EQ(shown(), QStringLiteral("100.0%"));
    // 150 times 0.06 is 9, although the text has been cut to 100.0%. Reading the percentage from
    // that text then gives 100.
    EXPECT_FLOAT_EQ(entry.currentValue(), 9.0f) << "the evaluated expression, not clamped";
    EXPECT_FLOAT_EQ(entry.value(UnitPercent, true), 100.0f);
    EXPECT_FLOAT_EQ(entry.percentUnitMm, 0.06) << "percent units are put back";
    entry.lineEdit()->setText(QStringLiteral("50"));
    EXPECT_FLOAT_EQ(entry.value(UnitPercent, true), -1.0f);
}

// The mode says what the given number is in, not how the field shows it. Percentages are capped at
// 100, a negative one is clamped like a length, and UnitNone takes the number without conversion.
TEST_F(QNumEntryTest, SetValueConvertsFromItsMode)
{
    entry.setValue(1.0f, UnitInches);
    EXPECT_EQ(shown(), QStringLiteral("25.40"));
    entry.setValue(150.0f, UnitPercent);
    EXPECT_EQ(shown(), QStringLiteral("100.0%"));
    entry.setValue(-3.0f, UnitPercent);
    EXPECT_EQ(shown(), QStringLiteral("0.00")) << "a negative percentage is a plain value";
    entry.setUnits(UnitInches);
    entry.setValue(25.4f, UnitMillimetres);
    EXPECT_EQ(shown(), QStringLiteral("1.0000"));
    entry.setValue(5.0f, UnitNone);
    EXPECT_EQ(shown(), QStringLiteral("5.0000"));
}

TEST_F(QNumEntryTest, SwitchingUnitsConvertsTheShownValue)
{
    entry.setDisplayValue(25.4f);
    entry.setUnits(UnitInches);
    EXPECT_EQ(shown(), QStringLiteral("1.0000"));
    // The factors turn inches and feet into the current system, so with inches they are 1 and 12.
    EXPECT_DOUBLE_EQ(entry.factorIn, 1.0);
    EXPECT_DOUBLE_EQ(entry.factorFt, 12.0);
    entry.setUnits(UnitMillimetres, QStringLiteral(" mm"));
    EXPECT_EQ(shown(), QStringLiteral("25.40 mm"));
    entry.setUnits(UnitNone);
    EXPECT_EQ(shown(), QStringLiteral("25.40 mm")) << "unitless keeps the number";
    entry.setUnits(UnitMillimetres);
    EXPECT_EQ(shown(), QStringLiteral("25.40 mm"));
}

// The field has to remember the value behind the rounded text. 9.511 mm shows as 0.3744 in, which
// alone would convert back to 9.510.
TEST_F(QNumEntryTest, SwitchingUnitsBackAndForthKeepsTheValue)
{
    entry.setMinMax(0, 1000, 1, 3, UnitMillimetres);
    entry.setMinMax(0, 40, 0.0625f, 4, UnitInches);
    const struct
    {
        float millimetres;
        const char* inches;
        const char* back;
    } cases[] = {
        { 9.511f, "0.3744", "9.511" }, // 0.3744 in would read back as 9.510 mm
        { 8.660f, "0.3409", "8.660" },
        { 0.79375f, "0.0313", "0.794" },
        { 10.0f, "0.3937", "10.000" },
    };
    for (const auto& c : cases) {
        entry.setUnits(UnitMillimetres);
        entry.setValue(c.millimetres, UnitMillimetres);
        entry.setUnits(UnitInches);
        EXPECT_EQ(shown(), QString::fromLatin1(c.inches));
        entry.setUnits(UnitMillimetres);
        EXPECT_EQ(shown(), QString::fromLatin1(c.back)) << c.millimetres;
        // Just over half of the third decimal, which is the most that rounding for display may
        // change.
        EXPECT_NEAR(entry.value(UnitMillimetres, false), c.millimetres, 0.0006f);
    }
    // What the user has typed and not yet left is what converts.
    entry.setUnits(UnitInches);
    entry.lineEdit()->setText(QStringLiteral("1"));
    entry.setUnits(UnitMillimetres);
    EXPECT_EQ(shown(), QStringLiteral("25.400"));
}

// A percentage has no range of its own, so that call leaves the defaults alone. setMaximum() on a
// field in millimetres sets both systems: 100 mm is also stored as 100 / 25.4 in.
TEST_F(QNumEntryTest, SetMinMaxStoresPerSystemAndIgnoresPercent)
{
    entry.setMinMax(1, 2, 0.5f, 3, UnitPercent);
    EXPECT_FLOAT_EQ(entry.metricMin, 0.0f);
    EXPECT_FLOAT_EQ(entry.metricMax, 10000000.0f);
    EXPECT_FLOAT_EQ(entry.inchMax, 1000000.0f);
    entry.setMinMax(1, 2, 0.5f, 3, UnitInches);
    EXPECT_FLOAT_EQ(entry.inchMin, 1.0f);
    EXPECT_EQ(entry.inchDecimals, 3);
    entry.setMaximum(100.0f);
    EXPECT_FLOAT_EQ(entry.metricMax, 100.0f);
    EXPECT_FLOAT_EQ(entry.inchMax, 100.0f / 25.4f);
}

TEST_F(QNumEntryTest, SetUnitsRecomputesWidthEvenWhileDeferred)
{
    // The wide format goes to inches and the narrow one to millimetres, so the minimum width tells
    // which of the two was measured.
    entry.setMinMax(0, 1000000, 1, 6, UnitInches);
    entry.setMinMax(0, 10, 1, 0, UnitMillimetres);
    const int narrow = entry.minimumWidth();
    entry.deferMinimumWidth = true;
    entry.setMinMax(0, 10, 1, 0, UnitMillimetres);
    EXPECT_EQ(entry.minimumWidth(), narrow);
    entry.setUnits(UnitInches);
    EXPECT_GT(entry.minimumWidth(), narrow);
}

// A step from 9.5 would reach 10.5 and stops at 10, after which only stepping down is offered.
// With the default inch step of 0.0625, two steps down from 1 give 0.8750.
TEST_F(QNumEntryTest, StepsMoveByTheSystemStepWithinRange)
{
    entry.setMinMax(0, 10, 1, 2, UnitMillimetres);
    entry.setDisplayValue(9.5f);
    QSignalSpy finished(&entry, &QAbstractSpinBox::editingFinished);
    entry.stepBy(1);
    EXPECT_EQ(shown(), QStringLiteral("10.00"));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(entry.stepEnabled() & QAbstractSpinBox::StepUpEnabled);
    EXPECT_TRUE(entry.stepEnabled() & QAbstractSpinBox::StepDownEnabled);
    entry.setUnits(UnitInches);
    entry.setDisplayValue(entry.inchMax);
    EXPECT_FALSE(entry.stepEnabled() & QAbstractSpinBox::StepUpEnabled);
    entry.setDisplayValue(1.0f);
    entry.stepBy(-2);
    EXPECT_EQ(shown(), QStringLiteral("0.8750"));
    entry.lineEdit()->setText(QStringLiteral("(("));
    entry.stepBy(1);
    EXPECT_EQ(finished.count(), 2) << "a text that does not evaluate steps nothing and says nothing";
}

// Steps add whole percentage points and stop at the ends: 99.5 plus 3 becomes 100.0%, 1 minus 5
// becomes 0.0%. The length of one percent must be the same afterwards.
TEST_F(QNumEntryTest, StepsOfAPercentageMoveOnePointWithin0To100)
{
    entry.percentUnitMm = 0.06;
    entry.lineEdit()->setText(QStringLiteral("99.5%"));
    entry.stepBy(3);
    EXPECT_EQ(shown(), QStringLiteral("100.0%"));
    entry.lineEdit()->setText(QStringLiteral("1%"));
    entry.stepBy(-5);
    EXPECT_EQ(shown(), QStringLiteral("0.0%"));
    EXPECT_FLOAT_EQ(entry.percentUnitMm, 0.06);
}

// fixup() rewrites the string passed in: 12,5 becomes 12.50 mm, and 1 ft, which is 304.8 mm, is
// cut to 100.
TEST_F(QNumEntryTest, FixupFormatsAClampedValue)
{
    entry.setMinMax(0, 100, 1, 2, UnitMillimetres);
    entry.setSuffix(QStringLiteral(" mm"));
    QString text = QStringLiteral("12,5");
    entry.fixup(text);
    EXPECT_EQ(text, QStringLiteral("12.50 mm"));
    text = QStringLiteral("1ft");
    entry.fixup(text);
    EXPECT_EQ(text, QStringLiteral("100.00 mm"));
}

// Both static helpers skip subclasses of QNumEntry, so a derived field keeps its own units. The
// tree version also reaches fields below nested widgets.
TEST_F(QNumEntryTest, SetUnitsInTreeReachesOnlyExactNumberFields)
{
    QWidget root;
    auto* nested = new QWidget(&root);
    auto* plain = new QNumEntry(nested);
    auto* derived = new DerivedEntry;
    derived->setParent(nested);
    plain->setDisplayValue(25.4f);
    derived->setDisplayValue(25.4f);
    QNumEntry::setUnitsInTree(&root, UnitInches, QString());
    EXPECT_EQ(plain->unitMode(), UnitInches);
    EXPECT_EQ(plain->lineEdit()->text(), QStringLiteral("1.0000"));
    EXPECT_EQ(derived->unitMode(), UnitMillimetres);
    QNumEntry::setUnitsOfChildren({ plain, derived }, UnitMillimetres, QStringLiteral(" mm"));
    EXPECT_EQ(plain->lineEdit()->text(), QStringLiteral("25.40 mm"));
    EXPECT_EQ(derived->unitMode(), UnitMillimetres);
}

// Without a target, Shift+Tab would go to the middle field, the previous one in the tab order. The
// window must be active, or no widget can have the focus.
TEST(QNumEntryFocus, ShiftTabGoesToTheBacktabTarget)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* target = new QNumEntry;
    auto* middle = new QNumEntry;
    auto* entry = new QNumEntry;
    layout->addWidget(target);
    layout->addWidget(middle);
    layout->addWidget(entry);
    entry->backtabTarget = target;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    entry->setFocus();
    QTest::keyClick(entry, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(target->hasFocus());
}

// A line edit normally claims Home for moving its cursor before shortcuts are tried. The field has
// to let the key through for the action to fire.
TEST(QNumEntryFocus, ShortcutKeysFireWhileTheFieldHasFocus)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* entry = new QNumEntry;
    layout->addWidget(entry);
    QAction action(&window);
    action.setShortcut(QKeySequence(Qt::Key_Home));
    window.addAction(&action);
    QSignalSpy triggered(&action, &QAction::triggered);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    entry->setFocus();
    QTest::keyClick(entry, Qt::Key_Home);
    EXPECT_EQ(triggered.count(), 1);
}

} // namespace
