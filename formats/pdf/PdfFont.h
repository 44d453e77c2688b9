#pragma once

#include <QByteArray>
#include <QHash>
#include <QPainterPath>
#include <QRawFont>
#include <QString>

#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// One font of a page's resources as the text operators draw it: the glyph
// outlines of the font program the file embeds, read through QRawFont
// (TrueType, OpenType and CFF programs, and whatever else the toolkit's
// font engine reads), placed by the widths the file gives its glyphs.
// Fonts the file only names, and programs that do not read, draw nothing;
// the caller counts what they leave out.
class PdfFont
{
public:
    // Decodes a stream of the document (the font program, its CMaps).
    using StreamReader = std::function<std::string(QPDFObjectHandle stream)>;

    PdfFont(QPDFObjectHandle font, const StreamReader& read);

    // Whether the glyphs of the font can be drawn.
    bool IsReadable() const { return readable; }
    // Why not, for the log.
    const QString& Problem() const { return problem; }

    // One character code of a shown string and the bytes it took.
    struct Code
    {
        uint32_t value = 0;
        int bytes = 1;
    };
    std::vector<Code> Codes(const std::string& text) const;
    // The glyph of a code in text space (1 is the font size, y up); empty
    // for a blank or a code without a glyph.
    QPainterPath Outline(uint32_t code) const;
    // The advance of a code in thousandths of the font size.
    double Width(uint32_t code) const;

private:
    void ReadSimple(QPDFObjectHandle font, QPDFObjectHandle descriptor, const StreamReader& read);
    void ReadComposite(QPDFObjectHandle font, const StreamReader& read);
    bool LoadProgram(QPDFObjectHandle descriptor, const StreamReader& read);
    void ReadToUnicode(QPDFObjectHandle font, const StreamReader& read);
    void ReadEncoding(QPDFObjectHandle font);
    quint32 GlyphIndex(uint32_t code) const;
    quint32 GlyphForUnicode(uint32_t unicode) const;

    bool readable = false;
    QString problem;
    bool composite = false;
    QRawFont raw;
    // The program is TrueType (it has glyf outlines): its cmap subtables
    // map simple fonts' codes.
    bool trueType = false;
    QByteArray cmap;
    int cmap30 = -1;
    int cmap10 = -1;
    int cmap31 = -1;
    // Simple fonts: code to Unicode from the encoding (Differences over
    // the base encoding), when the file gives one.
    bool hasEncoding = false;
    uint32_t encodingUnicode[256] = {};
    // Composite fonts: CID to glyph index (empty: the identity).
    std::vector<quint16> cidToGid;
    bool cidIsGlyph = true;
    QHash<uint32_t, uint32_t> toUnicode;
    // Widths in thousandths of the font size.
    int firstChar = 0;
    std::vector<double> widths;
    std::map<uint32_t, double> cidWidths;
    double defaultWidth = 0.0;
    mutable QHash<quint32, QPainterPath> outlines;
};

// The Unicode value of a glyph name of the Adobe glyph list's common Latin
// part, "uniXXXX" and "uXXXX[XX]" included; 0 when unknown.
uint32_t PdfGlyphNameUnicode(const QByteArray& name);

// Where the subtable of a platform and encoding starts in a TrueType cmap
// table; -1 when there is none.
int FindCmapSubtable(const QByteArray& cmap, int platform, int encoding);
// The glyph of a character code through that subtable (formats 0, 4, 6 and
// 12); 0 when it maps none.
quint32 CmapGlyph(const QByteArray& cmap, int subtableOffset, uint32_t code);
