#pragma once

#include <QChar>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRawFont>
#include <QRectF>
#include <QString>
#include <QtGlobal>

#include <memory>

// What a system font's characters measure and where they stand, taken one
// and two at a time and kept for the font (for the thread, as GlyphOutlines
// keeps their outlines): the shaping of a run of characters that shape one
// by one (no ligature, mark, joining or right-to-left script) places and
// measures each as it does alone, kerned pair by pair with its neighbours.
// A line of such characters is then measured and placed from these sums in
// one pass, exactly as the font's shaping of the whole line measures and
// places it, without the font library reading each glyph of it again
// (which it does at the layout's size, caching none). Any other line is
// left to the font's shaping of it whole.
class CharacterMetrics
{
public:
    // The measures of the font, shared while someone holds them.
    static std::shared_ptr<CharacterMetrics> Of(const QFont& font);

    // As QFontMetricsF measures: a character alone (shaped, its letter
    // spacing included), what a pair measures beyond its two characters
    // alone (their kerning), its glyph's box (boundingRect(QChar)), and its
    // advance unshaped (horizontalAdvance(QChar)).
    double Advance(QChar c);
    double Kerning(QChar a, QChar b);
    QRectF Ink(QChar c);
    double CharWidth(QChar c);

    // As QPainterPath::addText places glyphs (design metrics): the glyph of
    // a character drawn alone, null when it is not one glyph at the origin
    // on the baseline; how far the second of a pair stands from the first.
    struct Glyph
    {
        QRawFont font;
        quint32 index = 0;
    };
    const Glyph* GlyphOf(QChar c);
    double Step(QChar a, QChar b);
    // Whether every character and every pair of neighbours of the line
    // shapes one by one: its measures and glyphs are then the sums of
    // theirs.
    bool Simple(const QString& line);

private:
    explicit CharacterMetrics(const QFont& font);
    struct Pair
    {
        bool simple = false;
        double step = 0.0;
    };
    const Pair& PairOf(QChar a, QChar b);

    QFont font;
    QFontMetricsF metrics;
    QHash<char16_t, double> advances;
    QHash<char16_t, double> charWidths;
    QHash<quint32, double> kernings;
    QHash<char16_t, QRectF> inks;
    // Null: not one glyph.
    QHash<char16_t, std::shared_ptr<Glyph>> glyphs;
    QHash<quint32, Pair> pairs;
};
