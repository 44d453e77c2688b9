/*
 * Builds small one-page PDFs in memory, imports them through PDFTranslator and compares the box of
 * each imported path with where the glyph should land. Most documents come from PdfWithFont, which
 * takes a content string and a FontMaker that creates the font inside the new document; ImportWith
 * then yields paths, messages and a group. Expected boxes are either worked out by hand for a
 * square glyph or measured from a font file with QRawFont. The last test skips the import and
 * checks the glyph name and cmap functions directly.
 */
#include "FormatsTestSupport.h"
#include "PdfTestSupport.h"

#include "formats/pdf/PDFTranslator.h"
#include "formats/pdf/PdfFont.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>

namespace {

// Millimetres in one point, about 0.3528. Expected positions are worked out in points and
// multiplied by this before they are compared with imported shapes.
constexpr double Pt = 25.4 / 72.0;
const QString DejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
const QString Liberation = QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");

// Gives an empty array when the file can't be opened, so a caller has to assert that the result
// isn't empty before it embeds it as a font.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ---- A CFF font program written here: glyph "A" is the square from
// (100, 100) to (600, 600) in thousandths of the em.

void CharStringNumber(QByteArray& out, int v)
{
    // Type 2 charstring numbers take one byte from -107 to 107 and two bytes out to 1131 either
    // way. 100 becomes the single byte 239.
    if (v >= -107 && v <= 107) {
        out.append(char(v + 139));
    } else if (v >= 108 && v <= 1131) {
        // 500 leaves 392 after taking off 108, which is 1 * 256 + 136, so the bytes are 248 and
        // 136.
        out.append(char(((v - 108) >> 8) + 247));
        out.append(char((v - 108) & 0xFF));
    } else {
        // The negative form stores the magnitude: -500 also leaves 392 and gives 252 and 136.
        // Values must stay within -1131 to 1131, because beyond that the first byte leaves the
        // range kept for these forms.
        out.append(char(((-v - 108) >> 8) + 251));
        out.append(char((-v - 108) & 0xFF));
    }
}

// A DICT integer in its five-byte form, so that offsets keep their size.
QByteArray DictInt(int v)
{
    // The byte 29 announces a four-byte big-endian integer. SquareCff relies on the result being
    // five bytes whatever the value is.
    QByteArray out(1, char(29));
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((v >> shift) & 0xFF));
    return out;
}

// Packs items as a CFF INDEX: a two-byte count, the offset size, one more offset than there are
// items, then the data end to end. The single item "Square" takes 2 + 1 + 4 + 6 = 13 bytes.
QByteArray Index(const QList<QByteArray>& items)
{
    QByteArray out;
    out.append(char(items.size() >> 8)).append(char(items.size() & 0xFF));
    // An empty INDEX is the count alone. Writing an offset size after it would shift everything
    // that follows.
    if (items.isEmpty()) return out;
    out.append(char(2));
    // CFF counts offsets from the byte before the data, so the first is 1 and the last is the data
    // size plus 1. At two bytes each they limit the data to 65534 bytes.
    int offset = 1;
    auto put = [&](int v) { out.append(char(v >> 8)).append(char(v & 0xFF)); };
    put(offset);
    for (const QByteArray& item : items) {
        offset += int(item.size());
        put(offset);
    }
    for (const QByteArray& item : items)
        out += item;
    return out;
}

