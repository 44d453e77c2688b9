/*
 * Exercises the path from typed number text to a float and back to grouped display text. A table
 * of texts runs through one parameterized body, which parses with English separators and compares
 * the result in the unit named by the case's mode. Separate tests then pass other separator sets
 * and unit factors to the same parser, and call its text helpers directly, so a failure there
 * points at one step of the conversion.
 */
#include "controls/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const NumberSeparators English { QLatin1Char('.'), QLatin1Char(',') };
const NumberSeparators German { QLatin1Char(','), QLatin1Char('.') };
// The group separator here is the same character as the foot mark, a clash that the locale tests
// below rely on.
const NumberSeparators Swiss { QLatin1Char('.'), QLatin1Char('\'') };

// Lets expected texts be written with plain, visible spaces. The parameter is a copy, so replacing
// in place leaves the caller's string alone.
QString thin(QString text)
{
    return text.replace(QLatin1Char(' '), ThinSpace);
}

struct ParseCase
{
    // UTF-8, because the test body decodes it with fromUtf8; some cases contain thin spaces
    // outside ASCII.
    const char* text;
    int mode;
    std::optional<double> expected; // none: rejected
};

// GoogleTest finds this overload through the namespace of ParseCase, so it has to stay beside the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << '"' << c.text << "\" in mode " << c.mode;
}

class ParseNumberText : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseNumberText, EvaluatesOrRejects)
{
    const ParseCase& c = GetParam();
    // Both start values are ones that no case expects, so a parser that returns true without
    // writing its outputs is caught.
    float value = -12345.0f;
    int error = 99;
    const bool ok = parseNumberText(
        QString::fromUtf8(c.text), c.mode, unitFactorsForMode(c.mode), &value, &error, English);
    ASSERT_EQ(ok, c.expected.has_value());
    if (ok) {
        // The tolerance is relative above 1 and absolute below it: 12.7 may be off by 0.00127 and
        // 1234567 by about 123, while an expected 1 allows 0.0001.
        EXPECT_NEAR(value, *c.expected, 1e-4 * std::max(1.0, std::fabs(*c.expected)));
        EXPECT_EQ(error, -1);
    } else {
        EXPECT_EQ(value, -12345.0f) << "a rejected text leaves the value alone";
    }
}

// A unit scales what stands before it, so 1/2in is 0.5 * 25.4 = 12.7 and not 1 / 50.8. Quantities
// need an operator between them: 2ft+6in gives 609.6 + 152.4 = 762, while 2ft6in is rejected. A
// unit without a number in front is rejected too.
INSTANTIATE_TEST_SUITE_P(Units, ParseNumberText,
    ::testing::Values(ParseCase { "1/2in", UnitMillimetres, 12.7 },
        ParseCase { "2ft+6in", UnitMillimetres, 762 }, ParseCase { "3\"", UnitMillimetres, 76.2 },
        ParseCase { "5 CM", UnitMillimetres, 50 }, ParseCase { "1cm+2mm", UnitMillimetres, 12 },
        ParseCase { "1in", UnitMillimetres, 25.4 }, ParseCase { "2'", UnitMillimetres, 609.6 },
        ParseCase { "(1+2)in", UnitMillimetres, 76.2 }, ParseCase { "5 in", UnitMillimetres, 127 },
        ParseCase { "25.4mm", UnitInches, 1 }, ParseCase { "1ft", UnitInches, 12 },
        ParseCase { "2ft6in", UnitMillimetres, std::nullopt },
        ParseCase { "5mm%", UnitMillimetres, std::nullopt },
        ParseCase { "5cm%", UnitMillimetres, std::nullopt },
        ParseCase { "5mmin", UnitMillimetres, std::nullopt },
        ParseCase { "in", UnitMillimetres, std::nullopt },
        ParseCase { "in5", UnitMillimetres, std::nullopt }));

