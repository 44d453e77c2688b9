#pragma once

#include "core/Point2.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <cstdint>

class PathShape;

// One glyph of an SHX font: its shape number, its definition bytes (the name
// split off) and that name.
struct ShxGlyph
{
    uint16_t code = 0;
    int32_t length = 0;
    QString name;
    QByteArray bytes;
};

// Interpreter state of the shape bytes, in font units.
struct ShxPen
{
    float vectorScale = 1.0f;
    QList<Point2> stack;
    float x = 0.0f;
    float y = 0.0f;
    bool down = true;
    bool drawing = true;
};

// An SHX single-stroke font: the glyph list and code map read from a compiled
// shapes, bigfont or unifont file, the interpreter that turns a glyph's bytes
// into strokes, and the metrics derived from "X" and "Xj". Copies share the
// glyph data (implicitly shared containers); the pen state is per copy.
class TextFormat
{
public:
    // Nesting limit of subshape references: a font whose glyphs refer to
    // themselves or to each other in a cycle stops there.
    static constexpr int MaxSubshapeDepth = 16;

    // Reads a whole font file. False, with a debug line for truncated
    // definitions, when the file is not a font this reader knows.
    bool Load(const QByteArray& file);

    // Lays a string out from the origin; the caller owns the open-stroke
    // path, scaled to output units (and slanted when italic).
    PathShape* RenderText(const QString& text);
    // Interprets one glyph (by list position) into path, or only moves the
    // pen when path is null.
    void RenderGlyph(int position, PathShape* path, ShxPen& state, int depth = 0) const;
    // Advance of the text in output units, letter spacing after every glyph
    // included; the pen is left where it was.
    float TextWidth(const QString& text) const;
    float CharAdvance(uint16_t code) const;
    void ComputeMetrics();
    bool HasGlyph(uint16_t code) const { return index.contains(code); }

    void setPixelSize(int n);
    void setItalic(bool on) { italic = on; }
    void setLetterSpacing(float value) { letterSpacing = value; }

    QString name;
    QString secondName;
    QList<ShxGlyph> glyphs;
    QMap<uint16_t, int32_t> index;
    ShxPen pen;
    // Height of the rendered "X" and the extra height of "Xj", in font units.
    float above = 0.0f;
    float below = 0.0f;
    float xWidth = 0.0f;
    float letterSpacing = 0.0f;
    int32_t pixelSize = 100;
    float scale = 1.0f;
    bool italic = false;

private:
    bool LoadShapes(const QByteArray& file);
    bool LoadBigFont(const QByteArray& file);
    bool LoadUniFont(const QByteArray& file);
    void SplitNames(bool skipInfoRecord);
    float Advance(const QString& text, bool withSpacing) const;
};