// Assembles the font in the order CFF prescribes: header, names, top DICT, strings and global
// subroutines follow one another directly, while the charset, the charstrings and the private DICT
// are found through offsets in the top DICT.
QByteArray SquareCff()
{
    // The font needs a glyph 0, and a lone endchar (14) makes an empty one. That leaves the square
    // as glyph 1.
    QByteArray notdef(1, char(14));
    QByteArray square;
    // One rmoveto (21) to the first corner, then three rlineto (5), each relative to the point
    // before. The fourth side isn't drawn: ending the glyph closes the outline.
    for (const auto& [x, y, op] :
        { std::tuple { 100, 100, 21 }, { 500, 0, 5 }, { 0, 500, 5 }, { -500, 0, 5 } }) {
        CharStringNumber(square, x);
        CharStringNumber(square, y);
        square.append(char(op));
    }
    square.append(char(14));
    const QByteArray header = QByteArray::fromHex("01000401");
    const QByteArray names = Index({ "Square" });
    const QByteArray strings = Index({});
    const QByteArray globals = Index({});
    // Glyph 1 has the standard string 34, "A".
    const QByteArray charset = QByteArray::fromHex("000022");
    const QByteArray charStrings = Index({ notdef, square });
    // Operators 20 and 21 are the default and nominal widths. Neither charstring states a width,
    // so both glyphs take the default of 600.
    const QByteArray privateDict = DictInt(600) + char(20) + DictInt(0) + char(21);
    auto top = [&](int charsetAt, int charStringsAt, int privateAt) {
        return DictInt(charsetAt) + char(15) + DictInt(charStringsAt) + char(17)
            + DictInt(int(privateDict.size())) + DictInt(privateAt) + char(18);
    };
    // The top DICT holds offsets that depend on its own size. Measuring it with zeros works
    // because DictInt has a fixed length, so the real offsets take the same room.
    const int topSize = int(Index({ top(0, 0, 0) }).size());
    // With a 4-byte header, 13 bytes of names, a 30-byte top DICT INDEX and two empty INDEXes of 2
    // bytes, the charset starts at 51, the charstrings at 54 and the private DICT at 80. Any
    // change to the order of the parts in the return statement has to be made here too.
    const int charsetAt = int(header.size() + names.size()) + topSize + int(strings.size() + globals.size());
    const int charStringsAt = charsetAt + int(charset.size());
    const int privateAt = charStringsAt + int(charStrings.size());
    return header + names + Index({ top(charsetAt, charStringsAt, privateAt) }) + strings + globals + charset
        + charStrings + privateDict;
}

// ---- Documents of one page whose resources name the font /F1.

using FontMaker = std::function<QPDFObjectHandle(QPDF& pdf)>;

// The font maker is called with the document being built, because the objects it makes must belong
// to that same QPDF. The page has no /Rotate and its box starts at the origin, so points in the
// content are points on the page.
QByteArray PdfWithFont(const std::string& content, const FontMaker& font)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
    // An empty maker leaves the /Font dictionary without /F1, which is how a test gets content
    // that names a missing font.
    if (font) fonts.replaceKey("/F1", font(pdf));
    resources.replaceKey("/Font", fonts);
    QPDFObjectHandle page
        = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 400 400] >>"));
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", pdf.newStream(content));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    return PdfBytes(pdf);
}

// Makes a font descriptor with the program embedded under the given key: /FontFile2 for TrueType,
// /FontFile3 for the formats that must also name their /Subtype. An empty subtype leaves that
// entry out.
QPDFObjectHandle Descriptor(QPDF& pdf, const char* key, const QByteArray& program, const std::string& subtype)
{
    QPDFObjectHandle stream = pdf.newStream(program.toStdString());
    if (!subtype.empty()) stream.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName(subtype));
    QPDFObjectHandle descriptor = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /FontDescriptor /FontName /Embedded /Flags 32 /FontBBox [0 -200 1000 1000] /ItalicAngle 0 "
        "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>"));
    descriptor.replaceKey(key, stream);
    return descriptor;
}

// Returns a maker rather than a font because the document doesn't exist yet. The string is
// captured by value, since the maker runs after this call has returned.
FontMaker SquareFont(const std::string& extra = std::string())
{
    return [extra](QPDF& pdf) {
        // Widths: the blank 250, "A" 600.
        std::string widths = "[250";
        // Codes 33 to 64 are filled with zeros so that the array has one entry for each code from
        // 32 to 65, 34 in all, and the 600 lands on "A".
        for (int c = 33; c < 65; ++c)
            widths += " 0";
        widths += " 600]";
        QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Font /Subtype /Type1 /BaseFont /Square /FirstChar 32 /LastChar 65 /Widths " + widths
            + " /Encoding /WinAnsiEncoding " + extra + " >>"));
        font.replaceKey("/FontDescriptor", Descriptor(pdf, "/FontFile3", SquareCff(), "/Type1C"));
        return font;
    };
}

// One box per path, in the order of Paths(). The tests compare by index, so they also require one
// path per visible glyph, in drawing order.
QList<Rect2> GlyphBoxes(const ImportResult& r)
{
    QList<Rect2> boxes;
    for (PathShape* p : r.Paths())
        boxes.append(ExactBounds(p));
    return boxes;
}