// A lone comma is a decimal point even with English separators, so 1,234 reads as 1.234. Once the
// same separator comes back after more digits it is taken for grouping, and 1,234,567 is a whole
// number.
INSTANTIATE_TEST_SUITE_P(Separators, ParseNumberText,
    ::testing::Values(ParseCase { "12,5", UnitMillimetres, 12.5 },
        ParseCase { "1,234,567", UnitMillimetres, 1234567 }, ParseCase { "1.234,5", UnitMillimetres, 1234.5 },
        ParseCase { "1.234.567", UnitMillimetres, 1234567 }, ParseCase { "1,234", UnitMillimetres, 1.234 },
        ParseCase { "1\u2009234\u2009567", UnitMillimetres, 1234567 },
        ParseCase { "-1\u2009234.5", UnitMillimetres, -1234.5 }, ParseCase { "1,,5", UnitMillimetres, 1.5 }));

// Without a unit mode, unit names are errors and the percent sign is the remainder operator: 7%3
// leaves 1.
INSTANTIATE_TEST_SUITE_P(Unitless, ParseNumberText,
    ::testing::Values(ParseCase { "5mm", UnitNone, std::nullopt }, ParseCase { "7%3", UnitNone, 1 },
        ParseCase { "2*(3+4)", UnitNone, 14 }));

// A result that is not a number would pass every clamp and end up in device settings.
INSTANTIATE_TEST_SUITE_P(NotFinite, ParseNumberText,
    ::testing::Values(ParseCase { "0/0", UnitMillimetres, std::nullopt },
        ParseCase { "1/0", UnitMillimetres, std::nullopt }, ParseCase { "0/0", UnitNone, std::nullopt },
        ParseCase { "1e39", UnitMillimetres, std::nullopt }));

TEST(ParseNumberTextPercent, PercentUsesTheBoundUnit)
{
    float value = 0;
    NumberUnitFactors factors = unitFactorsForMode(UnitMillimetres);
    // The error position is optional; passing null is a supported call.
    ASSERT_TRUE(parseNumberText(QStringLiteral("50%"), UnitMillimetres, factors, &value, nullptr, English));
    EXPECT_FLOAT_EQ(value, 50.0f);
    // The percent factor is what one percent is worth in the bound unit: 50 * 0.06 = 3. With the
    // default factors above, one percent counts as 1, so 50% stays 50.
    factors.percent = 0.06; // a 6 mm tool
    ASSERT_TRUE(parseNumberText(QStringLiteral("50%"), UnitMillimetres, factors, &value, nullptr, English));
    EXPECT_FLOAT_EQ(value, 3.0f);
}

TEST(ParseNumberTextLocale, CommaDecimalLocaleReadsBothPoints)
{
    float value = 0;
    const NumberUnitFactors factors;
    for (const char* text : { "1,5", "1.5" }) {
        ASSERT_TRUE(
            parseNumberText(QString::fromLatin1(text), UnitMillimetres, factors, &value, nullptr, German));
        EXPECT_FLOAT_EQ(value, 1.5f) << text;
    }
    // With both characters present, the last one decides: the comma is the decimal point and the
    // dot before it is dropped as grouping.
    ASSERT_TRUE(
        parseNumberText(QStringLiteral("1.234,5"), UnitMillimetres, factors, &value, nullptr, German));
    EXPECT_FLOAT_EQ(value, 1234.5f);
}

TEST(ParseNumberTextLocale, ApostropheGroupSeparatorStaysTheFootMark)
{
    float value = 0;
    // Were the mark stripped as a group separator, the text would shrink to a plain 2; read as
    // feet it is 2 * 304.8 = 609.6.
    ASSERT_TRUE(
        parseNumberText(QStringLiteral("2'"), UnitMillimetres, NumberUnitFactors {}, &value, nullptr, Swiss));
    EXPECT_FLOAT_EQ(value, 609.6f);
    ASSERT_TRUE(parseNumberText(
        QStringLiteral("1'+2\""), UnitMillimetres, NumberUnitFactors {}, &value, nullptr, Swiss));
    EXPECT_FLOAT_EQ(value, 304.8f + 50.8f);
}

