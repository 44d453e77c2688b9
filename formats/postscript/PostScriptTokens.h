#pragma once

#include <QByteArray>
#include <QList>

// Cuts one line of Illustrator body text or content-stream text into tokens,
// appended to tokens in order: white space separates them, a '/' starts a new
// one, a parenthesised string is one token with its parentheses (its escaped
// parentheses unescaped) and a "<<" ... ">>" span is one token.
void SplitPostScriptLine(const QByteArray& line, QList<QByteArray>& tokens);
