#pragma once

// Small pieces of G-code text generation shared by the custom protocol and
// the template expansion.

#include <QByteArray>
#include <QList>

// The value rounded to the number of decimals, half away from zero, in
// double precision.
float RoundToDecimals(float value, int decimals);

// Appends the text's pieces to the list: text runs alternating with a line
// break and the blanks or tabs that indent the next line (a carriage return
// and a line feed are two pieces). With joinFirst the first piece continues
// the list's last element. Returns the list.
QList<QByteArray> AppendTextPieces(QList<QByteArray>& list, const QByteArray& text, bool joinFirst);
