/*
 * Takes a header value such as "text/plain; charset=utf-8" apart in one pass from left to right.
 * The text before the first semicolon is stored first; a loop then reads one name and value per
 * round. Each round that goes on moves the index past an equals sign or a semicolon, so the loop
 * ends on malformed text too, and whatever could be read is returned without an error.
 */
#include "vision/http/HttpContentType.h"

namespace {

// Skips a comment that starts at i; returns the position after its ")" (the
// end when there is none).
qsizetype skipComment(const QString& text, qsizetype i)
{
    const qsizetype close = text.indexOf(QLatin1Char(')'), i);
    return close < 0 ? text.size() : close + 1;
}

} // namespace

QMap<QString, QString> parseContentType(const QString& value)
{
    QMap<QString, QString> result;
    const qsizetype firstSemicolon = value.indexOf(QLatin1Char(';'));
    result.insert(QString(), value.left(firstSemicolon < 0 ? value.size() : firstSemicolon).trimmed());
    if (firstSemicolon < 0) return result;
    qsizetype i = firstSemicolon + 1;
    const qsizetype n = value.size();
    while (i < n) {
        const qsizetype equals = value.indexOf(QLatin1Char('='), i);
        const qsizetype semicolon = value.indexOf(QLatin1Char(';'), i);
        // In "a/b; foo; x=1" the semicolon after foo comes before the equals sign, so foo is
        // skipped and x is read next.
        if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
            // An empty parameter, or one without a value.
            if (semicolon < 0) break;
            i = semicolon + 1;
            continue;
        }
        const QString name = value.mid(i, equals - i).trimmed().toLower();
        i = equals + 1;
        // Spaces must go before the test for a quote, or a quoted value after a space would keep
        // its quote marks.
        while (i < n && value.at(i).isSpace())
            ++i;
        QString parsed;
        if (i < n && value.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                const QChar c = value.at(i);
                if (c == QLatin1Char('\\')) {
                    if (i + 1 >= n) {
                        // A backslash at the very end stops the parse.
                        result.insert(name, parsed);
                        return result;
                    }
                    parsed += value.at(i + 1);
                    i += 2;
                } else if (c == QLatin1Char('"')) {
                    ++i;
                    break;
                } else {
                    parsed += c;
                    ++i;
                }
            }
            // Whatever follows a quoted value up to the next ";" is ignored.
            const qsizetype next = value.indexOf(QLatin1Char(';'), i);
            // An unclosed quote has left i at n; no semicolon is found, and the text read so far
            // is kept.
            i = next < 0 ? n : next + 1;
        } else {
            while (i < n && value.at(i) != QLatin1Char(';')) {
                if (value.at(i) == QLatin1Char('(')) {
                    i = skipComment(value, i);
                    continue;
                }
                parsed += value.at(i);
                ++i;
            }
            // Dropping the comment from "utf-8 (x)" leaves a space behind. Quoted values keep
            // their outer spaces.
            parsed = parsed.trimmed();
            if (i < n) ++i;
        }
        // A later duplicate replaces the earlier value.
        if (!name.isEmpty()) result.insert(name, parsed);
    }
    return result;
}
