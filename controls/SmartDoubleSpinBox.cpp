/*
 * Lets a double spin box accept both decimal signs and write grouped digits. Typed text passes
 * through stripAffixes and toCNumberText before it is judged or converted, so validate, fixup and
 * valueFromText read a number the same way.
 */
#include "controls/SmartDoubleSpinBox.h"

#include "controls/NumberText.h"

#include <algorithm>

SmartDoubleSpinBox::SmartDoubleSpinBox(QWidget* parent)
    : QDoubleSpinBox(parent)
{
}

// Prefix and suffix are each removed only where present, so text still reads as a number after the
// user has deleted the unit.
QString SmartDoubleSpinBox::stripAffixes(const QString& text) const
{
    QString rest = text;
    const QString pre = prefix();
    const QString post = suffix();
    if (!pre.isEmpty() && rest.startsWith(pre)) rest.remove(0, pre.size());
    if (!post.isEmpty() && rest.endsWith(post)) rest.chop(post.size());
    return rest.trimmed();
}

QValidator::State SmartDoubleSpinBox::validate(QString& input, int& pos) const
{
    if (input.isEmpty()) return QValidator::Intermediate;
    const QString rest = stripAffixes(input);
    if (rest.isEmpty() || rest == QLatin1String("-") || rest == QLatin1String("+"))
        return QValidator::Intermediate;
    const QChar decimal = NumberSeparators::fromLocale().decimal;
    // Without decimals even a trailing separator is refused, which would otherwise pass as
    // Intermediate further down.
    if (decimals() == 0
        && (rest.contains(QLatin1Char(',')) || rest.contains(QLatin1Char('.')) || rest.contains(decimal)))
        return QValidator::Invalid;
    QString number = toCNumberText(rest, decimal);
    const bool trailingPoint = number.endsWith(QLatin1Char('.'));
    if (trailingPoint) number.chop(1);
    if (number.isEmpty() || number == QLatin1String("-") || number == QLatin1String("+"))
        return QValidator::Intermediate;
    bool ok = false;
    const double v = number.toDouble(&ok);
    if (!ok) return QValidator::Invalid;
    // Out of range is Intermediate, not Invalid, so that typing can go on: with a minimum of 10,
    // the "1" of "15" must be allowed.
    if (v < minimum() || v > maximum()) return QValidator::Intermediate;
    const qsizetype point = number.indexOf(QLatin1Char('.'));
    // With two decimals "1.234" has 5 - 1 - 1 = 3 digits after the point and is refused.
    if (point >= 0 && number.size() - point - 1 > decimals()) return QValidator::Invalid;
    return trailingPoint ? QValidator::Intermediate : QValidator::Acceptable;
}

// Unreadable text becomes the minimum and a number out of range the nearest limit: from 0 to 100,
// "250" turns into 100. The affixes are put back because the input is the whole text of the field.
void SmartDoubleSpinBox::fixup(QString& input) const
{
    QString number = toCNumberText(stripAffixes(input), NumberSeparators::fromLocale().decimal);
    if (number.endsWith(QLatin1Char('.'))) number.chop(1);
    bool ok = false;
    double v = number.toDouble(&ok);
    if (!ok) v = minimum();
    v = std::clamp(v, minimum(), maximum());
    input = prefix() + textFromValue(v) + suffix();
}

double SmartDoubleSpinBox::valueFromText(const QString& text) const
{
    bool ok = false;
    const double v = toCNumberText(stripAffixes(text), NumberSeparators::fromLocale().decimal).toDouble(&ok);
    return ok ? v : 0.0;
}

QString SmartDoubleSpinBox::textFromValue(double value) const
{
    return formatGroupedNumber(value, decimals(), NumberSeparators::fromLocale().decimal);
}
