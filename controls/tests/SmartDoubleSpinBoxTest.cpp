/*
 * Tests how SmartDoubleSpinBox reads, checks and writes numbers: a comma or a point as decimal
 * sign, thin spaces between thousands, and a prefix or suffix around the number. validate(),
 * valueFromText(), textFromValue() and fixup() are called directly, without typing into a shown
 * widget. A LocaleGuard comes before the box in each test, so the expected separators do not
 * depend on the machine.
 */
#include "controls/SmartDoubleSpinBox.h"

#include "LocaleGuard.h"
#include "controls/NumberText.h"

#include <gtest/gtest.h>

namespace {

// validate() takes both arguments by reference, so it needs named variables; the position it may
// change is dropped.
QValidator::State check(const SmartDoubleSpinBox& box, const char* text)
{
    QString input = QString::fromUtf8(text);
    int pos = 0;
    return box.validate(input, pos);
}

TEST(SmartDoubleSpinBox, ValidatesEitherDecimalPointAgainstDecimals)
{
    LocaleGuard locale;
    SmartDoubleSpinBox box;
    box.setRange(-100, 100);
    box.setDecimals(2);
    // Unfinished input such as "-" or "3," stays Intermediate so that typing can go on, and so
    // does 500 or 1234, above the maximum of 100. A third decimal in "3,256" is Invalid, since
    // more typing cannot mend it.
    const struct
    {
        const char* text;
        QValidator::State state;
    } cases[] = {
        { "", QValidator::Intermediate },
        { "-", QValidator::Intermediate },
        { "3,", QValidator::Intermediate },
        { "3.", QValidator::Intermediate },
        { "3,25", QValidator::Acceptable },
        { "3.25", QValidator::Acceptable },
        { "3,256", QValidator::Invalid },
        { "500", QValidator::Intermediate },
        { "x", QValidator::Invalid },
        { "-12,5", QValidator::Acceptable },
        { "1\u2009234", QValidator::Intermediate },
    };
    for (const auto& c : cases)
        EXPECT_EQ(check(box, c.text), c.state) << c.text;
    // Without decimals the decimal sign itself is refused.
    box.setDecimals(0);
    EXPECT_EQ(check(box, "3."), QValidator::Invalid);
    EXPECT_EQ(check(box, "3,"), QValidator::Invalid);
    EXPECT_EQ(check(box, "3"), QValidator::Acceptable);
}

TEST(SmartDoubleSpinBox, PrefixAndSuffixAreStrippedBeforeReading)
{
    LocaleGuard locale;
    SmartDoubleSpinBox box;
    box.setRange(0, 100000);
    box.setDecimals(2);
    box.setPrefix(QStringLiteral("~"));
    box.setSuffix(QStringLiteral(" mm"));
    EXPECT_EQ(check(box, "~12,5 mm"), QValidator::Acceptable);
    EXPECT_DOUBLE_EQ(box.valueFromText(QStringLiteral("~1\u2009234,5 mm")), 1234.5);
    // Text without a number reads as 0.
    EXPECT_DOUBLE_EQ(box.valueFromText(QStringLiteral("~what mm")), 0.0);
    // Rounded to two decimals and grouped, but without the prefix and suffix.
    EXPECT_EQ(box.textFromValue(12345.678), QStringLiteral("12\u2009345.68"));
}

TEST(SmartDoubleSpinBox, FixupClampsAndFormats)
{
    LocaleGuard locale;
    SmartDoubleSpinBox box;
    box.setRange(0, 100);
    box.setDecimals(2);
    box.setSuffix(QStringLiteral(" mm"));
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        { "12,5", "12.50 mm" },
        { "12,5 mm", "12.50 mm" },
        { "7.", "7.00 mm" },
        { "250", "100.00 mm" },
        { "nonsense", "0.00 mm" },
    };
    for (const auto& c : cases) {
        QString text = QString::fromUtf8(c.in);
        box.fixup(text);
        EXPECT_EQ(text, QString::fromUtf8(c.out)) << c.in;
    }
    // The wider range keeps 1234.5 from being clamped to 100, so the grouping shows.
    box.setRange(0, 100000);
    QString big = QStringLiteral("1234,5");
    box.fixup(big);
    EXPECT_EQ(big, QStringLiteral("1\u2009234.50 mm"));
}

TEST(SmartDoubleSpinBox, CommaLocaleWritesItsPoint)
{
    LocaleGuard german(QLocale(QLocale::German, QLocale::Germany));
    SmartDoubleSpinBox box;
    box.setRange(0, 10);
    box.setDecimals(1);
    box.setValue(2.25);
    // Compared with the stored value's own text, because 2.25 does not fit one decimal and gets
    // rounded.
    EXPECT_EQ(box.text(), box.textFromValue(box.value()));
    EXPECT_EQ(box.textFromValue(2.5), QStringLiteral("2,5"));
    EXPECT_DOUBLE_EQ(box.valueFromText(QStringLiteral("2.5")), 2.5);
}

} // namespace