TEST(NormalizeUnitTokens, OtherGroupSeparatorBetweenDigitsIsDropped)
{
    // A locale grouping with a no-break space: "1 234.5" as the locale writes it.
    const NumberSeparators noBreak { QLatin1Char('.'), QChar(0x00A0) };
    QString text = QStringLiteral("1\u00A0234.5 mm");
    normalizeUnitTokens(text, UnitMillimetres, noBreak);
    // The unit has become a multiplication by a one-letter name, and the space in front of it
    // survives. The text is rewritten in place.
    EXPECT_EQ(text, QStringLiteral("1234.5 *m"));
    QString unitless = QStringLiteral("5mm");
    normalizeUnitTokens(unitless, UnitNone, English);
    EXPECT_EQ(unitless, QStringLiteral("5mm"));
    // Checks that unit names are matched after a number and not inside function names: the in of
    // 1in turns into *i, but min and sin keep theirs.
    QString words = QStringLiteral("min(1in,sin(0))");
    normalizeUnitTokens(words, UnitMillimetres, English);
    EXPECT_EQ(words, QStringLiteral("min(1*isin(0))")) << "commas go last, the letters of min and sin stay";
}

// Groups are counted leftwards from the decimal point, and digits after it stay together. The sign
// is no digit, so -123 gets no space after its minus.
TEST(GroupDigits, InsertsThinSpacesLeftOfTheDecimalPoint)
{
    const struct
    {
        const char* in;
        QChar point;
        const char* out;
    } cases[] = {
        { "12345.67", QLatin1Char('.'), "12 345.67" },
        { "-1234567", QLatin1Char('.'), "-1 234 567" },
        { "123.45", QLatin1Char('.'), "123.45" },
        { "1234,5", QLatin1Char(','), "1 234,5" },
        { "1234.5", QLatin1Char(','), "1 234.5" }, // falls back to "."
        { "10000000.00", QLatin1Char('.'), "10 000 000.00" },
        { "-123", QLatin1Char('.'), "-123" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(groupDigits(QString::fromLatin1(c.in), c.point), thin(QString::fromLatin1(c.out))) << c.in;
}

// Repeated separators of one kind are grouping and vanish, as in 1,234,567, but a doubled one with
// nothing between counts as a single point, so 1..5 is 1.5. A trailing separator is kept as the
// point, because the user may still be typing.
TEST(NormalizeNumberRun, LastSingleSeparatorIsTheDecimalPoint)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        { "1,5", "1.5" },
        { "1.5", "1.5" },
        { "1,234,567", "1234567" },
        { "1.234,5", "1234.5" },
        { "1,234.5", "1234.5" },
        { "1..5", "1.5" },
        { "12", "12" },
        { "3,", "3." },
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizeNumberRun(QString::fromLatin1(c.in), QLatin1Char('.')), QString::fromLatin1(c.out))
            << c.in;
    // The second argument chooses the point that is written, whichever one was read. toCNumberText
    // takes the locale's point too but writes a dot.
    EXPECT_EQ(normalizeNumberRun(QStringLiteral("1.5"), QLatin1Char(',')), QStringLiteral("1,5"));
    EXPECT_EQ(toCNumberText(QStringLiteral("1.234,5"), QLatin1Char(',')), QStringLiteral("1234.5"));
}

// The second argument is the number of decimals, padded with zeros: 0.5 with four becomes 0.5000.
// The seven-digit case guards against general notation, which at six significant digits would give
// -1.23457e+06.
TEST(FormatGroupedNumber, FixedNotationWithLocalePoint)
{
    EXPECT_EQ(formatGroupedNumber(1234.5, 2, QLatin1Char(',')), thin(QStringLiteral("1 234,50")));
    EXPECT_EQ(formatGroupedNumber(0.5, 4, QLatin1Char('.')), QStringLiteral("0.5000"));
    EXPECT_EQ(formatGroupedNumber(-1234567, 0, QLatin1Char('.')), thin(QStringLiteral("-1 234 567")));
}

} // namespace
