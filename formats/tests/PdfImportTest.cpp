/*
 * Builds small PDF documents in memory with qpdf, imports them through PDFTranslator and checks
 * the shapes that come back, in millimetres. A test passes operators as text to MakePdf, ImportPdf
 * turns the bytes into an ImportResult, and the assertions read its paths, groups, bounds, layers
 * and messages. Tests of one page's drawing go through ImportContent, the shorter form of the same
 * route. The last test reads files from the test data directory instead, and the page chooser set
 * by one test stays in force until that test clears it.
 */
#include "FormatsTestSupport.h"
#include "FuzzHarness.h"
#include "PdfTestSupport.h"

#include "formats/pdf/PDFTranslator.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QFile>

#include <cmath>
#include <memory>

namespace {

constexpr float Pt = 25.4f / 72.0f;

// A document of pages, each with its content, box entries (the text of a
// page dictionary's keys) and resources; forms are named /Fm0.. with their
// own content and extra dictionary keys.
struct PageSpec
{
    std::string content;
    // The text goes into the page dictionary as it stands, so it may hold several entries. The
    // default corner at 0 0 lets coordinates in the content be compared without subtracting
    // anything.
    std::string boxes = "/MediaBox [0 0 200 200]";
};

struct FormSpec
{
    std::string content;
    std::string keys;
};

// Forms and the colour space are made before the pages because their object numbers go into the
// resource text. Every page gets the same resources, so each can draw any of the forms. A
// non-empty iccKeys adds a colour space named /CS0.
QByteArray MakePdf(const std::vector<PageSpec>& pages, const std::vector<FormSpec>& forms = {},
    const std::string& colourSpaces = std::string(), const std::string& iccKeys = std::string())
{
    QPDF pdf;
    pdf.emptyPDF();
    std::string xobjects;
    for (size_t i = 0; i < forms.size(); ++i) {
        QPDFObjectHandle form = pdf.newStream(forms[i].content);
        // This replaces the whole stream dictionary, so whatever a form needs beyond type and box,
        // such as a /Matrix, has to come in its keys.
        form.replaceDict(QPDFObjectHandle::parse(
            "<< /Type /XObject /Subtype /Form /BBox [0 0 1000 1000] " + forms[i].keys + " >>"));
        // Writes a reference such as "/Fm0 4 0 R". The generation is 0 because the object has just
        // been created.
        xobjects += "/Fm" + std::to_string(i) + " " + std::to_string(form.getObjectID()) + " 0 R ";
    }
    std::string spaces = colourSpaces;
    if (!iccKeys.empty()) {
        // The profile's bytes are all zero, so a test can rely only on the dictionary's entries,
        // such as /N 4 for four components, and not on the profile itself.
        QPDFObjectHandle icc = pdf.newStream(std::string(64, '\0'));
        icc.replaceDict(QPDFObjectHandle::parse("<< " + iccKeys + " >>"));
        spaces += " /CS0 [/ICCBased " + std::to_string(icc.getObjectID()) + " 0 R]";
    }
    QPDFPageDocumentHelper doc(pdf);
    for (const PageSpec& fixture : pages) {
        // The parser is given the document because the text contains references of the form "n 0
        // R", which qpdf can resolve only against an owning document.
        QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(&pdf,
            "<< /Type /Page " + fixture.boxes + " /Resources << /XObject << " + xobjects
                + " >> /ColorSpace << " + spaces + " >> >> >>"));
        page.replaceKey("/Contents", pdf.newStream(fixture.content));
        // With false the page is appended, which keeps the document's page order equal to the
        // order of the specs.
        doc.addPage(QPDFPageObjectHelper(page), false);
    }
    return PdfBytes(pdf);
}

// Pages count from 0. The default of -1 names no page and is used here with one-page documents and
// with bytes that are not a PDF.
ImportResult ImportPdf(const QByteArray& bytes, int page = -1)
{
    PDFTranslator translator;
    translator.forcedPage = page;
    return ImportWith(translator, bytes);
}

ImportResult ImportContent(const std::string& content)
{
    return ImportPdf(MakePdf({ { content } }));
}