// Google Test makes a new fixture for each test, so both scoped members last for exactly one test
// and are gone before the next.
class PdfText : public ::testing::Test
{
protected:
    ScopedLayerTable layers;
    ScopedPreferences prefs;
};

TEST_F(PdfText, TextStatePlacesTheGlyphs)
{
    struct Case
    {
        const char* name;
        std::string content;
        // Each square's lower left corner, width and height, in points.
        QList<std::tuple<double, double, double, double>> squares;
    };
    // At size 100 the square is 50 points wide, starts 10 right of and above the pen, and "A"
    // advances 60. So -400 in TJ adds 40 and puts the second square at 60 + 40 + 10 = 110; word
    // spacing of 20 puts it at 60 + 25 + 20 + 10 = 115; the double quote's character spacing of 10
    // puts it at 80, one leading of 120 lower.
    const Case cases[] = {
        { "a move", "BT /F1 100 Tf 10 20 Td (A) Tj ET", { { 20, 30, 50, 50 } } },
        { "the advance", "BT /F1 100 Tf (AA) Tj ET", { { 10, 10, 50, 50 }, { 70, 10, 50, 50 } } },
        { "adjustments of TJ", "BT /F1 100 Tf [(A) -400 (A)] TJ ET",
            { { 10, 10, 50, 50 }, { 110, 10, 50, 50 } } },
        { "character spacing", "BT /F1 100 Tf 5 Tc (AA) Tj ET", { { 10, 10, 50, 50 }, { 75, 10, 50, 50 } } },
        { "word spacing after a blank", "BT /F1 100 Tf 20 Tw (A A) Tj ET",
            { { 10, 10, 50, 50 }, { 115, 10, 50, 50 } } },
        { "horizontal scaling", "BT /F1 100 Tf 50 Tz (AA) Tj ET", { { 5, 10, 25, 50 }, { 35, 10, 25, 50 } } },
        { "rise", "BT /F1 100 Tf 7 Ts (A) Tj ET", { { 10, 17, 50, 50 } } },
        { "invisible text still advances", "BT /F1 100 Tf 3 Tr (A) Tj 0 Tr (A) Tj ET",
            { { 70, 10, 50, 50 } } },
        { "next line", "BT /F1 100 Tf 120 TL (A) Tj T* (A) Tj ET",
            { { 10, 10, 50, 50 }, { 10, -110, 50, 50 } } },
        { "quote", "BT /F1 100 Tf 120 TL (A) ' ET", { { 10, -110, 50, 50 } } },
        { "double quote", "BT /F1 100 Tf 120 TL 5 10 (AA) \" ET",
            { { 10, -110, 50, 50 }, { 80, -110, 50, 50 } } },
        { "TD sets the leading", "BT /F1 100 Tf 0 -50 TD (A) Tj T* (A) Tj ET",
            { { 10, -40, 50, 50 }, { 10, -90, 50, 50 } } },
        { "text matrix", "BT /F1 100 Tf 2 0 0 2 0 100 Tm (A) Tj ET", { { 20, 120, 100, 100 } } },
        { "current matrix", "q 1 0 0 1 100 0 cm BT /F1 50 Tf (A) Tj ET Q", { { 105, 5, 25, 25 } } },
        { "q and Q keep the font size", "BT /F1 100 Tf q /F1 50 Tf Q (A) Tj ET", { { 10, 10, 50, 50 } } },
        { "BT resets the text matrix", "BT /F1 100 Tf 50 50 Td ET BT (A) Tj ET", { { 10, 10, 50, 50 } } },
    };
    for (const Case& c : cases) {
        PDFTranslator translator;
        const ImportResult r = ImportWith(translator, PdfWithFont(c.content, SquareFont()));
        // Stops the test here when nothing was imported, before the boxes are read from the
        // result.
        ASSERT_TRUE(r.group()) << c.name;
        const QList<Rect2> boxes = GlyphBoxes(r);
        ASSERT_EQ(boxes.size(), c.squares.size()) << c.name;
        for (qsizetype i = 0; i < boxes.size(); ++i) {
            const auto [x, y, width, height] = c.squares[i];
            // The y axis isn't flipped: imported shapes are expected to have it pointing up from
            // the page's lower left corner, as in the PDF.
            EXPECT_NEAR(boxes[i].x, x * Pt, 1e-3) << c.name << " " << i;
            EXPECT_NEAR(boxes[i].y, y * Pt, 1e-3) << c.name << " " << i;
            EXPECT_NEAR(boxes[i].width, width * Pt, 1e-3) << c.name << " " << i;
            EXPECT_NEAR(boxes[i].height, height * Pt, 1e-3) << c.name << " " << i;
        }
        EXPECT_TRUE(r.messages.isEmpty()) << c.name;
    }
}

