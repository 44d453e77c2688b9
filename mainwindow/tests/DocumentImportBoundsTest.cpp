// Imports whose files hold more than a design can: coordinates past a
// float's range, images too large to hold, texts that cost more than the
// import may spend, and imports that run out of memory.

#include "mainwindow/document/DocumentImport.h"

#include "mainwindow/tests/DocumentImportFixture.h"
#include "mainwindow/tests/PictureFiles.h"
#include "mainwindow/tests/WindowTestShapes.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "formats/registry/ImportBudget.h"
#include "formats/registry/Translator.h"
#include "formats/registry/TranslatorRegistry.h"
#include "project/Project.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/PictureBudget.h"
#include "shapes/tests/ShxTestFont.h"
#include "shapes/text/FontRegistry.h"
#include "testsupport/PngBytes.h"
#include "testsupport/PngHeader.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "undo/UndoManager.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>

namespace {

// A line with finite coordinates beside a circle whose radius no float holds.
const char* const CirclePastTheRangeSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200mm"
height="200mm" viewBox="0 0 200 200"><line x1="0" y1="0" x2="100" y2="0" stroke="black"/>
<circle cx="0" cy="0" r="1e39" stroke="black" fill="none"/></svg>)";

bool FiniteBox(const Rect2& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

class ThrowingTranslator : public Translator
{
public:
    QString GetDescription() const override { return QStringLiteral("throwing"); }
    Shape* Import(const char*, size_t) override { throw std::bad_alloc(); }
};

// A DXF of a 100 mm square with its lower left corner at (at, at), beside a
// 1 mm line up from (line, at) when line is given.
QByteArray SquareBesideLineDxf(const QByteArray& at, const QByteArray& line)
{
    const auto plus = [](const QByteArray& v, int d) { return QByteArray::number(v.toDouble() + d, 'f', 3); };
    QByteArray entities = "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n" + at + "\n20\n" + at + "\n10\n"
        + plus(at, 100) + "\n20\n" + at + "\n10\n" + plus(at, 100) + "\n20\n" + plus(at, 100) + "\n10\n" + at
        + "\n20\n" + plus(at, 100) + "\n";
    if (!line.isEmpty())
        entities
            += "0\nLINE\n8\n0\n10\n" + line + "\n20\n" + at + "\n11\n" + line + "\n21\n" + plus(at, 1) + "\n";
    return "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

void CollectLeaves(Shape* shape, QList<Shape*>& leaves)
{
    if (shape->GetType() != ShapeType::Group) {
        leaves << shape;
        return;
    }
    for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
        CollectLeaves(static_cast<Shape*>(n), leaves);
}

class DocumentImportBoundsTest : public DocumentImportFixture
{
protected:
    QString Said() const
    {
        QStringList out;
        for (const MessageRequest& r : answers.requests)
            out << r.title + QStringLiteral(": ") + r.text;
        return out.join(u'\n');
    }
};

} // namespace

// The circle goes with one warning that names it; the line is placed on the
// drop point as if the circle had never been in the file, whether imported
// or opened as a project.
TEST_F(DocumentImportBoundsTest, ACoordinatePastAFloatsRangeLeavesTheOtherShapesFiniteWhereTheyBelong)
{
    const QString svg = WriteFile("circle.svg", CirclePastTheRangeSvg);
    ASSERT_TRUE(import().ImportFile(svg, Point2(100, 50), true, false, ALIGN_HCENTER, ALIGN_VCENTER));
    const QList<Shape*> shapes = PageShapes(host.project.get());
    ASSERT_EQ(shapes.size(), 1);
    EXPECT_EQ(shapes[0]->GetType(), ShapeType::Path);
    const Rect2 b = shapes[0]->GetBounds();
    ASSERT_TRUE(FiniteBox(b)) << b.x << " " << b.y << " " << b.width << " " << b.height;
    EXPECT_NEAR(b.width, 100.0f, 1e-3f);
    EXPECT_NEAR(b.x + b.width / 2, 100.0f, 1e-3f);
    EXPECT_NEAR(b.y + b.height / 2, 50.0f, 1e-3f);
    ASSERT_EQ(answers.requests.size(), 1) << Said().toStdString();
    EXPECT_EQ(answers.requests[0].title, "Coordinates out of range");
    EXPECT_TRUE(answers.requests[0].text.startsWith(QLatin1String("Left out 1 ellipse(s)")))
        << Said().toStdString();

    answers.requests.clear();
    // As the window does on close: the history goes with the project.
    UndoManager::Instance().Clear();
    host.project->modified = false;
    ASSERT_TRUE(session.LoadProject(svg, false, false));
    const QList<Shape*> opened = PageShapes(host.project.get());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(FiniteBox(opened[0]->GetBounds()));
    EXPECT_NEAR(opened[0]->GetBounds().width, 100.0f, 1e-3f);
}

// Refused from its header with the budget named; nothing comes in, no empty
// bitmap, whether imported or held by a project that is opened.
TEST_F(DocumentImportBoundsTest, AnImageTooLargeToHoldIsRefusedWithItsSizeAndTheBudget)
{
    const QString png = WriteFile("scan.png", PngHeaderOnly(50000, 50000));
    EXPECT_FALSE(import().ImportFile(png, Point2(10, 10), true, false, ALIGN_HCENTER, ALIGN_VCENTER));
    EXPECT_TRUE(PageShapes(host.project.get()).isEmpty());
    EXPECT_FALSE(UndoManager::Instance().CanUndo());
    ASSERT_EQ(answers.requests.size(), 1) << Said().toStdString();
    EXPECT_EQ(answers.requests[0].title, "Open failed");
    EXPECT_TRUE(answers.requests[0].text.startsWith(QLatin1String("Unable to open image 'scan.png'.\n")))
        << Said().toStdString();
    EXPECT_TRUE(answers.requests[0].text.contains(QLatin1String("50000 x 50000 pixels")));
    EXPECT_TRUE(answers.requests[0].text.contains(QLatin1String("the 2048 MB an image may take")));

    // A project holding the image as a bitmap, beside a square.
    answers.requests.clear();
    const QByteArray project = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuenmarkProject "
                               "AppVersion=\"1.0.0\" FormatVersion=\"1\"><Shape Type=\"Bitmap\" W=\"50\" "
                               "H=\"50\" Data=\""
        + PngHeaderOnly(50000, 50000).toBase64()
        + "\"/><Shape Type=\"Path\"><VertList>V0 0V10 0V10 10V0 10</VertList>"
          "<PrimList>LineClosed</PrimList></Shape></QuenmarkProject>";
    const QString path = WriteFile("holds-the-scan.qnpj", project);
    ASSERT_TRUE(session.LoadProject(path, false, false));
    const QList<Shape*> shapes = PageShapes(host.project.get());
    ASSERT_EQ(shapes.size(), 1) << "the square, and no empty bitmap";
    EXPECT_EQ(shapes[0]->GetType(), ShapeType::Path);
    ASSERT_EQ(answers.requests.size(), 1) << Said().toStdString();
    EXPECT_EQ(answers.requests[0].title, "Project file warnings:");
    EXPECT_TRUE(
        answers.requests[0].text.contains(QLatin1String("A bitmap was left out: The image is 50000 x 50000")))
        << Said().toStdString();
}

// The import ends with a message and the project as it was; the program goes
// on. The import's budget tells it, as for every reader.
TEST_F(DocumentImportBoundsTest, RunningOutOfMemoryEndsTheImportWithAMessage)
{
    host.project->AddShape(Square(0, 10), true);
    const TranslatorFactory previous = SetTranslatorFactory(
        QStringLiteral("SVG"), [] { return static_cast<Translator*>(new ThrowingTranslator); });
    const QString svg = WriteFile("big.svg", CirclePastTheRangeSvg);
    const bool imported = import().ImportFile(svg, Point2(), true, false, ALIGN_HCENTER, ALIGN_VCENTER);
    SetTranslatorFactory(QStringLiteral("SVG"), previous);
    EXPECT_FALSE(imported);
    EXPECT_EQ(PageShapes(host.project.get()).size(), 1);
    ASSERT_EQ(answers.requests.size(), 1) << Said().toStdString();
    EXPECT_EQ(answers.requests[0].title, ImportBudget::Title());
    EXPECT_EQ(answers.requests[0].text,
        "The computer ran out of memory while the file was read.\nNothing was imported.");
}

// File > Import lays a file's texts out within the import's budget: a label
// in a font whose glyph runs 64,000 bytes with the pen up (work, and no
// outline) passes what a file of its size may take, and the drawing comes in
// without it, with the import's word.
TEST_F(DocumentImportBoundsTest, AnImportLaysItsTextsOutInItsBudget)
{
    ShxFontBuilder builder = ShxFontBuilder::Basic();
    builder.glyphs.append({ 'W', "W",
        ShxFontBuilder::Bytes({ 2 }) + QByteArray(64'000, char(0x10)) + ShxFontBuilder::Bytes({ 0 }) });
    KXFont font;
    font.flags = KXFont::Shx;
    font.name = QStringLiteral("walks");
    ASSERT_TRUE(font.format.Load(builder.Shapes()));
    FontRegistry::Instance().addFont(font);
    const QByteArray dxf
        = SquareBesideLineDxf("0", QByteArray())
              .replace("0\nSECTION\n2\nENTITIES\n",
                  "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nSTYLE\n0\nSTYLE\n2\nS\n1000\nwalks.shx\n"
                  "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n"
                  "2.5\n7\nS\n1\n"
                      + QByteArray(400, 'W') + "\n");
    const bool imported = import().ImportFile(
        WriteFile("label.dxf", dxf), Point2(), true, false, ALIGN_HCENTER, ALIGN_VCENTER);
    FontRegistry::Instance().removeShxFonts();
    EXPECT_TRUE(imported);
    QList<Shape*> leaves;
    for (Shape* s : PageShapes(host.project.get()))
        CollectLeaves(s, leaves);
    ASSERT_EQ(leaves.size(), 1) << "the label was kept";
    EXPECT_EQ(leaves[0]->GetType(), ShapeType::Path);
    ASSERT_EQ(answers.requests.size(), 1) << Said().toStdString();
    EXPECT_EQ(answers.requests[0].title, ImportBudget::Title());
}

// File > Import keeps every shape within the coordinate bound. Where its
// placement carries points so far out that a float cannot hold them to
// 0.01 mm (a square beside a line at 1e9 mm, centred on the drop point),
// the user is told, once, with the other import warnings; a small drawing
// far out (placed onto the page), one placed where the file has it (Shift
// held) and an ordinary one come in without a word.
TEST_F(DocumentImportBoundsTest, APlacementFloatsCannotHoldComesInWholeAndSaysSo)
{
    const struct
    {
        const char* name;
        QByteArray squareAt;
        QByteArray lineAt;
        bool shift;
        const char* spans; // the warning's span in m; empty: none
    } cases[] = {
        { "a line at 1e9 mm", "0", "1e9", false, "1000000" },
        { "a line at 1e12 mm", "0", "1e12", false, "1000000000" },
        { "a line at 1e9 mm, Shift held", "0", "1e9", true, "" },
        { "a small drawing 300 m out", "300000.37", "300150", false, "" },
        { "a small drawing 12 km out", "12000000", "12000150", false, "" },
        { "an ordinary drawing", "10", "800", false, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // As the window does on close: the history goes with the project.
        UndoManager::Instance().Clear();
        host.project->modified = false;
        session.NewProject(false);
        answers.requests.clear();
        host.shift = c.shift;
        const QString dxf = WriteFile("drawing.dxf", SquareBesideLineDxf(c.squareAt, c.lineAt));
        ASSERT_TRUE(import().ImportFile(dxf, Point2(150, 150), true, false, ALIGN_HCENTER, ALIGN_VCENTER));
        host.shift = false;
        QList<Shape*> leaves;
        for (Shape* s : PageShapes(host.project.get()))
            CollectLeaves(s, leaves);
        ASSERT_EQ(leaves.size(), 2) << "the far line is kept";
        for (Shape* leaf : leaves)
            EXPECT_TRUE(FiniteBox(leaf->GetBounds()));
        if (!*c.spans) {
            EXPECT_TRUE(answers.requests.isEmpty()) << Said().toStdString();
            const Rect2 square
                = leaves[0]->GetBounds().height > 1 ? leaves[0]->GetBounds() : leaves[1]->GetBounds();
            EXPECT_NEAR(square.width, 100.0f, 0.04f) << "as the file's floats hold it";
            continue;
        }
        ASSERT_EQ(answers.requests.size(), 1) << Said().toStdString();
        EXPECT_EQ(answers.requests[0].title, "Drawing too large to place exactly");
        EXPECT_TRUE(answers.requests[0].text.startsWith(
            QStringLiteral("The drawing spans %1 m")
                .arg(QLocale().toString(QByteArray(c.spans).toLongLong()))))
            << Said().toStdString();
    }
}

namespace {

// Files of more kinds that carry pictures, each holding the pictures of the
// seeds given, side by side.
QByteArray PdfOf(const QList<int>& seeds)
{
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    const auto add = [&](const QByteArray& body) {
        offsets << out.size();
        out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
        return int(offsets.size());
    };
    QByteArray names, content;
    for (int k = 0; k < seeds.size(); ++k) {
        const QByteArray samples = Samples(Picture(seeds[k]));
        const int image
            = add("<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(PictureWidth) + " /Height "
                + QByteArray::number(PictureHeight) + " /BitsPerComponent 8 /ColorSpace /DeviceGray /Length "
                + QByteArray::number(samples.size()) + " >>\nstream\n" + samples + "\nendstream");
        names += "/Im" + QByteArray::number(k) + " " + QByteArray::number(image) + " 0 R ";
        content
            += "q 30 0 0 20 " + QByteArray::number(k * 40) + " 0 cm /Im" + QByteArray::number(k) + " Do Q\n";
    }
    const int contents
        = add("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
    const int pages = int(offsets.size()) + 2;
    const int page = add("<< /Type /Page /Parent " + QByteArray::number(pages)
        + " 0 R /MediaBox [0 0 200 200] /Resources << /XObject << " + names + ">> >> /Contents "
        + QByteArray::number(contents) + " 0 R >>");
    add("<< /Type /Pages /Kids [" + QByteArray::number(page) + " 0 R] /Count 1 >>");
    const int root = add("<< /Type /Catalog /Pages " + QByteArray::number(pages) + " 0 R >>");
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    return out + "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root "
        + QByteArray::number(root) + " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
}

// PostScript Illustrator art drawing each picture with the raster operator.
QByteArray IllustratorOf(const QList<int>& seeds)
{
    QByteArray body;
    for (int k = 0; k < seeds.size(); ++k) {
        const QByteArray samples = Samples(Picture(seeds[k]));
        body += "%AI5_BeginRaster\n[ 1 0 0 1 " + QByteArray::number(k * 400) + " 300 ]\n0 0 "
            + QByteArray::number(PictureWidth) + " " + QByteArray::number(PictureHeight) + " "
            + QByteArray::number(PictureWidth) + " " + QByteArray::number(PictureHeight)
            + " 8 1 0 0 1\n%%BeginData: " + QByteArray::number(samples.size()) + "\nXI\n" + samples
            + "\n%%EndData\nXH\n%AI5_EndRaster\n";
    }
    return "%!PS-Adobe-3.0\n%AI5_FileFormat 3\n%%EndComments\n" + body;
}

QByteArray ProjectOf(const QList<int>& seeds)
{
    QByteArray shapes;
    for (int seed : seeds)
        shapes += "<Shape Type=\"Bitmap\" W=\"30\" H=\"20\" Data=\"" + PngBytes(Picture(seed)).toBase64()
            + "\"/>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuenmarkProject AppVersion=\"1.0.0\" "
           "FormatVersion=\"1\">"
        + shapes + "</QuenmarkProject>";
}

int Bitmaps(const Project* project)
{
    QList<Shape*> leaves;
    for (Shape* s : PageShapes(project))
        CollectLeaves(s, leaves);
    return int(std::count_if(
        leaves.begin(), leaves.end(), [](const Shape* s) { return s->GetType() == ShapeType::Bitmap; }));
}

} // namespace

// A picture has one bound whichever file carries it: a picture file of its
// own, an SVG, a PDF or an Illustrator file, a project opened or imported.
// Within the bound every one brings its picture in; below the picture's
// load every one leaves it out and says so; and the pictures of one file
// share the bound, each counted by what its load holds: of four pictures
// of which two fit, two come in and the file says the others were left
// out. (The bound is lowered to a million bytes here; its value is every
// picture's, MaxImageBytes.)
TEST_F(DocumentImportBoundsTest, APictureHasOneBoundWhateverFileCarriesIt)
{
    const struct
    {
        const char* name;
        const char* file;
        std::function<QByteArray(const QList<int>&)> make;
        bool opened;
    } sources[] = {
        { "a picture file", "picture.png", [](const QList<int>& s) { return PngBytes(Picture(s[0])); },
            false },
        { "an SVG", "pictures.svg", SvgOf, false },
        { "a PDF", "pictures.pdf", PdfOf, false },
        { "Illustrator art", "pictures.ai", IllustratorOf, false },
        { "a project opened", "pictures.qnpj", ProjectOf, true },
        { "a project imported", "pictures.qnpj", ProjectOf, false },
    };
    const struct
    {
        const char* name;
        qint64 bound;
        QList<int> seeds;
        int kept;
    } cases[] = {
        { "one picture within the bound", 1'000'000, { 1 }, 1 },
        { "one picture past the bound", qint64(300) << 10, { 1 }, 0 },
        { "four pictures of which two fit", 1'000'000, { 1, 2, 3, 4 }, 2 },
    };
    for (const auto& source : sources) {
        for (const auto& c : cases) {
            if (c.seeds.size() > 1 && QByteArray(source.file).endsWith(".png")) continue;
            SCOPED_TRACE(std::string(source.name) + ", " + c.name);
            const PictureBudget::ScopedDefault bound(c.bound);
            UndoManager::Instance().Clear();
            host.project->modified = false;
            session.NewProject(false);
            answers.requests.clear();
            const QString path = WriteFile(QString::fromLatin1(source.file), source.make(c.seeds));
            if (source.opened)
                session.LoadProject(path, false, false);
            else
                import().ImportFile(path, Point2(100, 100), true, false, ALIGN_HCENTER, ALIGN_VCENTER);
            EXPECT_EQ(Bitmaps(host.project.get()), c.kept);
            // An imported project asks first whether to take its shapes.
            const auto said = std::count_if(
                answers.requests.begin(), answers.requests.end(), [](const MessageRequest& r) {
                    return !r.title.startsWith(QLatin1String("Import Quenmark"));
                });
            if (c.kept == c.seeds.size())
                EXPECT_EQ(said, 0) << Said().toStdString();
            else
                EXPECT_GT(said, 0) << "the pictures left out are said";
        }
    }
}
