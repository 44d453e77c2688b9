#pragma once

#include "core/Point2.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class PathShape;

// One glyph of an SHX font: its shape number, its definition bytes (the name
// split off) and that name (Latin-1, as the file holds it). Both are views
// of the font's one copy of its file: a glyph costs its fields, whatever its
// definition's length and however definitions overlap.
struct ShxGlyph
{
    uint16_t code = 0;
    int32_t length = 0;
    QByteArray name;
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
    // Definition bytes run since the count was last taken (subshapes' at
    // every call), for the layout gauge.
    qint64 ran = 0;
};

// An SHX single-stroke font: the glyph list and code map read from a compiled
// shapes, bigfont or unifont file, the interpreter that turns a glyph's bytes
// into strokes, and the metrics derived from "X" and "Xj". Copies share the
// glyph data and the file's bytes the glyphs view (implicitly shared
// containers): a glyph list is valid with the font it came from; the pen
// state is per copy.
class TextFormat
{
public:
    // What a glyph may call: subshapes nested at most this deep, and at most
    // this many definition bytes run for one glyph, its subshapes' counted
    // at every call. A font whose glyph calls itself, directly or through
    // others, or passes either bound (a glyph calling itself ten times
    // sixteen deep runs 10^16 glyphs) is not loaded: its fan-out, not only
    // its depth, would hold up every layout of it. Real fonts compose a
    // glyph of a few parts a level or two deep.
    static constexpr int MaxSubshapeDepth = 16;
    static constexpr qint64 MaxGlyphBytes = qint64(1) << 16;

    // Reads a whole font file. False, with a debug line for truncated
    // definitions, when the file is not a font this reader knows, or when a
    // glyph passes the bounds above; problem, when given, then says why.
    bool Load(const QByteArray& file, QString* problem = nullptr);

    // Lays a string out from the origin; the caller owns the open-stroke
    // path, scaled to output units (and slanted when italic). Each glyph's
    // strokes are counted with the layout gauge as it is drawn: when the
    // gauge says stop, the path holds the glyphs drawn before.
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
    // The file's bytes, which every glyph's definition and name view: kept
    // once, shared by the copies.
    QByteArray source;
    // A view of the file's bytes.
    QByteArray Bytes(qsizetype offset, qsizetype size) const;
    // Whether the definitions hold more bytes together than the file: some
    // overlap, and a walk of each would cost more than the file holds.
    bool Overlapping() const;
    bool LoadKind(QString* problem);
    bool LoadShapes(const QByteArray& file, QString* problem);
    bool LoadBigFont(const QByteArray& file, QString* problem);
    bool LoadUniFont(const QByteArray& file, QString* problem);
    void SplitNames(bool skipInfoRecord);
    // The names split, checks what the glyphs call and takes the metrics;
    // false with the problem when a glyph passes the bounds.
    bool Finish(bool skipInfoRecord, QString* problem);
    // Why a glyph may not be drawn (a cycle of subshapes, one nested too
    // deep, or too much to run); empty when every glyph may.
    QString SubshapeProblem() const;
    // What the glyphs no call can name (codes past 255) run, for a font
    // whose definitions overlap: for each definition, the sum of what its
    // calls run, and whether one nests too deep or cannot be drawn, taken
    // along the commands from its start in time that grows with the file,
    // not with the definitions' bytes together. runOf(glyph) walks a glyph
    // a call names (false when it may not be drawn).
    struct Calls
    {
        qint64 run = 0;
        bool tooDeep = false;
        // The first glyph called that may not be drawn; -1 for none.
        qsizetype undrawable = -1;
    };
    bool OverlappingCalls(const std::vector<qsizetype>& definitionOf,
        const std::function<bool(qsizetype glyph, qint64& run, int& depth)>& runOf, std::vector<Calls>& calls,
        QString& problem) const;
    float Advance(const QString& text, bool withSpacing) const;
};
