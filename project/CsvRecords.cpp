#include "project/CsvRecords.h"

namespace {

bool IsLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

} // namespace

QStringList SplitCsvRecords(const QString& text)
{
    QStringList records;
    const qsizetype n = text.size();
    bool inQuotes = false;
    qsizetype begin = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'"') {
            // A doubled quote is a literal one and leaves the state alone.
            if (i + 1 < n && text.at(i + 1) == u'"') {
                i += 2;
                continue;
            }
            inQuotes = !inQuotes;
            ++i;
            continue;
        }
        if (!inQuotes && IsLineBreak(c)) {
            records.append(text.mid(begin, i - begin));
            while (i < n && IsLineBreak(text.at(i)))
                ++i;
            begin = i;
            continue;
        }
        ++i;
    }
    if (begin < n) records.append(text.mid(begin));
    return records;
}

QStringList SplitCsvFields(const QString& record)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    const qsizetype n = record.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = record.at(i);
        if (c == u',') {
            fields.append(field);
            field.clear();
            quoted = false;
            ++i;
        } else if (c == u'"') {
            // An empty quoted field; read as a doubled quote it would
            // become a lone quote character.
            if (field.isEmpty() && !quoted && i + 1 < n && record.at(i + 1) == u'"'
                && (i + 2 == n || record.at(i + 2) == u',')) {
                quoted = true;
                i += 2;
                continue;
            }
            if (i + 1 < n && record.at(i + 1) == u'"') {
                field += u'"';
                i += 2;
                continue;
            }
            // A quoted run up to the next lone quote, which is dropped; text
            // after it continues the same field.
            quoted = true;
            ++i;
            while (i < n) {
                if (record.at(i) == u'"') {
                    if (i + 1 < n && record.at(i + 1) == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += record.at(i);
                ++i;
            }
        } else {
            field += c;
            ++i;
        }
    }
    if (!field.isEmpty() || quoted || (n > 0 && record.at(n - 1) == u',')) fields.append(field);
    return fields;
}
