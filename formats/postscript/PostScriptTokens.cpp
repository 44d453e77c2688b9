/*
 * Scans the line once, byte by byte, gathering plain characters into a pending token that white
 * space, '/', '(' or "<<" closes before the next token starts.
 */
#include "formats/postscript/PostScriptTokens.h"

#include <cctype>

void SplitPostScriptLine(const QByteArray& line, QList<QByteArray>& tokens)
{
    tokens.reserve(tokens.size() + 8);
    QByteArray current;
    auto flush = [&] {
        if (!current.isEmpty()) tokens.append(current);
        current.clear();
    };
    const qsizetype size = line.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = line[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            flush();
        } else if (c == '/') {
            flush();
            current = "/";
        } else if (c == '(') {
            flush();
            // A ')' right after a backslash does not close the string; with no closing ')' the
            // rest of the line becomes the token and the scan ends.
            qsizetype end = i + 1;
            while (end < size && !(line[end] == ')' && line[end - 1] != '\\'))
                ++end;
            QByteArray text = line.mid(i, end < size ? end - i + 1 : size - i);
            text.replace("\\(", "(");
            text.replace("\\)", ")");
            tokens.append(text);
            i = end < size ? end : size;
        } else if (c == '<' && i + 1 < size && line[i + 1] == '<') {
            flush();
            qsizetype end = line.indexOf('>', i + 2);
            // Without a '>' the span runs to the end of the line.
            if (end < 0) end = size - 1;
            else if (end + 1 < size && line[end + 1] == '>') ++end;
            tokens.append(line.mid(i, end - i + 1));
            i = end;
        } else {
            current.append(c);
        }
    }
    flush();
}