// Gives the layer's position in the table, which the colour test compares with a position in the
// palette.
int LayerOf(ScopedLayerTable& layers, Shape* shape)
{
    return layers.IndexOf(shape->GetLayer());
}

} // namespace

// A closed path has as many primitives as vertices, an open one has one fewer. Control points are
// not counted as vertices: the v and y curves together give 3 vertices and 2 primitives.
TEST(PdfImport, PathOperatorsGiveVerticesAndPrimitives)
{
    struct Case
    {
        const char* content;
        int shapes;
        int verts;
        int prims;
        bool closed;
    };
    const Case cases[] = {
        { "10 10 m 110 10 l 110 60 l 10 60 l h f", 1, 4, 4, true },
        { "10 10 100 50 re f", 1, 4, 4, true },
        // Even-odd fills paint like the others.
        { "10 10 100 50 re f*", 1, 4, 4, true },
        { "10 10 100 50 re B*", 1, 4, 4, true },
        { "10 10 m 110 10 l 110 60 l b*", 1, 3, 3, true },
        { "10 10 m 110 10 l S", 1, 2, 1, false },
        { "10 10 m 20 20 30 20 40 10 c S", 1, 2, 1, false },
        { "10 10 m 20 20 40 10 v 50 50 60 10 y S", 1, 3, 2, false },
        { "0 0 10 10 re 20 20 10 10 re f", 2, 4, 4, true },
        // A cleared or clipping path draws nothing.
        { "10 10 100 50 re W n", 0, 0, 0, false },
    };
    // Declared ahead of the results so that it is destroyed after them, since their shapes point
    // at layers.
    ScopedLayerTable layers;
    for (const Case& c : cases) {
        const ImportResult r = ImportContent(c.content);
        const QList<PathShape*> paths = r.Paths();
        ASSERT_EQ(paths.size(), c.shapes) << c.content;
        if (!c.shapes) {
            // Content that paints nothing gives a null shape, not an empty group.
            EXPECT_EQ(r.shape, nullptr) << c.content;
            continue;
        }
        // Only the first path is measured. For the two rectangles the 4 vertices are those of one,
        // and the shape count covers the other.
        EXPECT_EQ(paths[0]->verts().size(), c.verts) << c.content;
        EXPECT_EQ(paths[0]->prims().size(), c.prims) << c.content;
        EXPECT_EQ(paths[0]->IsClosed(), c.closed) << c.content;
    }
}

TEST(PdfImport, PointsBecomeMillimetresFromTheBoxCorner)
{
    ScopedLayerTable layers;
    // The box's lower corner is the origin, whichever box the page has.
    struct Case
    {
        const char* boxes;
        float x0, y0;
    };
    // The innermost box present wins: with an ArtBox corner at 8 2, the point 10 10 lands at 10 -
    // 8 = 2 and 10 - 2 = 8 points, and the CropBox plays no part.
    const Case cases[] = {
        { "/MediaBox [0 0 200 200]", 10 * Pt, 10 * Pt },
        { "/MediaBox [-50 -20 200 200]", 60 * Pt, 30 * Pt },
        { "/MediaBox [0 0 200 200] /CropBox [5 5 100 100]", 5 * Pt, 5 * Pt },
        { "/MediaBox [0 0 200 200] /CropBox [5 5 100 100] /ArtBox [8 2 90 90]", 2 * Pt, 8 * Pt },
    };
    for (const Case& c : cases) {
        const ImportResult r = ImportPdf(MakePdf({ { "10 10 100 50 re f", c.boxes } }));
        ASSERT_TRUE(r.shape) << c.boxes;
        const Rect2 b = ExactBounds(r.shape.get());
        EXPECT_NEAR(b.x, c.x0, 0.01f) << c.boxes;
        EXPECT_NEAR(b.y, c.y0, 0.01f) << c.boxes;
        // The size stays whole even where the box is smaller. The rectangle runs from x 10 to 110
        // while the CropBox ends at 100, so the box moves the drawing but does not clip it.
        EXPECT_NEAR(b.width, 100 * Pt, 0.01f) << c.boxes;
        EXPECT_NEAR(b.height, 50 * Pt, 0.01f) << c.boxes;
    }
}

