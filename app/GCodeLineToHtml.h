#pragma once

#include <QString>

// Colours G-code for display with the current theme's syntax colours: each
// word (a letter or symbol with its number) in the colour of its letter,
// comments in italics, the controller's escape runs in their own colour and
// unprintable characters as "\x" codes. Lines are separated by "\n".
//
// annotate spaces the words out and appends a plain-language hint to lines
// with well-known G and M codes. tokenForm gives, instead of HTML, the
// compact text a list delegate paints: "\r[" colour "\r" text for a coloured
// run and "\r[I" colour "\r" text for an italic one, lines joined by "\n".
// Text is HTML-escaped in both forms.
QString GCodeLineToHtml(const QString& text, bool annotate, bool tokenForm);
