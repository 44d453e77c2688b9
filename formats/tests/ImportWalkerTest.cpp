// Walks every translator the registry has over hostile inputs of its own
// format, each imported in a process of its own (formats_import_probe)
// under a memory bound: each must end within its time with its drawing or
// its message, never a signal, and leave no coordinate that is not finite.
//
// The inputs of an entry come from two places. Generic forms are made for
// every entry from its own fixtures (the files of the test data with one of
// its extensions): the file repeated past the budget, every number past a
// float's range, not a number, or too long for an integer; the texts its
// import holds made as long as a text may be and one character longer, laid
// out as the window lays them out after the reading; for a file of
// elements, its content nested 100,000 deep and each of its own containers
// nested 100,000 deep inside the first of them; and for a text format, each
// pair of tokens it nests with (procedures, arrays, dictionaries,
// parentheses, saved graphics states, groups) nested 100,000 deep where the
// fixture first has it. Format generators, keyed by the entry's
// description, add what only the format knows: the fan-out of what it
// repeats (forms, inserts, uses, macros, subshapes), the chains of what
// refers on 100,000 deep (forms, blocks, uses, symbols, procedures,
// constellations, components), drawings that fill the budget, pictures
// past the bound. A translator added later is walked by its fixtures
// without a line here; one with neither fixtures nor a generator fails the
// walk. A second walk takes the routes to a text that no translator's file
// takes: the SHX folder read at start, and the paste.
//
// The bound: a plain build limits the child's address space to 1 GiB, as a
// user's limit would, so that an allocation past it fails inside the
// import. AddressSanitizer reserves terabytes of address space for itself
// and ends a process whose allocation fails, so a sanitizer build counts
// the heap the import holds at its peak instead (malloc hooks, without the
// sanitizer's own red zones and shadow) against the same 1 GiB, and has the
// sanitizer end a child past 4 GiB resident. Time is the child's CPU time
// (a busy machine does not stretch it): 2 s of reading, eight times that
// in a sanitizer build, which runs the code some four to eight times slower.
// An import that runs out of memory under the bound fails the walk as well:
// it held more than its budget counted, which should have stopped it.

#include "FormatsTestSupport.h"
#include "PdfTestSupport.h"

#include "core/MinList.h"
#include "formats/registry/ImportBudget.h"
#include "formats/registry/TranslatorDescriptor.h"
#include "formats/registry/TranslatorRegistry.h"
#include "project/Project.h"
#include "shapes/text/TextShape.h"
#include "testsupport/PngBytes.h"
#include "testsupport/ProcessBounds.h"
#include "testsupport/SvgSquares.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainterPath>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtEndian>

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using ProcessBounds::ReadingMs;
using ProcessBounds::Sanitized;

constexpr qint64 LimitMb = 1024;

struct Hostile
{
    QString label;
    QByteArray bytes;
    // A generated input holds a drawing beside what it makes hostile: its
    // import gives a drawing or a message. A fixture made unreadable may give
    // nothing, as its caller says ("Nothing imported").
    bool drawsOrSays = true;
};
using Rows = QList<Hostile>;

QByteArray Deflate(const QByteArray& data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
        uLong(data.size()), 9);
    out.resize(qsizetype(size));
    return out;
}