TEST(PdfImport, TransformsAndMirroring)
{
    ScopedLayerTable layers;
    {
        const ImportResult r = ImportContent("q 2 0 0 2 0 0 cm 10 10 m 20 20 l S Q 10 10 m 20 20 l S");
        // Both lines have the same operands, so their difference comes from the matrix alone: the
        // end at x 20 is drawn at 40 inside q and Q and at 20 after them.
        const QList<PathShape*> paths = r.Paths();
        ASSERT_EQ(paths.size(), 2);
        const Rect2 doubled = ExactBounds(paths[0]);
        const Rect2 restored = ExactBounds(paths[1]);
        EXPECT_NEAR(doubled.Right(), 40 * Pt, 0.01f);
        EXPECT_NEAR(restored.Right(), 20 * Pt, 0.01f) << "Q restores the matrix";
    }
    {
        // Mirrored, x runs leftwards from the page origin, which puts the
        // page's far edge (200 points) at 0.
        ScopedPreferences prefs;
        prefs->mirrorX = true;
        const ImportResult r = ImportContent("10 0 m 20 0 l S");
        const QList<PathShape*> paths = r.Paths();
        ASSERT_EQ(paths.size(), 1);
        const QList<Point2> points = PrimitivePoints(paths[0]);
        ASSERT_EQ(points.size(), 2);
        // x 10 becomes 200 - 10 = 190 points, that is 3.53 mm short of the far edge, and x 20
        // becomes 180 points, 7.06 mm short. y is not mirrored and stays 0.
        EXPECT_NEAR(points[0].x - 200 * Pt, -3.53f, 0.005f);
        EXPECT_NEAR(points[1].x - 200 * Pt, -7.06f, 0.005f);
        EXPECT_NEAR(points[0].y, 0.0f, 0.005f);
    }
}

TEST(PdfImport, PaintColoursChooseLayers)
{
    ScopedLayerTable layers;
    // Looks red up in the palette instead of fixing its number. The comparisons below need the
    // layer table to be in palette order, and -1 stops the test at the assertion.
    const int red = [] {
        for (int i = 0; i < PaletteColorCount; ++i)
            if (PaletteColour(i) == QColor(255, 0, 0)) return i;
        return -1;
    }();
    ASSERT_GE(red, 0);
    {
        // B fills and strokes: the fill colour chooses.
        const ImportResult r = ImportContent("1 0 0 rg 0 0 1 RG 10 10 50 50 re B 1 1 1 rg 0 0 10 10 re B");
        const QList<PathShape*> paths = r.Paths();
        ASSERT_EQ(paths.size(), 2);
        EXPECT_EQ(LayerOf(layers, paths[0]), red);
        // The blue comes from the RG at the start of the content: painting the first rectangle
        // does not reset the stroke colour.
        EXPECT_EQ(paths[1]->GetLayer()->colour, QColor(0, 0, 255)) << "a white fill goes by its stroke";
    }
    {
        const ImportResult r = ImportContent("1 0 0 RG 0 1 0 rg 10 10 m 50 50 l S");
        ASSERT_EQ(r.Paths().size(), 1);
        EXPECT_EQ(LayerOf(layers, r.Paths()[0]), red) << "a stroke takes the stroke colour";
    }
    {
        // CMYK through a named ICC-based space with four components.
        const ImportResult both = ImportPdf(
            MakePdf({ { "/CS0 cs 0 0 0 1 sc 0 0 10 10 re f 0 0 0 rg 20 20 5 5 re f" } }, {}, {}, "/N 4"));
        const QList<PathShape*> paths = both.Paths();
        ASSERT_EQ(paths.size(), 2);
        // Compares layer pointers, so the CMYK black and the RGB black that follows must share one
        // layer, whatever its number.
        EXPECT_EQ(paths[0]->GetLayer(), paths[1]->GetLayer()) << "0 0 0 1 in CMYK is black";
    }
}

