#pragma once

#include <QByteArray>

// The path elements of count 8-unit squares on a 10-unit grid, a thousand
// to a row, each on a line of its own: 52 bytes a square, the drawing that
// fills an import's budget with its tree and its shapes.
inline QByteArray SvgSquares(int count)
{
    QByteArray paths;
    paths.reserve(qsizetype(count) * 53);
    for (int i = 0; i < count; ++i) {
        const QByteArray x = QByteArray::number(i % 1000 * 10);
        const QByteArray y = QByteArray::number(i / 1000 * 10);
        const QByteArray x8 = QByteArray::number(i % 1000 * 10 + 8);
        const QByteArray y8 = QByteArray::number(i / 1000 * 10 + 8);
        paths += "<path d=\"M" + x + " " + y + "L" + x8 + " " + y + "L" + x8 + " " + y8 + "L" + x + " " + y8
            + "z\"/>\n";
    }
    return paths;
}
