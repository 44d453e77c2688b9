#pragma once

#include "shapes/text/TextFormat.h"

#include <QChar>
#include <QPainterPath>
#include <QtGlobal>

#include <memory>

class PathShape;
class QFont;
class QRawFont;

// The outlines of glyphs, each drawn once for its font, style and size and
// shared by every character and every text that shows it: drawing a glyph
// (the font library reading and hinting its outline, or the SHX interpreter
// running its bytes) is what a layout costs most, and a text of 100,000
// characters holds a few dozen distinct glyphs. A layout places the shared
// outlines; what it makes of them is point for point what drawing each
// character anew made.
//
// The outlines of one thread are kept together (fonts belong to the thread
// that made them) up to MaxHeldElements points; past that the oldest set is
// let go, while layouts that still hold some of its outlines keep them.
namespace GlyphOutlines {

using Outline = std::shared_ptr<const QPainterPath>;

// One character drawn alone at the origin in a system font, as
// QPainterPath::addText draws it: what a glyph placed on an arc or along a
// path shows.
Outline OfCharacter(const QFont& font, QChar c);

// A character of several code units (a letter and its marks, a pair of
// surrogates) drawn alone at the origin, as addText draws it.
Outline OfText(const QFont& font, const QString& text);

// A glyph of a shaped run, at the origin, as the font draws it for addText.
Outline OfGlyph(const QRawFont& font, quint32 glyph);

// A character of an SHX font rendered alone (TextFormat::RenderText of that
// one character): its strokes, scaled and slanted, and the pen as the render
// leaves it.
struct ShxCharacter
{
    std::shared_ptr<const PathShape> strokes;
    ShxPen pen;
    // Definition bytes the render ran.
    qint64 ran = 0;
};
ShxCharacter OfShxCharacter(TextFormat& format, QChar c);

// Glyphs drawn on this thread since it started (each a miss of the set):
// tests count the work a layout does by it.
qint64 Draws();

// The points every outline of this thread's set may hold, past which the
// set is let go.
constexpr qint64 MaxHeldElements = qint64(1) << 21;

} // namespace GlyphOutlines