TEST_F(PdfText, GlyphsTakeTheColourOfTheirPaint)
{
    PDFTranslator translator;
    const ImportResult r = ImportWith(translator,
        PdfWithFont("BT /F1 100 Tf 1 0 0 rg 0 0 1 RG (A) Tj 1 Tr (A) Tj 2 Tr (A) Tj ET", SquareFont()));
    ASSERT_EQ(r.Paths().size(), 3);
    // Fill is red and stroke is blue. Mode 0 fills, mode 1 strokes, and mode 2 does both but must
    // still give a single path, in the fill colour.
    const QRgb expected[] = { qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(255, 0, 0) };
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(r.Paths()[i]->GetLayer()) << i;
        EXPECT_EQ(r.Paths()[i]->GetLayer()->colour.rgb(), expected[i]) << i;
        EXPECT_TRUE(r.Paths()[i]->IsClosed()) << i;
    }
}

// The ink of each glyph of a string as the font file gives it: its box in
// points for the size, from the pen at (x, y).
QList<Rect2> ExpectedInk(const QString& fontFile, const QString& text, double size, double x, double y)
{
    // At a pixel size of 1000 the outlines and advances come in thousandths of the em, the unit of
    // PDF widths. Hinting is turned off because it could move outlines off their true scale.
    const QRawFont raw(fontFile, 1000, QFont::PreferNoHinting);
    QList<Rect2> boxes;
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
    double pen = x;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        const QRectF ink = raw.pathForGlyph(glyphs[i]).boundingRect();
        // A glyph without ink, such as a blank, adds no box, just as it gives no path, but the pen
        // below still moves past it.
        if (!ink.isEmpty()) {
            const double k = size / 1000.0;
            // QRawFont outlines have y pointing down, so the values are subtracted and bottom
            // becomes the lower edge. At size 24 with the baseline at 100, an ink top of -700
            // lands at 100 + 16.8 = 116.8 points.
            boxes.append(
                Rect2::FromCoords(float((pen + ink.left() * k) * Pt), float((y - ink.bottom() * k) * Pt),
                    float((pen + ink.right() * k) * Pt), float((y - ink.top() * k) * Pt)));
        }
        pen += advances[i].x() * size / 1000.0;
    }
    return boxes;
}

// Compares the four edges rather than width and height, so each edge has to be within the
// tolerance by itself. A failed count ends this function but not the test that called it.
void ExpectBoxes(const QList<Rect2>& actual, const QList<Rect2>& expected, double tolerance, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (qsizetype i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, tolerance) << what << " " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, tolerance) << what << " " << i;
        EXPECT_NEAR(actual[i].Right(), expected[i].Right(), tolerance) << what << " " << i;
        EXPECT_NEAR(actual[i].Bottom(), expected[i].Bottom(), tolerance) << what << " " << i;
    }
}

