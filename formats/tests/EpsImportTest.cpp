#include "FormatsTestSupport.h"
#include "FuzzHarness.h"

#include "formats/postscript/AITranslator.h"
#include "formats/postscript/EPSTranslator.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#define QM_ADDRESS_SANITIZER 1
// The sanitizer's allocator statistics (its header is not among g++'s).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#define QM_ADDRESS_SANITIZER 0
#include <malloc.h>
#endif

namespace {

constexpr float Pt = 25.4f / 72.0f;
// A quarter of a device pixel, in points.
constexpr float Quarter = float(0.25 / EPSTranslator::DeviceResolution);

QByteArray ReadFixture(const QString& name)
{
    QFile f(QStringLiteral(QM_TEST_DATA_DIR "/eps/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ImportResult ImportEps(const QByteArray& bytes)
{
    EPSTranslator eps;
    return ImportWith(eps, bytes);
}

// A literal's bytes, NULs among them.
template<size_t N> QByteArray Bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

QByteArray Eps(const QByteArray& header, const QByteArray& body)
{
    return "%!PS-Adobe-3.0 EPSF-3.0\n" + header + "%%EndComments\n" + body;
}

class EpsImport : public ::testing::Test
{
protected:
    void SetUp() override { saved = theApp.workArea.viewSize; }
    void TearDown() override { theApp.workArea.viewSize = saved; }

    ScopedLayerTable layers;
    ScopedPreferences prefs;
    WorkArea::Size saved;
};

TEST_F(EpsImport, HeaderChecks)
{
    for (const char* text : { "0 0 moveto 10 10 lineto stroke\n", "%PDF-1.4\n", "%%!PS\n", "" }) {
        const ImportResult r = ImportEps(text);
        EXPECT_FALSE(r.shape) << text;
        ASSERT_EQ(r.messages.size(), 1) << text;
        EXPECT_EQ(r.messages[0].title, QStringLiteral("Unsupported file type"));
        EXPECT_EQ(r.messages[0].text, QStringLiteral("This file does not appear to be an EPS file"));
    }
    // PostScript without the EPSF line runs the same way.
    for (const char* text :
        { "%!PS-Adobe-3.0\n0 0 moveto 10 10 lineto stroke\n", "%!\n0 0 moveto 10 10 lineto stroke\n",
            "%!PS\r\n%%BoundingBox: 0 0 10 10\r\n0 0 moveto 10 10 lineto stroke\r\n" }) {
        const ImportResult r = ImportEps(text);
        EXPECT_EQ(r.Paths().size(), 1) << text;
        EXPECT_TRUE(r.messages.isEmpty()) << text;
    }
    {
        EPSTranslator eps;
        const QByteArray text = Eps("%%BoundingBox: (atend)\n",
            "0 0 moveto 10 10 lineto stroke\n%%Trailer\n%%BoundingBox: 0 0 10 10\n");
        const ImportResult r = ImportWith(eps, text);
        EXPECT_TRUE(r.group());
        EXPECT_FALSE(eps.HasBoundingBox()) << "the trailer's box is never read";
    }
    {
        EPSTranslator eps;
        const ImportResult r = ImportWith(eps,
            Eps("%%BoundingBox: 1 2 30 40\n%%HiResBoundingBox: 1.5 2.5 29.5 x\n",
                "0 0 moveto 10 10 lineto stroke\n"));
        ASSERT_TRUE(eps.HasBoundingBox());
        EXPECT_EQ(QList<float>(eps.BoundingBox(), eps.BoundingBox() + 4),
            QList<float>({ 1.5f, 2.5f, 29.5f, 0.0f }));
    }
    {
        // A body line ends the header even without "%%EndComments".
        const ImportResult r = ImportEps(
            "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n0 0 moveto 10 10 lineto stroke\n");
        EXPECT_EQ(r.Paths().size(), 1);
    }
    EXPECT_FALSE(ImportEps(Eps("", "0 0 moveto 10 10 lineto\n")).shape) << "nothing painted";
}

TEST_F(EpsImport, PlacementAndMirroring)
{
    theApp.workArea.viewSize = { 600.0f, 400.0f };
    {
        // No box, mirror-Y: y = 72 points lands 25.4 mm below the top.
        prefs->mirrorY = true;
        const ImportResult r = ImportEps(Eps("", "0 72 moveto 10 72 lineto stroke\n"));
        ASSERT_EQ(r.Paths().size(), 1);
        EXPECT_NEAR(r.Paths()[0]->verts()[0].pos.y, 400.0f - 25.4f, 1e-3);
        prefs->mirrorY = false;
    }
    {
        // The box's lower corner goes to the origin on both axes.
        const ImportResult r
            = ImportEps(Eps("%%BoundingBox: 100 200 172 272\n", "100 200 moveto 172 272 lineto stroke\n"));
        ASSERT_EQ(r.Paths().size(), 1);
        const Rect2 box = ExactBounds(r.Paths()[0]);
        EXPECT_NEAR(box.x, 0.0f, 1e-3);
        EXPECT_NEAR(box.y, 0.0f, 1e-3);
        EXPECT_NEAR(box.width, 25.4f, 1e-3);
        EXPECT_NEAR(box.height, 25.4f, 1e-3);
    }
    {
        // Mirrored, the box's far edge goes there, so the drawing still starts
        // at the origin.
        prefs->mirrorX = true;
        const ImportResult r
            = ImportEps(Eps("%%BoundingBox: 100 200 172 272\n", "100 200 moveto 136 272 lineto stroke\n"));
        ASSERT_EQ(r.Paths().size(), 1);
        EXPECT_NEAR(r.Paths()[0]->verts()[0].pos.x, 25.4f, 1e-3);
        EXPECT_NEAR(r.Paths()[0]->verts()[1].pos.x, 12.7f, 1e-3);
        EXPECT_NEAR(r.Paths()[0]->verts()[0].pos.y, 0.0f, 1e-3);
    }
}

TEST_F(EpsImport, IllustratorMarkersChangeTheReader)
{
    // Illustrator's line operators mean nothing to the EPS interpreter.
    const QByteArray body = "0 0 m\n72 0 L\n72 72 L\ns\n";
    EXPECT_FALSE(ImportEps(Eps("", body)).shape);
    const ImportResult handed = ImportEps(Eps("%AI5_FileFormat 3\n", body));
    ASSERT_EQ(handed.Paths().size(), 1) << "the Illustrator reader took it";
    EXPECT_EQ(handed.Paths()[0]->prims().size(), 3);

    // A marker without a version would send the file back and forth: each
    // reader keeps what was handed to it.
    {
        const QByteArray text = Eps("%AI5_FileFormat x\n", "0 0 m\n72 0 L\nS\n");
        const ImportResult viaEps = ImportEps(text);
        ASSERT_EQ(viaEps.Paths().size(), 1);
        AITranslator ai;
        const ImportResult viaAi = ImportWith(ai, text);
        EXPECT_FALSE(viaAi.shape) << "the EPS reader does not know L";
    }
}

TEST_F(EpsImport, FixturesImportTheirDrawing)
{
    const QJsonObject expected
        = QJsonDocument::fromJson(ReadFixture(QStringLiteral("expected.json"))).object();
    ASSERT_FALSE(expected.isEmpty());
    struct Case
    {
        const char* file;
        int paths;
        // The drawing's lower corner against the header box's, in
        // millimetres, where the file's coordinates give it exactly.
        float x;
        float y;
    };
    // cairo writes 142 points as the page height and a box from (28, 27);
    // ps2ai keeps cairo's coordinates under a box from the origin.
    const Case cases[] = {
        { "cairo.eps", 4, (28.348f - 28.0f) * Pt, (142.0f - 113.387f - 27.0f) * Pt },
        { "dos.eps", 4, (28.348f - 28.0f) * Pt, (142.0f - 113.387f - 27.0f) * Pt },
        { "inkscape.eps", 4, 0.0f, (86.0f - 85.055f) * Pt },
        { "ps2ai.eps", 4, 28.3477f * Pt, 28.6133f * Pt },
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.file);
        const ImportResult r = ImportEps(ReadFixture(name));
        ASSERT_TRUE(r.group()) << c.file;
        EXPECT_EQ(r.Paths().size(), c.paths) << c.file;
        const Rect2 box = ExactBounds(r.group());
        // The source drawing is 80 by 30 millimetres.
        EXPECT_NEAR(box.width, 80.0f, 0.01f) << c.file;
        EXPECT_NEAR(box.height, 30.0f, 0.01f) << c.file;
        EXPECT_NEAR(box.x, c.x, 0.01f) << c.file;
        EXPECT_NEAR(box.y, c.y, 0.01f) << c.file;
        // Ghostscript's marks include the hairline strokes and fall on its
        // device's pixel grid.
        const QJsonArray gs = expected.value(name).toArray();
        ASSERT_EQ(gs.size(), 4) << c.file;
        EXPECT_NEAR(box.x, gs[0].toDouble(), 0.02) << c.file;
        EXPECT_NEAR(box.y, gs[1].toDouble(), 0.02) << c.file;
        EXPECT_NEAR(box.Right(), gs[2].toDouble(), 0.02) << c.file;
        EXPECT_NEAR(box.Bottom(), gs[3].toDouble(), 0.02) << c.file;
        QSet<QRgb> colours;
        for (Shape* s : r.Leaves())
            if (s->GetLayer()) colours.insert(s->GetLayer()->colour.rgb());
        EXPECT_EQ(colours.size(), 3) << c.file << ": red, blue and green on layers of their own";
    }
}

TEST_F(EpsImport, TypeThreeGlyphsKeepToTheirFont)
{
    // A plotting library's layout: the prolog's one-letter operators live in
    // its own dictionary, and the embedded Type 3 font defines glyphs l and
    // m whose procedures call l and m themselves.
    const ImportResult r = ImportEps(ReadFixture(QStringLiteral("type3-glyphs.eps")));
    ASSERT_TRUE(r.group());
    ASSERT_EQ(r.Paths().size(), 2) << "the white background and the blue line";
    const PathShape* line = r.Paths()[1];
    ASSERT_EQ(line->verts().size(), 4);
    const Point2 expected[] = { { 18, 18 }, { 54, 54 }, { 90, 36 }, { 126, 54 } };
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(line->verts()[i].pos.x, expected[i].x * Pt, 1e-3) << i;
        EXPECT_NEAR(line->verts()[i].pos.y, expected[i].y * Pt, 1e-3) << i;
    }
    ASSERT_TRUE(line->GetLayer());
    EXPECT_EQ(line->GetLayer()->colour.rgb(), QColor(0, 0, 255).rgb());
    const Rect2 background = ExactBounds(r.Paths()[0]);
    EXPECT_NEAR(background.width, 144 * Pt, 1e-3);
    EXPECT_NEAR(background.height, 72 * Pt, 1e-3);
}

TEST_F(EpsImport, PostScriptDocumentsGiveTheirFirstPage)
{
    const ImportResult r = ImportEps(ReadFixture(QStringLiteral("two-pages.ps")));
    ASSERT_TRUE(r.group());
    ASSERT_EQ(r.Paths().size(), 1) << "the second page's line is left out";
    const Rect2 box = ExactBounds(r.Paths()[0]);
    EXPECT_NEAR(box.x, 72 * Pt, 1e-3);
    EXPECT_NEAR(box.y, 72 * Pt, 1e-3);
    EXPECT_NEAR(box.width, 72 * Pt, 1e-3);
    EXPECT_NEAR(box.height, 144 * Pt, 1e-3);
    EXPECT_TRUE(r.Paths()[0]->IsClosed());
    ASSERT_TRUE(r.Paths()[0]->GetLayer());
    EXPECT_EQ(r.Paths()[0]->GetLayer()->colour.rgb(), QColor(0, 0, 255).rgb());
}

// Ghostscript's eps2write and ps2write: the prolog, a PDF reader written in
// PostScript, keeps PDF's page operators in a dictionary it ends, and the
// page follows as a PDF object whose content stream the prolog's stream
// procedure runs. A rectangle, a circle, a line and a curve.
QByteArray GhostscriptFile(bool eps)
{
    return QByteArray(eps ? "%!PS-Adobe-3.0 EPSF-3.0\n" : "%!PS-Adobe-3.0\n")
        + "%%BoundingBox: 71 71 337 337\n%%HiResBoundingBox: 71.50 71.50 336.50 336.20\n"
          "%%Creator: GPL Ghostscript 10000 (eps2write)\n%%LanguageLevel: 2\n%%Pages: 1\n%%EndComments\n"
          "%%BeginProlog\n10 dict dup begin\n/DSC_OPDFREAD true def\n/EPS2Write true def\nend\n"
          "count 0 ne{\ndup type/dicttype eq{\ndup/EPS2Write known{\ndup/EPS2Write get "
          "not\n}{\ntrue\n}ifelse\n"
          "}{\ntrue\n}ifelse\n}{\ntrue\n}ifelse\n"
          "10 dict begin\n/this currentdict def\n/y 720 def\nend\n50 dict begin\n/PDFReader currentdict def\n"
          "/obj{//PDFReader/ObjectRegistry get 3 1 roll}bind def\n/endobj{//PDFReader/StoreObject get "
          "exec}bind "
          "def\n/R{//PDFReader/ResolveReference get exec}bind def\n"
          "/ExecuteStream\n{\n//PDFReader/Operators get begin\ncurrentfile exch()/SubFileDecode filter\n"
          "cvx mark exch\nexec\ncleartomark\nend\nEPS2Write not{showpage}if\n}bind def\n"
          "/stream\n{\n1 index GetObject{\ndup xcheck{\nexec\n}{\npop\n}ifelse\n}if\n"
          "dup/ImmediateExec known{\n//ExecuteStream exec\n}{\n//StoreStream exec\n}ifelse\n}bind def\n"
          "/endstream\n{\n}bind def\n"
          "/Operators 50 dict begin\n/q{//GSave exec}bind def\n/Q{//GRestore exec}bind def\n"
          "/cm{//TempMatrix astore concat}bind def\n/w/setlinewidth load def\n/g/setgray load def\n"
          "/rg/setrgbcolor load def\n/G/setgray load def\n/RG/setrgbcolor load def\n/m/moveto load def\n"
          "/l/lineto load def\n/c/curveto load def\n/v{currentpoint 6 2 roll curveto}bind def\n"
          "/re{\n4 2 roll moveto exch dup 0 rlineto 0 3 -1 roll rlineto neg 0 rlineto\nclosepath\n}def\n"
          "/h/closepath load def\n/n/newpath load def\n/S/stroke load def\n/f/fill load def\n"
          "/BT{gsave//GraphicState/InitialTextMatrix get currentmatrix pop}bind def\n/ET{grestore}bind def\n"
          "/Td{translate 0 0 moveto}bind def\n/Tj{//ShowTextBeg exec//ShowText exec//ShowTextEnd exec}bind "
          "def\n"
          "currentdict end readonly def\nend\n%%EndProlog\n%%Page: 1 1\n%%BeginPageSetup\n"
          "4 0 obj\n<</Type/Page/MediaBox [0 0 595 842]\n/Parent 3 0 R\n/Resources<</ProcSet[/PDF]\n>>\n"
          "/Contents 5 0 R\n>>\nendobj\n%%EndPageSetup\n5 0 obj\n<</Length 327>>stream\n"
          "q 0.1 0 0 0.1 0 0 cm\n1 0 0 RG\n1 0 0 rg\n720 720 1440 720 re f\n10 w\n0 0 1 rg\n0 0 1 RG\n"
          "3360 1080 m\n3360 1278.82 3198.82 1440 3000 1440 c\n2801.18 1440 2640 1278.82 2640 1080 c\n"
          "2640 881.18 2801.18 720 3000 720 c\n3198.82 720 3360 881.18 3360 1080 c\nh\nS\n"
          "0 g\n0 G\n720 2000 m\n2880 2600 l\nS\n720 3000 m\n1440 4000 2160 2500 2880 3300 c\nS\nQ\n"
          "\nendstream\nendobj\n%%PageTrailer\n%%Trailer\nend\n%%EOF\n";
}

TEST_F(EpsImport, GhostscriptPagesImportWhole)
{
    struct Case
    {
        const char* extension;
        bool eps;
    };
    // The same file saved as .ai goes to the Illustrator reader, which
    // hands EPS on and reads the PDF operators of the other itself.
    const Case cases[]
        = { { "eps", true }, { "ps", false }, { "eps", false }, { "ai", true }, { "ai", false } };
    for (const Case& c : cases) {
        const QString what = QStringLiteral("%1 as .%2").arg(c.eps ? "eps2write" : "ps2write", c.extension);
        const ImportResult r = ImportAs(QString::fromLatin1(c.extension), GhostscriptFile(c.eps));
        ASSERT_EQ(r.Paths().size(), 4) << qPrintable(what) << ": the rectangle, circle, line and curve";
        EXPECT_TRUE(r.messages.isEmpty()) << qPrintable(what);
        const Rect2 rect = ExactBounds(r.Paths()[0]);
        EXPECT_NEAR(rect.width, 144 * Pt, 0.01) << qPrintable(what);
        EXPECT_NEAR(rect.height, 72 * Pt, 0.01) << qPrintable(what);
        EXPECT_TRUE(r.Paths()[0]->IsClosed()) << qPrintable(what);
        const Rect2 circle = ExactBounds(r.Paths()[1]);
        EXPECT_NEAR(circle.width, 72 * Pt, 0.01) << qPrintable(what);
        EXPECT_NEAR(circle.x - rect.x, 192 * Pt, 0.01) << qPrintable(what);
        const Rect2 all = ExactBounds(r.Leaves());
        EXPECT_NEAR(all.width, (336 - 72) * Pt, 0.01) << qPrintable(what);
        if (QByteArray(c.extension) != "ai") {
            // The high-resolution box's corner goes to the origin.
            EXPECT_NEAR(rect.x, 0.5f * Pt, 0.01) << qPrintable(what);
            EXPECT_NEAR(rect.y, 0.5f * Pt, 0.01) << qPrintable(what);
        }
    }
}

// cairo's PostScript (rsvg-convert -f ps, and Inkscape's export): the prolog
// first makes sure the printer understands level 2, showing an apology and
// ending the page where it does not.
QByteArray CairoFile(const char* guard)
{
    return QByteArray(
               "%!PS-Adobe-3.0\n%%Creator: cairo 1.16.0 (https://cairographics.org)\n%%Pages: 1\n"
               "%%DocumentData: Clean7Bit\n%%LanguageLevel: 2\n%%DocumentMedia: 100x50mm 283 142 0 () ()\n"
               "%%BoundingBox: 28 27 256 115\n%%EndComments\n%%BeginProlog\n")
        + guard
        + "/q { gsave } bind def\n/Q { grestore } bind def\n/cm { 6 array astore concat } bind def\n"
          "/w { setlinewidth } bind def\n/m { moveto } bind def\n/l { lineto } bind def\n/h { closepath } "
          "bind def\n"
          "/re { exch dup neg 3 1 roll 5 3 roll moveto 0 rlineto\n      0 exch rlineto 0 rlineto closepath } "
          "bind "
          "def\n/S { stroke } bind def\n/f { fill } bind def\n/f* { eofill } bind def\n/rg { setrgbcolor } "
          "bind "
          "def\n/Tj { show currentpoint cairo_store_point } bind def\n"
          "/cairo_set_page_size {\n  /setpagedevice where {\n    pop currentpagedevice\n    /PageSize known "
          "{\n"
          "      2 copy\n      currentpagedevice /PageSize get aload pop\n      exch 4 1 roll\n"
          "      sub abs 5 gt\n      3 1 roll\n      sub abs 5 gt\n      or\n    } {\n      true\n    } "
          "ifelse\n"
          "    {\n      2 array astore\n      2 dict begin\n        /PageSize exch def\n        /ImagingBBox "
          "null "
          "def\n      currentdict end\n      setpagedevice\n    } {\n      pop pop\n    } ifelse\n  } {\n    "
          "pop\n"
          "  } ifelse\n} def\n%%EndProlog\n%%BeginSetup\n%%EndSetup\n%%Page: 1 1\n%%BeginPageSetup\n"
          "%%PageMedia: 100x50mm\n%%PageBoundingBox: 28 27 256 115\n284 142 "
          "cairo_set_page_size\n%%EndPageSetup\n"
          "q 28 27 228 88 rectclip\n1 0 0 -1 0 142 cm q\n1 0 0 rg\n28.348 28.348 85.039 56.691 re f\n"
          "0 0 1 rg\n0.0283465 w\n141.73 28.348 m 255.117 28.348 l 255.117 113.387 l h\n141.73 28.348 m S Q\n"
          "0 1 0 rg\n170.078 56.691 m 198.426 56.691 l 198.426 85.039 l 170.078 85.039 l h\n"
          "175.746 62.363 m 187.086 62.363 l 187.086 73.699 l 175.746 73.699 l h\n175.746 62.363 m f*\n"
          "Q Q\nshowpage\n%%Trailer\n%%EOF\n";
}

TEST_F(EpsImport, CairoLevelGuardsLeaveThePage)
{
    const char* guards[] = {
        "/languagelevel where\n{ pop languagelevel } { 1 } ifelse\n2 lt { /Helvetica findfont 12 scalefont "
        "setfont 50 500 moveto\n  (This print job requires a PostScript Language Level 2 printer.) show\n"
        "  showpage quit } if\n",
        "languagelevel 3 lt { /Helvetica findfont 12 scalefont setfont 50 500 moveto\n"
        "  (This print job requires a PostScript Language Level 3 printer.) show\n  showpage quit } if\n",
    };
    for (const char* guard : guards) {
        for (const char* extension : { "ps", "eps", "ai" }) {
            const ImportResult r = ImportAs(QString::fromLatin1(extension), CairoFile(guard));
            ASSERT_EQ(r.Paths().size(), 4) << extension << ": the square, the triangle and the framed square";
            EXPECT_TRUE(r.messages.isEmpty()) << extension << ": the apology is never shown";
            const Rect2 box = ExactBounds(r.Leaves());
            EXPECT_NEAR(box.width, 80.0f, 0.01f) << extension;
            EXPECT_NEAR(box.height, 30.0f, 0.01f) << extension;
        }
    }
}

// groff's prolog keeps its operators in a dictionary that it defines only
// after a matrix kept in it (a matrix kept under a name is one operand), and
// its line operator puts the ends a quarter past the device's pixel grid
// through transform and itransform: with the import's fine pixels the ends
// stay where the file puts them.
TEST_F(EpsImport, GroffLinesBoxesAndCirclesImport)
{
    {
        const QByteArray nineLines
            = "%!PS-Adobe-3.0\n"
              "/grops 120 dict dup begin\n"
              "/SN{transform .25 sub exch .25 sub exch round .25 add exch round .25 add "
              "exch itransform}bind def\n"
              "/DL{SN moveto SN lineto stroke}bind def\n"
              "/TM matrix def\n"
              "end def\n"
              "grops begin\n"
              "324 12 252 48 DL\n"
              "showpage\n";
        const ImportResult r = ImportEps(nineLines);
        ASSERT_EQ(r.Paths().size(), 1);
        EXPECT_TRUE(r.messages.isEmpty());
        const QList<Point2> ends = PrimitivePoints(r.Paths()[0]);
        ASSERT_EQ(ends.size(), 2);
        EXPECT_NEAR(ends[0].x, (252 + Quarter) * Pt, 1e-3);
        EXPECT_NEAR(ends[0].y, (48 + Quarter) * Pt, 1e-3);
        EXPECT_NEAR(ends[1].x, (324 + Quarter) * Pt, 1e-3);
        EXPECT_NEAR(ends[1].y, (12 + Quarter) * Pt, 1e-3);
    }
    // groff -p -Tps of a box, a circle and a line: its page flips y from
    // 841.89 points down.
    const ImportResult r = ImportEps(ReadFixture(QStringLiteral("groff-pic.ps")));
    ASSERT_TRUE(r.group());
    EXPECT_TRUE(r.messages.isEmpty()) << r.messages.value(0).text.toStdString();
    ASSERT_EQ(r.Paths().size(), 3) << "the box, the circle and the line";
    const Rect2 box = ExactBounds(r.Paths()[0]);
    EXPECT_NEAR(box.x, 72 * Pt, 1e-3);
    EXPECT_NEAR(box.width, 72 * Pt, 1e-3);
    EXPECT_NEAR(box.y, (841.89f - 66) * Pt, 1e-3);
    EXPECT_NEAR(box.height, 36 * Pt, 1e-3);
    EXPECT_TRUE(r.Paths()[0]->IsClosed());
    const Rect2 circle = ExactBounds(r.Paths()[1]);
    EXPECT_NEAR(circle.x + circle.width / 2, 198 * Pt, 1e-3);
    EXPECT_NEAR(circle.y + circle.height / 2, (841.89f - 48) * Pt, 1e-3);
    EXPECT_NEAR(circle.width, 36 * Pt, 1e-3);
    const QList<Point2> ends = PrimitivePoints(r.Paths()[2]);
    ASSERT_EQ(ends.size(), 2);
    EXPECT_NEAR(ends[0].x, (252 + Quarter) * Pt, 1e-3);
    EXPECT_NEAR(ends[0].y, (841.89f - 48 + Quarter) * Pt, 1e-3);
    EXPECT_NEAR(ends[1].x, (324 + Quarter) * Pt, 1e-3);
    EXPECT_NEAR(ends[1].y, (841.89f - 12 + Quarter) * Pt, 1e-3);
}

// Points are placed by the matrix in force when they enter the path, as
// PostScript places them: prologs save the matrix, transform, build the
// path, set the matrix back and only then stroke, and currentpoint and
// pathbbox answer in the user space of their own time. Each case paints one
// path in a box of 300 points from the origin.
TEST_F(EpsImport, PointsKeepTheMatrixOfTheirTime)
{
    struct Case
    {
        const char* name;
        const char* body;
        // The painted path's box in points, and whether it is closed.
        double x, y, width, height;
        bool closed;
        // What the program leaves on the stack.
        QList<double> stack;
    };
    // One ellipse of 100 by 40 points about (100, 200).
    const Case cases[] = {
        { "a matrix kept under a name",
            "/TM matrix def\nnewpath TM currentmatrix pop 100 200 translate 50 20 scale 0 0 1 0 360 arc "
            "closepath TM setmatrix stroke\n",
            50, 180, 100, 40, true, {} },
        { "the line at paint time is the path's",
            "newpath 100 100 moveto 200 100 lineto 0.5 0.5 scale stroke\n", 100, 100, 100, 0, false, {} },
        // A typesetter's page in thousandths of a point from the top, its
        // ellipse given by the left end of its axis and its size.
        { "groff's DE",
            "/MATRIX matrix def\n/DE { /h exch def /w exch def /y exch def /x exch def\n"
            "  MATRIX currentmatrix pop x w 2 div add y translate w 2 div h 2 div scale\n"
            "  newpath 0 0 1 0 360 arc closepath MATRIX setmatrix stroke } bind def\n"
            "0 300 translate 0.001 -0.001 scale\n50000 100000 100000 40000 DE\n",
            50, 180, 100, 40, true, {} },
        // A graph layout's node: the saved matrix waits on the stack.
        { "graphviz's ellipse_path",
            "/ellipse_path { /ry exch def /rx exch def /y exch def /x exch def\n"
            "  matrix currentmatrix newpath x y translate rx ry scale 0 0 1 0 360 arc setmatrix } bind def\n"
            "1 setlinewidth 100 200 50 20 ellipse_path stroke\n",
            50, 180, 100, 40, true, {} },
        // A figure editor's export: y flipped, and the ellipse stroked
        // inside gsave and grestore.
        { "fig2dev's DrawEllipse",
            "/mtrx matrix def /n { newpath } bind def /gs { gsave } bind def /gr { grestore } bind def\n"
            "/s { stroke } bind def /tr { translate } bind def /sc { scale } bind def\n"
            "/DrawEllipse { /endangle exch def /startangle exch def /yrad exch def /xrad exch def\n"
            "  /y exch def /x exch def /savematrix mtrx currentmatrix def\n"
            "  x y tr xrad yrad sc 0 0 1 startangle endangle arc closepath savematrix setmatrix } def\n"
            "0 300 tr 1 -1 sc\nn 100 100 50 20 0 360 DrawEllipse gs 0 setgray s gr\n",
            50, 180, 100, 40, true, {} },
        // A drawing editor's objects: the path is built under the object's
        // matrix and stroked under the page's, for an even line width.
        { "idraw's istroke",
            "/pagematrix matrix currentmatrix def\n"
            "/istroke { gsave pagematrix setmatrix 1 setlinewidth stroke grestore } def\n"
            "/Elli { /yrad exch def /xrad exch def /y exch def /x exch def\n"
            "  /savematrix matrix currentmatrix def x y translate xrad yrad scale\n"
            "  newpath 0 0 1 0 360 arc savematrix setmatrix closepath istroke } def\n"
            "gsave [0.1 0 0 0.1 50 180] concat 500 200 500 200 Elli grestore\n",
            50, 180, 100, 40, true, {} },
        // A pic line whose ends the prolog rounds to device pixels.
        { "ends rounded to device pixels",
            "/SN { transform round exch round exch itransform } bind def\n"
            "0 300 translate 72 72000 div dup neg scale\n"
            "newpath 100333 50777 SN moveto 200666 80222 SN lineto stroke\n",
            100.333, 300 - 80.222, 100.333, 80.222 - 50.777, false, {} },
        { "currentpoint after a scale",
            "newpath 10 20 moveto 2 2 scale currentpoint 2 copy moveto 20 0 rlineto stroke\n", 10, 20, 40, 0,
            false, { 5, 10 } },
        { "pathbbox after a scale",
            "newpath 100 100 moveto 200 140 lineto 0.5 0.5 scale pathbbox 4 copy\n"
            "newpath 4 2 roll moveto lineto stroke\n",
            100, 100, 100, 40, false, { 200, 200, 400, 280 } },
        // A turned user space gives the box of the turned corners.
        { "pathbbox after a rotation",
            "newpath 0 0 moveto 10 0 lineto 90 rotate pathbbox\n"
            "initmatrix newpath 50 50 moveto 60 60 lineto stroke\n",
            50, 50, 10, 10, false, { 0, -10, 0, 0 } },
    };
    constexpr double Tolerance = 0.01; // millimetres
    for (const Case& c : cases) {
        EPSTranslator eps;
        const ImportResult r = ImportWith(eps, Eps("%%BoundingBox: 0 0 300 300\n", c.body));
        ASSERT_EQ(r.Paths().size(), 1) << c.name;
        EXPECT_TRUE(r.messages.isEmpty()) << c.name << ": " << r.messages.value(0).text.toStdString();
        PathShape* path = r.Paths()[0];
        EXPECT_EQ(path->IsClosed(), c.closed) << c.name;
        const Rect2 box = ExactBounds(path);
        EXPECT_NEAR(box.x, c.x * Pt, Tolerance) << c.name;
        EXPECT_NEAR(box.y, c.y * Pt, Tolerance) << c.name;
        EXPECT_NEAR(box.width, c.width * Pt, Tolerance) << c.name;
        EXPECT_NEAR(box.height, c.height * Pt, Tolerance) << c.name;
        const QList<double> stack = eps.Operands();
        ASSERT_EQ(stack.size(), c.stack.size()) << c.name;
        for (qsizetype i = 0; i < stack.size(); ++i)
            EXPECT_NEAR(stack[i], c.stack[i], 1e-6) << c.name << " at " << i;
    }
}

// a2ps's page header and border: the header's background is stroked from
// the title's corner inside gsave and grestore, and its box drawn from the
// corner that grestore gives back.
const char* const A2psHeader
    = "/c-show { dup stringwidth pop 2 div neg 0 rmoveto show } bind def\n"
      "/cfshow { exch dup stringwidth pop 3 2 roll 2 copy gt\n"
      "  { exch div currentfont exch scalefont setfont } { pop pop } ifelse c-show } bind def\n"
      "/title {\n"
      "  x v get y v get moveto\n"
      "  gsave 0 th 2 div neg rmoveto th setlinewidth 0.95 setgray pw 0 rlineto stroke grestore\n"
      "  gsave 0.7 setlinewidth pw 0 rlineto 0 th neg rlineto pw neg 0 rlineto closepath stroke grestore\n"
      "  x v get y v get th sub 1 add moveto\n"
      "  fHelvetica fnfs 0.8 mul scalefont setfont\n"
      "  gsave dup stringwidth pop fnfs 0.8 mul add exch fnfs 0.8 mul hm rmoveto show grestore\n"
      "  exch\n"
      "  gsave dup stringwidth pop fnfs 0.8 mul add exch dup pw exch stringwidth pop fnfs 0.8 mul add sub\n"
      "    hm rmoveto show grestore\n"
      "  gsave pw 3 1 roll 3 copy sub add 2 div hm rmoveto add sub fnfs 0.8 mul sub fnfs 0.8 mul sub\n"
      "    fHelvetica-Bold fnfs scalefont setfont cfshow grestore\n"
      "} bind def\n"
      "/border { gsave 0 setgray x v get y v get moveto 0.7 setlinewidth\n"
      "  pw 0 rlineto 0 ph neg rlineto pw neg 0 rlineto closepath stroke grestore } bind def\n"
      "/fHelvetica /Helvetica findfont def /fHelvetica-Bold /Helvetica-Bold findfont def\n"
      "/llx 24 def /lly 24 def /th 20 def /fnfs 15 def /hm fnfs 0.25 mul def /cw 6.719901 def\n"
      "/pw cw 81.4 mul def /ph 747.029046 th add def /v 0 def /x [ 0 ] def /y [ ph ] def\n"
      "gsave llx lly 12 add translate (text.txt) (Page 1/4) (Jan 01, 27 19:17) title border grestore\n"
      "showpage\n";

// The current path and its current point are part of the graphics state:
// grestore gives back the path gsave saw, to be drawn on or painted again,
// as Ghostscript does (the paths it paints, in points). A path painted
// inside gsave and grestore and painted again unchanged after it (filled,
// then stroked) comes in once; a sub-path added or changed after comes in
// as Ghostscript paints it.
TEST_F(EpsImport, GraphicsStatesKeepThePathAsGhostscriptDoes)
{
    struct Painted
    {
        double x0, y0, x1, y1;
        bool closed;
    };
    struct Case
    {
        const char* name;
        const char* body;
        QList<Painted> paths;
    };
    const Case cases[] = {
        { "a header's box drawn from the corner grestore gives back",
            "newpath 20 100 moveto gsave 0 -10 rmoveto 200 0 rlineto stroke grestore\n"
            "gsave 200 0 rlineto 0 -20 rlineto -200 0 rlineto closepath stroke grestore\n",
            { { 20, 90, 220, 90, false }, { 20, 80, 220, 100, true } } },
        { "a line stroked inside gsave and drawn on after",
            "newpath 20 20 moveto 100 20 lineto gsave 0.5 setgray stroke grestore 100 100 lineto stroke\n",
            { { 20, 20, 100, 20, false }, { 20, 20, 100, 100, false } } },
        { "a2ps's header and border", A2psHeader,
            { { 24, 793.027, 571, 793.027, false }, { 24, 783.027, 571, 803.027, true },
                { 24, 36, 571, 803.027, true } } },
        { "filled inside gsave, then stroked",
            "newpath 10 10 moveto 50 10 lineto 50 50 lineto closepath gsave 1 0 0 setrgbcolor fill grestore\n"
            "0 setgray stroke\n",
            { { 10, 10, 50, 50, true } } },
        { "a sub-path added after the stroke inside gsave",
            "newpath 10 10 moveto 60 10 lineto gsave stroke grestore 10 30 moveto 60 40 lineto stroke\n",
            { { 10, 10, 60, 10, false }, { 10, 30, 60, 40, false } } },
        { "closed after it was stroked open",
            "newpath 0 0 moveto 40 0 lineto 40 40 lineto gsave stroke grestore closepath stroke\n",
            { { 0, 0, 40, 40, false }, { 0, 0, 40, 40, true } } },
        { "the current point back from under another matrix",
            "newpath 10 10 moveto gsave 50 50 translate 0 0 moveto 5 5 lineto stroke grestore 20 0 rlineto "
            "stroke\n",
            { { 50, 50, 55, 55, false }, { 10, 10, 30, 10, false } } },
        { "restore gives back the path of save",
            "newpath 10 10 moveto save 100 100 lineto stroke restore 40 10 lineto stroke\n",
            { { 10, 10, 100, 100, false }, { 10, 10, 40, 10, false } } },
        { "states inside states",
            "newpath 0 0 moveto gsave 10 0 lineto gsave 20 0 lineto stroke grestore 10 10 lineto stroke "
            "grestore 0 10 lineto stroke\n",
            { { 0, 0, 20, 0, false }, { 0, 0, 10, 10, false }, { 0, 0, 0, 10, false } } },
    };
    for (const Case& c : cases) {
        const ImportResult r = ImportEps(Eps("%%BoundingBox: 0 0 600 850\n", c.body));
        ASSERT_EQ(r.Paths().size(), c.paths.size()) << c.name;
        for (qsizetype i = 0; i < c.paths.size(); ++i) {
            const Painted& expected = c.paths[i];
            PathShape* path = r.Paths()[i];
            const Rect2 box = ExactBounds(path);
            EXPECT_NEAR(box.x, expected.x0 * Pt, 0.01) << c.name << " " << i;
            EXPECT_NEAR(box.y, expected.y0 * Pt, 0.01) << c.name << " " << i;
            EXPECT_NEAR(box.Right(), expected.x1 * Pt, 0.01) << c.name << " " << i;
            EXPECT_NEAR(box.Bottom(), expected.y1 * Pt, 0.01) << c.name << " " << i;
            EXPECT_EQ(path->IsClosed(), expected.closed) << c.name << " " << i;
        }
        for (const RecordingReporter::Message& m : r.messages)
            EXPECT_TRUE(m.text.contains(QStringLiteral("piece(s) of text")))
                << c.name << ": " << m.text.toStdString();
    }
    // What came in once is the fill, on the fill's layer.
    const ImportResult filled = ImportEps(Eps("", cases[3].body));
    ASSERT_EQ(filled.Paths().size(), 1);
    ASSERT_TRUE(filled.Paths()[0]->GetLayer());
    EXPECT_EQ(filled.Paths()[0]->GetLayer()->colour.rgb(), QColor(255, 0, 0).rgb());
}

// Files of four producers that build their ellipses, circles and shapes
// under a matrix they set back before stroking: the import's drawing is
// Ghostscript's (its bounding-box device, with lines of no width), moved by
// the header box's corner where there is one.
TEST_F(EpsImport, ProducersThatSetTheMatrixBackBeforeStroking)
{
    struct Case
    {
        const char* file;
        int paths;
        int closed;
        // Ghostscript's box and the header box's corner, in points.
        double llx, lly, urx, ury;
        double cornerX, cornerY;
    };
    const Case cases[] = {
        // groff -p: an ellipse, a circle, a line of twelve dashes and a
        // box.
        { "groff-shapes.ps", 15, 3, 72.0, 700.29, 403.2, 829.89, 0, 0 },
        // dot -Tps: three ellipse nodes and a box, two edges, and their
        // arrow heads filled and stroked; the box header comes at the end.
        { "graphviz.ps", 10, 8, 40.0, 40.0, 184.0, 148.0, 0, 0 },
        // fig2dev -L eps: an ellipse, a circle, a line and a box.
        { "fig2dev.eps", 4, 3, 0.7, 0.7, 324.7, 288.7, 0, 0 },
        // pic2plot -T ps, idraw's format.
        { "plotutils-idraw.ps", 4, 3, 140.4, 331.2, 471.6, 460.8, 140, 330 },
        // graph -T ps: a plot with its frame, ticks and labels, each label
        // placed from its font's box; Ghostscript's box without the text.
        { "plotutils-graph.ps", 68, 1, 133.2, 223.2, 478.8, 568.8, 102, 197 },
    };
    for (const Case& c : cases) {
        const ImportResult r = ImportEps(ReadFixture(QString::fromLatin1(c.file)));
        ASSERT_TRUE(r.group()) << c.file;
        if (c.paths > 0) {
            EXPECT_EQ(r.Paths().size(), c.paths) << c.file;
        }
        int closed = 0;
        for (PathShape* p : r.Paths())
            closed += p->IsClosed() ? 1 : 0;
        EXPECT_EQ(closed, c.closed) << c.file << ": the ellipses, circles and boxes are closed";
        const Rect2 box = ExactBounds(r.Leaves());
        EXPECT_NEAR(box.x, (c.llx - c.cornerX) * Pt, 0.02) << c.file;
        EXPECT_NEAR(box.y, (c.lly - c.cornerY) * Pt, 0.02) << c.file;
        EXPECT_NEAR(box.Right(), (c.urx - c.cornerX) * Pt, 0.02) << c.file;
        EXPECT_NEAR(box.Bottom(), (c.ury - c.cornerY) * Pt, 0.02) << c.file;
        for (const RecordingReporter::Message& m : r.messages)
            EXPECT_TRUE(m.text.contains(QStringLiteral("piece(s) of text")))
                << c.file << ": " << m.text.toStdString();
    }
    // groff's dashes, each end rounded to a device pixel, are of one length.
    const ImportResult groff = ImportEps(ReadFixture(QStringLiteral("groff-shapes.ps")));
    QList<double> dashes;
    for (PathShape* p : groff.Paths()) {
        if (p->IsClosed()) continue;
        const QList<Point2> ends = PrimitivePoints(p);
        ASSERT_EQ(ends.size(), 2);
        dashes.append(std::hypot(double(ends[1].x) - ends[0].x, double(ends[1].y) - ends[0].y));
    }
    ASSERT_EQ(dashes.size(), 12);
    for (const double d : dashes)
        EXPECT_NEAR(d, dashes[0], 0.01);
}

// A program the work limit stops is imported as far as it ran, and the
// warning says the file was not read to its end.
TEST_F(EpsImport, AProgramStoppedShortSaysSo)
{
    struct Case
    {
        const char* name;
        const char* body;
        int paths;
    };
    const Case cases[] = {
        { "a loop without end between two lines",
            "0 0 moveto 10 10 lineto stroke\n{ } loop\n20 20 moveto 30 30 lineto stroke\n", 1 },
        // A million points of a spiral, from a loop.
        { "a spiral of a million lines",
            "newpath 150 150 moveto\n1 1 1000000 { dup 7 mul exch 0.0001 mul exch 2 copy cos mul 150 add\n"
            "  3 1 roll sin mul 150 add lineto } for\nstroke\n",
            0 },
    };
    for (const Case& c : cases) {
        const ImportResult r = ImportAs(QStringLiteral("eps"), Eps("%%BoundingBox: 0 0 300 300\n", c.body));
        EXPECT_EQ(r.Paths().size(), c.paths) << c.name;
        EXPECT_EQ(bool(r.shape), c.paths > 0) << c.name;
        ASSERT_EQ(r.messages.size(), 1) << c.name;
        EXPECT_TRUE(r.messages[0].warning) << c.name;
        EXPECT_EQ(r.messages[0].title, QStringLiteral("EPS Import")) << c.name;
        EXPECT_TRUE(r.messages[0].text.startsWith(QStringLiteral("The file was not read to its end")))
            << c.name << ": " << r.messages[0].text.toStdString();
    }
    // A program that ends within the limit says nothing of it.
    const ImportResult fine = ImportAs(QStringLiteral("eps"),
        Eps("%%BoundingBox: 0 0 300 300\n", "0 0 moveto 1 1 1000 { dup lineto } for stroke\n"));
    EXPECT_EQ(fine.Paths().size(), 1);
    EXPECT_TRUE(fine.messages.isEmpty());
}

// A "]" or ">>" without its mark is an error that ends the program, as
// Ghostscript ends it at the first (with unmatchedmark): the import keeps
// what was drawn before and says the file was not read to its end, at once
// however deep the stack it looked for the mark in. The stopped operator
// catches the error, as in PostScript. Each program draws a line before
// the fault and one after it.
TEST_F(EpsImport, AMarkMissingEndsTheProgram)
{
    const QByteArray first = "newpath 0 0 moveto 10 0 lineto stroke\n";
    const QByteArray last = "newpath 0 20 moveto 10 20 lineto stroke\n";
    const QByteArray deepStack = "100000 { 0 } repeat\n";
    struct Case
    {
        const char* name;
        QByteArray body;
        // Whether the fault ends the program.
        bool ends;
    };
    const Case cases[] = {
        { "] in a loop after a million operands", "1000000 { 0 } repeat { ] } loop\n", true },
        { ">> in a loop after a million operands", "1000000 { 0 } repeat { >> } loop\n", true },
        { "] run by a procedure in a loop", deepStack + "/p { ] } def { p } loop\n", true },
        { "20,000 ] as plain text after a deep stack", deepStack + QByteArray("]\n").repeated(20000), true },
        { "20,000 >> as plain text after a deep stack", deepStack + QByteArray(">>\n").repeated(20000),
            true },
        { "] caught by stopped", "{ 1 2 ] } stopped pop pop pop\n", false },
        { ">> caught by stopped in a loop", deepStack + "3 { { >> } stopped pop } repeat\n", false },
        // An embedded Type 1 font's cleartomark follows the encrypted part
        // that pushed its mark, which is not run here: it clears nothing.
        { "a font's cleartomark without its mark",
            "currentfile eexec\nD9D66F633B846A989B9974B0179FC6CC\n" + QByteArray(64, '0') + "\ncleartomark\n",
            false },
    };
    // Measured at 0.25 s at most on the release build (pushing the million
    // operands), 2 s for all of them on the sanitizer build under load; a
    // mark looked for in vain ran for hours.
    constexpr qint64 BoundMs = 30'000;
    for (const Case& c : cases) {
        QElapsedTimer timer;
        timer.start();
        const ImportResult r = ImportAs(
            QStringLiteral("eps"), Eps("%%BoundingBox: 0 0 300 300\n", first + c.body + '\n' + last));
        EXPECT_LT(timer.elapsed(), BoundMs) << c.name;
        ASSERT_EQ(r.Paths().size(), c.ends ? 1 : 2) << c.name;
        EXPECT_NEAR(ExactBounds(r.Paths()[0]).y, 0, 0.01) << c.name << ": the line before the fault";
        if (!c.ends) {
            for (const RecordingReporter::Message& m : r.messages)
                EXPECT_FALSE(m.text.startsWith(QStringLiteral("The file was not read to its end")))
                    << c.name << ": " << m.text.toStdString();
            continue;
        }
        ASSERT_EQ(r.messages.size(), 1) << c.name;
        EXPECT_TRUE(r.messages[0].warning) << c.name;
        EXPECT_EQ(r.messages[0].text,
            QStringLiteral(
                "The file was not read to its end: its program closes an array or a dictionary it "
                "never opened (a \"]\" or \">>\" without its \"[\" or \"<<\"), an error that ends a "
                "PostScript program. What it draws after that point is missing."))
            << c.name;
    }
}

// An image's data lies in the program's text right after the operator
// that reads it, and is no program: it holds "]", "{", "(" and "%", which
// read as program text end the program or swallow what follows. Each
// fixture draws a line, an image in one of the forms producers write
// (through a procedure that reads the text, a dictionary whose data source
// is the text through filters, bytes in a binary section, a reader of the
// program's own), and a path after it; the images draw nothing and the
// path comes in where Ghostscript paints it (its box, in points), with no
// warning.
TEST_F(EpsImport, ImagesReadTheirDataAndTheProgramGoesOn)
{
    struct Case
    {
        const char* name;
        QByteArray body;
        double box[4];
    };
    const Case cases[] = {
        { "image, procedure reading hexadecimal",
            Bytes("/picstr 4 string def 4 4 8 [4 0 0 4 0 0] { currentfile picstr readhexstring pop } image\n"
                  "5d7b2825297d5b3c\n"
                  "5d7b2825297d5b3c\n"
                  "newpath 20 30 moveto 60 35 lineto 40 90 lineto closepath fill\n"),
            { 20, 30, 60, 90 } },
        { "image, procedure reading bytes",
            Bytes("/picstr 8 string def 4 4 8 [4 0 0 4 0 0] { currentfile picstr readstring pop } image\n"
                  "]{(%)}[<]{(%)}[<\n"
                  "newpath 21 32 moveto 61 37 lineto 41 91 lineto closepath fill\n"),
            { 21, 32, 61, 91 } },
        { "imagemask, procedure reading hexadecimal",
            Bytes("/ms 2 string def 4 4 true [4 0 0 4 0 0] { currentfile ms readhexstring pop } imagemask\n"
                  "5d7b\n"
                  "285d\n"
                  "newpath 22 34 moveto 62 39 lineto 42 92 lineto closepath fill\n"),
            { 22, 34, 62, 92 } },
        { "colorimage, one procedure for three components",
            Bytes(
                "/cs 6 string def 2 2 8 [2 0 0 2 0 0] { currentfile cs readstring pop } false 3 colorimage\n"
                "]{(%)}[<]{(%\n"
                "newpath 23 36 moveto 63 41 lineto 43 93 lineto closepath fill\n"),
            { 23, 36, 63, 93 } },
        { "colorimage, a procedure for each component",
            Bytes("/r 2 string def /g 2 string def /b 2 string def 2 2 8 [2 0 0 2 0 0]\n"
                  "{ currentfile r readhexstring pop } { currentfile g readhexstring pop } { currentfile b "
                  "readhexstring pop }\n"
                  "true 3 colorimage\n"
                  "5d7b 285d 2529 7d5b 3c5d 7b28\n"
                  "newpath 24 38 moveto 64 43 lineto 44 94 lineto closepath fill\n"),
            { 24, 38, 64, 94 } },
        { "dictionary, ASCII85",
            Bytes("/DeviceGray setcolorspace << /ImageType 1 /Width 4 /Height 4 /BitsPerComponent 8 /Decode "
                  "[0 1]\n"
                  "/ImageMatrix [4 0 0 4 0 0] /DataSource currentfile /ASCII85Decode filter >> image\n"
                  "7Dn?)WX%hs3XLD]l/[P(~>\n"
                  "newpath 25 40 moveto 65 45 lineto 45 95 lineto closepath fill\n"),
            { 25, 40, 65, 95 } },
        { "dictionary, ASCII85 then Flate",
            Bytes("/DeviceRGB setcolorspace << /ImageType 1 /Width 4 /Height 4 /BitsPerComponent 8 /Decode "
                  "[0 1 0 1 0 1]\n"
                  "/ImageMatrix [4 0 0 4 0 0] /DataSource currentfile /ASCII85Decode filter /FlateDecode "
                  "filter >> image\n"
                  "GhN0P!71[Ef%,rUDY%.Y!=-<m,>*-'(#RBt&ZG[j]F.Le576UPYKci:?PDpR-=pp;54ccs3#B=~>\n"
                  "newpath 26 42 moveto 66 47 lineto 46 96 lineto closepath fill\n"),
            { 26, 42, 66, 96 } },
        { "dictionary, hexadecimal",
            Bytes("/DeviceGray setcolorspace << /ImageType 1 /Width 4 /Height 4 /BitsPerComponent 8 /Decode "
                  "[0 1]\n"
                  "/ImageMatrix [4 0 0 4 0 0] /DataSource currentfile /ASCIIHexDecode filter >> image\n"
                  "5d7b2825297d5b3c5d7b2825297d5b3c>\n"
                  "newpath 27 44 moveto 67 49 lineto 47 97 lineto closepath fill\n"),
            { 27, 44, 67, 97 } },
        { "dictionary, ASCII85 then run lengths",
            Bytes("/DeviceGray setcolorspace << /ImageType 1 /Width 4 /Height 4 /BitsPerComponent 8 /Decode "
                  "[0 1]\n"
                  "/ImageMatrix [4 0 0 4 0 0] /DataSource currentfile /ASCII85Decode filter /RunLengthDecode "
                  "filter >> image\n"
                  "%mctp@\"=Z#l=Uf(,!]&D[t\"~>\n"
                  "newpath 28 46 moveto 68 51 lineto 48 98 lineto closepath fill\n"),
            { 28, 46, 68, 98 } },
        { "dictionary, ASCII85 then DCT",
            Bytes("/DeviceGray setcolorspace << /ImageType 1 /Width 8 /Height 8 /BitsPerComponent 8 /Decode "
                  "[0 1]\n"
                  "/ImageMatrix [8 0 0 8 0 0] /DataSource currentfile /ASCII85Decode filter /DCTDecode "
                  "filter >> image\n"
                  "s4IA0!\"_al8O`[\\!<<*#!!*'\"s4[N@!\"]MH%L`[U%Lim\\&J,Tm-lNp<()SbN,onBp1Hdi\\1H7<"
                  "Y86enT6ruf93)FHh='oELBP0M'EHuM6G[+fmA,j=E$O?_<!!iT+&HMjL!#,D6zzz!!!!#s24mY&-)b4!sJZ)zz!!*-"
                  "'\";)7H'L>&os4RGY!<E0#56,drnB$>_eE1&SUTBZE@Ot%_\"]@C&I&oK_s4I~>\n"
                  "newpath 29 48 moveto 69 53 lineto 49 99 lineto closepath fill\n"),
            { 29, 48, 69, 99 } },
        { "dictionary, bytes straight from the file",
            Bytes("/DeviceGray setcolorspace << /ImageType 1 /Width 4 /Height 4 /BitsPerComponent 8 /Decode "
                  "[0 1]\n"
                  "/ImageMatrix [4 0 0 4 0 0] /DataSource currentfile >> image\n"
                  "]{(%)}[<]{(%)}[<\n"
                  "newpath 30 50 moveto 70 55 lineto 50 100 lineto closepath fill\n"),
            { 30, 50, 70, 100 } },
        { "Flate bytes in a binary section",
            Bytes("%%BeginData: 201 Binary Bytes\n"
                  "/DeviceGray setcolorspace << /ImageType 1 /Width 4 /Height 4 /BitsPerComponent 8 /Decode "
                  "[0 1]\n"
                  "/ImageMatrix [4 0 0 4 0 0] /DataSource currentfile /FlateDecode filter >> image\n"
                  "x\332\373]\333U\233\2766(a\306\257\230\276{\213\362\357\001\000Om\011\217\n"
                  "%%EndData\n"
                  "newpath 31 52 moveto 71 57 lineto 51 101 lineto closepath fill\n"),
            { 31, 52, 71, 101 } },
        { "bytes in a binary section, read by the prolog's procedure",
            Bytes("/buf 16 string def /beginimage { 4 4 8 [4 0 0 4 0 0] { currentfile buf readstring pop } "
                  "image } def\n"
                  "%%BeginBinary: 28\n"
                  "beginimage\n"
                  "]{(%)}[<]{(%)}[<\n"
                  "%%EndBinary\n"
                  "newpath 32 54 moveto 72 59 lineto 52 102 lineto closepath fill\n"),
            { 32, 54, 72, 102 } },
        { "a filter kept under a name and flushed after the image",
            Bytes("/f { fill } def /cairo_flush { cairo_a85 status { cairo_a85 flushfile } if } def\n"
                  "/cairo_image { image cairo_flush } def\n"
                  "/cairo_a85 currentfile /ASCII85Decode filter def\n"
                  "/DeviceRGB setcolorspace <<\n"
                  "  /ImageType 1\n"
                  "  /Width 4\n"
                  "  /Height 4\n"
                  "  /BitsPerComponent 8\n"
                  "  /Decode [ 0 1 0 1 0 1 ]\n"
                  "  /DataSource cairo_a85 /FlateDecode filter\n"
                  "  /ImageMatrix [ 4 0 0 -4 0 4 ]\n"
                  ">>\n"
                  "cairo_image\n"
                  " GhN0P!71[Ef%,rUDY%.Y!=-<m,>*-'(#RBt&ZG[j]F.Le576UPYKci:?PDpR-=pp;54ccs3#B=~>\n"
                  "newpath 33 56 moveto 73 61 lineto 53 103 lineto closepath fill\n"),
            { 33, 56, 73, 103 } },
        { "colorimage in a procedure run by exec",
            Bytes("gsave 2 2 scale 2 2 8 [ 2 0 0 -2 0 2 ]\n"
                  "{ currentfile /ASCII85Decode filter false 3\n"
                  "colorimage } exec\n"
                  "QXU_%]m(\\ED4Ni=\n"
                  "~>\n"
                  "grestore\n"
                  "newpath 34 58 moveto 74 63 lineto 54 104 lineto closepath fill\n"),
            { 34, 58, 74, 104 } },
        { "parameters read by the prolog with readline and token",
            Bytes(
                "/DisplayImage { gsave /buffer 64 string def\n"
                "  currentfile buffer readline pop token pop /columns exch def token pop /rows exch def pop\n"
                "  currentfile buffer readline pop token pop /class exch def pop\n"
                "  /DeviceGray setcolorspace << /ImageType 1 /Width columns /Height rows /BitsPerComponent 8 "
                "/Decode [0 1]\n"
                "  /ImageMatrix [columns 0 0 rows neg 0 rows] /DataSource currentfile /RunLengthDecode "
                "filter >> image\n"
                "  grestore } bind def\n"
                "%%BeginData: 38 Binary Bytes\n"
                "DisplayImage\n"
                "4 4\n"
                "0\n"
                "\017]{(%)}[<]{(%)}[<\200\n"
                "%%EndData\n"
                "newpath 35 60 moveto 75 65 lineto 55 105 lineto closepath fill\n"),
            { 35, 60, 75, 105 } },
        { "a PDF inline image left to the program's own reader",
            Bytes("/Ops 5 dict begin /BI { mark } bind def\n"
                  "/ID { counttomark 2 idiv dup dict begin { def } repeat pop W H BPC [W 0 0 H 0 0] "
                  "currentfile /ASCII85Decode filter image end } bind def\n"
                  "/EI { } bind def currentdict end def\n"
                  "/page { Ops begin currentfile cvx exec end } def page\n"
                  "BI /W 4 /H 4 /BPC 8 /CS /G /F /A85 ID\n"
                  "7Dn?)WX%hs3XLD]l/[P(~>\n"
                  "EI\n"
                  "newpath 36 62 moveto 76 67 lineto 56 106 lineto closepath fill\n"),
            { 36, 62, 76, 106 } },
        { "a font's encrypted part in bytes",
            Bytes("currentfile eexec\n"
                  "R\355A[\362\3664j\0035((S\326\374-\372]q\231\366\222\2616\204\342\206{b\021,\n"
                  "0000000000000000000000000000000000000000000000000000000000000000\n"
                  "0000000000000000000000000000000000000000000000000000000000000000\n"
                  "0000000000000000000000000000000000000000000000000000000000000000\n"
                  "0000000000000000000000000000000000000000000000000000000000000000\n"
                  "0000000000000000000000000000000000000000000000000000000000000000\n"
                  "0000000000000000000000000000000000000000000000000000000000000000\n"
                  "0000000000000000000000000000000000000000000000000000000000000000\n"
                  "0000000000000000000000000000000000000000000000000000000000000000\n"
                  "cleartomark\n"
                  "newpath 37 64 moveto 77 69 lineto 57 107 lineto closepath fill\n"),
            { 37, 64, 77, 107 } },
    };
    for (const Case& c : cases) {
        const ImportResult r = ImportEps(
            Eps("%%BoundingBox: 0 0 200 200\n", "newpath 10 10 moveto 50 10 lineto stroke\n" + c.body));
        for (const RecordingReporter::Message& m : r.messages)
            ADD_FAILURE() << c.name << ": " << m.text.toStdString();
        EXPECT_EQ(r.Paths().size(), 2) << c.name;
        if (r.Paths().size() != 2) continue;
        const Rect2 line = ExactBounds(r.Paths()[0]);
        EXPECT_NEAR(line.x, 10 * Pt, 0.01) << c.name;
        EXPECT_NEAR(line.Right(), 50 * Pt, 0.01) << c.name;
        const Rect2 box = ExactBounds(r.Paths()[1]);
        EXPECT_NEAR(box.x, c.box[0] * Pt, 0.01) << c.name;
        EXPECT_NEAR(box.y, c.box[1] * Pt, 0.01) << c.name;
        EXPECT_NEAR(box.Right(), c.box[2] * Pt, 0.01) << c.name;
        EXPECT_NEAR(box.Bottom(), c.box[3] * Pt, 0.01) << c.name;
    }
}

// Data that never ends (no end-of-data marker, fewer bytes than the image
// needs, a binary section longer than the file, a compressed stream that
// breaks off) runs to the end of the file, as in Ghostscript, which stops
// there too: the line before it comes in, and the warning says the file is
// cut short. A program that closes or flushes its own text ends there, as
// it means to, without a word; one whose drawing comes through a
// compressed filter, which is not run, says what is missing.
TEST_F(EpsImport, DataThatNeverEndsCutsTheFileShort)
{
    const QByteArray image = "<< /ImageType 1 /Width 4 /Height 4 /BitsPerComponent 8 /Decode [0 1] "
                             "/ImageMatrix [4 0 0 4 0 0] /DataSource currentfile ";
    const QByteArray after = "\nnewpath 20 30 moveto 60 35 lineto stroke\n";
    const QString cutShort = QStringLiteral(
        "The file ends inside data its program reads (an image's, a font's), whose end it never reaches: "
        "the file is cut short, and what it would draw after that point is missing.");
    const QString compressed = QStringLiteral(
        "Part of the file's program is written through a filter (compressed, as a tracer's smaller files "
        "are), which this import does not run: what that part draws is missing. Save the file uncompressed "
        "to import it whole.");
    struct Case
    {
        const char* name;
        QByteArray body;
        QString message;
    };
    const Case cases[] = {
        { "ASCII85 without its end", image + "/ASCII85Decode filter >> image\n](%[!](%[!" + after, cutShort },
        { "a procedure that reads past the end",
            "/s 4 string def 4 4 8 [4 0 0 4 0 0] { currentfile s readhexstring pop } image\n5d7b285d\n",
            cutShort },
        { "fewer bytes than the image needs",
            QByteArray(image).replace("/Width 4", "/Width 40") + ">> image\n]{(%)}[<" + after, cutShort },
        { "a binary section longer than the file",
            "%%BeginData: 100000 Binary Bytes\n" + image + "/FlateDecode filter >> image\n]{(%)}[<" + after,
            cutShort },
        { "a compressed stream that breaks off",
            image + "/FlateDecode filter >> image\n" + QByteArray::fromHex("78da2b2a4c") + after, cutShort },
        { "the program's text closed", "currentfile closefile" + after, QString() },
        { "the program's text flushed", "currentfile flushfile" + after, QString() },
        { "a drawing through a compressed filter",
            "currentfile /ASCII85Decode filter /FlateDecode filter cvx exec\n"
            "GhU>6/MBXGa\\XZJ0EC.gr3Fh8Hj)l9\"#/$BbQDjC98`;H;n2ljGRa$~>"
                + after,
            compressed },
    };
    for (const Case& c : cases) {
        const ImportResult r = ImportEps(
            Eps("%%BoundingBox: 0 0 200 200\n", "newpath 10 10 moveto 50 10 lineto stroke\n" + c.body));
        ASSERT_EQ(r.Paths().size(), c.message == compressed ? 2 : 1) << c.name;
        EXPECT_NEAR(ExactBounds(r.Paths()[0]).y, 10 * Pt, 0.01) << c.name << ": the line before the data";
        if (c.message.isEmpty()) {
            EXPECT_TRUE(r.messages.isEmpty()) << c.name << ": " << r.messages.value(0).text.toStdString();
            continue;
        }
        ASSERT_EQ(r.messages.size(), 1) << c.name;
        EXPECT_TRUE(r.messages[0].warning) << c.name;
        EXPECT_EQ(r.messages[0].text, c.message) << c.name;
    }
}

// What walks a structure spends by what it walks: each of these loops
// repeats a walk of a deep stack, a long path, a large dictionary, a long
// token or a deep dictionary stack, and once ran for minutes. Each stops at
// the work limit, with what it drew before.
// Each program repeats one walk for ever; the import must stop it by the work
// the walk does, not by how often it is repeated. One test a program, so that
// a busy machine runs them side by side.
namespace {

struct SpendingWalk
{
    const char* name;
    QByteArray body;
};

std::vector<SpendingWalk> MakeSpendingWalks()
{
    const QByteArray deepStack = "1000000 { 0 } repeat\n";
    QByteArray entries = "/d << ";
    for (int i = 0; i < 100000; ++i)
        entries += "/n" + QByteArray::number(i) + " 0 ";
    entries += ">> def\n";
    QByteArray large = "/d << /ImageType 1 /Width 1 /Height 1 ";
    for (int i = 0; i < 10000; ++i)
        large += "/k" + QByteArray::number(i) + " 0 ";
    large += ">> def\n";
    const QByteArray runLengths = "/f (\\201\\201) " + QByteArray("/RunLengthDecode filter ").repeated(6)
        + "/ASCIIHexDecode filter def\n";
    return {
        { "counttomark without a mark", deepStack + "{ counttomark } loop\n" },
        { "cleartomark without a mark", deepStack + "{ cleartomark } loop\n" },
        { "roll of the whole stack", deepStack + "{ 1000000 1 roll } loop\n" },
        { "copy of half the stack", "500000 { 0 } repeat { 500000 copy 500000 { pop } repeat } loop\n" },
        { "pathbbox of a long path",
            "newpath 0 0 moveto 1 1 1000000 { dup lineto } for { pathbbox pop pop pop pop } loop\n" },
        { "a long path shared with gsave, changed",
            "newpath 0 0 moveto 1 1 500000 { dup lineto } for { gsave 1 1 lineto grestore } loop\n" },
        { "forall over a large dictionary its body changes",
            entries + "{ d { pop pop d /x 1 put exit } forall } loop\n" },
        { "a long string in a procedure", "/s { (" + QByteArray(100000, 'x') + ") pop } def { s } loop\n" },
        { "a long procedure inside a procedure", "{ { " + QByteArray(100000, ' ') + "} pop } loop\n" },
        { "a name looked up in a thousand dictionaries",
            "/d 1 dict def d /q 1 put 1000 { d begin } repeat { zz } loop\n" },
        { "filters made without end", "{ currentfile /ASCII85Decode filter pop } loop\n" },
        { "an image whose procedure reads nothing, a million pixels square",
            "1000000 1000000 8 [1 0 0 1 0 0] { (x) } image\n" },
        { "the program's text read at its end, again and again",
            "{ currentfile 10 string readstring pop pop } loop\n" },
        { "a byte at a time through thirty filters",
            "currentfile 30 { /ASCIIHexDecode filter } repeat { dup read { pop } if } loop\n" },
        // Each level of run lengths gives 64 bytes for every two it takes,
        // none of them hexadecimal: the one read passes over some 10^11
        // bytes, which only the two at the bottom once spent.
        { "six levels of run lengths read through hexadecimal", runLengths + "f read { pop } if\n" },
        { "six levels of run lengths read into a hexadecimal string",
            runLengths + "f 100 string readhexstring pop pop\n" },
        { "six levels of run lengths closed", runLengths + "f closefile\n" },
        { "an image whose data source changes its dictionary of 10,000 entries",
            large + "d /DataSource { d /x 1 put (x) } put { d image } loop\n" },
        { "an image of 65,536 data sources, again and again",
            "/a 65536 array def 0 1 65535 { a exch (x) put } for\n"
            "/d << /ImageType 1 /Width 1 /Height 1 /MultipleDataSources true /DataSource a >> def "
            "{ d image } loop\n" },
        { "a path of 100,000 moves painted again and again",
            "newpath 0 1 100000 { 0 moveto } for { gsave fill grestore } loop\n" },
        { "the end of a dictionary that holds a procedure nested 4,000 deep",
            "{ /d 1 dict def d begin /p " + QByteArray(4000, '{') + QByteArray(4000, '}')
                + " def end } loop\n" },
    };
}

const std::vector<SpendingWalk>& SpendingWalks()
{
    static const std::vector<SpendingWalk> walks = MakeSpendingWalks();
    return walks;
}

} // namespace

class EpsWalks : public EpsImport, public ::testing::WithParamInterface<size_t>
{
};

TEST_P(EpsWalks, SpendByWhatTheyWalk)
{
    const SpendingWalk c = SpendingWalks()[GetParam()];
    // Measured at 0.06 to 0.64 s each on the release build, 0.3 to 8 s on
    // the sanitizer build under load.
    constexpr qint64 BoundMs = 60'000;
    QElapsedTimer timer;
    timer.start();
    const ImportResult r = ImportAs(QStringLiteral("eps"),
        Eps("%%BoundingBox: 0 0 300 300\n", "newpath 0 0 moveto 10 0 lineto stroke\n" + c.body));
    EXPECT_LT(timer.elapsed(), BoundMs) << c.name;
    EXPECT_EQ(r.Paths().size(), 1) << c.name;
    ASSERT_FALSE(r.messages.isEmpty()) << c.name;
    EXPECT_TRUE(r.messages[0].text.startsWith(QStringLiteral("The file was not read to its end: its program "
                                                             "runs longer than an import may")))
        << c.name << ": " << r.messages[0].text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Programs, EpsWalks, ::testing::Range(size_t(0), SpendingWalks().size()),
    [](const ::testing::TestParamInfo<size_t>& info) {
        QByteArray name;
        for (const char ch : QByteArray(SpendingWalks()[info.param].name))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name.toStdString();
    });

// The dictionaries of a masked image (ImageType 3) are images of their own.
// One that leads back to a dictionary on the way to it is an error of the
// program, which ends it with what it drew before, unless stopped catches
// it; a chain of them that never comes back nests no deeper than bodies
// may, and one that shares its dictionaries between mask and data is spent
// by each it reads. Each program draws a line before the image and one
// after it.
TEST_F(EpsImport, ImageDictionariesThatLeadBackEndTheProgram)
{
    const QByteArray first = "newpath 10 10 moveto 100 10 lineto stroke\n";
    const QByteArray last = "newpath 10 50 moveto 100 50 lineto stroke\n";
    const QString loop = QStringLiteral(
        "The file was not read to its end: its program draws an image whose dictionary leads back to itself "
        "(its DataDict or MaskDict is the image again, or names it), an error that ends a PostScript "
        "program. What it draws after that point is missing.");
    // A type 3 dictionary over prev, made count times, each over the last.
    auto chain = [](int count, const char* entries) {
        return "/prev << /ImageType 1 /Width 1 /Height 1 >> def " + QByteArray::number(count)
            + " { /next 8 dict def next /ImageType 3 put " + entries + " /prev next def } repeat\n";
    };
    struct Case
    {
        const char* name;
        QByteArray body;
        // The start of the message; empty for none, and the line after the
        // image drawn.
        QString message;
    };
    const Case cases[] = {
        { "its DataDict and MaskDict the image itself",
            "/d 8 dict def d /ImageType 3 put d /DataDict d put d /MaskDict d put d image\n", loop },
        { "two naming each other as DataDict",
            "/a 8 dict def /b 8 dict def a /ImageType 3 put b /ImageType 3 put\n"
            "a /DataDict b put b /DataDict a put a image\n",
            loop },
        { "two naming each other as MaskDict, the mask read first",
            "/a 8 dict def /b 8 dict def a /ImageType 3 put b /ImageType 3 put a /InterleaveType 3 put\n"
            "b /InterleaveType 3 put a /MaskDict b put b /MaskDict a put a image\n",
            loop },
        { "caught by stopped", "/d 8 dict def d /ImageType 3 put d /DataDict d put { d image } stopped pop\n",
            QString() },
        { "one dictionary as both mask and data",
            "/p << /ImageType 1 /Width 1 /Height 1 >> def\n"
            "<< /ImageType 3 /InterleaveType 3 /DataDict p /MaskDict p >> image\n",
            QString() },
        { "a chain of a thousand that never comes back",
            chain(1000, "next /DataDict prev put") + "prev image\n",
            QStringLiteral("The file was not read to its end: its procedures run inside one another") },
        { "a chain of forty, each naming the last as mask and data",
            chain(40, "next /InterleaveType 3 put next /DataDict prev put next /MaskDict prev put")
                + "prev image\n",
            QStringLiteral("The file was not read to its end: its program runs longer than an import may") },
    };
    for (const Case& c : cases) {
        const ImportResult r = ImportEps(Eps("%%BoundingBox: 0 0 200 200\n", first + c.body + last));
        ASSERT_EQ(r.Paths().size(), c.message.isEmpty() ? 2 : 1) << c.name;
        EXPECT_NEAR(ExactBounds(r.Paths()[0]).y, 10 * Pt, 0.01) << c.name << ": the line before the image";
        if (c.message.isEmpty()) {
            EXPECT_TRUE(r.messages.isEmpty()) << c.name << ": " << r.messages.value(0).text.toStdString();
            continue;
        }
        ASSERT_EQ(r.messages.size(), 1) << c.name;
        EXPECT_TRUE(r.messages[0].warning) << c.name;
        EXPECT_TRUE(r.messages[0].text.startsWith(c.message))
            << c.name << ": " << r.messages[0].text.toStdString();
    }
}

// Whatever walks the bytes of a string or a name (comparing it, hashing it
// as a key in each dictionary it is looked for in, converting or copying
// it, a filter reading it, the tokens of a body run as a program) spends by
// the bytes it walks: each of these loops walks 64 KB a round and once ran
// for seconds to minutes (a few bytes of text, spent as such). Each counts
// its rounds and stops at the work limit, with the line before it and not
// the one after; the rounds it got show it paid for the bytes, a step for
// every TextBytesPerStep of them or less.
TEST_F(EpsImport, StringWalksSpendByTheirBytes)
{
    constexpr qsizetype Size = 65535;
    const QByteArray strings = "/s " + QByteArray::number(Size) + " string def /t " + QByteArray::number(Size)
        + " string def /n s cvn def\n";
    const QByteArray spaces(Size, ' ');
    struct Case
    {
        const char* name;
        QByteArray setup;
        QByteArray round;
    };
    const Case cases[] = {
        { "eq", strings, "s t eq pop" },
        { "ne", strings, "s t ne pop" },
        { "lt", strings, "s t lt pop" },
        { "le", strings, "s t le pop" },
        { "gt", strings, "s t gt pop" },
        { "ge", strings, "s t ge pop" },
        { "eq of names", strings, "n t cvn eq pop" },
        { "eq of bodies", "/p { " + spaces + "} def /q { " + spaces + "} def\n", "/p load /q load eq pop" },
        { "known", strings, "userdict s known pop" },
        { "known in systemdict", strings, "systemdict s known pop" },
        { "put", strings, "userdict s 1 put" },
        { "get", strings + "userdict s 1 put\n", "userdict s get pop" },
        { "def", strings, "s 1 def" },
        { "store", strings, "s 1 store" },
        { "load", strings + "userdict s 1 put\n", "s load pop" },
        { "where", strings, "n where pop" },
        { "where, cvn on the way", strings, "s cvn where pop" },
        { "undef", strings, "userdict s undef" },
        { "a dictionary made by >>", strings, "<< s 1 >> pop" },
        { "a name run that nothing defines", strings + "/x n cvx def\n", "x" },
        { "cvi", strings, "s cvi pop" },
        { "cvr", strings, "s cvr pop" },
        { "token, the rest of the string copied", "/u (1 " + QByteArray(Size, 'x') + ") def\n",
            "u token pop pop pop" },
        { "a filter's name", strings, "currentfile s filter pop" },
        { "a string read through a filter to its end", "/h (" + QByteArray(Size, 'g') + ") def\n",
            "h /ASCIIHexDecode filter read { pop } if" },
        { "a string of white space run", strings + "/w s cvx def\n", "w exec" },
        { "a body of white space", "/p { " + spaces + "} def\n", "p" },
        { "a body that ends in a comment", "/p { %" + QByteArray(Size, 'x') + "\n} def\n", "p" },
    };
    for (const Case& c : cases) {
        const QByteArray file = Eps("%%BoundingBox: 0 0 300 300\n",
            "newpath 0 0 moveto 10 0 lineto stroke\n" + c.setup + "0 { 1 add " + c.round
                + " } loop\nnewpath 0 20 moveto 10 20 lineto stroke\n");
        // What the program may spend, in rounds that each walk Size bytes.
        const qint64 most = (EPSTranslator::MaxWork + EPSTranslator::WorkPerByte * file.size())
            * EPSTranslator::TextBytesPerStep / Size;
        EPSTranslator eps;
        const ImportResult r = ImportWith(eps, file);
        EXPECT_EQ(r.Paths().size(), 1) << c.name;
        ASSERT_FALSE(r.messages.isEmpty()) << c.name;
        EXPECT_TRUE(r.messages[0].text.startsWith(
            QStringLiteral("The file was not read to its end: its program runs longer than an import may")))
            << c.name << ": " << r.messages[0].text.toStdString();
        const QList<double> stack = eps.Operands();
        ASSERT_FALSE(stack.isEmpty()) << c.name;
        EXPECT_GT(stack[0], 10) << c.name << ": the loop ran";
        EXPECT_LE(stack[0], most) << c.name << ": rounds";
    }
    // Two strings of 2 MB compared: a few dozen rounds.
    const QByteArray big = "(" + QByteArray(2 << 20, 'a') + ")";
    EPSTranslator eps;
    const ImportResult r = ImportWith(eps,
        Eps("%%BoundingBox: 0 0 300 300\n",
            "newpath 0 0 moveto 10 0 lineto stroke\n/s " + big + " def /t " + big
                + " def\n0 { 1 add s t eq pop } loop\nnewpath 0 20 moveto 10 20 lineto stroke\n"));
    EXPECT_EQ(r.Paths().size(), 1);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_TRUE(r.messages[0].text.startsWith(QStringLiteral("The file was not read to its end")));
    ASSERT_FALSE(eps.Operands().isEmpty());
    EXPECT_LE(eps.Operands()[0], 100);
}

// eexec passes over a font's encrypted part to the 64 zeros that end it.
// Without them it searches the rest of the text in vain, and a program that
// runs it in a loop once searched it again each round: the search is spent
// and kept, and the loop ends at the work limit. Encrypted parts that do end
// are passed over one after the other, with the drawing around them.
TEST_F(EpsImport, EncryptedPartsWithoutTheirEnd)
{
    const QByteArray first = "newpath 10 10 moveto 100 10 lineto stroke\n";
    QByteArray moves;
    while (moves.size() < (2 << 20))
        moves += "4 7 moveto\n";
    for (const qsizetype size : { qsizetype(64 << 10), moves.size() }) {
        const ImportResult r = ImportEps(Eps("%%BoundingBox: 0 0 200 200\n",
            first + "{ currentfile eexec } loop\n" + moves.left(size)
                + "newpath 10 50 moveto 100 50 lineto stroke\n"));
        EXPECT_EQ(r.Paths().size(), 1) << size;
        ASSERT_EQ(r.messages.size(), 1) << size;
        EXPECT_TRUE(r.messages[0].text.startsWith(
            QStringLiteral("The file was not read to its end: its program runs longer than an import may")))
            << size << ": " << r.messages[0].text.toStdString();
    }
    const QByteArray part = "currentfile eexec\nD9D66F633B846A989B9974B0179FC6CC\n"
        + QByteArray(64, '0').repeated(4) + "\ncleartomark\n";
    const ImportResult r = ImportEps(Eps("%%BoundingBox: 0 0 200 200\n",
        first + part + "newpath 10 30 moveto 100 30 lineto stroke\n" + part
            + "newpath 10 50 moveto 100 50 lineto stroke\n"));
    EXPECT_TRUE(r.messages.isEmpty()) << r.messages.value(0).text.toStdString();
    ASSERT_EQ(r.Paths().size(), 3);
    EXPECT_NEAR(ExactBounds(r.Paths()[2]).y, 50 * Pt, 0.01);
}

// A "%%BeginData: count Binary Lines" comment announces a section of lines,
// counted to find where it ends. A file of such comments alone is read at
// once (the lines are counted only where data is read in a section; they
// were counted at each comment, to the end of the file, for minutes);
// where data is read in every section, each count is spent by the bytes
// it walks and the program stops at the work limit.
TEST_F(EpsImport, SectionsOfLinesAreCountedWhereTheirDataIsRead)
{
    const QByteArray first = "newpath 10 10 moveto 100 10 lineto stroke\n";
    const QByteArray last = "newpath 10 50 moveto 100 50 lineto stroke\n";
    const QByteArray claim = "%%BeginData: 99999999 Binary Lines\n";
    {
        EPSTranslator eps;
        const QByteArray file = Eps("%%BoundingBox: 0 0 200 200\n", first + claim.repeated(100000) + last);
        const ImportResult r = ImportWith(eps, file);
        EXPECT_TRUE(r.messages.isEmpty()) << r.messages.value(0).text.toStdString();
        EXPECT_EQ(r.Paths().size(), 2);
        EXPECT_LT(eps.Work(), file.size()) << "a step a byte at most";
    }
    const ImportResult r = ImportEps(Eps("%%BoundingBox: 0 0 200 200\n",
        first + (claim + "currentfile /ASCIIHexDecode filter flushfile 00>\n").repeated(20000) + last));
    EXPECT_EQ(r.Paths().size(), 1);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_TRUE(r.messages[0].text.startsWith(
        QStringLiteral("The file was not read to its end: its program runs longer than an import may")))
        << r.messages[0].text.toStdString();
    // A section still ends where its lines do: data that would run past it
    // ends there, and the program goes on after it.
    const ImportResult lines = ImportEps(Eps("%%BoundingBox: 0 0 200 200\n",
        first + "%%BeginData: 2 Binary Lines\ncurrentfile /ASCIIHexDecode filter flushfile 0\n]{(%\n"
            + last));
    EXPECT_TRUE(lines.messages.isEmpty()) << lines.messages.value(0).text.toStdString();
    EXPECT_EQ(lines.Paths().size(), 2);
}

// SubFileDecode's end-of-data marker is the program's own: a long one made
// of a run of one byte after another is found in one pass over the text,
// and markers whose start repeats in them are found where they first end.
// The search is spent by the bytes it compares and the filter by the bytes
// it gives, a step for every TextBytesPerStep of them: the program spends
// at least that for the text the search passed and the data the filter
// gave, and no more than a few steps for every TextBytesPerStep of the
// file. The toolkit's search compares up to the marker's length at every
// byte of such a text (31 s over the 2 MB) and counts none of it; a search
// like it that counted would spend thousands of times as much. The search
// spends as it goes, so a stop asked while it runs is heard there, within
// an interval of work of the ask; a search that spends at its end (the
// toolkit's, or any that does not count as it compares) runs on through
// the whole text first.
TEST_F(EpsImport, SubFileMarkersAreFoundInOnePass)
{
    struct Case
    {
        const char* name;
        QByteArray marker;
        QByteArray data;
    };
    const Case cases[] = {
        { "a marker whose start repeats", "aab", "aaaa" },
        { "a marker after near misses", "abab", "abaabax" },
        { "64 KB of a run after another byte", "b" + QByteArray(65535, 'a'), QByteArray(2 << 20, 'a') },
    };
    for (const Case& c : cases) {
        EPSTranslator eps;
        const QByteArray file = Eps("%%BoundingBox: 0 0 200 200\n",
            "/f currentfile 0 (" + c.marker + ") /SubFileDecode filter def f flushfile\n" + c.data + c.marker
                + "\nf status newpath 10 50 moveto 100 50 lineto stroke\n");
        const ImportResult r = ImportWith(eps, file);
        EXPECT_TRUE(r.messages.isEmpty()) << c.name << ": " << r.messages.value(0).text.toStdString();
        EXPECT_EQ(r.Paths().size(), 1) << c.name << ": the line after the data";
        EXPECT_EQ(eps.Operands(), QList<double> { 0 }) << c.name;
        const qint64 searched = c.data.size() + c.marker.size();
        EXPECT_GE(eps.Work(), (searched + c.data.size()) / EPSTranslator::TextBytesPerStep)
            << c.name << ": the search and the data given spent";
        EXPECT_LE(eps.Work(), 4 * file.size() / EPSTranslator::TextBytesPerStep) << c.name;

        const bool asks = eps.Work() >= EPSTranslator::ProgressInterval;
        EPSTranslator stopped;
        int asked = 0;
        stopped.setProgressCallback([&](int32_t, int32_t) {
            ++asked;
            return false;
        });
        const ImportResult s = ImportWith(stopped, file);
        EXPECT_EQ(asked, asks ? 1 : 0) << c.name;
        if (asks) {
            EXPECT_FALSE(s.shape) << c.name;
            EXPECT_LT(stopped.Work(), 2 * EPSTranslator::ProgressInterval)
                << c.name << ": heard in the search";
        }
    }
}

// The bytes the process holds in its heap now.
size_t AllocatedBytes()
{
#if QM_ADDRESS_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// When an import ends, what its program made is freed, arrays that hold
// themselves (which no count of references frees) among them: a loop that
// makes them until the work limit stops it, imported again and again,
// leaves no more behind than imported once. (Each import runs to the work
// limit, 5 to 15 s on the sanitizer build under load: four show the growth
// that ten do, 75 MB an import.)
TEST_F(EpsImport, ArraysThatHoldThemselvesAreFreedWithTheImport)
{
    const QByteArray file = Eps("%%BoundingBox: 0 0 300 300\n",
        "newpath 0 0 moveto 10 0 lineto stroke\n{ /a 1 array def a 0 a put } loop\n"
        "newpath 0 200 moveto 10 200 lineto stroke\n");
    // One import made some 70 MB of them before the limit; what may stay
    // is the import's own small state (the layer table's entries and the
    // like).
    constexpr size_t Slack = 4 << 20;
    size_t afterFirst = 0;
    for (int i = 0; i < 4; ++i) {
        {
            const ImportResult r = ImportAs(QStringLiteral("eps"), file);
            ASSERT_EQ(r.Paths().size(), 1) << i;
            ASSERT_EQ(r.messages.size(), 1) << i;
        }
        const size_t now = AllocatedBytes();
        if (i == 0) afterFirst = now;
        ASSERT_LT(now, afterFirst + Slack)
            << "import " << i + 1 << " left " << (now - afterFirst) << " bytes";
    }
}

// A program that keeps what it makes stops at the memory budget, as
// PostScript's VMerror stops it, where the work limit would let it take
// gigabytes (each of these once took 1 to 9 GB): the import keeps the line
// before it and says why it stopped, and what the program's objects held
// never passed the budget.
TEST_F(EpsImport, ProgramsThatKeepWhatTheyMakeStopAtTheMemoryBudget)
{
    const QByteArray first = "newpath 10 10 moveto 100 10 lineto stroke\n";
    const QByteArray last = "newpath 10 50 moveto 100 50 lineto stroke\n";
    struct Case
    {
        const char* name;
        QByteArray body;
    };
    const Case cases[] = {
        { "copies of a long array", "/a 65536 array def { a 0 65536 getinterval } loop\n" },
        { "a hundred matrices a round", "{ " + QByteArray("matrix ").repeated(100) + "} loop\n" },
        { "arrays of 65,536 elements", "{ 65536 array } loop\n" },
        { "arrays of 65,536 elements and strings of 64 KB", "{ 65536 array 65535 string } loop\n" },
        { "dictionaries", "{ << /a 1 >> } loop\n" },
        { "fonts", "{ /Helvetica findfont } loop\n" },
        { "a long path that gsave keeps, changed each time",
            "newpath 0 0 moveto 1 1 10000 { dup lineto } for { gsave 1 1 lineto } loop\n" },
        { "saves of a path changed each time",
            "newpath 0 0 moveto 1 1 10000 { dup lineto } for { save 1 1 lineto } loop\n" },
    };
    const QString message = QStringLiteral(
        "The file was not read to its end: its program holds more memory than an import may (%1 MB), as a "
        "loop that keeps what it makes does. What it draws after that point is missing.")
                                .arg(EPSTranslator::MaxMemory >> 20);
    for (const Case& c : cases) {
        EPSTranslator eps;
        const ImportResult r = ImportWith(eps, Eps("%%BoundingBox: 0 0 200 200\n", first + c.body + last));
        ASSERT_EQ(r.Paths().size(), 1) << c.name;
        EXPECT_NEAR(ExactBounds(r.Paths()[0]).y, 10 * Pt, 0.01) << c.name << ": the line before";
        ASSERT_EQ(r.messages.size(), 1) << c.name;
        EXPECT_TRUE(r.messages[0].warning) << c.name;
        EXPECT_EQ(r.messages[0].text, message) << c.name;
        EXPECT_LE(eps.MemoryPeak(), eps.MemoryLimit()) << c.name;
        EXPECT_GT(eps.MemoryPeak(), eps.MemoryLimit() - (16 << 20)) << c.name << ": held as much as it may";
        EXPECT_LT(eps.Work(), EPSTranslator::MaxWork)
            << c.name << ": stopped by the budget, not the work limit";
    }
}

// What a program lets go gives its memory back, and a read that finds the
// end of its data keeps no room for what it did not read (each read at the
// end of the file once kept 64 KB, 2 GB in all): each of these programs
// makes or copies much and keeps little, and runs on to the bound of its
// work or its nesting while its objects hold no more than what it keeps.
TEST_F(EpsImport, WhatAProgramLetsGoIsGivenBack)
{
    const QByteArray first = "newpath 10 10 moveto 100 10 lineto stroke\n";
    const QByteArray last = "newpath 10 50 moveto 100 50 lineto stroke\n";
    // A full operand stack.
    constexpr qint64 Stack = qint64(EPSTranslator::MaxOperands) * qint64(sizeof(PsOperand));
    constexpr qint64 MB = 1 << 20;
    struct Case
    {
        const char* name;
        QByteArray body;
        qint64 most;
    };
    const Case cases[] = {
        { "strings read at the end of the file", "/s 65535 string def { currentfile s readstring } loop\n",
            Stack + 8 * MB },
        { "lines read at the end of the file", "/s 65535 string def { currentfile s readline } loop\n",
            Stack + 8 * MB },
        { "hexadecimal strings read at the end of the file",
            "/s 65535 string def { currentfile s readhexstring } loop\n", Stack + 8 * MB },
        { "arrays made and let go", "{ 65536 array pop } loop\n", 16 * MB },
        // Those nothing holds are looked for once their bytes doubled.
        { "strings made and let go", "{ 65535 string pop } loop\n", 48 * MB },
        { "a string's whole taken again and again",
            "/s 65535 string def { s 0 65535 getinterval pop } loop\n", 4 * MB },
        { "copies of a long path let go by grestore",
            "newpath 0 0 moveto 1 1 10000 { dup lineto } for { gsave 1 1 lineto grestore } loop\n", 4 * MB },
        // Each call once ran a copy of the array, or walked one.
        { "an array of 100,000 elements that runs itself",
            "[ 100000 { 0 } repeat /p cvx ] cvx /p exch def p\n", Stack + 16 * MB },
        { "a walk of an array of 65,536 elements inside its own walk",
            "/a 65536 array def /p { a { pop p } forall } def p\n", 16 * MB },
    };
    for (const Case& c : cases) {
        EPSTranslator eps;
        const ImportResult r = ImportWith(eps, Eps("%%BoundingBox: 0 0 200 200\n", first + c.body + last));
        ASSERT_EQ(r.Paths().size(), 1) << c.name;
        ASSERT_EQ(r.messages.size(), 1) << c.name;
        EXPECT_TRUE(r.messages[0].text.startsWith(QStringLiteral("The file was not read to its end")))
            << c.name << ": " << r.messages[0].text.toStdString();
        EXPECT_FALSE(r.messages[0].text.contains(QStringLiteral("memory"))) << c.name;
        EXPECT_LE(eps.MemoryPeak(), c.most) << c.name;
    }
}

// Executable arrays and procedures nested deep, each program against the
// drawing Ghostscript makes of it: the box of the paths it paints, in
// points. A program that nests deeper than the interpreter allows is cut
// there with the message; what it drew before the cut is what Ghostscript
// drew first, and nothing after the cut runs on the stack the cut left
// (each program ends with a line at 580 to 590 that would show it).
TEST_F(EpsImport, ExecutableArraysAndDeepProceduresDrawAsGhostscriptDoes)
{
    const QByteArray tail = "newpath 580 580 moveto 590 590 lineto stroke\n";
    const QByteArray countdown
        = "/f { dup 0 gt { 1 sub newpath dup 5 mul 0 moveto 0 5 rlineto stroke f } { pop } ifelse } def\n";
    QByteArray chain;
    for (int i = 1; i <= 17; ++i) {
        chain += "/p" + QByteArray::number(i) + " { " + QByteArray::number(i * 10)
            + " 5 newpath moveto 0 20 rlineto stroke"
            + (i < 17 ? " p" + QByteArray::number(i + 1) : QByteArray()) + " } def\n";
    }
    struct Case
    {
        const char* name;
        QByteArray body;
        // Shapes imported, and Ghostscript's box of them: of the whole
        // drawing, or when the import is cut, of as many paths as it drew
        // before the cut.
        int shapes;
        double x0, y0, x1, y1;
        bool cut;
    };
    const Case cases[] = {
        { "a point kept as an executable array",
            "/x [ 10 20 ] cvx def newpath x moveto 50 50 lineto stroke\n", 1, 10, 20, 50, 50, false },
        { "cvx exec, and a literal array that exec leaves",
            "newpath [ 10 20 ] cvx exec moveto [ 5 5 ] exec aload pop lineto [ 60 70 /lineto cvx ] cvx exec\n"
            "/lineto load 80 90 3 -1 roll exec stroke\n",
            1, 5, 5, 80, 90, false },
        // Each answer of xcheck is a bit of the line's length.
        { "xcheck",
            "/bit { exch { 1 } { 0 } ifelse mul add } def\n"
            "0 { 1 } xcheck 1 bit [ 1 ] xcheck 2 bit { 1 } cvlit xcheck 4 bit [ 1 ] cvx xcheck 8 bit\n"
            "/n xcheck 16 bit /n cvx xcheck 32 bit /moveto load xcheck 64 bit 5 xcheck 128 bit\n"
            "/w exch def newpath 0 0 moveto w 10 lineto stroke\n",
            1, 0, 0, 105, 10, false },
        // A tracer's cleartext output: every point is kept under a name as
        // an executable array, and the next is drawn relative to it.
        { "a tracer's cleartext outlines",
            "save\n/D{bind def}def\n/R{roll}D\n/K{copy}D\n/P{pop}D\n/p{3 2 R add 3 1 R add exch}D\n"
            "/s{[4 2 R] cvx def}D\n/j{2 K /x s moveto}D\n/e{x p 2 K /x s lineto}D\n"
            "/c{x p 6 2 R x p 6 2 R x p 6 2 R 2 K /x s curveto}D\n/z{closepath}D\n/b{0 setgray z fill}D\n"
            "0.100000 0.100000 scale\n300 300 j\n1400 0 e\n0 1400 e\n-1400 0 e\nz\n600 600 j\n0 800 e\n"
            "800 0 e\n0 -800 e\nb\n2000 300 j\n0 600 800 600 800 0 c\n-200 -300 -600 -300 -800 0 c\nb\n"
            "restore\n",
            3, 30, 7.5, 280, 170, false },
        { "a recursion of 12 calls", countdown + "12 f\n" + tail, 13, 0, 0, 590, 590, false },
        { "a recursive tree 8 deep",
            "/t { dup 0 gt { 1 sub newpath 0 0 moveto dup 10 mul 10 add 0 rlineto stroke dup t dup t } if "
            "pop } "
            "def\n8 t\n"
                + tail,
            256, 0, 0, 590, 590, false },
        { "a recursion of 100 calls", countdown + "100 f\n" + tail, 16, 420, 0, 495, 5, true },
        { "a chain of 17 procedures", chain + "p1\n" + tail, 16, 10, 5, 160, 25, true },
    };
    for (const Case& c : cases) {
        const ImportResult r = ImportAs(QStringLiteral("eps"), Eps("%%BoundingBox: 0 0 600 600\n", c.body));
        ASSERT_EQ(r.Leaves().size(), c.shapes) << c.name;
        const Rect2 box = ExactBounds(r.Leaves());
        EXPECT_NEAR(box.x, c.x0 * Pt, 0.01) << c.name;
        EXPECT_NEAR(box.y, c.y0 * Pt, 0.01) << c.name;
        EXPECT_NEAR(box.x + box.width, c.x1 * Pt, 0.01) << c.name;
        EXPECT_NEAR(box.y + box.height, c.y1 * Pt, 0.01) << c.name;
        if (!c.cut) {
            EXPECT_TRUE(r.messages.isEmpty()) << c.name << ": " << r.messages.value(0).text.toStdString();
            continue;
        }
        ASSERT_EQ(r.messages.size(), 1) << c.name;
        EXPECT_TRUE(r.messages[0].warning) << c.name;
        EXPECT_EQ(r.messages[0].text,
            QStringLiteral("The file was not read to its end: its procedures run inside one another deeper "
                           "than an import may (16 levels), as a recursion without end does. What it draws "
                           "after that point is missing."))
            << c.name;
    }
}

// A long file of literal drawing, as a dense plot or trace is written, is
// read to its end: what a program may spend grows with its text. Three
// million points of one path, in a box of 500 points.
TEST_F(EpsImport, ALongFileWithoutLoopsIsReadToItsEnd)
{
    constexpr int Points = 3'000'000;
    QByteArray file = Eps("%%BoundingBox: 0 0 500 500\n", "newpath 0 0 moveto\n");
    file.reserve(file.size() + qsizetype(Points) * 24);
    char line[64];
    for (int i = 1; i <= Points; ++i) {
        // Coordinates with three decimals, all within the box; the last
        // point is its far corner.
        const int x = i == Points ? 500000 : int((qint64(i) * 7919) % 500000);
        const int y = i == Points ? 500000 : int((qint64(i) * 104729) % 500000);
        const int n = std::snprintf(
            line, sizeof line, "%d.%03d %d.%03d lineto\n", x / 1000, x % 1000, y / 1000, y % 1000);
        file.append(line, n);
    }
    file += "stroke\n";
    ASSERT_GT(file.size(), 60'000'000);
    // Measured at about 9 s on the sanitizer build under load; far more
    // than that is a reading that has gone wrong.
    constexpr qint64 BoundMs = 60'000;
    QElapsedTimer timer;
    timer.start();
    const ImportResult r = ImportAs(QStringLiteral("eps"), file);
    const qint64 elapsed = timer.elapsed();
    EXPECT_LT(elapsed, BoundMs);
    EXPECT_TRUE(r.messages.isEmpty()) << r.messages.value(0).text.toStdString();
    ASSERT_EQ(r.Paths().size(), 1);
    EXPECT_EQ(r.Paths()[0]->verts().size(), qsizetype(Points) + 1);
    const Rect2 box = ExactBounds(r.Paths()[0]);
    EXPECT_NEAR(box.x, 0, 0.01);
    EXPECT_NEAR(box.y, 0, 0.01);
    EXPECT_NEAR(box.width, 500 * Pt, 0.01);
    EXPECT_NEAR(box.height, 500 * Pt, 0.01);
}

// An operator the interpreter lacks is named in a warning, once however
// often it runs; what the rest of the program draws still comes in.
TEST_F(EpsImport, OperatorsItLacksAreNamedInAWarning)
{
    const ImportResult r = ImportEps(
        Eps("%%BoundingBox: 0 0 100 100\n", "0 0 moveto 10 10 lineto 2 setzork stroke 5 setzork bogusop\n"));
    ASSERT_EQ(r.Paths().size(), 1);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_TRUE(r.messages[0].warning);
    EXPECT_EQ(r.messages[0].title, QStringLiteral("EPS Import"));
    EXPECT_EQ(r.messages[0].text,
        QStringLiteral("The file uses PostScript operators this import does not run: bogusop, setzork. What "
                       "they draw or place may be missing or out of place."));
    // A program that draws nothing for want of them still says why.
    const ImportResult none = ImportEps(Eps("", "0 0 moveto 10 10 lineto zapstroke\n"));
    EXPECT_FALSE(none.shape);
    ASSERT_EQ(none.messages.size(), 1);
    EXPECT_TRUE(none.messages[0].text.contains(QStringLiteral("zapstroke")));
    // Past a dozen names the rest are counted.
    QByteArray many;
    for (int i = 0; i < 15; ++i)
        many += "op" + QByteArray::number(10 + i) + ' ';
    const ImportResult counted = ImportEps(Eps("", many + "0 0 moveto 1 1 lineto stroke\n"));
    ASSERT_EQ(counted.messages.size(), 1);
    EXPECT_TRUE(counted.messages[0].text.contains(QStringLiteral("op21 and 3 more.")))
        << counted.messages[0].text.toStdString();
}

TEST_F(EpsImport, TextThatIsNotDrawnIsReported)
{
    const QString warning = QStringLiteral("%1 piece(s) of text were left out: text in PostScript files does "
                                           "not import; convert it to outlines in the program that wrote the "
                                           "file.");
    struct Case
    {
        const char* name;
        QByteArray body;
        int paths;
        int pieces;
    };
    const Case cases[] = {
        { "a plotting library's labels, glyph by glyph",
            "0 0 moveto 72 0 lineto stroke\ngsave 10 10 translate 0 0 moveto /T glyphshow 6 0 moveto /i "
            "glyphshow "
            "grestore\ngsave 10 30 translate 0 0 moveto /x glyphshow grestore\n",
            1, 2 },
        { "PDF's text objects", "BT /R7 12 Tf 72 72 Td (Hello)Tj ET\n0 0 72 72 re f\nBT [(W)80(orld)]TJ ET\n",
            1, 2 },
        { "nothing but text", "/Helvetica findfont 12 scalefont setfont 72 72 moveto (Alone) show\n", 0, 1 },
    };
    for (const Case& c : cases) {
        const ImportResult r = ImportAs(QStringLiteral("eps"), Eps("%%BoundingBox: 0 0 100 100\n", c.body));
        EXPECT_EQ(r.Paths().size(), c.paths) << c.name;
        EXPECT_EQ(bool(r.shape), c.paths > 0) << c.name;
        ASSERT_EQ(r.messages.size(), 1) << c.name;
        EXPECT_TRUE(r.messages[0].warning) << c.name;
        EXPECT_EQ(r.messages[0].title, QStringLiteral("EPS Import")) << c.name;
        EXPECT_EQ(r.messages[0].text, warning.arg(c.pieces)) << c.name;
    }
}

TEST_F(EpsImport, FuzzedFixtures)
{
    FuzzHarness harness(
        [] { return std::make_unique<EPSTranslator>(); }, { QStringLiteral("Unsupported file type") });
    uint32_t seed = 5;
    for (const char* file :
        { "cairo.eps", "inkscape.eps", "ps2ai.eps", "dos.eps", "type3-glyphs.eps", "two-pages.ps",
            "groff-shapes.ps", "graphviz.ps", "fig2dev.eps", "plotutils-idraw.ps", "plotutils-graph.ps" })
        harness.Run(QString::fromLatin1(file), ReadFixture(QString::fromLatin1(file)), seed++);
    harness.Run(QStringLiteral("ghostscript"), GhostscriptFile(true), seed++);
    harness.Run(QStringLiteral("cairo"), CairoFile("languagelevel 3 lt { showpage } if\n"), seed++);
}

} // namespace
