/*
 * Converts between numbers and the text of number fields. For output, a number is printed in fixed
 * notation, given the locale's decimal point and grouped. For input, parseNumberText lowercases
 * the text, normalises each run of digits and separators, turns unit words into products and hands
 * the result to the expression evaluator. The order matters: runs are settled in the locale's
 * decimal point, which normalizeUnitTokens then turns into the "." of the expression.
 */
#include "controls/NumberText.h"

#include "geometry/ExpressionEvaluator.h"

#include <cmath>

NumberSeparators NumberSeparators::fromLocale(const QLocale& locale)
{
    NumberSeparators separators;
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    if (!decimal.isEmpty()) separators.decimal = decimal.at(0);
    separators.group = group.isEmpty() ? QLatin1Char(',') : group.at(0);
    return separators;
}

QString groupDigits(const QString& text, QChar decimalPoint)
{
    QString result = text;
    qsizetype decimalPos = result.indexOf(decimalPoint);
    if (decimalPos < 0) decimalPos = result.indexOf(QLatin1Char('.'));
    if (decimalPos < 0) decimalPos = result.size();
    qsizetype firstDigit = 0;
    while (firstDigit < decimalPos && !result.at(firstDigit).isDigit())
        ++firstDigit;
    // Runs right to left so that insertions do not shift positions still to come. For -1234567 the
    // end is 8 and the first digit 1, so spaces go in at 5 and 2; for 123456 only at 3, as 0 is
    // not past the first digit.
    for (qsizetype at = decimalPos - 3; at > firstDigit; at -= 3)
        result.insert(at, ThinSpace);
    return result;
}

QString normalizeNumberRun(const QString& run, QChar decimalPoint)
{
    QString text = run;
    text.remove(ThinSpace);
    // Doubled separators count as one slip: "1..5" must hold a single "." to read as 1.5.
    while (text.contains(QLatin1String("..")))
        text.replace(QLatin1String(".."), QLatin1String("."));
    while (text.contains(QLatin1String(",,")))
        text.replace(QLatin1String(",,"), QLatin1String(","));
    const qsizetype last = std::max(text.lastIndexOf(QLatin1Char('.')), text.lastIndexOf(QLatin1Char(',')));
    // "1,234,567" has two commas, so none is a decimal point; "1,234" has one and reads as 1.234,
    // not as a thousand.
    const bool lastIsDecimal = last >= 0 && text.count(text.at(last)) == 1;
    // Backwards, so a removal leaves the unvisited indices, and last, valid.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('.') && c != QLatin1Char(',')) continue;
        if (i == last && lastIsDecimal)
            text[i] = decimalPoint;
        else
            text.remove(i, 1);
    }
    return text;
}

QString toCNumberText(const QString& text, QChar decimalPoint)
{
    QString result = normalizeNumberRun(text, decimalPoint);
    result.replace(decimalPoint, QLatin1Char('.'));
    return result;
}

QString formatGroupedNumber(double value, int decimals, QChar decimalPoint)
{
    // QString::number writes "." in every locale, so the point is swapped before grouping: 1234.5
    // with 2 decimals and "," gives 1 234,50.
    QString text = QString::number(value, 'f', decimals);
    text.replace(QLatin1Char('.'), decimalPoint);
    return groupDigits(text, decimalPoint);
}

void normalizeUnitTokens(QString& text, int unitMode, NumberSeparators separators)
{
    QChar group = separators.group;
    // The foot and inch marks are units here, never digit groups.
    if (group == QLatin1Char('\'') || group == QLatin1Char('"')) group = QLatin1Char(',');
    const QChar decimal = separators.decimal;
    if (decimal != QLatin1Char('.') || group != QLatin1Char(',')) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            // Each character is rewritten once, so with "," as decimal and "." as group, "1.234,5"
            // becomes "1,234.5" without the two roles mixing. A group sign counts only between
            // digits, which spares a space elsewhere in an expression.
            if (c == decimal) {
                text[i] = QLatin1Char('.');
            } else if (c == group && i > 0 && i + 1 < text.size() && text.at(i - 1).isDigit()
                && text.at(i + 1).isDigit()) {
                text[i] = QLatin1Char(',');
            }
        }
    }
    if (unitMode != UnitNone) {
        text.replace(QLatin1String("mm"), QLatin1String("*m"));
        text.replace(QLatin1String("cm"), QLatin1String("*c"));
        text.replace(QLatin1String("ft"), QLatin1String("*f"));
        text.replace(QLatin1String("'"), QLatin1String("*f"));
        text.replace(QLatin1String("\""), QLatin1String("*i"));
        text.replace(QLatin1String("%"), QLatin1String("*p"));
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = text.indexOf(QLatin1String("in"), from);
            if (at < 0) break;
            if (at > 0 && !text.at(at - 1).isLetter()) text.replace(at, 2, QLatin1String("*i"));
            // The replacement is as long as "in", so this steps past it whether or not it was
            // replaced.
            from = at + 2;
        }
    }
    text.remove(QLatin1Char(','));
}