TEST_F(PdfText, TrueTypeAndOpenTypeProgramsGiveTheirOutlines)
{
    const QByteArray liberation = ReadFile(Liberation);
    const QByteArray dejavu = ReadFile(DejaVu);
    ASSERT_FALSE(liberation.isEmpty());
    ASSERT_FALSE(dejavu.isEmpty());
    const QString text = QStringLiteral("Hello");

    // A simple TrueType font in WinAnsiEncoding, with the font's widths.
    const FontMaker simple = [&](QPDF& pdf) {
        const QRawFont raw(Liberation, 1000, QFont::PreferNoHinting);
        std::string widths = "[";
        // Gives 95 widths, one for each code from /FirstChar 32 to /LastChar 126. A wrong count
        // would shift the advances away from their letters.
        for (char32_t c = 32; c < 127; ++c) {
            const QList<quint32> g = raw.glyphIndexesForString(QString::fromUcs4(&c, 1));
            widths += " " + std::to_string(raw.advancesForGlyphIndexes(g).value(0).x());
        }
        widths += " ]";
        QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Font /Subtype /TrueType /BaseFont /LiberationSans /FirstChar 32 /LastChar 126 /Widths "
            + widths + " /Encoding /WinAnsiEncoding >>"));
        font.replaceKey("/FontDescriptor", Descriptor(pdf, "/FontFile2", liberation, ""));
        return font;
    };
    // An OpenType program behind a composite font: two-byte glyph numbers.
    const QRawFont dejavuRaw(DejaVu, 1000, QFont::PreferNoHinting);
    const QList<quint32> glyphs = dejavuRaw.glyphIndexesForString(text);
    const QList<QPointF> advances = dejavuRaw.advancesForGlyphIndexes(glyphs);
    std::string codes;
    std::string cidWidths = "[";
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        // Setting bit 16 forces five hex digits, and dropping the first leaves four with leading
        // zeros: glyph 0x2b becomes 1002b, then 002b. Identity-H reads exactly two bytes per code.
        codes += QByteArray::number(glyphs[i] | 0x10000, 16).mid(1).toStdString();
        // Each /W entry is a glyph number and its width in brackets. The l of "Hello" comes twice
        // and is written twice with the same width. As /DW is 0, a width that isn't found would
        // leave the pen in place and show up as a misplaced box.
        cidWidths += " " + std::to_string(glyphs[i]) + " [" + std::to_string(advances[i].x()) + "]";
    }
    cidWidths += " ]";
    const FontMaker composite = [&](QPDF& pdf) {
        QPDFObjectHandle cid = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << /Registry (Adobe) "
            "/Ordering (Identity) /Supplement 0 >> /DW 0 /W "
            + cidWidths + " >>"));
        cid.replaceKey("/FontDescriptor", Descriptor(pdf, "/FontFile3", dejavu, "/OpenType"));
        QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H >>"));
        QPDFObjectHandle descendants = QPDFObjectHandle::newArray();
        descendants.appendItem(cid);
        font.replaceKey("/DescendantFonts", descendants);
        return font;
    };

    {
        PDFTranslator translator;
        const ImportResult r
            = ImportWith(translator, PdfWithFont("BT /F1 24 Tf 72 100 Td (Hello) Tj ET", simple));
        ExpectBoxes(GlyphBoxes(r), ExpectedInk(Liberation, text, 24, 72, 100), 0.005, "TrueType");
        EXPECT_TRUE(r.messages.isEmpty());
    }
    {
        PDFTranslator translator;
        const ImportResult r
            = ImportWith(translator, PdfWithFont("BT /F1 24 Tf 72 100 Td <" + codes + "> Tj ET", composite));
        ExpectBoxes(GlyphBoxes(r), ExpectedInk(DejaVu, text, 24, 72, 100), 0.005, "OpenType");
        EXPECT_TRUE(r.messages.isEmpty());
    }
}

TEST_F(PdfText, TextDrawnThroughTheToolkitsPdfWriter)
{
    // The toolkit embeds a subset of the font as a composite TrueType font.
    const int id = QFontDatabase::addApplicationFont(DejaVu);
    ASSERT_GE(id, 0);
    QByteArray bytes;
    {
        // The scope matters: the painter is destroyed before the writer and the buffer, which
        // finishes the PDF, and only then are the bytes complete enough to import.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // At 72 dots per inch a painter unit is one point, so the pixel size of 50 is also the
        // size in points. With no margins the painter's origin is the corner of the page.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(400, 400), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
        font.setPixelSize(50);
        // ExpectedInk adds up plain advances, so kerning would move the second letter away from
        // its expected place.
        font.setKerning(false);
        font.setHintingPreference(QFont::PreferNoHinting);
        painter.setFont(font);
        painter.drawText(QPointF(72, 300), QStringLiteral("Hi"));
    }
    PDFTranslator translator;
    const ImportResult r = ImportWith(translator, bytes);
    ASSERT_TRUE(r.group());
    EXPECT_TRUE(r.messages.isEmpty());
    // The baseline 300 points from the top of the 400 point page.
    ExpectBoxes(GlyphBoxes(r), ExpectedInk(DejaVu, QStringLiteral("Hi"), 50, 72, 100), 0.02, "toolkit");
}