TEST(PdfImport, FormsAndIllustratorGroups)
{
    ScopedLayerTable layers;
    {
        // Drawn twice, a form gives two sibling groups; its matrix applies.
        const ImportResult r = ImportPdf(MakePdf({ { "/Fm0 Do 1 0 0 1 100 0 cm /Fm0 Do" } },
            { { "0 0 10 10 re f 20 0 10 10 re f", "/Matrix [2 0 0 2 0 0]" } }));
        ASSERT_TRUE(r.group());
        ASSERT_EQ(r.group()->Children.count, 2);
        for (MinNode* n = r.group()->Children.head; n; n = n->next)
            EXPECT_EQ(static_cast<Shape*>(n)->GetType(), ShapeType::Group);
        // The form's matrix applies before the page's: the right edge at 30 is doubled to 60 and
        // then moved by 100, giving 160 points. The other order would give 260.
        const Rect2 b = ExactBounds(r.shape.get());
        EXPECT_NEAR(b.x, 0.0f, 0.01f);
        EXPECT_NEAR(b.Right(), 160 * Pt, 0.01f);
    }
    {
        // A form that draws itself stops.
        const ImportResult r = ImportPdf(MakePdf({ { "/Fm0 Do" } }, { { "0 0 1 1 re f /Fm0 Do", "" } }));
        (void)r;
    }
    {
        const ImportResult r = ImportContent("u 0 0 10 10 re f 20 0 10 10 re f U u 40 0 5 5 re f U");
        ASSERT_TRUE(r.group());
        ASSERT_EQ(r.group()->Children.count, 2);
        const auto* first = static_cast<Shape*>(r.group()->Children.head);
        const auto* second = static_cast<Shape*>(r.group()->Children.head->next);
        EXPECT_EQ(const_cast<Shape*>(first)->GetType(), ShapeType::Group);
        EXPECT_EQ(const_cast<Shape*>(second)->GetType(), ShapeType::Path) << "a group of one is the shape";
    }
}

TEST(PdfImport, PagesAreChosen)
{
    ScopedLayerTable layers;
    const QByteArray three = MakePdf({ { "0 0 10 10 re f" }, { "0 0 20 20 re f" }, { "0 0 30 30 re f" } });
    for (int page : { 0, 1, 2 }) {
        const ImportResult r = ImportPdf(three, page);
        ASSERT_TRUE(r.shape);
        // The square's side tells which page was read: index 2 must give 30 points, about 10.58
        // mm.
        EXPECT_NEAR(ExactBounds(r.shape.get()).Right(), 10 * (page + 1) * Pt, 0.01f) << page;
    }
    int asked = 0;
    SetPdfPageChooser([&](int count, const QString&) {
        asked = count;
        // A negative answer stands for Cancel.
        return -1;
    });
    // Made directly, without setting forcedPage, so that the choice goes to the chooser.
    PDFTranslator translator;
    const ImportResult cancelled = ImportWith(translator, three);
    // The chooser holds a reference to the local variable asked, so it has to be cleared before
    // the test returns.
    SetPdfPageChooser({});
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(cancelled.shape, nullptr) << "Cancel imports nothing";
}

TEST(PdfImport, FileKindDecidesTheRoute)
{
    ScopedLayerTable layers;
    const QByteArray pdf = MakePdf({ { "0 0 10 10 re f" } });
    EXPECT_EQ(SniffPdfFile(pdf.constData(), size_t(pdf.size())), PdfFileKind::Pdf);
    {
        PDFTranslator ai(QStringLiteral("Illustrator"));
        EXPECT_TRUE(ImportWith(ai, pdf).shape) << "any extension reads a PDF";
    }
    // Nine bytes of binary data earn a message, while the two bytes in the list below earn none.
    const ImportResult binary = ImportPdf(QByteArray("\x01\x02garbage", 9));
    EXPECT_EQ(binary.shape, nullptr);
    ASSERT_EQ(binary.messages.size(), 1);
    EXPECT_EQ(binary.messages[0].title, QStringLiteral("Unsupported file type"));
    EXPECT_EQ(
        binary.messages[0].text, QStringLiteral("This file does not appear to be an Adobe Illustrator file"));
    // Short binary data and "%" files of neither kind give nothing quietly;
    // PostScript waits for its reader.
    for (const char* text :
        { "%!PS-Adobe-3.0\n", "% just a comment\n", "\xC5\xD0\xD3\xC6 dos eps", "\x01\x02" }) {
        const ImportResult r = ImportPdf(QByteArray(text));
        EXPECT_EQ(r.shape, nullptr) << text;
        EXPECT_TRUE(r.messages.isEmpty()) << text;
    }
    // A broken document is reported, not imported.
    const ImportResult broken = ImportPdf(QByteArray("%PDF-1.4\nnothing else"));
    EXPECT_EQ(broken.shape, nullptr);
}

