#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

// Text of the number fields. Numbers are written with the locale's decimal
// point and a thin space (U+2009) between groups of three integer digits,
// whatever the locale; numbers are read with either "." or "," as the decimal
// point, grouping ignored. These are free so that the rules can be used and
// tested without a widget.

inline constexpr QChar ThinSpace = QChar(0x2009);

// The first characters of a locale's decimal point and group separator.
struct NumberSeparators
{
    QChar decimal = QLatin1Char('.');
    QChar group = QLatin1Char(',');

    static NumberSeparators fromLocale(const QLocale& locale = QLocale());
};

// Inserts a thin space before every third integer digit counted leftwards
// from the decimal point (the given one, else ".", else the end), never
// before the first digit: -1234567 gives -1 234 567.
QString groupDigits(const QString& text, QChar decimalPoint = NumberSeparators::fromLocale().decimal);

// One run of digits, "," and ".": the last separator becomes the decimal
// point when its character occurs once in the run; every other separator is
// dropped. "1,5" and "1.5" read alike; "1,234,567" is 1234567; "1.234,5" is 1234.5.
QString normalizeNumberRun(const QString& run, QChar decimalPoint = NumberSeparators::fromLocale().decimal);

// normalizeNumberRun, then "." as the decimal point, for QString::toDouble.
QString toCNumberText(const QString& text, QChar decimalPoint = NumberSeparators::fromLocale().decimal);

// Fixed notation with all decimals, the locale's decimal point and grouped digits.
QString formatGroupedNumber(
    double value, int decimals, QChar decimalPoint = NumberSeparators::fromLocale().decimal);

// Unit modes of the number fields.
enum NumberUnitMode
{
    UnitMillimetres = 0,
    UnitInches = 1,
    UnitPercent = 2,
    UnitNone = 3
};

// Turns the locale's separators into "." and "," and, outside the unitless
// mode, the unit words into products with the variables m, c, f, i and p:
// "mm" "*m", "cm" "*c", "ft" and "'" "*f", the inch mark "*i", "%" "*p" and
// "in" after a non-letter "*i" (not the "in" of "min", nor one at the start).
// Finally every "," goes.
void normalizeUnitTokens(
    QString& text, int unitMode, NumberSeparators separators = NumberSeparators::fromLocale());

// The value of one unit word in display units (the expression variables).
struct NumberUnitFactors
{
    double mm = 1.0;
    double cm = 10.0;
    double in = 25.4;
    double ft = 304.8;
    double percent = 1.0;
};

// The factors of a display mode for mm, cm, in and ft; percent is 1.
NumberUnitFactors unitFactorsForMode(int unitMode);

// Evaluates a typed number: plain, with unit words, or an arithmetic
// expression mixing them. False (value untouched) when the text does not
// evaluate, joins two unit words, or gives a result that is not finite.
// errorPosition (may be null) gets -1 on success.
bool parseNumberText(const QString& text, int unitMode, const NumberUnitFactors& factors, float* value,
    int* errorPosition = nullptr, NumberSeparators separators = NumberSeparators::fromLocale());