TEST_F(PdfText, UnreadableFontsAreCountedOnce)
{
    const FontMaker named = [](QPDF& pdf) {
        return pdf.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    };
    const FontMaker broken = [](QPDF& pdf) {
        QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Font /Subtype /TrueType /BaseFont /Broken /FirstChar 65 /LastChar 65 "
            "/Widths [600] >>"));
        font.replaceKey("/FontDescriptor", Descriptor(pdf, "/FontFile2", "not a font program", ""));
        return font;
    };
    // A composite font with a predefined character map other than Identity-H, and with no
    // descendant fonts.
    const FontMaker otherCMap = [](QPDF& pdf) {
        return pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /UniJIS-UCS2-H /DescendantFonts [] >>"));
    };
    // The array of TJ holds two strings, each counted as a piece, so with the two Tj the message
    // must say 4. The filled square shows that the rest of the page is still imported.
    const std::string content = "0 0 10 10 re f BT /F1 12 Tf (one) Tj (two) Tj [(three) 5 (four)] TJ ET";
    const struct
    {
        const char* name;
        FontMaker font;
    } cases[] = { { "not embedded", named }, { "a program that does not read", broken },
        { "a character map not read", otherCMap }, { "no such font", nullptr } };
    for (const auto& c : cases) {
        PDFTranslator translator;
        const ImportResult r = ImportWith(translator, PdfWithFont(content, c.font));
        ASSERT_TRUE(r.group()) << c.name;
        EXPECT_EQ(r.Paths().size(), 1) << c.name << ": the square still comes in";
        // Four pieces are left out, yet there must be one message: the count is gathered over the
        // whole import and not reported string by string.
        ASSERT_EQ(r.messages.size(), 1) << c.name;
        EXPECT_TRUE(r.messages[0].warning) << c.name;
        EXPECT_EQ(r.messages[0].title, QStringLiteral("PDF Import"));
        EXPECT_EQ(r.messages[0].text,
            QStringLiteral(
                "4 piece(s) of text were left out: the file does not embed their font, or its font "
                "could not be read."))
            << c.name;
    }
    // Nothing but such text: the warning, and nothing imported.
    PDFTranslator translator;
    const ImportResult r = ImportWith(translator, PdfWithFont("BT /F1 12 Tf (one) Tj ET", named));
    EXPECT_FALSE(r.shape);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_TRUE(r.messages[0].text.startsWith(QStringLiteral("1 piece(s)")));
}

TEST(PdfFontTables, GlyphNamesAndCmapSubtables)
{
    const struct
    {
        const char* name;
        // The expected code point, with 0 for a name that has none. The table covers listed names,
        // the uni and u forms with hex digits, and a suffix after a dot, which is ignored: "a.sc"
        // gives the code of "a".
        uint32_t unicode;
    } names[]
        = { { "A", 0x41 }, { "space", 0x20 }, { "eacute", 0xE9 }, { "Zcaron", 0x17D }, { "uni20AC", 0x20AC },
              { "u1F600", 0x1F600 }, { "a.sc", 0x61 }, { "quoteright", 0x2019 }, { "g123", 0 }, { "", 0 } };
    for (const auto& n : names)
        EXPECT_EQ(PdfGlyphNameUnicode(n.name), n.unicode) << n.name;

    // The fonts' own tables against the toolkit's mapping.
    const QRawFont raw(Liberation, 100);
    ASSERT_TRUE(raw.isValid());
    const QByteArray cmap = raw.fontTable("cmap");
    // Platform 3, encoding 1 is the Windows Unicode subtable. The result is passed on to
    // CmapGlyph, and -1 means there is no such subtable, as the pair 7, 7 shows below.
    const int unicode = FindCmapSubtable(cmap, 3, 1);
    ASSERT_GE(unicode, 0);
    for (const char32_t c : { U'A', U'z', U'0', U'\u00e9', U'\u20ac' }) {
        const QList<quint32> expected = raw.glyphIndexesForString(QString::fromUcs4(&c, 1));
        EXPECT_EQ(CmapGlyph(cmap, unicode, c), expected.value(0)) << uint32_t(c);
    }
    // A character the subtable doesn't map gives glyph 0, the missing glyph, rather than an error.
    EXPECT_EQ(CmapGlyph(cmap, unicode, 0x10FFFF), 0u);
    EXPECT_EQ(FindCmapSubtable(cmap, 7, 7), -1);
    // The length is given because the literal contains zero bytes, at which the array would
    // otherwise end. The four bytes announce one subtable but hold no record for it, and the
    // answer must still be glyph 0.
    EXPECT_EQ(CmapGlyph(QByteArray("\0\0\0\1", 4), 0, 65), 0u) << "a table too short";
}

} // namespace
