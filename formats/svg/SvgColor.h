#pragma once

#include <QColor>
#include <QString>

struct SvgColorKeyword
{
    const char* name;
    QRgb rgb;
};

// The 147 colour keywords of SVG (the extended colour keywords of CSS,
// "gray" and "grey" both), in lower case.
const SvgColorKeyword* SvgColorKeywords();
constexpr int SvgColorKeywordCount = 147;

// Looks the lower-cased name up in the keywords; the colour is left alone
// when it is none of them.
bool SvgColorByName(const QString& name, QColor& colour);

// "#rgb", "#rrggbb" (any count of hex digits is read as one number),
// "rgb(r, g, b)" with integers or percentages clamped to 0..255, or a
// keyword. Only red, green and blue are written; alpha stays as it was.
bool ParseSvgColor(const QString& text, QColor& colour);
// A "stroke" or "fill" value: a colour, or "undefined" for black.
bool ParseSvgPaint(const QString& text, QColor& colour);
// Scans "name:value" declarations for the stroke and fill colours. A stroke
// colour ends the scan (as does an unreadable stroke); a fill colour is
// kept until a later fill or stroke replaces it. True when a colour was
// found; noPaint is set when none was and a fill of "none" was seen.
bool ParseStyleDeclarations(const QString& text, QColor& colour, bool& noPaint, bool* strokeFound = nullptr,
    bool* fillFound = nullptr);
