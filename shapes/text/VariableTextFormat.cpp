#include "shapes/text/VariableTextFormat.h"

#include "core/VariableTextSettings.h"

#include <QLocale>

namespace {

// Copies a quoted literal starting at i (the opening quote) and returns the
// index after it; two quotes in a row give one quote.
qsizetype CopyQuoted(const QString& format, qsizetype i, QString& out)
{
    const qsizetype close = format.indexOf(QLatin1Char('\''), i + 1);
    if (close == i + 1) {
        out += QLatin1Char('\'');
        return close + 1;
    }
    const qsizetype end = close < 0 ? format.size() : close;
    out += format.mid(i + 1, end - i - 1);
    return close < 0 ? format.size() : close + 1;
}

} // namespace

QString FormatDateTime(const QString& format, const QDateTime& when)
{
    QString pattern;
    const int n = int(format.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            const qsizetype close = format.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype end = close < 0 ? n : close + 1;
            pattern += format.mid(i, end - i);
            i = int(end) - 1;
        } else if (c == QLatin1Char('W') || c == QLatin1Char('w')) {
            int year = 0;
            const int week = when.date().weekNumber(&year);
            // Digits and the slash are no pattern letters of the date formatting.
            pattern += c == QLatin1Char('W') ? QStringLiteral("%1/%2").arg(year).arg(week)
                                             : QString::number(week);
        } else {
            pattern += c;
        }
    }
    return when.toString(pattern);
}

QString FormatMergeFields(const QString& format, int row, bool ignoreEmpty)
{
    QString out;
    const int n = int(format.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (i + 1 >= n) break;
        const QChar next = format[i + 1];
        if (next == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        if (!next.isDigit()) {
            out += next;
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < n && format[j].isDigit())
            ++j;
        bool ok = false;
        const int column = format.mid(i + 1, j - i - 1).toInt(&ok);
        i = j - 1;
        if (!ok) {
            out += QStringLiteral("---");
            continue;
        }
        const QString field = GlobalVariableText.CsvField(row, column);
        out += field;
        if (field.isEmpty() && ignoreEmpty) {
            if (out.endsWith(QLatin1Char('\n')))
                out.chop(1);
            else if (j < n && format[j] == QLatin1Char('\n'))
                ++i;
        }
    }
    return out;
}

QString FormatSerialNumber(const QString& format, int value)
{
    QString out;
    bool zeroPending = false;
    bool haveField = false;
    const int n = int(format.size());
    auto flushZero = [&] {
        if (zeroPending) out += QLatin1Char('0');
        zeroPending = false;
    };
    for (int i = 0; i < n;) {
        const QChar c = format[i];
        if (c == QLatin1Char('0')) {
            if (zeroPending) out += QLatin1Char('0');
            zeroPending = true;
            ++i;
        } else if (c == QLatin1Char('d') || c == QLatin1Char('h') || c == QLatin1Char('H')) {
            if (haveField) return QStringLiteral("bad serial format");
            haveField = true;
            int run = 0;
            while (i + run < n && format[i + run] == c)
                ++run;
            QString digits
                = c == QLatin1Char('d') ? QString::number(value) : QString::number(uint(value), 16);
            if (c == QLatin1Char('H')) digits = digits.toUpper();
            if (digits.size() > run)
                digits = digits.right(run);
            else if (zeroPending)
                digits = digits.rightJustified(run, QLatin1Char('0'));
            zeroPending = false;
            out += digits;
            i += run;
        } else if (c == QLatin1Char('\'')) {
            flushZero();
            i = int(CopyQuoted(format, i, out));
        } else {
            flushZero();
            out += c;
            ++i;
        }
    }
    flushZero();
    return out;
}

QString FormatCutSetting(const QString& format, const CutSettingFields& fields)
{
    QString out;
    const int n = int(format.size());
    auto readNumber = [&](int& i, bool& present) {
        int v = 0;
        present = false;
        while (i < n && format[i].isDigit()) {
            v = v * 10 + format[i].digitValue();
            present = true;
            ++i;
        }
        return v;
    };
    for (int i = 0; i < n;) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            i = int(CopyQuoted(format, i, out));
        } else if (c == QLatin1Char('C')) {
            ++i;
            if (i < n && format[i] == QLatin1Char('I')) ++i;
            bool present = false;
            readNumber(i, present);
        } else if (c == QLatin1Char('L')) {
            ++i;
            bool hasStart = false, hasCount = false;
            int start = readNumber(i, hasStart);
            int count = -1;
            if (i < n && format[i] == QLatin1Char(',')) {
                ++i;
                count = readNumber(i, hasCount);
            }
            while (i < n && (format[i].isDigit() || format[i] == QLatin1Char(',')))
                ++i;
            const int len = int(fields.deviceName.size());
            if (!hasStart || start >= len) start = 0;
            if (!hasCount || start + count > len) count = len - start;
            out += fields.deviceName.mid(start, count);
        } else if (c == QLatin1Char('s') || c == QLatin1Char('S')) {
            if (fields.hasOperation) {
                out += QLocale::system().toString(double(fields.speed * fields.speedScale), 'g', 6);
                if (c == QLatin1Char('S')) out += QLatin1Char(' ') + fields.speedUnit;
            }
            ++i;
        } else if (c == QLatin1Char('c')) {
            if (fields.hasOperation) out += fields.name;
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}
