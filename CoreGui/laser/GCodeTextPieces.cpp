/*
 * Rounds numbers and cuts text into runs and line breaks without losing a character: the pieces
 * joined together give the text again.
 */
#include "CoreGui/laser/GCodeTextPieces.h"

#include <cmath>

float RoundToDecimals(float value, int decimals)
{
    static const double powers[10] = { 1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9 };
    const double scale = powers[decimals < 0 ? 0 : (decimals > 9 ? 9 : decimals)];
    return float(std::round(double(value) * scale) / scale);
}

QList<QByteArray> AppendTextPieces(QList<QByteArray>& list, const QByteArray& text, bool joinFirst)
{
    bool first = true;
    auto close = [&](QByteArray& piece) {
        if (piece.isEmpty()) return;
        if (first && joinFirst && !list.isEmpty())
            list.last().append(piece);
        else
            list.append(piece);
        first = false;
        piece.clear();
    };
    QByteArray piece;
    bool lineStart = false;
    // "a", CR, LF, two blanks and "b" become four pieces: "a", CR, LF with the blanks, and "b".
    // Empty pieces are never added, so joinFirst still applies to a text that starts with a line
    // break.
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            close(piece);
            lineStart = true;
            piece.append(c);
        } else if (!lineStart || c == ' ' || c == '\t') {
            piece.append(c);
        } else {
            close(piece);
            lineStart = false;
            piece.append(c);
        }
    }
    close(piece);
    return list;
}