NumberUnitFactors unitFactorsForMode(int unitMode)
{
    NumberUnitFactors factors;
    // Factors are in display units: 25.4mm gives 1 in inch mode, and 1in gives 25.4 in the other
    // modes, which keep the defaults.
    if (unitMode == UnitInches) {
        factors.mm = 1.0 / 25.4;
        factors.cm = 1.0 / 2.54;
        factors.in = 1.0;
        factors.ft = 12.0;
    }
    return factors;
}

namespace {

bool isUnitLetter(QChar c)
{
    return c == QLatin1Char('m') || c == QLatin1Char('c') || c == QLatin1Char('i') || c == QLatin1Char('f')
        || c == QLatin1Char('p');
}

} // namespace

bool parseNumberText(const QString& input, int unitMode, const NumberUnitFactors& factors, float* value,
    int* errorPosition, NumberSeparators separators)
{
    QString text = input.toLower();
    text.remove(ThinSpace);

    // Runs are normalised one by one because the decimal rule counts separators within a number.
    // Taken whole, "1,5+2,5" would hold two commas and lose both.
    QString normalized;
    normalized.reserve(text.size());
    auto isRunChar = [](QChar c) { return c.isDigit() || c == QLatin1Char(',') || c == QLatin1Char('.'); };
    for (qsizetype i = 0; i < text.size();) {
        if (!isRunChar(text.at(i))) {
            normalized += text.at(i++);
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isRunChar(text.at(end)))
            ++end;
        normalized += normalizeNumberRun(text.mid(i, end - i), separators.decimal);
        i = end;
    }
    normalizeUnitTokens(normalized, unitMode, separators);

    // Catches joined units, which would otherwise multiply: "5mmcm" has become "5*m*c", and the
    // reported position is 3, the star between the letters.
    for (qsizetype i = 0; i + 2 < normalized.size(); ++i) {
        if (isUnitLetter(normalized.at(i)) && normalized.at(i + 1) == QLatin1Char('*')
            && isUnitLetter(normalized.at(i + 2))) {
            if (errorPosition) *errorPosition = static_cast<int>(i + 1);
            return false;
        }
    }

    // The names match the letters that normalizeUnitTokens writes, so both must change together,
    // along with isUnitLetter and the count passed below.
    const ExprVariable variables[] = {
        { "m", &factors.mm, ExprVariableKind, nullptr },
        { "c", &factors.cm, ExprVariableKind, nullptr },
        { "i", &factors.in, ExprVariableKind, nullptr },
        { "f", &factors.ft, ExprVariableKind, nullptr },
        { "p", &factors.percent, ExprVariableKind, nullptr },
    };
    const QByteArray latin = normalized.toLatin1();
    int32_t error = 0;
    ExprNode* tree = ExprCompile(latin.constData(), variables, 5, &error);
    if (!tree) {
        if (errorPosition) *errorPosition = error;
        return false;
    }
    // The result is tested as double and as float, since 1e39 is finite only as a double.
    const double result = ExprEval(tree);
    ExprFree(tree);
    // 0/0 or 1/0 would otherwise pass every clamp and become the value.
    if (!std::isfinite(result) || !std::isfinite(static_cast<float>(result))) {
        if (errorPosition) *errorPosition = 0;
        return false;
    }
    *value = static_cast<float>(result);
    if (errorPosition) *errorPosition = -1;
    return true;
}