TEST(PdfImport, DamagedDocumentsComeThroughWhole)
{
    ScopedLayerTable layers;
    FuzzHarness harness([] { return std::make_unique<PDFTranslator>(); },
        { QStringLiteral("Error reading PDF"), QStringLiteral("PDF Error"),
            QStringLiteral("Unsupported file type") });
    harness.silentNull = true;
    harness.flipCopies = 32;
    // One small document exercises a fill colour, q and Q, a matrix, a closed path, an Illustrator
    // group and a form with its own matrix, so damaged bytes can fall in any of them.
    harness.Run(QStringLiteral("pdf"),
        MakePdf({ { "1 0 0 rg q 2 0 0 2 0 0 cm 10 10 m 110 10 l 110 60 l h f Q u 0 0 5 5 re S U /Fm0 Do" } },
            { { "0 0 10 10 re f", "/Matrix [1 0 0 1 5 5]" } }),
        78);
}

namespace {

// QM_TEST_DATA_DIR has to be a string literal, as it is joined to "/pdf/" at compile time. A file
// that does not open is reported here and yields empty bytes.
QByteArray ReadFixture(const char* name)
{
    QFile f(QStringLiteral(QM_TEST_DATA_DIR "/pdf/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

} // namespace

// Files written by other programs (data/pdf/make-fixtures.sh): the bounds of
// the drawing from the page's lower left corner, and the red fill on red's
// layer.
TEST(PdfImport, FilesOfOtherProgramsKeepTheirGeometry)
{
    ScopedLayerTable layers;
    struct Case
    {
        const char* file;
        // In millimetres with y growing upwards. The 25.4 to 50.8 of the last case is the second
        // inch from the corner, 72 to 144 points.
        float left, bottom, right, top;
        int shapes;
    };
    const Case cases[] = {
        { "cairo.pdf", 10, 10, 90, 40, 4 },
        { "inkscape.pdf", 10, 10, 90, 40, 4 },
        { "objstreams.pdf", 10, 10, 90, 40, 4 },
        { "uncompressed.pdf", 10, 10, 90, 40, 4 },
        { "encrypted.pdf", 10, 10, 90, 40, 4 },
        { "threepages.pdf", 10, 10, 90, 40, 4 },
        { "ghostscript.pdf", 25.4f, 25.4f, 50.8f, 50.8f, 1 },
    };
    for (const Case& c : cases) {
        // Page 0 is forced so that the three-page file is read without a question to the chooser.
        const ImportResult r = ImportPdf(ReadFixture(c.file), 0);
        ASSERT_TRUE(r.shape) << c.file;
        EXPECT_TRUE(r.messages.isEmpty()) << c.file;
        EXPECT_EQ(r.Paths().size(), c.shapes) << c.file;
        const Rect2 b = ExactBounds(r.shape.get());
        EXPECT_NEAR(b.x, c.left, 0.01f) << c.file;
        EXPECT_NEAR(b.y, c.bottom, 0.01f) << c.file;
        EXPECT_NEAR(b.Right(), c.right, 0.01f) << c.file;
        // Bottom() is the larger y of the rectangle, which is the top of the drawing because y
        // grows upwards.
        EXPECT_NEAR(b.Bottom(), c.top, 0.01f) << c.file;
        const Layer* red = nullptr;
        // One path on a pure red layer is enough. The others may lie on any layer or on none.
        for (PathShape* p : r.Paths())
            if (p->GetLayer() && p->GetLayer()->colour == QColor(255, 0, 0)) red = p->GetLayer();
        EXPECT_TRUE(red) << c.file << ": the red fill is on red's layer";
    }
}
