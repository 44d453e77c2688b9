#pragma once

#include "shapes/text/KXFont.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <optional>

// Measures strings in one font, in pixels of the size set on it (the QFont's
// for a system font, TextFormat::pixelSize for an SHX one). Holds a private
// copy of the font; build one per layout pass. Whole-pixel results.
class TextMeasure
{
public:
    explicit TextMeasure(const KXFont& font);

    // Width of the first length characters; -1 the whole string.
    int textWidth(const QString& text, int length = -1) const;
    int charWidth(QChar c) const;
    int ascent() const;
    int capHeight() const;
    int descent() const;
    int height() const;
    int strikeOutPos() const;

private:
    KXFont font;
    bool isShx = false;
    std::optional<QFontMetrics> metrics;
};

// The same with fractional results, plus ink and line-spacing queries.
class TextMeasureF
{
public:
    explicit TextMeasureF(const KXFont& font);

    double textWidth(const QString& text, int length = -1) const;
    double charWidth(QChar c) const;
    double ascent() const;
    double capHeight() const;
    double lineSpacing() const;
    double strikeOutPos() const;
    // Ink width without side bearings (an SHX font has none).
    double tightWidth(const QString& text, int length = -1) const;
    double tightWidthAndLeft(const QString& text, double& left) const;

private:
    KXFont font;
    bool isShx = false;
    std::optional<QFontMetricsF> metrics;
};

// Half away from zero: 2.5 gives 3, -2.5 gives -3.
int RoundHalfAway(double v);
