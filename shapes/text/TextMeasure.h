#pragma once

#include "shapes/text/CharacterMetrics.h"
#include "shapes/text/KXFont.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <memory>
#include <optional>
#include <vector>

// What both measures share: a system font's characters measured one and
// two at a time (CharacterMetrics). A run of characters measures as the sum
// of its characters and of its neighbours' kerning, which the shaping
// applies pair by pair: the widths of all the prefixes of a line come from
// one pass over it instead of a measure of each prefix from its start. A
// line whose characters shape one by one, or one longer than the font's
// own arithmetic reaches (some 8,000 em at the layout's size), is measured
// that way whole as well.
class RunMeasure
{
public:
    explicit RunMeasure(const QFont& font);

    // Whether the line's characters shape one by one: its sums are then
    // what the font's shaping of it measures.
    bool Simple(const QString& text) const { return characters->Simple(text); }

    // The width of each run of the first j + 1 characters alone (as a string
    // of them measures), and of each run of the first i + 1 characters
    // within the whole string (the kerning with the next one included).
    std::vector<double> prefixWidths(const QString& text) const;
    std::vector<double> runningWidths(const QString& text) const;
    // The width of the string, and whether the font measures it itself
    // (false: past the reach of its arithmetic).
    double width(const QString& text, bool& fontReaches) const;
    // Whether no string of so many characters can pass the reach of a
    // font whose widest character is so wide.
    static bool SurelyReaches(qsizetype characters, double widest)
    {
        return double(characters) * widest < FontReach;
    }
    // The ink of a line, its width and its left edge, from each character's
    // own.
    double inkWidthAndLeft(const QString& text, double& left) const;
    double charWidth(QChar c) const { return characters->CharWidth(c); }

    // Past this many pixels the font's arithmetic (26.6 fixed point) is
    // left to these sums.
    static constexpr double FontReach = double(1 << 24);

private:
    double single(QChar c) const;
    double pair(QChar a, QChar b) const;

    std::shared_ptr<CharacterMetrics> characters;
    // The widest a character of the font can be, letter spacing included.
    double widest;
};

// Measures strings in one font, in pixels of the size set on it (the QFont's
// for a system font, TextFormat::pixelSize for an SHX one). Holds a private
// copy of the font; build one per layout pass. Whole-pixel results.
class TextMeasure
{
public:
    explicit TextMeasure(const KXFont& font);

    // Width of the first length characters; -1 the whole string.
    int textWidth(const QString& text, int length = -1) const;
    // textWidth(text, i + 1) for every character i, in one pass.
    std::vector<int> runningWidths(const QString& text) const;
    int charWidth(QChar c) const;
    int ascent() const;
    int capHeight() const;
    int descent() const;
    int height() const;
    int strikeOutPos() const;

private:
    const RunMeasure& Runs() const;
    bool SurelyReaches(qsizetype characters) const;

    KXFont font;
    bool isShx = false;
    std::optional<QFontMetrics> metrics;
    mutable std::optional<RunMeasure> runs;
};

// The same with fractional results, plus ink and line-spacing queries.
class TextMeasureF
{
public:
    explicit TextMeasureF(const KXFont& font);

    double textWidth(const QString& text, int length = -1) const;
    // textWidth(text, j + 1) for every character j, in one pass.
    std::vector<double> prefixWidths(const QString& text) const;
    double charWidth(QChar c) const;
    double ascent() const;
    double capHeight() const;
    double lineSpacing() const;
    double strikeOutPos() const;
    // Ink width without side bearings (an SHX font has none).
    double tightWidth(const QString& text, int length = -1) const;
    double tightWidthAndLeft(const QString& text, double& left) const;
    // Longer lines take their ink from their characters' own.
    static constexpr qsizetype InkByFontUpTo = 4096;

private:
    const RunMeasure& Runs() const;
    bool SurelyReaches(qsizetype characters) const;

    KXFont font;
    bool isShx = false;
    std::optional<QFontMetricsF> metrics;
    mutable std::optional<RunMeasure> runs;
};

// The advance of each prefix of text in an SHX font, as TextFormat::TextWidth
// measures the first j + 1 characters, from the pen the format holds.
std::vector<float> ShxPrefixWidths(const TextFormat& format, const QString& text);

// Half away from zero: 2.5 gives 3, -2.5 gives -3.
int RoundHalfAway(double v);
