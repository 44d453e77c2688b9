#include "tools/filedialog/FileDialogInstructions.h"

#include <limits>

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')
        || c == QLatin1Char('\v') || c == QLatin1Char('\f');
}

// Leading blanks and a sign, then digits up to the first other character; no
// digits give 0 and a value out of range stops at the type's limit.
template<typename Int> Int leadingInteger(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    constexpr qint64 highest = std::numeric_limits<Int>::max();
    constexpr qint64 lowest = std::numeric_limits<Int>::min();
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        const int digit = text.at(i).unicode() - '0';
        if (negative) {
            value = value < (lowest + digit) / 10 ? lowest : value * 10 - digit;
        } else {
            value = value > (highest - digit) / 10 ? highest : value * 10 + digit;
        }
    }
    return Int(value);
}

QString withoutTrailingBlanks(QString line)
{
    qsizetype end = line.size();
    while (end > 0 && isBlank(line.at(end - 1)))
        --end;
    line.truncate(end);
    return line;
}

} // namespace

FileDialogInstructions FileDialogInstructions::parse(const QByteArray& text)
{
    FileDialogInstructions instructions;
    // QString::fromUtf8 drops a leading byte-order mark.
    const QString whole = QString::fromUtf8(text);
    for (const QString& line : whole.split(QLatin1Char('\n'))) {
        for (qsizetype at = 0; at == 0 || at < line.size(); at += LinePieceLength) {
            const QString piece = withoutTrailingBlanks(line.mid(at, LinePieceLength));
            if (piece.size() >= 2 && piece.at(1) == QLatin1Char(':'))
                instructions.take(piece.at(0), piece.mid(2));
        }
    }
    return instructions;
}

void FileDialogInstructions::take(QChar letter, const QString& value)
{
    switch (letter.unicode()) {
    case 'H':
        owner = leadingInteger<qint64>(value);
        break;
    case 'M':
        save = value.startsWith(QLatin1Char('S'));
        break;
    case 'O':
        severalFiles = value.startsWith(QLatin1Char('M'));
        break;
    case 'T':
        title = value.left(TitleLength);
        break;
    case 'E':
        defaultSuffix = value.left(SuffixLength);
        break;
    case 'F': {
        const QString filters = value.left(FiltersLength);
        filterFields = filters.isEmpty() ? QStringList() : filters.split(QLatin1Char('|'));
        break;
    }
    case 'I':
        filterIndex = leadingInteger<qint32>(value);
        break;
    case 'P':
        folder = value.left(PathLength);
        break;
    case 'N':
        fileName = value.left(PathLength);
        break;
    default:
        break;
    }
}

QStringList FileDialogInstructions::nameFilters() const
{
    QStringList filters;
    // A display text without its pattern list is no filter.
    for (qsizetype i = 0; i + 1 < filterFields.size(); i += 2) {
        const QString& display = filterFields.at(i);
        const QString patterns = QString(filterFields.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' '));
        const QString own = QLatin1Char('(') + patterns + QLatin1Char(')');
        filters << (display.endsWith(own) ? display : display + QLatin1Char(' ') + own);
    }
    return filters;
}
