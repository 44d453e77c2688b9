#pragma once

#include <QByteArray>
#include <QHash>
#include <QPainterPath>
#include <QRawFont>
#include <QString>

#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ImportBudget;

// One font of a page's resources as the text operators draw it: the glyph
// outlines of the font program the file embeds, read through QRawFont
// (TrueType, OpenType and CFF programs, and whatever else the toolkit's
// font engine reads), placed by the widths the file gives its glyphs.
// Fonts the file only names, and programs that do not read, draw nothing;
// the caller counts what they leave out.
//
// Reading a font spends the import's budget, when there is one, by what it
// reads (each token of a CMap, each element of a width array) and holds
// there what it keeps (the program, its tables, the outlines it made), so
// that a font of a small file cannot run longer or hold more than the
// import may. Code tables are filled range by range, each code once
// however the ranges overlap: a CMap of 100,000 ranges of 65,536 codes
// each costs its text, not their product.
class PdfFont
{
public:
    // Decodes a stream of the document (the font program, its CMaps).
    using StreamReader = std::function<std::string(QPDFObjectHandle stream)>;

    PdfFont(QPDFObjectHandle font, const StreamReader& read, ImportBudget* budget = nullptr);
    ~PdfFont();
    PdfFont(const PdfFont&) = delete;
    PdfFont& operator=(const PdfFont&) = delete;

    // Codes are one byte (simple fonts) or two (composite ones): the code
    // tables hold as many entries.
    static constexpr uint32_t CompositeCodes = 1u << 16;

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
    void ReadCidWidths(QPDFObjectHandle w);
    quint32 GlyphIndex(uint32_t code) const;
    quint32 GlyphForUnicode(uint32_t unicode) const;
    uint32_t UnicodeOf(uint32_t code) const;
    // Spending and holding; false once the budget stopped the import.
    bool Spend(qint64 units) const;
    bool Hold(qint64 bytes) const;
    void Give(qint64 bytes) const;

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
    // Code to Unicode from the ToUnicode CMap (0: none); empty without one.
    std::vector<uint32_t> toUnicode;
    // Widths in thousandths of the font size.
    int firstChar = 0;
    std::vector<double> widths;
    // Composite fonts: a CID's width, NaN where /W gives none.
    std::vector<float> cidWidths;
    double defaultWidth = 0.0;
    mutable QHash<quint32, QPainterPath> outlines;
    ImportBudget* budget = nullptr;
    // What the font holds in the budget, given back when it goes.
    mutable qint64 held = 0;
};

// A run of codes of a CMap or a width array, in the order the file gives
// them: codes from lo to hi take value, counting up from it when counts is
// set (a bfrange), else all the same (a width).
struct PdfCodeRange
{
    uint32_t lo = 0;
    uint32_t hi = 0;
    double value = 0.0;
    bool counts = false;
};

// Writes the ranges into a table of as many codes as it holds (codes past
// it are left out), a later range taking the codes it shares with an
// earlier one, each code written once: the ranges are taken last first, and
// a code already written is stepped over by a union-find of the next one
// free. What it costs is the codes and the ranges, not their product.
template<class T> void FillPdfCodeRanges(std::vector<T>& table, const std::vector<PdfCodeRange>& ranges);

// The entries of a ToUnicode CMap's bfchar and bfrange sections as ranges,
// in file order; each token spends a step of the budget (null: none) and
// each range holds its bytes there (the caller gives them back), and the
// reading ends where the budget stops it.
std::vector<PdfCodeRange> ParsePdfToUnicode(const QByteArray& text, ImportBudget* budget = nullptr);

// The Unicode value of a glyph name of the Adobe glyph list's common Latin
// part, "uniXXXX" and "uXXXX[XX]" included; 0 when unknown.
uint32_t PdfGlyphNameUnicode(const QByteArray& name);

// Where the subtable of a platform and encoding starts in a TrueType cmap
// table; -1 when there is none.
int FindCmapSubtable(const QByteArray& cmap, int platform, int encoding);
// The glyph of a character code through that subtable (formats 0, 4, 6 and
// 12); 0 when it maps none.
quint32 CmapGlyph(const QByteArray& cmap, int subtableOffset, uint32_t code);