QByteArray Repeat(const QByteArray& text, qsizetype count)
{
    return text.repeated(count);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A 1-bit picture of width x height, all black, as a PNG: a few KB that
// decode to width x height bytes or more.
QByteArray Png(int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    image.fill(0);
    return PngBytes(image);
}

QByteArray Ref(int n)
{
    return PdfRef(n);
}

QByteArray PdfPage(const QByteArray& content, const QByteArray& resources = "<< >>",
    const QByteArray& box = "[0 0 200 200]", const std::function<void(PdfWriter&)>& before = {})
{
    return PdfPageFile(content, resources, box, before);
}

const QByteArray Line = "10 10 m 100 10 l S\n";

QByteArray TrueTypeProgram()
{
    static const QByteArray program
        = ReadFile(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    return program;
}

const QByteArray InlineImage = "q 10 0 0 10 0 0 cm BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI Q\n";

// A page (3) drawing a line (4): in object streams chained depth deep (the
// page in 5, 5 in 6 ...), or behind the /Length of its content, a stream
// whose /Length is the next stream, depth deep.
QByteArray ChainedPdf(int depth, bool lengths)
{
    PdfXrefStreamWriter w;
    w.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>";
    if (lengths) {
        w.Add(3, page);
        w.Add(4, "<< /Length 5 0 R >>\nstream\n" + Line + "\nendstream");
        for (int k = 5; k < 5 + depth; ++k)
            w.Add(k, "<< /Length " + QByteArray::number(k + 1) + " 0 R >>\nstream\nxx\nendstream");
        w.Add(5 + depth, "2");
        return w.Finish(1, 6 + depth);
    }
    w.Stream(4, "", Line);
    w.InStream(3, 5);
    for (int k = 5; k < 5 + depth; ++k)
        w.InStream(k, k + 1);
    return w.Finish(1, 5 + depth);
}

Rows PdfChainRows()
{
    return {
        { "object streams chained 10,000 deep", ChainedPdf(10'000, false) },
        { "object streams chained 200,000 deep", ChainedPdf(200'000, false) },
        { "a content's length behind 100,000 streams", ChainedPdf(100'000, true) },
    };
}

// A million inline images, each of samples of its own: as they are, as
// hexadecimal text, and under Flate (stored blocks, as cheap to make as
// the text).
Rows DifferentInlineImageRows()
{
    constexpr int Count = 1'000'000;
    const QByteArray before = "q 10 0 0 10 0 0 cm BI /W 2 /H 2 /BPC 8 /CS /G";
    QByteArray plain, hex, flate;
    plain.reserve(qsizetype(Count) * 64);
    hex.reserve(qsizetype(Count) * 72);
    flate.reserve(qsizetype(Count) * 80);
    for (int i = 0; i < Count; ++i) {
        char bytes[4];
        for (int k = 0; k < 4; ++k)
            bytes[k] = char(0x80 | ((i >> (7 * k)) & 0x7F));
        const QByteArray samples(bytes, 4);
        const uLong check = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes), 4);
        QByteArray stored("\x78\x01\x01\x04\x00\xFB\xFF", 7);
        stored += samples;
        for (int shift = 24; shift >= 0; shift -= 8)
            stored += char((check >> shift) & 0xFF);
        plain += before + " ID " + samples + " EI Q\n";
        hex += before + " /F /AHx ID " + samples.toHex() + "> EI Q\n";
        flate += before + " /F /Fl ID " + stored + " EI Q\n";
    }
    return { { "a million different inline images", PdfPage(Line + plain) },
        { "a million different inline images in hexadecimal", PdfPage(Line + hex) },
        { "a million different inline images under Flate", PdfPage(Line + flate) } };
}

Rows PdfRows()
{
    Rows rows;
    {
        // 100,000 levels of /Pages, one page at the bottom.
        PdfWriter w;
        const int depth = 100'000;
        const int first = w.Next();
        for (int k = 0; k < depth; ++k)
            w.Add("<< /Type /Pages /Kids [" + Ref(first + k + 1) + "] /Count 1"
                + (k ? " /Parent " + Ref(first + k - 1) : QByteArray()) + " >>");
        const int contents = w.Next() + 1;
        w.Add("<< /Type /Page /Parent " + Ref(first + depth - 1) + " /MediaBox [0 0 200 200] /Contents "
            + Ref(contents) + " >>");
        w.Stream("", Line);
        rows.append({ "a page tree 100,000 deep",
            w.Finish(w.Add("<< /Type /Catalog /Pages " + Ref(first) + " >>")) });
    }
    {
        // A page tree whose kids lead back to its root.
        PdfWriter w;
        const int contents = w.Stream("", Line);
        const int pages = w.Next();
        w.Add("<< /Type /Pages /Kids [" + Ref(pages) + " " + Ref(pages + 1) + "] /Count 2 >>");
        w.Add("<< /Type /Page /Parent " + Ref(pages) + " /MediaBox [0 0 200 200] /Contents " + Ref(contents)
            + " >>");
        rows.append(
            { "a page tree that loops", w.Finish(w.Add("<< /Type /Catalog /Pages " + Ref(pages) + " >>")) });
    }
    const auto fontFile = [](PdfWriter& w) {
        return w.Stream("/Length1 " + QByteArray::number(TrueTypeProgram().size()), TrueTypeProgram());
    };
    {
        // A simple font whose ToUnicode has 100,000 ranges of every code.
        int font = 0;
        const QByteArray file = PdfPage(Line + "BT /F1 12 Tf 10 100 Td (ABCDEFGH) Tj ET\n",
            "<< /Font << /F1 4 0 R >> >>", "[0 0 200 200]", [&](PdfWriter& w) {
                const int program = fontFile(w);
                QByteArray cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                                  "1 begincodespacerange <00> <FF> endcodespacerange\n";
                for (int k = 0; k < 100; ++k) {
                    cmap += "1000 beginbfrange\n" + Repeat("<0000> <FFFF> <0041>\n", 1000) + "endbfrange\n";
                }
                cmap += "endcmap\n";
                const int toUnicode = w.Stream("", cmap);
                const int descriptor
                    = w.Add("<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox "
                            "[0 0 1000 1000] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight "
                            "700 /StemV 80 /FontFile2 "
                        + Ref(program) + " >>");
                font = w.Add(
                    "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 65 /LastChar 72 "
                    "/Widths [600 600 600 600 600 600 600 600] /FontDescriptor "
                    + Ref(descriptor) + " /ToUnicode " + Ref(toUnicode) + " >>");
            });
        EXPECT_EQ(font, 4);
        rows.append({ "a ToUnicode CMap of 100,000 ranges", file });
    }
    const auto composite = [&](PdfWriter& w, const QByteArray& widths, const QByteArray& toUnicode) {
        const int program = fontFile(w);
        const int descriptor
            = w.Add("<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [0 0 "
                    "1000 1000] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV "
                    "80 /FontFile2 "
                + Ref(program) + " >>");
        const int cid = w.Add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << "
                              "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor "
            + Ref(descriptor) + " /W " + widths + " >>");
        const int unicode = toUnicode.isEmpty() ? 0 : w.Stream("", toUnicode);
        return w.Add("<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H "
                     "/DescendantFonts ["
            + Ref(cid) + "]" + (unicode ? " /ToUnicode " + Ref(unicode) : QByteArray()) + " >>");
    };
    {
        // A composite font whose /W gives 100,000 runs of every CID.
        const QByteArray file = PdfPage(Line + "BT /F1 12 Tf 10 100 Td <002400250026> Tj ET\n",
            "<< /Font << /F1 4 0 R >> >>", "[0 0 200 200]",
            [&](PdfWriter& w) { composite(w, "[" + Repeat("0 65535 500 ", 100'000) + "]", QByteArray()); });
        rows.append({ "a /W of 100,000 runs", file });
    }
    {
        // A font written into the resources, chosen 200,000 times.
        PdfWriter fontWriter;
        const QByteArray content = Line + "BT 10 100 Td\n" + Repeat("/F1 12 Tf (A) Tj\n", 200'000) + "ET\n";
        const QByteArray file = PdfPage(content,
            "<< /Font << /F1 << /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 65 /LastChar "
            "65 "
            "/Widths [600] /FontDescriptor 2 0 R >> >> >>",
            "[0 0 200 200]", [&](PdfWriter& w) {
                const int program = fontFile(w);
                w.Add("<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [0 0 1000 1000] "
                      "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 "
                    + Ref(program) + " >>");
            });
        rows.append({ "a font in the resources chosen 200,000 times", file });
    }
    rows.append({ "resources nesting 100,000 dictionaries",
        PdfPage("/F0 Do\n" + Line,
            "<< /XObject << /F0 " + Repeat("<< /A ", 100'000) + Repeat(">> ", 100'000) + ">> >>") });
    rows.append({ "a MediaBox of 200,000 nested arrays",
        PdfPage(Line, "<< >>", Repeat("[", 200'000) + "0 0 200 200" + Repeat("]", 200'000)) });
    {
        // Forms eight deep, each drawing the one below ten times: 10^8 lines.
        const QByteArray file
            = PdfPage(Line + "/F0 Do\n", "<< /XObject << /F0 1 0 R >> >>", "[0 0 200 200]", [](PdfWriter& w) {
                  const int levels = 8;
                  for (int k = 0; k < levels; ++k) {
                      const bool last = k == levels - 1;
                      const QByteArray resources
                          = last ? QByteArray("<< >>") : "<< /XObject << /F0 " + Ref(k + 2) + " >> >>";
                      w.Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources " + resources,
                          last ? QByteArray("0 0 m 1 1 l S\n") : Repeat("/F0 Do\n", 10));
                  }
              });
        rows.append({ "forms eight deep drawing ten each", file });
    }
    {
        // Each form draws the next, 100,000 deep, the last a line.
        const int depth = 100'000;
        const QByteArray file = PdfPage(
            Line + "/F0 Do\n", "<< /XObject << /F0 1 0 R >> >>", "[0 0 200 200]", [&](PdfWriter& w) {
                for (int k = 0; k < depth; ++k) {
                    const bool last = k == depth - 1;
                    const QByteArray resources
                        = last ? QByteArray("<< >>") : "<< /XObject << /F0 " + Ref(k + 2) + " >> >>";
                    w.Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources " + resources,
                        last ? QByteArray("0 0 m 1 1 l S\n") : QByteArray("/F0 Do\n"), false);
                }
            });
        rows.append({ "forms drawing the next, 100,000 deep", file });
    }
    rows.append({ "graphics states saved 100,000 deep",
        PdfPage(Repeat("q 1 0 0 1 0 0 cm\n", 100'000) + Line + Repeat("Q\n", 100'000)) });
    rows.append({ "4 million lines in a compressed stream", PdfPage(Repeat("0 0 m 1 1 l S\n", 4'000'000)) });
    rows.append({ "coordinates no float holds",
        PdfPage("1e39 0 m 1e300 1e300 l S\n3.4e38 0 0 3.4e38 0 0 cm 0 0 m 10 10 l S\n" + Line) });
    rows.append({ "a picture past the bound drawn 100 times",
        PdfPage(Line + Repeat("q 100 0 0 100 0 0 cm /Im0 Do Q\n", 100), "<< /XObject << /Im0 1 0 R >> >>",
            "[0 0 200 200]", [](PdfWriter& w) {
                w.Stream("/Type /XObject /Subtype /Image /Width 60000 /Height 60000 /BitsPerComponent 8 "
                         "/ColorSpace /DeviceGray",
                    QByteArray(1 << 24, '\0'));
            }) });
    rows += PdfChainRows();
    rows.append({ "a million inline images", PdfPage(Line + Repeat(InlineImage, 1'000'000)) });
    rows += DifferentInlineImageRows();
    rows.append(
        { "a million saved states and groups never closed", PdfPage(Line + Repeat("q u ", 1'000'000)) });
    rows.append({ "one 8000 x 8000 1-bit picture",
        PdfPage(Line + "q 100 0 0 100 0 0 cm /Im0 Do Q\n", "<< /XObject << /Im0 1 0 R >> >>", "[0 0 200 200]",
            [](PdfWriter& w) {
                w.Stream("/Type /XObject /Subtype /Image /Width 8000 /Height 8000 /BitsPerComponent 1 "
                         "/ColorSpace /DeviceGray",
                    QByteArray(1000 * 8000, '\0'));
            }) });
    rows.append({ "a key of the page nesting 100,000 arrays",
        PdfPage(Line, "<< >> /PieceInfo " + Repeat("[", 100'000) + Repeat("]", 100'000)) });
    return rows;
}

QByteArray Illustrator(const QByteArray& body)
{
    return "%!PS-Adobe-3.0\n%%Creator: Adobe Illustrator(R) 8.0\n%AI5_FileFormat 3\n%%BoundingBox: 0 0 200 "
           "200\n%%EndComments\n%%EndProlog\n%%BeginSetup\n%%EndSetup\n"
        + body + "%%PageTrailer\n%%Trailer\n%%EOF\n";
}

Rows IllustratorRows()
{
    Rows rows = PdfRows();
    rows.append({ "PostScript art of 3 million lines, compressed",
        Illustrator("%AI12_CompressedData" + Deflate(Illustrator(Repeat("0 0 m\n1 1 L\nS\n", 1'000'000)))) });
    rows.append({ "PostScript art at coordinates no float holds",
        Illustrator("1e39 0 m\n1e300 1e300 L\nS\n0 0 m\n100 0 L\nS\n") });
    rows.append({ "groups nested 100,000 deep",
        Illustrator(Repeat("u\n", 100'000) + "0 0 m\n100 0 L\nS\n" + Repeat("U\n", 100'000)) });
    rows.append({ "an 8000 x 8000 1-bit raster",
        Illustrator("%AI5_BeginRaster\n[ 1 0 0 1 10 40 ]\n0 0 8000 8000 8000 8000 1 1 0 0 1\n%%BeginData: "
                    "8000000\nXI\n"
            + QByteArray(1000 * 8000, '\xff') + "\n%%EndData\nXH\n%AI5_EndRaster\n0 0 m\n100 0 L\nS\n") });
    return rows;
}

QByteArray Eps(const QByteArray& body)
{
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 200\n%%EndComments\n" + body
        + "\nshowpage\n%%EOF\n";
}

Rows EpsRows()
{
    return {
        { "a loop drawing 10^8 lines", Eps("1 1 100000000 { pop 0 0 moveto 1 1 lineto stroke } for") },
        { "a procedure calling itself", Eps("/f { 0 0 moveto 1 1 lineto stroke f } def f") },
        { "procedures nested 100,000 deep",
            Eps(Repeat("{ ", 100'000) + Repeat("} ", 100'000) + "pop 10 10 moveto 100 10 lineto stroke") },
        { "strings copied 10^6 times",
            Eps("/s 65535 string def 1 1 1000000 { pop s 65535 string copy pop } for") },
        { "coordinates no float holds",
            Eps("1e39 1e39 moveto 3.4e38 0 lineto stroke 10 10 moveto 100 10 lineto stroke") },
        { "a path of 3 million segments", Eps("0 0 moveto 1 1 3000000 { pop 1 1 rlineto } for stroke") },
        { "dictionaries begun 100,000 deep",
            Eps(Repeat("1 dict begin ", 100'000) + "10 10 moveto 100 10 lineto stroke "
                + Repeat("end ", 100'000)) },
        { "graphics states saved 100,000 deep",
            Eps(Repeat("gsave ", 100'000) + "10 10 moveto 100 10 lineto stroke "
                + Repeat("grestore ", 100'000)) },
        { "arrays and dictionaries built 100,000 deep",
            Eps(Repeat("[ << /a ", 100'000) + "0" + Repeat(" >> ]", 100'000)
                + " pop 10 10 moveto 100 10 lineto stroke") },
        { "procedures each running the next, 100,000 deep",
            Eps("/p100000 { 10 10 moveto 100 10 lineto stroke } def " +
                [] {
                    QByteArray defs;
                    for (int k = 99'999; k >= 0; --k)
                        defs += "/p" + QByteArray::number(k) + " { p" + QByteArray::number(k + 1) + " } def ";
                    return defs;
                }()
                + "p0") },
    };
}

QByteArray Dxf(const QByteArray& blocks, const QByteArray& entities)
{
    return "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities
        + "0\nENDSEC\n0\nEOF\n";
}

QByteArray DxfInsert(const QByteArray& block, double x = 0)
{
    return "0\nINSERT\n8\n0\n2\n" + block + "\n10\n" + QByteArray::number(x) + "\n20\n0\n30\n0\n";
}

Rows DxfRows()
{
    Rows rows;
    {
        // A 10,000-vertex polyline placed 10^5 times by inserts five deep.
        QByteArray poly
            = "0\nBLOCK\n8\n0\n2\nB5\n70\n0\n10\n0\n20\n0\n30\n0\n0\nLWPOLYLINE\n8\n0\n90\n10000\n70\n0\n";
        for (int i = 0; i < 10'000; ++i)
            poly += "10\n" + QByteArray::number(i) + "\n20\n" + QByteArray::number(i % 2) + "\n";
        poly += "0\nENDBLK\n";
        QByteArray blocks = poly;
        for (int level = 4; level >= 0; --level) {
            blocks += "0\nBLOCK\n8\n0\n2\nB" + QByteArray::number(level) + "\n70\n0\n10\n0\n20\n0\n30\n0\n";
            for (int k = 0; k < 10; ++k)
                blocks += DxfInsert("B" + QByteArray::number(level + 1), k);
            blocks += "0\nENDBLK\n";
        }
        rows.append({ "a 10,000-point polyline inserted 10^5 times", Dxf(blocks, DxfInsert("B0")) });
    }
    {
        QByteArray spline = "0\nSPLINE\n8\n0\n70\n8\n71\n3\n72\n20004\n73\n20000\n";
        for (int i = 0; i < 20'004; ++i)
            spline += "40\n" + QByteArray::number(std::clamp(i - 3, 0, 19'997)) + "\n";
        for (int i = 0; i < 20'000; ++i)
            spline += "10\n" + QByteArray::number(i) + "\n20\n" + QByteArray::number((i % 2) * 1000)
                + "\n30\n0\n";
        rows.append({ "an open spline over 20,000 zig-zag control points", Dxf(QByteArray(), spline) });
    }
    {
        // Each block inserts the next, 100,000 deep, the last a line.
        QByteArray blocks;
        for (int k = 0; k < 100'000; ++k)
            blocks += "0\nBLOCK\n8\n0\n2\nC" + QByteArray::number(k) + "\n70\n0\n10\n0\n20\n0\n30\n0\n"
                + DxfInsert("C" + QByteArray::number(k + 1)) + "0\nENDBLK\n";
        blocks += "0\nBLOCK\n8\n0\n2\nC100000\n70\n0\n10\n0\n20\n0\n30\n0\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1"
                  "\n21\n1\n"
                  "0\nENDBLK\n";
        rows.append({ "blocks inserting the next, 100,000 deep", Dxf(blocks, DxfInsert("C0")) });
    }
    rows.append({ "a block inserting itself",
        Dxf("0\nBLOCK\n8\n0\n2\nSELF\n70\n0\n10\n0\n20\n0\n30\n0\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n"
                + DxfInsert("SELF") + DxfInsert("SELF", 1) + "0\nENDBLK\n",
            DxfInsert("SELF")) });
    rows.append({ "a square beside a line at 1e9 and one past a float",
        Dxf(QByteArray(),
            "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n10\n100\n20\n0\n10\n100\n20\n100\n10\n0\n20\n10"
            "0\n"
            "0\nLINE\n8\n0\n10\n1e9\n20\n0\n11\n1000000001\n21\n0\n0\nLINE\n8\n0\n10\n1e39\n20\n0\n11\n0\n21"
            "\n0\n") });
    {
        // A polyline exported as 100,000 separate LINEs, each starting
        // where the last ended: in file order, and shuffled.
        std::vector<QByteArray> lines;
        for (int i = 0; i < 100'000; ++i)
            lines.push_back("0\nLINE\n8\n0\n10\n" + QByteArray::number(i * 0.5) + "\n20\n"
                + QByteArray::number((i % 2) * 0.5) + "\n11\n" + QByteArray::number((i + 1) * 0.5) + "\n21\n"
                + QByteArray::number(((i + 1) % 2) * 0.5) + "\n");
        QByteArray inOrder;
        for (const QByteArray& line : lines)
            inOrder += line;
        rows.append({ "100,000 lines in one chain", Dxf(QByteArray(), inOrder) });
        std::shuffle(lines.begin(), lines.end(), std::mt19937(236));
        QByteArray shuffled;
        for (const QByteArray& line : lines)
            shuffled += line;
        rows.append({ "100,000 lines in one chain, listed shuffled", Dxf(QByteArray(), shuffled) });
    }
    return rows;
}

QByteArray Svg(const QByteArray& body, const QByteArray& defs = QByteArray())
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "width=\"200mm\" "
           "height=\"200mm\" viewBox=\"0 0 200 200\"><defs>"
        + defs + "</defs>" + body + "</svg>\n";
}

Rows SvgRows()
{
    Rows rows;
    {
        QByteArray defs = "<path id=\"u0\" d=\"M0 0" + Repeat(" l 1 1 l 1 -1", 50) + "\"/>";
        for (int k = 1; k <= 8; ++k) {
            defs += "<g id=\"u" + QByteArray::number(k) + "\">";
            for (int c = 0; c < 10; ++c)
                defs += "<use xlink:href=\"#u" + QByteArray::number(k - 1) + "\" x=\"" + QByteArray::number(c)
                    + "\"/>";
            defs += "</g>";
        }
        rows.append({ "<use> eight deep using ten each",
            Svg("<use xlink:href=\"#u8\"/><path d=\"M10 10 L100 10\"/>", defs) });
    }
    rows.append(
        { "a <use> of itself", Svg("<g id=\"a\"><use xlink:href=\"#a\"/><path d=\"M10 10 L100 10\"/></g>") });
    {
        const QByteArray png = "data:image/png;base64," + Png(8000, 8000).toBase64();
        QByteArray body = "<path d=\"M10 10 L100 10\" stroke=\"black\"/>";
        for (int i = 0; i < 100; ++i)
            body += "<image x=\"0\" y=\"0\" width=\"10\" height=\"10\" xlink:href=\"" + png + "\"/>";
        rows.append({ "100 pictures of one 8000 x 8000 PNG", Svg(body) });
        rows.append({ "one 8000 x 8000 1-bit picture",
            Svg("<image x=\"0\" y=\"0\" width=\"10\" height=\"10\" xlink:href=\"" + png + "\"/>") });
    }
    rows.append({ "groups nested 100,000 deep",
        Svg(Repeat("<g>", 100'000) + "<path d=\"M10 10 L100 10\"/>" + Repeat("</g>", 100'000)) });
    {
        // A million squares, 52 MB: the tree and the shapes past the budget.
        const QByteArray body = SvgSquares(1'000'000);
        rows.append({ "a million squares", Svg(body) });
    }
    rows.append({ "one path of 10 million commands",
        Svg("<path d=\"M0 0" + Repeat(" l 1 1 l 1 -1", 5'000'000) + "\"/>") });
    {
        // Each use refers to the next, 100,000 deep, the last to a line.
        QByteArray defs;
        for (int k = 0; k < 100'000; ++k)
            defs += "<use id=\"c" + QByteArray::number(k) + "\" xlink:href=\"#c" + QByteArray::number(k + 1)
                + "\"/>";
        defs += "<path id=\"c100000\" d=\"M0 0 L10 10\"/>";
        rows.append({ "uses referring on 100,000 deep",
            Svg("<use xlink:href=\"#c0\"/><path d=\"M10 10 L100 10\"/>", defs) });
    }
    {
        // Symbols each placing the next, 100,000 deep.
        QByteArray defs;
        for (int k = 0; k < 100'000; ++k)
            defs += "<symbol id=\"s" + QByteArray::number(k) + "\"><use xlink:href=\"#s"
                + QByteArray::number(k + 1) + "\"/><path d=\"M0 0 L1 1\"/></symbol>";
        rows.append({ "symbols using the next, 100,000 deep",
            Svg("<use xlink:href=\"#s0\"/><path d=\"M10 10 L100 10\"/>", defs) });
    }
    rows.append({ "coordinates no float holds",
        Svg("<circle cx=\"0\" cy=\"0\" r=\"1e39\"/><path d=\"M 1e39 0 L 0 0\"/><g "
            "transform=\"scale(1e300)\"><path "
            "d=\"M0 0 L1 1\"/></g><path d=\"M10 10 L100 10\"/>") });
    {
        // Names each new to the document, and elements whose start tags the
        // XML reader compares attribute by attribute, inside one call.
        const QByteArray line = "<path d=\"M10 10 L100 10\"/>";
        QByteArray elements, attributeNames, attributes, declarations, tag, defaults;
        for (int i = 0; i < 100'000; ++i) {
            const QByteArray n = QByteArray::number(i);
            elements += "<e" + n + "/>";
            attributeNames += "<g a" + n + "=\"1\"/>";
            attributes += " data-a" + n + "=\"1\"";
            declarations += " xmlns:p" + n + "=\"urn:p" + n + "\"";
        }
        for (int i = 0; i < 600; ++i)
            tag += " " + QByteArray(1, char('a' + i / 26)) + char('a' + i % 26) + "=''";
        for (int i = 0; i < 40'000; ++i)
            defaults += "<!ATTLIST q d" + QByteArray::number(i) + " CDATA 'x'>\n";
        const auto withDoctype = [](const QByteArray& subset, const QByteArray& svg) {
            return "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n" + subset + "]>\n" + svg;
        };
        rows.append({ "100,000 element names, each new", Svg(elements + line) });
        rows.append({ "100,000 attribute names, each new", Svg(attributeNames + line) });
        rows.append(
            { "one element of 100,000 attributes", Svg("<line x2=\"100\"" + attributes + "/>" + line) });
        rows.append({ "100,000 namespace declarations on one group",
            Svg("<g" + declarations + ">" + line + "</g>" + line) });
        rows.append({ "an entity's element of 600 attributes referred to 40,000 times",
            withDoctype("<!ENTITY e \"<g" + tag + "/>\">\n", Svg(Repeat("&e;", 40'000) + line)) });
        rows.append({ "40,000 attribute defaults and 40,000 elements",
            withDoctype(defaults, Svg(Repeat("<g/>", 40'000) + line)) });
    }
    return rows;
}

Rows GerberRows()
{
    Rows rows;
    const auto outline = [](int points, bool crossing) {
        QByteArray macro = "%AMBIG*4,1," + QByteArray::number(points) + ",";
        for (int i = 0; i <= points; ++i) {
            const double a = 2 * M_PI * (i % points) / points * (crossing ? 7 : 1);
            macro += QByteArray::number(std::cos(a), 'f', 4) + "," + QByteArray::number(std::sin(a), 'f', 4)
                + ",";
        }
        return macro + "0*%\n";
    };
    rows.append({ "a 10,000-point outline flashed 100 x 100",
        "%FSLAX46Y46*%\n%MOMM*%\n" + outline(10'000, false)
            + "%ADD10BIG*%\n%SRX100Y100I3J3*%\nD10*\nX0Y0D03*\n%SR*%\nM02*\n" });
    rows.append({ "a self-crossing 10,000-point outline flashed once",
        "%FSLAX46Y46*%\n%MOMM*%\n" + outline(10'000, true) + "%ADD10BIG*%\nD10*\nX0Y0D03*\nM02*\n" });
    {
        // Block apertures defined inside one another, 100,000 deep.
        QByteArray blocks;
        for (int k = 0; k < 100'000; ++k)
            blocks += "%ABD" + QByteArray::number(100 + k) + "*%\n";
        rows.append({ "block apertures nested 100,000 deep",
            "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.1*%\n" + blocks + "D10*\nX0Y0D02*\nX1000000Y0D01*\n"
                + Repeat("%AB*%\n", 100'000) + "D100*\nX0Y0D03*\nD10*\nX0Y0D02*\nX5000000Y0D01*\nM02*\n" });
        // Block apertures each flashing the next, 100,000 deep.
        QByteArray chain;
        for (int k = 99'999; k >= 0; --k)
            chain += "%ABD" + QByteArray::number(100 + k) + "*%\n"
                + (k == 99'999 ? QByteArray("D10*\nX0Y0D02*\nX1000000Y0D01*\n")
                               : "D" + QByteArray::number(101 + k) + "*\nX0Y0D03*\n")
                + "%AB*%\n";
        rows.append({ "block apertures flashing the next, 100,000 deep",
            "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.1*%\n" + chain
                + "D100*\nX0Y0D03*\nD10*\nX0Y0D02*\nX5000000Y0D01*\nM02*\n" });
    }
    rows.append({ "coordinates past a float",
        QByteArray("%FSLAX66Y66*%\n%MOMM*%\n%ADD10C,0.1*%\nD10*\nX0Y0D02*\nX100000000Y0D01*\nX"
            + QByteArray(60, '9') + "Y0D01*\nM02*\n") });
    for (const int depth : { 100'000, 1'000'001 })
        rows.append({ "a macro expression nesting " + QString::number(depth) + " parentheses",
            "%FSLAX36Y36*%\n%MOMM*%\n%AMX*$2=" + QByteArray(depth, '(') + "1" + QByteArray(depth, ')')
                + "*1,1,$2,0,0*%\n%ADD12X*%\n%ADD10C,0.1*%\nD10*\nX10000000Y10000000D02*"
                  "\nX100000000Y10000000D01*\n"
                  "D12*\nX0Y0D03*\nM02*\n" });
    return rows;
}

Rows GCodeRows()
{
    // The laser on: moves cut.
    const QByteArray on = "G21 G90\nM3 S1000\n";
    return {
        { "a million moves", on + Repeat("G1 X10 Y10\nG1 X0 Y0\n", 500'000) },
        { "coordinates no float holds",
            on + "G1 X1e39 Y0\nG1 X" + QByteArray(60, '9') + " Y1\nG0 X0 Y0\nG1 X100 Y0\n" },
        { "an arc of a radius past a float",
            on + "G0 X0 Y0\nG2 X10 Y0 I1e38 J0\nG2 X0 Y0 I0.0000001 J0\nG1 X100\n" },
    };
}

Rows HpglRows()
{
    return {
        { "a pen path of a million points", "IN;SP1;PU0,0;PD" + Repeat("0,0,40,40,", 500'000) + "0,0;" },
        { "circles past a float and of a tiny step", "IN;SP1;PU0,0;CI1e39;CI100000000,0.0001;PD4000,0;" },
        { "coordinates no float holds",
            "IN;SP1;PU0,0;PD1e39,0," + QByteArray(60, '9') + ",0;PU0,0;PD4000,0;" },
        { "one pen path of 10^7 points in 40 MB", "IN;SP1;PU0,0;PD" + Repeat("1,2,", 10'000'000) + "3,4;" },
    };
}

Rows ExcellonRows()
{
    return {
        { "a million hits",
            "M48\nMETRIC\nT1C0.5\n%\nT1\n" + Repeat("X1.0Y1.0\nX2.0Y2.0\n", 500'000) + "M30\n" },
        { "coordinates past a float",
            "M48\nMETRIC\nT1C0.5\n%\nT1\nX" + QByteArray(60, '9') + "Y1\nX1e39Y0\nX1Y1\nM30\n" },
    };
}

QByteArray Off(const QByteArray& header, const QByteArray& body)
{
    return "OFF\n" + header + "\n" + body;
}

Rows OffRows()
{
    return {
        { "a count of two billion vertices", Off("2000000000 1 0", "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n") },
        { "a face of a million corners",
            Off("3 1 0", "0 0 0\n1 0 0\n0 1 0\n1000000" + Repeat(" 0 1 2", 333'334) + "\n") },
        { "coordinates no float holds", Off("4 2 0", "1e39 0 0\n0 nan 0\n0 1 0\n1 1 0\n3 0 1 2\n3 1 2 3\n") },
    };
}

Rows ObjRows()
{
    return {
        { "a face of a million corners", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf" + Repeat(" 1 2 3", 333'334) + "\n" },
        { "coordinates no float holds", "v 1e39 0 0\nv 0 nan 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nf 2 3 4\n" },
    };
}

Rows PlyRows()
{
    return {
        { "a count of two billion vertices",
            "ply\nformat ascii 1.0\nelement vertex 2000000000\nproperty float x\nproperty float y\nproperty "
            "float "
            "z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 "
            "1 2\n" },
        { "coordinates no float holds",
            "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float "
            "z\nelement face 2\nproperty list uchar int vertex_indices\nend_header\n1e39 0 0\n0 nan 0\n0 1 "
            "0\n1 1 "
            "0\n3 0 1 2\n3 1 2 3\n" },
    };
}

Rows StlRows()
{
    QByteArray binary(80, ' ');
    const quint32 count = 0x7FFFFFFF;
    binary.append(reinterpret_cast<const char*>(&count), 4);
    binary += QByteArray(50, '\0');
    return {
        { "a count of two billion triangles", binary },
        { "coordinates no float holds",
            "solid x\nfacet normal 0 0 1\nouter loop\nvertex 1e39 0 0\nvertex 0 nan 0\nvertex 0 1 "
            "0\nendloop\nendfacet\n"
            "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 "
            "0\nendloop\nendfacet\nendsolid x\n" },
    };
}

Rows AmfRows()
{
    QByteArray amf
        = "<?xml version=\"1.0\"?><amf unit=\"millimeter\"><object id=\"0\"><mesh><vertices>"
          "<vertex><coordinates><x>0</x><y>0</y><z>0</z></coordinates></vertex>"
          "<vertex><coordinates><x>1</x><y>0</y><z>0</z></coordinates></vertex>"
          "<vertex><coordinates><x>0</x><y>1</y><z>0</z></coordinates></vertex>"
          "</vertices><volume><triangle><v1>0</v1><v2>1</v2><v3>2</v3></triangle></volume></mesh></object>";
    for (int k = 1; k <= 8; ++k) {
        amf += "<constellation id=\"" + QByteArray::number(k) + "\">";
        for (int c = 0; c < 10; ++c)
            amf += "<instance objectid=\"" + QByteArray::number(k - 1) + "\"><deltax>" + QByteArray::number(c)
                + "</deltax></instance>";
        amf += "</constellation>";
    }
    amf += "</amf>\n";
    Rows rows { { "constellations eight deep placing ten each", amf } };
    // Each constellation places the next, 100,000 deep.
    QByteArray chain = amf.left(amf.indexOf("<constellation"));
    for (int k = 1; k <= 100'000; ++k)
        chain += "<constellation id=\"" + QByteArray::number(k) + "\"><instance objectid=\""
            + QByteArray::number(k == 100'000 ? 0 : k + 1)
            + "\"><deltax>1</deltax></instance></constellation>";
    rows.append({ "constellations placing the next, 100,000 deep", chain + "</amf>\n" });
    return rows;
}

Rows ThreeMfRows()
{
    // Each object is made of the next, 100,000 deep, the last a triangle.
    QByteArray resources
        = "<object id=\"100001\" type=\"model\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/>"
          "<vertex x=\"1\" y=\"0\" z=\"0\"/><vertex x=\"0\" y=\"1\" z=\"0\"/></vertices><triangles>"
          "<triangle v1=\"0\" v2=\"1\" v3=\"2\"/></triangles></mesh></object>";
    for (int k = 100'000; k >= 1; --k)
        resources += "<object id=\"" + QByteArray::number(k)
            + "\" type=\"model\"><components><component objectid=\"" + QByteArray::number(k + 1)
            + "\"/></components></object>";
    Rows rows { { "objects made of the next, 100,000 deep",
        ThreeMfPackage("<?xml version=\"1.0\"?><model unit=\"millimeter\"><resources>" + resources
            + "</resources><build><item objectid=\"1\"/></build></model>") } };
    // A model element of 100,000 attributes, within the longest tag a part
    // may hold.
    QByteArray attributes;
    for (int i = 0; i < 100'000; ++i)
        attributes += " a" + QByteArray::number(i, 36) + "=\"\"";
    rows.append({ "a model element of 100,000 attributes",
        ThreeMfPackage("<?xml version=\"1.0\"?><model unit=\"millimeter\"" + attributes
            + "><resources><object id=\"1\" type=\"model\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/>"
              "<vertex x=\"1\" y=\"0\" z=\"0\"/><vertex x=\"0\" y=\"1\" z=\"0\"/></vertices><triangles>"
              "<triangle v1=\"0\" v2=\"1\" v3=\"2\"/></triangles></mesh></object></resources><build><item "
              "objectid=\"1\"/></build></model>") });
    return rows;
}

Rows GenericRows(const QString& name, const QByteArray& file, bool draws);

// A project of two squares, as the program saves it, in the generic forms.
Rows CncRows()
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    Project project;
    for (const float x : { 0.0f, 20.0f }) {
        auto* square = new PathShape;
        for (const Point2& p : { Point2(x, 0), Point2(x + 10, 0), Point2(x + 10, 10), Point2(x, 10) })
            square->AddVert(p);
        for (int i = 0; i < 4; ++i)
            square->AddPrim(Prim::Line, i, (i + 1) % 4);
        square->SetLayer(layers[2]);
        project.AddShape(square, false);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(project.Save(&buffer, 1, QString()));
    Rows rows = GenericRows(QStringLiteral("a saved project"), buffer.data(), true);
    // Forty bitmaps of one 8000 x 8000 picture beside the squares.
    const QByteArray bitmap = "<Shape Type=\"Bitmap\" CutIndex=\"0\" W=\"10\" H=\"10\" Data=\""
        + Png(8000, 8000).toBase64() + "\"><XForm>1 0 0 1 50 50</XForm></Shape>\n";
    QByteArray pictures = buffer.data();
    pictures.insert(pictures.lastIndexOf("</QuenmarkProject>"), Repeat(bitmap, 40));
    rows.append({ "40 bitmaps of one 8000 x 8000 PNG", pictures });
    QByteArray one = buffer.data();
    one.insert(one.lastIndexOf("</QuenmarkProject>"), bitmap);
    rows.append({ "one 8000 x 8000 bitmap", one });
    return rows;
}

// The format generators by registry description.
const std::map<QString, std::function<Rows()>>& Generators()
{
    static const std::map<QString, std::function<Rows()>> generators {
        { "Illustrator", IllustratorRows },
        { "PDF", PdfRows },
        { "SignCut", PdfRows },
        { "EPS", EpsRows },
        { "AutoCAD Legacy DXF", DxfRows },
        { "AutoCAD Modern DXF", DxfRows },
        { "SVG", SvgRows },
        { "Gerber", GerberRows },
        { "GCode File", GCodeRows },
        { "HPGL Plot", HpglRows },
        { "Excellon Drill", ExcellonRows },
        { "OFF File", OffRows },
        { "OBJ File", ObjRows },
        { "PLY File", PlyRows },
        { "STL File", StlRows },
        { "AMF File", AmfRows },
        { "3MF File", ThreeMfRows },
        { "CNC", CncRows },
    };
    return generators;
}

// The fixtures of an entry: the test data with one of its extensions.
QStringList Fixtures(const TranslatorDescriptor& entry)
{
    QStringList files;
    QDirIterator it(QStringLiteral(QM_TEST_DATA_DIR), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (entry.extensions.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive)) files.append(path);
    }
    files.sort();
    return files;
}

bool IsText(const QByteArray& bytes)
{
    return !bytes.left(4096).contains('\0');
}

// The fixture's own containers (elements with elements inside), each
// nested 100,000 deep inside its first one, as it starts there, attributes
// and all.
Rows NestedElementRows(const QString& name, const QByteArray& file)
{
    const QString text = QString::fromUtf8(file);
    QXmlStreamReader reader(text);
    struct Container
    {
        QString start;
        QString end;
        qsizetype at = 0;
    };
    std::map<QString, Container> containers;
    QStringList order;
    // The open elements: each one's name, start tag, where it starts, and
    // whether an element came inside it.
    struct Open
    {
        QString name;
        QString start;
        qsizetype at;
        bool parent = false;
    };
    QList<Open> open;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (!open.isEmpty()) open.last().parent = true;
            QString start = QLatin1Char('<') + reader.qualifiedName().toString();
            for (const QXmlStreamAttribute& a : reader.attributes())
                start += QStringLiteral(" %1=\"%2\"")
                             .arg(a.qualifiedName().toString(), a.value().toString().toHtmlEscaped());
            open.append(
                { reader.qualifiedName().toString(), start + QLatin1Char('>'), reader.characterOffset() });
        } else if (token == QXmlStreamReader::EndElement && !open.isEmpty()) {
            const Open o = open.takeLast();
            // The root holds the drawing: nesting it makes no second document.
            if (o.parent && !open.isEmpty() && !containers.count(o.name)) {
                containers[o.name] = { o.start, QStringLiteral("</%1>").arg(o.name), o.at };
                order.append(o.name);
            }
        }
    }
    Rows rows;
    for (const QString& element : order.mid(0, 4)) {
        const Container& c = containers[element];
        const QString nested
            = text.left(c.at) + c.start.repeated(100'000) + c.end.repeated(100'000) + text.mid(c.at);
        rows.append({ name + ", its <" + element + "> nested 100,000 deep", nested.toUtf8(), false });
    }
    return rows;
}

// The nesting a text format writes with a pair of tokens, where the
// fixture has the opening one: the pair nested 100,000 deep right after the
// first, where the format allows it. Procedures, arrays, dictionaries and
// strings of PostScript and PDF, saved graphics states, and Illustrator's
// groups.
Rows NestedTokenRows(const QString& name, const QByteArray& file)
{
    struct Pair
    {
        const char* what;
        QByteArray find;
        QByteArray open;
        QByteArray close;
    };
    static const Pair pairs[] = {
        { "procedures", "{", "{ ", "} " },
        { "arrays", "[", "[ ", "] " },
        { "dictionaries", "<<", " /a << ", " >>" },
        { "parentheses", "(", "(", ")" },
        { "graphics states saved", "gsave", " gsave", " grestore" },
        { "graphics states saved", "\nq\n", "q\n", "Q\n" },
        { "groups", "\nu\n", "u\n", "U\n" },
    };
    Rows rows;
    for (const Pair& p : pairs) {
        const qsizetype at = file.indexOf(p.find);
        if (at < 0) continue;
        const qsizetype after = at + p.find.size();
        rows.append({ name + ", " + p.what + " nested 100,000 deep",
            file.left(after) + Repeat(p.open, 100'000) + Repeat(p.close, 100'000) + file.mid(after), false });
    }
    return rows;
}

// Hostile forms of one fixture, whatever its format; draws: whether the
// fixture itself gives a drawing.
Rows GenericRows(const QString& name, const QByteArray& file, bool draws)
{
    Rows rows;
    if (file.isEmpty()) return rows;
    // Repeated, a file that draws draws or says it stopped.
    rows.append({ name + " repeated to 4 MiB",
        Repeat(file, std::max<qsizetype>(1, (qsizetype(4) << 20) / file.size())), draws });
    if (!IsText(file)) return rows;
    static const QRegularExpression number(
        QStringLiteral("(?<![A-Za-z_#])[-+]?\\d+(\\.\\d*)?([eE][-+]?\\d+)?"));
    const QString text = QString::fromLatin1(file);
    for (const auto& [what, by] :
        { std::pair { "past a float's range", "1e39" }, std::pair { "not a number", "nan" },
            std::pair { "too long for an integer", "99999999999999999999999999999999999999999" } }) {
        QString changed = text;
        changed.replace(number, QString::fromLatin1(by));
        rows.append({ name + ", every number " + what, changed.toLatin1(), false });
    }
    // A file of elements: its content nested inside 100,000 more.
    const qsizetype close = file.lastIndexOf("</");
    if (file.contains("<?xml") || file.contains("<svg")) {
        if (close > 0)
            rows.append({ name + ", its content inside 100,000 nested elements",
                file.left(close) + Repeat("<g>", 100'000) + Repeat("</g>", 100'000) + file.mid(close),
                false });
        rows += NestedElementRows(name, file);
        // An element before the last end tag whose start tag an XML reader
        // compares attribute by attribute, inside one call.
        if (close > 0) {
            QByteArray tag = "<q";
            for (int i = 0; i < 100'000; ++i)
                tag += " a" + QByteArray::number(i) + "=\"1\"";
            rows.append({ name + ", an element of 100,000 attributes before its last end tag",
                file.left(close) + tag + "/>" + file.mid(close), draws });
        }
    }
    rows += NestedTokenRows(name, file);
    return rows;
}

// The texts a fixture's import holds, as stored: those of three characters
// or more with a letter in them, which the file is sure to write as they are
// and nothing else is written as.
QStringList FixtureTexts(const QString& extension, const QByteArray& file)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    QStringList texts;
    const ImportResult imported = ImportAs(extension, file);
    for (Shape* leaf : imported.Leaves()) {
        if (leaf->GetType() != ShapeType::Text) continue;
        const QString& text = static_cast<TextShape*>(leaf)->Text;
        if (text.size() >= 3 && text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))
            && !texts.contains(text))
            texts.append(text);
    }
    return texts;
}

// The file with each of the texts, wherever it stands as a value (between
// the delimiters formats set values in), made length characters long; empty
// when none was found.
QByteArray LengthenTexts(const QByteArray& file, const QStringList& texts, qsizetype length)
{
    static const std::pair<QByteArray, QByteArray> delimiters[]
        = { { ">", "<" }, { "\n", "\n" }, { "\n", "\r\n" }, { "\"", "\"" }, { "(", ")" } };
    QByteArray out = file;
    bool changed = false;
    for (const QString& text : texts) {
        const QByteArray from = text.toUtf8();
        const QByteArray to = text.repeated(length / text.size() + 1).left(length).toUtf8();
        for (const auto& [open, close] : delimiters) {
            if (!out.contains(open + from + close)) continue;
            out.replace(open + from + close, open + to + close);
            changed = true;
        }
    }
    return changed ? out : QByteArray();
}

// Generic forms of a fixture's texts, laid out as the window lays them out
// after the reading: each as long as a text may be, and one character past
// that (left out, with a word).
Rows TextRows(const QString& name, const QByteArray& file, const QStringList& texts)
{
    Rows rows;
    const QByteArray longest = LengthenTexts(file, texts, TextShape::MaxLength);
    if (longest.isEmpty()) return rows;
    rows.append({ name + ", its texts as long as a text may be", longest });
    rows.append(
        { name + ", its texts a character longer", LengthenTexts(file, texts, TextShape::MaxLength + 1) });
    return rows;
}

// Letters for texts that share no layout: the i-th of count, width long.
QByteArray DistinctText(int i, int width)
{
    QByteArray text = QByteArray::number(i).rightJustified(8, '0');
    return text.repeated(width / 8 + 1).left(width);
}

Rows DxfTextRows()
{
    Rows rows;
    {
        // A 10,000-character MTEXT in a block placed 10^4 times by inserts
        // four deep.
        QByteArray blocks
            = "0\nBLOCK\n8\n0\n2\nT\n70\n0\n10\n0\n20\n0\n0\nMTEXT\n8\n0\n10\n0\n20\n0\n40\n2.5\n41\n100\n";
        for (int k = 0; k < 40; ++k)
            blocks += "3\n" + Repeat("ABCD EFGH ", 25) + "\n";
        blocks += "1\nEND\n0\nENDBLK\n";
        for (int level = 3; level >= 0; --level) {
            const QByteArray inner = level == 3 ? QByteArray("T") : "L" + QByteArray::number(level + 1);
            blocks += "0\nBLOCK\n8\n0\n2\nL" + QByteArray::number(level) + "\n70\n0\n10\n0\n20\n0\n";
            for (int c = 0; c < 10; ++c)
                blocks += DxfInsert(inner, c * 300);
            blocks += "0\nENDBLK\n";
        }
        rows.append({ "a 10,000-character MTEXT in a block placed 10^4 times",
            Dxf(blocks, DxfInsert("L0") + "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n100\n21\n0\n") });
    }
    {
        // One MTEXT of 2,000,000 characters beside a line.
        QByteArray mtext = "0\nMTEXT\n8\n0\n10\n0\n20\n0\n40\n2.5\n41\n100\n";
        for (int k = 0; k < 8000; ++k)
            mtext += "3\n" + Repeat("ABCD EFGH ", 25) + "\n";
        rows.append({ "an MTEXT of 2,000,000 characters",
            Dxf(QByteArray(), mtext + "1\nEND\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n100\n21\n0\n") });
    }
    {
        // 3,000 attributes of 1,000 characters each their own: laid out
        // whole, some 2 GB of outline.
        QByteArray attributes;
        for (int i = 0; i < 3000; ++i)
            attributes += "0\nATTRIB\n8\n0\n10\n" + QByteArray::number(i) + "\n20\n0\n40\n1\n1\n"
                + DistinctText(i, 1000) + "\n";
        rows.append({ "3,000 attributes of 1,000 characters", Dxf(QByteArray(), attributes) });
    }
    return rows;
}

QByteArray SvgText(const QByteArray& text, const QByteArray& attributes = QByteArray())
{
    return "<text x=\"0\" y=\"10\" font-size=\"5\"" + attributes + ">" + text + "</text>";
}

Rows SvgTextRows()
{
    Rows rows;
    {
        QByteArray uses;
        for (int i = 0; i < 1000; ++i)
            uses += "<use xlink:href=\"#t\" y=\"" + QByteArray::number(i) + "\"/>";
        rows.append({ "a 10,000-character <text> used 1,000 times",
            Svg(uses + "<path d=\"M10 10 L100 10\" stroke=\"black\"/>",
                SvgText(Repeat("ABCD EFGH ", 1000), " id=\"t\"")) });
    }
    rows.append({ "a <text> a character longer than a text may be",
        Svg(SvgText(QByteArray(TextShape::MaxLength + 1, 'A'))
            + "<path d=\"M10 10 L100 10\" stroke=\"black\"/>") });
    {
        // 100 texts of 10,000 characters, each its own.
        QByteArray texts;
        for (int i = 0; i < 100; ++i)
            texts += SvgText(DistinctText(i, 10'000));
        rows.append({ "100 texts of 10,000 characters", Svg(texts) });
    }
    return rows;
}

// A project's text, as the program saves it, with the attributes given.
QByteArray ProjectWithText(const QByteArray& attributes, const QByteArray& more = QByteArray())
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuenmarkProject AppVersion=\"1.0.00\" "
           "FormatVersion=\"1\">\n<Shape Type=\"Path\" LayerIndex=\"0\"><XForm>1 0 0 1 0 0</XForm>"
           "<VertList>V0 0V10 0V10 10V0 10</VertList><PrimList>LineClosed</PrimList></Shape>\n"
           "<Shape Type=\"Text\" LayerIndex=\"0\" "
        + attributes + "><XForm>1 0 0 1 0 20</XForm></Shape>\n" + more + "</QuenmarkProject>\n";
}

Rows ProjectTextRows()
{
    const QByteArray hundredThousand = "Str=\"" + Repeat("ABCD EFGH ", 10'000) + "\" H=\"10\"";
    return {
        { "a text of 1,000,000 characters",
            ProjectWithText("Str=\"" + Repeat("ABCD EFGH ", 100'000) + "\" H=\"10\"") },
        { "a text of 100,000 characters bent on an arc",
            ProjectWithText(hundredThousand + " Bend=\"1\" BendPX=\"100\" BendPY=\"20\"") },
        { "a text of 100,000 characters along a path",
            ProjectWithText(hundredThousand + " PathID=\"7\"",
                "<Shape Type=\"Path\" LayerIndex=\"0\" ShapeID=\"7\"><XForm>1 0 0 1 0 0</XForm>"
                "<VertList>V0 0V100000 0</VertList><PrimList>LineOpen</PrimList></Shape>\n") },
    };
}

// The text generators by registry description, beside the format's own.
const std::map<QString, std::function<Rows()>>& TextGenerators()
{
    static const std::map<QString, std::function<Rows()>> generators {
        { "AutoCAD Legacy DXF", DxfTextRows },
        { "AutoCAD Modern DXF", DxfTextRows },
        { "SVG", SvgTextRows },
        { "CNC", ProjectTextRows },
    };
    return generators;
}

// What the child said of one import.
struct Outcome
{
    bool ran = false;
    bool normalExit = false;
    int exitCode = -1;
    QString stderrTail;
    std::map<QString, QString> values;
    QStringList messages;

    qint64 Number(const char* key) const
    {
        const auto found = values.find(QString::fromLatin1(key));
        return found == values.end() ? -1 : found->second.toLongLong();
    }
    QString Value(const char* key) const
    {
        const auto found = values.find(QString::fromLatin1(key));
        return found == values.end() ? QString() : found->second;
    }
};

// The costliest font of the machine for the texts the walker lays out: of
// the families the window offers, the one that takes the longest to draw
// the rows' letters at the layout's size and holds the most points for
// them (on a desktop with fonts-urw-base35, one of its Type 1 and CFF
// families, whose glyphs the font library reads slowest).
QString CostliestFamily()
{
    static const QString family = [] {
        QString best;
        double most = -1.0;
        const QString letters = QStringLiteral("ABCD EFGH 0123456789 ").repeated(20);
        for (const QString& f : QFontDatabase::families()) {
            if (QFontDatabase::isPrivateFamily(f) || !QFontDatabase::isSmoothlyScalable(f)) continue;
            QFont font(f);
            font.setPixelSize(4096);
            QElapsedTimer timer;
            timer.start();
            QPainterPath outline;
            outline.addText(0, 0, font, letters);
            // Each point costs as well: a cost in microseconds and points.
            const double cost = double(timer.nsecsElapsed()) / 1000.0 + double(outline.elementCount());
            if (cost > most) {
                most = cost;
                best = f;
            }
        }
        return best;
    }();
    return family;
}

// shxFonts: the fonts of the SHX folder the child loads first, as the
// program loads its folder at start: "walker.shx", then "walker1.shx" and
// on (no folder when empty).
Outcome Probe(const QByteArray& bytes, const QString& extension, const QByteArrayList& shxFonts = {})
{
    Outcome outcome;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.") + extension);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return outcome;
        f.write(bytes);
    }
    QStringList extra;
    if (!shxFonts.isEmpty()) {
        const QString folder = dir.filePath(QStringLiteral("shx"));
        QDir().mkpath(folder);
        for (qsizetype i = 0; i < shxFonts.size(); ++i) {
            QFile f(folder + QStringLiteral("/walker%1.shx").arg(i ? QString::number(i) : QString()));
            if (!f.open(QIODevice::WriteOnly)) return outcome;
            f.write(shxFonts[i]);
        }
        extra << folder;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (Sanitized) {
        // A child running away is ended by the sanitizer before it takes
        // the machine; the heap bound itself is the probe's count.
        const QString options
            = ProcessBounds::TimedChildSanitizerOptions(env.value(QStringLiteral("ASAN_OPTIONS")));
        env.insert(QStringLiteral("ASAN_OPTIONS"), options + QStringLiteral(":hard_rss_limit_mb=4096"));
    }
    // Texts are laid out in the costliest font the machine has, wherever a
    // file names none it has.
    env.insert(QStringLiteral("QM_PROBE_FONT"), CostliestFamily());
    child.setProcessEnvironment(env);
    // A reading past twice its time is ended by its CPU limit, and shows as
    // the signal it gets; the wall time only ends a child that waits.
    const int cpuSeconds = int(2 * ReadingMs / 1000) + 5;
    child.start(QStringLiteral(QM_IMPORT_PROBE),
        QStringList { path, extension, QString::number(LimitMb), QString::number(cpuSeconds) } + extra);
    if (!child.waitForFinished(120'000)) {
        child.kill();
        child.waitForFinished();
        return outcome;
    }
    outcome.ran = true;
    outcome.normalExit = child.exitStatus() == QProcess::NormalExit;
    outcome.exitCode = child.exitCode();
    outcome.stderrTail = QString::fromLocal8Bit(child.readAllStandardError().right(1500));
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space < 0) continue;
        const QString key = QString::fromUtf8(line.left(space));
        const QString value = QString::fromUtf8(line.mid(space + 1));
        if (key == QLatin1String("message"))
            outcome.messages.append(value);
        else
            outcome.values[key] = value;
    }
    return outcome;
}

QStringList ImportingDescriptions()
{
    QStringList out;
    for (MinNode* n = translatorDescriptorList().head; n; n = n->next) {
        const auto& d = *static_cast<const TranslatorDescriptor*>(n);
        if (d.canImport && d.IsAvailable()) out.append(d.description);
    }
    return out;
}

const TranslatorDescriptor* Entry(const QString& description)
{
    for (MinNode* n = translatorDescriptorList().head; n; n = n->next) {
        const auto* d = static_cast<const TranslatorDescriptor*>(n);
        if (d->description == description) return d;
    }
    return nullptr;
}

class ImportWalker : public testing::TestWithParam<QString>
{
};

// That one import ended in time and within the bound, alive, with what it
// drew or what it said.
void ExpectEnded(const Outcome& o, bool drawsOrSays)
{
    ASSERT_TRUE(o.ran) << "the import did not end within 120 s";
    ASSERT_TRUE(o.normalExit && o.exitCode == 0)
        << "the import ended with " << (o.normalExit ? "exit code " : "signal ") << o.exitCode << "\n"
        << o.stderrTail.toStdString();
    EXPECT_NE(o.Value("outcome"), QStringLiteral("exception")) << "an exception left the import";
    // Under the bound an allocation that fails is an import that held more
    // than it counted: its budget should have stopped it first.
    EXPECT_NE(o.Value("outcome"), QStringLiteral("out-of-memory")) << "the import ran out of memory";
    ImportBudget failed;
    failed.OutOfMemory();
    const QString outOfMemory = failed.Message(0).section(QLatin1Char('\n'), 0, 0);
    for (const QString& m : o.messages)
        EXPECT_FALSE(m.contains(outOfMemory)) << "the import ran out of memory: " << m.toStdString();
    EXPECT_LE(double(o.Number("cpu_ms")), ReadingMs) << "the reading took too long";
    EXPECT_LE(o.Number("peak_bytes"), LimitMb << 20) << "the import held too much";
    EXPECT_EQ(o.Number("nonfinite"), 0) << "coordinates that are not finite were kept";
    if (drawsOrSays) {
        EXPECT_TRUE(o.Number("shapes") > 0 || !o.messages.isEmpty())
            << "nothing imported and nothing said (" << o.Number("dropped") << " shapes dropped)";
    }
}

} // namespace

TEST_P(ImportWalker, EveryHostileInputEndsWithItsDrawingOrItsMessage)
{
    const TranslatorDescriptor* entry = Entry(GetParam());
    ASSERT_TRUE(entry);
    Rows rows;
    for (const QString& fixture : Fixtures(*entry).mid(0, 2)) {
        const QByteArray file = ReadFile(fixture);
        ScopedLayerTable layers;
        ScopedPreferences prefs;
        const bool draws = ImportAs(entry->extensions.first(), file).shape != nullptr;
        rows += GenericRows(QFileInfo(fixture).fileName(), file, draws);
    }
    // The first fixtures that hold texts, in their text forms.
    int withTexts = 0;
    for (const QString& fixture : Fixtures(*entry)) {
        const QByteArray file = ReadFile(fixture);
        const QStringList texts = FixtureTexts(entry->extensions.first(), file);
        if (texts.isEmpty()) continue;
        rows += TextRows(QFileInfo(fixture).fileName(), file, texts);
        if (++withTexts == 2) break;
    }
    const auto generator = Generators().find(entry->description);
    if (generator != Generators().end()) rows += generator->second();
    const auto texts = TextGenerators().find(entry->description);
    if (texts != TextGenerators().end()) rows += texts->second();
    ASSERT_FALSE(rows.isEmpty())
        << entry->description.toStdString()
        << " has no hostile inputs: give it fixtures in the test data or a generator here";
    const QString extension = entry->extensions.first();
    for (const Hostile& row : rows) {
        const std::string trace = (entry->description + QStringLiteral(": ") + row.label).toStdString();
        SCOPED_TRACE(trace);
        ExpectEnded(Probe(row.bytes, extension), row.drawsOrSays);
    }
}

INSTANTIATE_TEST_SUITE_P(Registry, ImportWalker, testing::ValuesIn(ImportingDescriptions()),
    [](const testing::TestParamInfo<QString>& info) {
        QString name = info.param;
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
        return name.toStdString();
    });

namespace {

void Put16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

// A compiled SHX font of the shapes kind: each glyph its code and its
// definition (name, a 0 byte, the shape bytes).
QByteArray ShxShapes(const QList<std::pair<quint16, QByteArray>>& glyphs)
{
    QByteArray out("AutoCAD-86 shapes 1.0\r\n\x1a", 24);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, quint16(glyphs.size() + 1));
    const QByteArray info = QByteArray("walker\0\x08\x03\x00\x00", 11);
    Put16(out, 0);
    Put16(out, quint16(info.size()));
    for (const auto& [code, definition] : glyphs) {
        Put16(out, code);
        Put16(out, quint16(definition.size()));
    }
    out += info;
    for (const auto& glyph : glyphs)
        out += glyph.second;
    return out;
}

// Strokes up and back: n bytes, a vertex each. A font whose "X" has no
// height is left out as it loads, so the strokes rise.
QByteArray Strokes(int n)
{
    return Repeat("\x14\x1c", n / 2);
}

// "X" calls a chain of glyphs 16 deep, each 4,000 bytes of strokes: 64,000
// bytes run, within what a glyph may run, so the font loads.
QByteArray ChainFont()
{
    QList<std::pair<quint16, QByteArray>> glyphs;
    for (int k = 0; k < TextFormat::MaxSubshapeDepth; ++k) {
        const quint16 code = k == 0 ? quint16('X') : quint16('a' + k);
        QByteArray definition = QByteArray(1, '\0') + Strokes(4000);
        if (k + 1 < TextFormat::MaxSubshapeDepth) definition += QByteArray("\x07") + char('a' + k + 1);
        glyphs.append({ code, definition });
    }
    return ShxShapes(glyphs);
}

// A bigfont of 65,535 entries that all point at one definition of 64 KB.
QByteArray SharedEntriesFont()
{
    const int entries = 65'535;
    const QByteArray definition = QByteArray(1, '\0') + Strokes(65'534);
    QByteArray out("AutoCAD-86 bigfont 1.0\r\n\x1a", 25);
    Put16(out, quint16(entries));
    Put16(out, quint16(entries));
    Put16(out, 0);
    const quint32 offset = quint32(out.size() + 8 * entries);
    for (int i = 0; i < entries; ++i) {
        Put16(out, quint16(i + 1));
        Put16(out, quint16(definition.size()));
        char b[4];
        qToLittleEndian(offset, b);
        out.append(b, 4);
    }
    return out + definition;
}

// A bigfont of 65,535 entries, entry i starting at byte i of one 128 KB
// run of strokes: every definition differs, and together they hold 4 GB.
QByteArray OverlappingEntriesFont()
{
    const int entries = 65'535;
    QByteArray out("AutoCAD-86 bigfont 1.0\r\n\x1a", 25);
    Put16(out, quint16(entries));
    Put16(out, quint16(entries));
    Put16(out, 0);
    const quint32 offset = quint32(out.size() + 8 * entries);
    for (int i = 0; i < entries; ++i) {
        Put16(out, quint16(i + 1));
        Put16(out, quint16(entries - 1));
        char b[4];
        qToLittleEndian(quint32(offset + quint32(i)), b);
        out.append(b, 4);
    }
    return out + Strokes(2 * entries);
}

struct Outside
{
    QString label;
    QByteArray bytes;
    // The probe's extension: a file's, or a paste's ("paste-text").
    QString as;
    QByteArrayList shxFonts;
    // The text(s) the import must leave out, with its word; -1: not checked.
    int textsLeftOut = -1;
};

} // namespace

// The routes to a text that no translator's file takes: the SHX folder read
// at start, a project naming a font of that folder, and the paste of text
// and of markup. Each ends as an import must.
TEST(ImportWalkerOutside, FontsProjectsAndPastesEndWithTheirDrawingOrTheirMessage)
{
    const QByteArray thousandX
        = "Font=\"walker\" FontFlags=\"2\" Str=\"" + QByteArray(1000, 'X') + "\" H=\"10\"";
    QByteArray uses;
    for (int i = 0; i < 1000; ++i)
        uses += "<use xlink:href=\"#t\" y=\"" + QByteArray::number(i) + "\"/>";
    const QList<Outside> rows {
        // Four such fonts: a check that walked each entry's copy would take
        // seconds for each.
        { "the SHX folder holding four bigfonts whose 65,535 entries share one 64 KB glyph, and a text in "
          "the first",
            "XXXX", "paste-text", QByteArrayList(4, SharedEntriesFont()) },
        { "the SHX folder holding a bigfont of 65,535 entries each a byte after the last, and a text in it",
            "XXXX", "paste-text", { OverlappingEntriesFont() } },
        { "a project of 1,000 X in a font whose X calls 16 glyphs of 4,000 bytes", ProjectWithText(thousandX),
            "qnpj", { ChainFont() } },
        { "1,000 X pasted in that font", QByteArray(1000, 'X'), "paste-text", { ChainFont() } },
        // Left out once its path names it: the path, moved with the rest of
        // what came in, must not reach the text that went.
        { "a project of 1,000 X in that font along an open path, moved once imported",
            ProjectWithText(thousandX + " PathID=\"7\"",
                "<Shape Type=\"Path\" LayerIndex=\"0\" ShapeID=\"7\"><XForm>1 0 0 1 0 0</XForm>"
                "<VertList>V0 0V100000 0</VertList><PrimList>LineOpen</PrimList></Shape>\n"),
            "qnpj", { ChainFont() }, 1 },
        { "a text as long as a text may be, pasted", Repeat("ABCD EFGH ", TextShape::MaxLength / 10),
            "paste-text", {} },
        { "a text a character longer, pasted", QByteArray(TextShape::MaxLength + 1, 'A'), "paste-text", {} },
        // 100,002 code units, one text of 50,001 characters.
        { "50,001 emoji, pasted", Repeat(QByteArray("\xF0\x9F\x98\x80"), 50'001), "paste-text", {} },
        { "a 10,000-character <text> used 1,000 times, pasted",
            Svg(uses, SvgText(Repeat("ABCD EFGH ", 1000), " id=\"t\"")), "paste-svg", {} },
    };
    for (const Outside& row : rows) {
        SCOPED_TRACE(row.label.toStdString());
        const Outcome o = Probe(row.bytes, row.as, row.shxFonts);
        ExpectEnded(o, true);
        if (!row.shxFonts.isEmpty() && o.normalExit && o.exitCode == 0) {
            EXPECT_EQ(o.Number("shx_fonts"), row.shxFonts.size())
                << "a font was left out: the text was laid out in another";
        }
        if (row.textsLeftOut >= 0 && o.normalExit && o.exitCode == 0) {
            const QString word = QStringLiteral("%1 text(s) were left out").arg(row.textsLeftOut);
            EXPECT_TRUE(o.messages.join(u'\n').contains(word)) << o.messages.join(u'\n').toStdString();
            EXPECT_EQ(o.Number("shapes"), 2) << "the square and the path, without the text";
            EXPECT_EQ(o.Value("moved"), QStringLiteral("10.0000 10.0000")) << "what came in did not move";
        }
    }
}
