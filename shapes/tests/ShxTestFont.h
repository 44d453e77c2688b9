#pragma once

#include "shapes/text/KXFont.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QtEndian>

// Builds compiled SHX files in memory: a shapes-kind font with an optional
// information record, each glyph given as its name and its shape bytes.
struct ShxFontBuilder
{
    struct Glyph
    {
        quint16 code;
        QByteArray name;
        QByteArray bytes;
    };

    QByteArray fontName = "TESTFONT";
    bool withInfo = true;
    QList<Glyph> glyphs;

    static void Put16(QByteArray& out, quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    }

    QByteArray Shapes() const
    {
        QByteArray out("AutoCAD-86 shapes 1.0\r\n\x1a", 24);
        Put16(out, 0);
        Put16(out, 0);
        QList<QByteArray> defs;
        QList<quint16> codes;
        if (withInfo) {
            codes.append(0);
            defs.append(fontName + QByteArray("\0\x08\x03\x00\x00", 5));
        }
        for (const Glyph& g : glyphs) {
            codes.append(g.code);
            defs.append(g.name + QByteArray(1, '\0') + g.bytes);
        }
        Put16(out, quint16(defs.size()));
        for (qsizetype i = 0; i < defs.size(); ++i) {
            Put16(out, codes[i]);
            Put16(out, quint16(defs[i].size()));
        }
        for (const QByteArray& d : defs)
            out += d;
        return out;
    }

    QByteArray Unifont() const
    {
        QByteArray out("AutoCAD-86 unifont 1.0\r\n\x1a", 25);
        char b[4];
        qToLittleEndian(quint32(glyphs.size() + 1), b);
        out.append(b, 4);
        Put16(out, quint16(fontName.size() + 7));
        out += fontName + QByteArray("\0\x08\x03\x00\x00\x00\x00", 7);
        for (const Glyph& g : glyphs) {
            Put16(out, g.code);
            const QByteArray def = g.name + QByteArray(1, '\0') + g.bytes;
            Put16(out, quint16(def.size()));
            out += def;
        }
        return out;
    }

    // A bigfont whose index entry i names codes[i] and the definition of[i]
    // (name, a 0 byte and the shape bytes), so that codes may share one.
    static QByteArray Bigfont(
        const QList<quint16>& codes, const QList<int>& of, const QList<QByteArray>& definitions)
    {
        QByteArray out("AutoCAD-86 bigfont 1.0\r\n\x1a", 25);
        Put16(out, quint16(codes.size()));
        Put16(out, quint16(codes.size()));
        Put16(out, 0);
        QList<quint32> offsets;
        quint32 at = quint32(out.size() + 8 * codes.size());
        for (const QByteArray& d : definitions) {
            offsets.append(at);
            at += quint32(d.size());
        }
        for (qsizetype i = 0; i < codes.size(); ++i) {
            Put16(out, codes[i]);
            Put16(out, quint16(definitions[of[i]].size()));
            char b[4];
            qToLittleEndian(offsets[of[i]], b);
            out.append(b, 4);
        }
        for (const QByteArray& d : definitions)
            out += d;
        return out;
    }

    static QByteArray Bytes(std::initializer_list<int> values)
    {
        QByteArray b;
        for (int v : values)
            b.append(char(v));
        return b;
    }

    // "X" is 6 wide and 8 tall with an advance of 8; "j" reaches 3 below the
    // baseline, so the font's cap height is 8 and its descender 3.
    static ShxFontBuilder Basic()
    {
        ShxFontBuilder f;
        f.glyphs.append({ 'X', "X", Bytes({ 8, 6, 8, 2, 8, -6, 0, 1, 8, 6, -8, 2, 8, 2, 0, 0 }) });
        f.glyphs.append({ 'j', "j", Bytes({ 2, 8, 1, 0, 1, 8, 0, -3, 2, 8, 2, 3, 0 }) });
        return f;
    }
};

// An SHX font named name whose "X" draws strokes strokes up, a vertex each:
// a text in it costs what its glyphs draw, whatever its length. Empty when
// the font did not load.
inline KXFont StrokeFont(const QString& name, int strokes)
{
    ShxFontBuilder builder;
    builder.glyphs.append({ 'X', "X", QByteArray(strokes, char(0x14)) + ShxFontBuilder::Bytes({ 0 }) });
    KXFont font;
    font.flags = KXFont::Shx;
    font.name = name;
    if (!font.format.Load(builder.Shapes())) return KXFont();
    return font;
}
