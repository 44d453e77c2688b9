/*
 * Feeds Illustrator data, built in memory or read from fixtures, to AITranslator and compares the
 * resulting shapes with known geometry, colours, pixels and messages. ImportAi is the usual way
 * in, and ExpectSameOutlines checks that differently packed copies of a drawing give the same
 * points. The export tests go the other way: they write shapes to a byte array and look for exact
 * text in it, in one case importing that text again. File coordinates are in points and shapes in
 * millimetres, so 72 in a body becomes 25.4 in a shape. Tests share the global theApp, whose work
 * area size the fixture class saves and restores.
 */
#include "FormatsTestSupport.h"
#include "FuzzHarness.h"
#include "PdfTestSupport.h"

#include "formats/postscript/AITranslator.h"
#include "project/Project.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

namespace {

// A fixture that cannot be opened gives an empty array, so the caller sees an import of no data
// instead of a file error.
QByteArray ReadFixture(const QString& name)
{
    QFile f(QStringLiteral(QM_TEST_DATA_DIR "/eps/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Pass a translator to look at its fields, such as version or boundingBox, after the import.
// Without one a local translator is used, which is gone on return.
ImportResult ImportAi(const QByteArray& bytes, AITranslator* translator = nullptr)
{
    AITranslator local;
    return ImportWith(translator ? *translator : local, bytes);
}

// The header text goes straight before %%EndComments, so it must be empty or consist of whole
// lines, each with its line end.
QByteArray Ai(const QByteArray& header, const QByteArray& body)
{
    return "%!PS-Adobe-3.0\n%AI5_FileFormat 3\n" + header + "%%EndComments\n" + body;
}

// Turns each four bytes, read as one big-endian number, into five base-85 digits starting at '!'.
// A last group of n bytes is filled up with zeros and written as n + 1 digits: the ten bytes used
// in the raster test give 5 + 5 + 3 digits before the end mark. A group of four zero bytes is
// written in full, without the short form.
QByteArray Ascii85(const QByteArray& in)
{
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); i += 4) {
        const qsizetype n = std::min<qsizetype>(4, in.size() - i);
        uint32_t v = 0;
        // Runs over all four places even in a short group, so that the bytes present keep their
        // high positions in the number.
        for (int k = 0; k < 4; ++k)
            v = v << 8 | (k < n ? static_cast<unsigned char>(in[i + k]) : 0u);
        char digits[5];
        // Filled from the back, because the remainder of each division yields the lowest digit
        // first.
        for (int k = 4; k >= 0; --k) {
            digits[k] = char('!' + v % 85);
            v /= 85;
        }
        out.append(digits, n + 1);
    }
    return out + "~>";
}

// The outline of every path: its points along the primitives.
QList<QList<Point2>> Outlines(const ImportResult& r)
{
    QList<QList<Point2>> out;
    for (PathShape* p : r.Paths())
        out.append(PrimitivePoints(p));
    return out;
}

// The ASSERT checks keep the indexing below in range. In a helper they only leave the helper, so
// the calling test goes on after a mismatch in size.
void ExpectSameOutlines(const QList<QList<Point2>>& a, const QList<QList<Point2>>& b, const char* what)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Path and point order count too: the same outline started at another vertex would not
        // match.
        ASSERT_EQ(a[i].size(), b[i].size()) << what << " path " << i;
        for (qsizetype k = 0; k < a[i].size(); ++k) {
            EXPECT_NEAR(a[i][k].x, b[i][k].x, 1e-3) << what;
            EXPECT_NEAR(a[i][k].y, b[i][k].y, 1e-3) << what;
        }
    }
}

class IllustratorImport : public ::testing::Test
{
protected:
    void SetUp() override { saved = theApp.workArea.viewSize; }
    // Runs even when an ASSERT has ended the test early, so a changed work area does not reach the
    // next test.
    void TearDown() override { theApp.workArea.viewSize = saved; }

    ScopedLayerTable layers;
    ScopedPreferences prefs;
    WorkArea::Size saved;
};

TEST_F(IllustratorImport, Header)
{
    {
        AITranslator ai;
        ImportAi("%!PS-Adobe-3.0\n%AI8_CreatorVersion: 24\n%%EndComments\n0 0 m\n10 0 L\nS\n", &ai);
        // The creator version does not count as the file format: without %AI5_FileFormat the
        // version is 0.01, not 24.
        EXPECT_FLOAT_EQ(ai.version, 0.01f);
    }
    {
        AITranslator ai;
        ImportAi("%!PS-Adobe-3.0\n%AI5_FileFormat 3.5\n%AI8_CreatorVersion: 24\n%%EndComments\n", &ai);
        // The format number holds even though a creator version line follows it.
        EXPECT_FLOAT_EQ(ai.version, 3.5f);
    }
    {
        theApp.workArea.viewSize = { 600.0f, 400.0f };
        prefs->mirrorX = true;
        AITranslator ai;
        const ImportResult r = ImportAi(Ai("%%BoundingBox: 0 0 72 72\n", "0 0 m\n72 36 L\nS\n"), &ai);
        // With mirrorX the box is placed against the right edge of the work area: 72 points are
        // 25.4 mm, and 600 - 25.4 = 574.6.
        EXPECT_NEAR(ai.boundingBox.x, 574.6f, 1e-3);
        EXPECT_NEAR(ai.boundingBox.x + ai.boundingBox.width, 600.0f, 1e-3);
        EXPECT_NEAR(ai.pageOffset.x, 25.4f, 1e-3);
        ASSERT_EQ(r.Paths().size(), 1);
        // Mirroring turns x into 25.4 - x within the page: the point at 0 lands on 25.4 and the
        // one at 72 points lands on 0.
        EXPECT_NEAR(r.Paths()[0]->verts()[0].pos.x, 25.4f, 1e-3);
        EXPECT_NEAR(r.Paths()[0]->verts()[1].pos.x, 0.0f, 1e-3);
        // Must be reset here, since the next block expects unmirrored coordinates.
        prefs->mirrorX = false;
    }
    {
        // Unmirrored, the box's lower corner goes to the origin.
        AITranslator ai;
        const ImportResult r
            = ImportAi(Ai("%%HiResBoundingBox: 72 144 144 216\n", "72 144 m\n144 216 L\nS\n"), &ai);
        ASSERT_EQ(r.Paths().size(), 1);
        EXPECT_NEAR(r.Paths()[0]->verts()[0].pos.x, 0.0f, 1e-3);
        EXPECT_NEAR(r.Paths()[0]->verts()[0].pos.y, 0.0f, 1e-3);
        // The box's lower y of 144 is taken off first: 216 - 144 = 72 points, which is 25.4 mm.
        EXPECT_NEAR(r.Paths()[0]->verts()[1].pos.y, 25.4f, 1e-3);
    }
}

TEST_F(IllustratorImport, EntryByContent)
{
    // An EPS file without Illustrator comments goes to the EPS reader.
    const QByteArray body = "0 0 moveto 72 0 lineto stroke\n";
    EXPECT_EQ(ImportAi("%!PS-Adobe-3.0 EPSF-3.0\n%%EndComments\n" + body).Paths().size(), 1);
    // The same drawing with an Illustrator comment is claimed by the Illustrator reader, which
    // gets no shape from the spelled-out operators moveto, lineto and stroke.
    EXPECT_FALSE(ImportAi("%!PS-Adobe-3.0 EPSF-3.0\n%AI5_FileFormat 3\n%%EndComments\n" + body).shape);
    {
        const ImportResult r = ImportAi("\x01\x02 binary data without a header");
        EXPECT_FALSE(r.shape);
        ASSERT_EQ(r.messages.size(), 1);
        EXPECT_EQ(r.messages[0].title, QStringLiteral("Unsupported file type"));
    }
    {
        // A leading percent sign without the exclamation mark gives neither a shape nor a message,
        // unlike the binary data above.
        const ImportResult r = ImportAi("%something else\n");
        EXPECT_FALSE(r.shape);
        EXPECT_TRUE(r.messages.isEmpty());
    }
    {
        // A DOS EPS header: reading starts at the PostScript section.
        const QByteArray ps = Ai("", "0 0 m\n72 0 L\nS\n");
        QByteArray file("\xC5\xD0\xD3\xC6", 4);
        // The two numbers are written as little-endian 32-bit values, the start of the PostScript
        // section and then its length.
        const uint32_t offset = 32, length = uint32_t(ps.size());
        for (uint32_t v : { offset, length })
            for (int k = 0; k < 4; ++k)
                file.append(char((v >> (8 * k)) & 0xFF));
        // The signature and the two numbers take 12 bytes, so 20 filler bytes bring the file up to
        // the announced offset of 32.
        file.append(QByteArray(int(offset) - file.size(), '\xFF'));
        file.append(ps);
        EXPECT_EQ(ImportAi(file).Paths().size(), 1);
        // The PDF reader hands the same file's PostScript on to this reader.
        PDFTranslator pdf;
        EXPECT_EQ(ImportWith(pdf, file).Paths().size(), 1);
        EXPECT_EQ(ImportWith(pdf, ps).Paths().size(), 1);
    }
}

TEST_F(IllustratorImport, SkippedSectionsAndTextObjects)
{
    // Each part to be skipped draws a line to a different point, from 1 1 to 5 5 and 9 9 for text,
    // so a stray path can be traced to its section. The empty text object checks that TO is seen
    // directly after To.
    const QByteArray body = "%%BeginProlog\n0 0 m\n1 1 L\nS\n%%EndProlog\n"
                            "%%BeginSetup\n0 0 m\n2 2 L\nS\n%%EndSetup\n"
                            "%AI5_BeginPlace\n0 0 m\n3 3 L\nS\n%AI5_EndPlace\n"
                            "%AI3_BeginPattern: (p)\n0 0 m\n4 4 L\nS\n%AI3_EndPattern\n"
                            "%AI14_BeginSymbol\n(name)\n0 0 m\n5 5 L\nS\n%AI14_EndSymbol\n"
                            "0 0 m\n72 0 L\nS\n"
                            "0 To\n0 0 m\n9 9 L\nS\nTO\n"
                            "0 To\nTO\n"
                            "0 72 m\n72 72 L\nS\n";
    const ImportResult r = ImportAi(Ai("", body));
    // Only the lines to 72 0 and from 0 72 remain. The second comes after both text objects, which
    // shows that reading resumed behind them.
    ASSERT_EQ(r.Paths().size(), 2);
    EXPECT_NEAR(r.Paths()[1]->verts()[0].pos.y, 25.4f, 1e-3);
    // A text object without its end runs to the end of the file.
    EXPECT_EQ(ImportAi(Ai("", "0 0 m\n72 0 L\nS\n0 To\n(a) Tx\n0 0 m\n9 9 L\nS\n")).Paths().size(), 1);
    // "%%EOF" ends the scan.
    EXPECT_EQ(ImportAi(Ai("", "0 0 m\n72 0 L\nS\n%%EOF\n0 0 m\n9 9 L\nS\n")).Paths().size(), 1);
    // A group operator without a group stops the scan.
    EXPECT_FALSE(ImportAi(Ai("", "U\n0 0 m\n9 9 L\nS\n")).shape);
    // u and U group what lies between them; a group of one is the shape.
    {
        // The first u/U pair holds two lines and stays a group; the second holds one line and is
        // replaced by it. That makes three paths but only one group among the direct children.
        const ImportResult r
            = ImportAi(Ai("", "u\n0 0 m\n9 9 L\nS\n0 0 m\n9 0 L\nS\nU\nu\n0 0 m\n0 9 L\nS\nU\n"));
        ASSERT_TRUE(r.group());
        int groups = 0;
        for (MinNode* n = r.group()->Children.head; n; n = n->next)
            groups += static_cast<Shape*>(n)->GetType() == ShapeType::Group;
        EXPECT_EQ(groups, 1);
        EXPECT_EQ(r.Paths().size(), 3);
    }
}

TEST_F(IllustratorImport, CompressedBodies)
{
    // The replace call swaps the short C line for one with six operands, two control points and an
    // end point, so the outline compared below contains a curve as well as lines.
    const QByteArray inner = Ai("", "0 1 1 0 K\n0 0 m\n72 0 L\n72 72 C\ns\n1 1 0 0 K\n0 0 m\n36 36 L\nS\n")
                                 .replace("72 72 C", "72 36 72 72 36 72 C");
    const QList<QList<Point2>> plain = Outlines(ImportAi(inner));
    // Checked first, because two empty lists would also compare as equal.
    ASSERT_EQ(plain.size(), 2);
    const QByteArray header = "%!PS-Adobe-3.0\n%AI5_FileFormat 14.0\n%%EndComments\n";
    // The packed bytes follow the marker directly, with no line end between them.
    ExpectSameOutlines(Outlines(ImportAi(header + "%AI12_CompressedData" + Zlib(inner))), plain, "zlib");
    ExpectSameOutlines(Outlines(ImportAi(ReadFixture("plot-zlib.ai"))),
        Outlines(ImportAi(ReadFixture("plot.ai"))), "zlib fixture");
    ExpectSameOutlines(Outlines(ImportAi(ReadFixture("plot-zstd.ai"))),
        Outlines(ImportAi(ReadFixture("plot.ai"))), "Zstandard fixture");
    {
        // Damaged data: the scan goes on after the marker.
        LogCapture log;
        // Ten bytes are too few for the whole stream. The single path found is the plain line
        // written after the damaged data.
        const ImportResult r
            = ImportAi(header + "%AI12_CompressedData" + Zlib(inner).left(10) + "\n0 0 m\n72 0 L\nS\n");
        EXPECT_EQ(r.Paths().size(), 1);
    }
    {
        const QByteArray zstd = ReadFixture("plot-zstd.ai");
        LogCapture log;
        // Without its last four bytes the Zstandard stream is incomplete. Nothing is imported from
        // the part that could be unpacked, and the reason goes to the log.
        EXPECT_FALSE(ImportAi(zstd.left(zstd.size() - 4)).shape);
        EXPECT_TRUE(log.Contains("ZStd EOF before end of stream: ")) << log.lines.join('\n').toStdString();
    }
    {
        // Data that unpacks into itself again and again stops at the nesting
        // limit, with one message.
        QByteArray nested = inner;
        // Each round wraps the previous file in another complete one. Eight layers are refused,
        // while the three layers further down still import, so the limit must stay between these.
        for (int i = 0; i < 8; ++i)
            nested = header + "%AI12_CompressedData" + Zlib(nested);
        const ImportResult r = ImportAi(nested);
        EXPECT_FALSE(r.shape);
        ASSERT_EQ(r.messages.size(), 1);
        EXPECT_EQ(r.messages[0].title, QStringLiteral("Unsupported file type"));
        QByteArray shallow = inner;
        for (int i = 0; i < 3; ++i)
            shallow = header + "%AI12_CompressedData" + Zlib(shallow);
        EXPECT_EQ(ImportAi(shallow).Paths().size(), 2);
    }
}

TEST_F(IllustratorImport, AgmRaster)
{
    // New bitmaps land in the middle of the work area; the raster's place
    // is the art's alone.
    theApp.workArea.viewSize = { 600.0f, 400.0f };
    // 4 x 2 grey pixels, the rows 10 20 30 40 and 50 60 70 80.
    QByteArray pixels;
    for (int v : { 10, 20, 30, 40, 50, 60, 70, 80 })
        pixels.append(char(v));
    // Run-length coding: a length byte of 7 means that the next 7 + 1 = 8 bytes are copied as they
    // are, and 128 ends the data.
    const QByteArray runLength = QByteArray(1, char(7)) + pixels + QByteArray(1, char(128));
    const QByteArray body
        = "%AI5_BeginRaster\n<< /W 4 /H 2 /DS [ /AGMIMG_fl ] >>\n%%BeginBinary: 40\n(skipped)\n"
        + Ascii85(runLength) + "\n%%EndBinary\n%AI5_EndRaster\n";
    const ImportResult r = ImportAi(Ai("", body));
    ASSERT_TRUE(r.group());
    const QList<Shape*> leaves = r.Leaves();
    ASSERT_EQ(leaves.size(), 1);
    ASSERT_EQ(leaves[0]->GetType(), ShapeType::Bitmap);
    const QImage image = static_cast<BitmapShape*>(leaves[0])->SourceImage;
    ASSERT_EQ(image.size(), QSize(4, 2));
    EXPECT_EQ(qGray(image.pixel(0, 0)), 50) << "the top row is the data's last";
    // The data's first row, 10 20 30 40, becomes the lower row of the image, so its last value is
    // at (3, 1).
    EXPECT_EQ(qGray(image.pixel(3, 1)), 40);
    // Without a matrix the raster is the unit square at the origin.
    const Rect2 box = leaves[0]->GetBounds();
    EXPECT_NEAR(box.x, 0.0f, 1e-4);
    EXPECT_NEAR(box.y, 0.0f, 1e-4);
    // One point is 25.4 / 72, about 0.353 mm. Both sides have this length although the picture is
    // 4 by 2 pixels: the pixel count does not set the placed size.
    EXPECT_NEAR(box.width, 25.4f / 72.0f, 1e-4);
    EXPECT_NEAR(box.height, 25.4f / 72.0f, 1e-4);

    // Sizes the data cannot hold are refused before anything is allocated.
    for (const char* dims : { "/W 4 /H 3", "/W 2000000000 /H 2000000000", "/W 0 /H 2" }) {
        LogCapture log;
        // The data unpacks to 8 bytes, while 4 x 3 pixels need 12. The product of the huge sizes
        // does not fit in 32 bits although each factor does, so a size check must multiply in a
        // wider type. A zero width is refused as well.
        const QByteArray text = QByteArray("<< ") + dims + " /DS [ /AGMIMG_fl ] >>\n%%BeginBinary: 40\n(x)\n"
            + Ascii85(runLength) + "\n%%EndBinary\n";
        EXPECT_FALSE(ImportAi(Ai("", text)).shape) << dims;
    }
}

TEST_F(IllustratorImport, RasterOperatorXI)
{
    theApp.workArea.viewSize = { 600.0f, 400.0f };
    // 4 x 2 pixels hanging down from (10, 40) points, one point each; the
    // operands run over two lines, the data follows the XI line.
    struct Case
    {
        const char* name;
        // As the cases below show, the fifth and sixth numbers are the width and height in pixels,
        // followed by bits per channel, colour channels and alpha channels. The last number picks
        // the encoding, 0 for hexadecimal lines and 1 for raw bytes.
        QByteArray operands;
        QByteArray data;
        // Expected qGray values, row by row from the top, four to a row.
        QList<int> greys;
        bool alpha;
    };
    const QByteArray grey8 = QByteArray::fromHex("0a141e28323c4650");
    // Colours are stored pixel by pixel: red, green, blue and white, then a row of four black
    // pixels.
    const QByteArray rgb = QByteArray::fromHex("ff000000ff000000ffffffff"
                                               "000000000000000000000000");
    // Alpha is not mixed in with the colours: its eight bytes, one for each pixel, follow all of
    // the colour data.
    const QByteArray rgbAlpha = rgb
        + QByteArray::fromHex("ff80ff80"
                              "00000000");
    // In the one-bit case each row starts on a new byte and uses its upper four bits: a0 begins
    // with 1010, giving 255 0 255 0, and 50 with 0101, giving the reverse. For CMYK, 000000ff is
    // full black ink and gives 0, while 00000000 is no ink and gives 255.
    const Case cases[] = {
        { "grey, hexadecimal", "0 0 4 2 4 2 8 1 0 0 0", "%0a141e28\n%323c4650\n",
            { 10, 20, 30, 40, 50, 60, 70, 80 }, false },
        { "grey, binary", "0 0 4 2 4 2 8 1 0 0 1", grey8 + "\n", { 10, 20, 30, 40, 50, 60, 70, 80 }, false },
        { "one bit", "0 0 4 2 4 2 1 1 0 0 0", "%a0\n%50\n", { 255, 0, 255, 0, 0, 255, 0, 255 }, false },
        { "RGB", "0 0 4 2 4 2 8 3 0 0 1", rgb + "\n", { 76, 150, 28, 255, 0, 0, 0, 0 }, false },
        { "RGB with alpha", "0 0 4 2 4 2 8 3 1 0 1", rgbAlpha + "\n", { 76, 150, 28, 255, 0, 0, 0, 0 },
            true },
        { "CMYK", "0 0 4 2 4 2 8 4 0 0 0",
            "%00000000000000ff0000000000000000\n%ffffffff00000000ffffffff00000000\n",
            { 255, 0, 255, 255, 0, 255, 0, 255 }, false },
    };
    for (const Case& c : cases) {
        // The count after %%BeginData stays at 8 for each case although the RGB data takes 24
        // bytes, so the amount to read has to come from the operands.
        const QByteArray body = "%AI5_BeginRaster\n[ 1 0 0 1 10 40 ]\n" + c.operands
            + "\n%%BeginData: 8\nXI\n" + c.data + "%%EndData\nXH\n%AI5_EndRaster\n0 0 m\n10 0 L\nS\n";
        const ImportResult r = ImportAi(Ai("", body));
        ASSERT_TRUE(r.group()) << c.name;
        const QList<Shape*> leaves = r.Leaves();
        // Finding the line shows that the reader stopped at the end of the pixel data, also when
        // that data is binary.
        ASSERT_EQ(leaves.size(), 2) << c.name << ": the picture and the line after it";
        ASSERT_EQ(leaves[0]->GetType(), ShapeType::Bitmap) << c.name;
        auto* bitmap = static_cast<BitmapShape*>(leaves[0]);
        const QImage image = bitmap->SourceImage;
        ASSERT_EQ(image.size(), QSize(4, 2)) << c.name;
        QList<int> greys;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                greys.append(qGray(image.pixel(x, y)));
        // For pure red, green and blue qGray itself would give 87, 127 and 39. The expected 76,
        // 150 and 28 mean that the colours were weighted differently before this point.
        EXPECT_EQ(greys, c.greys) << c.name;
        EXPECT_EQ(image.hasAlphaChannel(), c.alpha) << c.name;
        if (c.alpha) {
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255) << c.name;
            // The second alpha byte, hexadecimal 80, is 128, and the first byte of the second row
            // is 0.
            EXPECT_EQ(qAlpha(image.pixel(1, 0)), 128) << c.name;
            EXPECT_EQ(qAlpha(image.pixel(0, 1)), 0) << c.name;
        }
        const Rect2 box = bitmap->GetBounds();
        constexpr float Pt = 25.4f / 72.0f;
        EXPECT_NEAR(box.x, 10 * Pt, 1e-3) << c.name;
        EXPECT_NEAR(box.width, 4 * Pt, 1e-3) << c.name;
        // The matrix puts the picture's upper edge at 40 points and it is 2 points high, so its
        // lower edge is at 38.
        EXPECT_NEAR(box.y, 38 * Pt, 1e-3) << c.name;
        EXPECT_NEAR(box.height, 2 * Pt, 1e-3) << c.name;
        // The rows are kept as the data gives them, top first, and turned
        // over in placing (an AGM raster flips its rows instead).
        EXPECT_LT(bitmap->GetWorldTransform().m22, 0.0f) << c.name;
    }
    // Data shorter than the image, and unknown encodings, give no picture;
    // the drawing around it still comes in.
    for (const QByteArray& bad : { QByteArray("0 0 4 2 4 2 8 1 0 0 0\n%%BeginData: 2\nXI\n%0a14\n"),
             QByteArray("0 0 4 2 4 2 8 1 0 0 7\n%%BeginData: 2\nXI\n%0a14\n"),
             QByteArray("0 0 4 2 4 2 8 2 0 0 0\n%%BeginData: 2\nXI\n%0a141e28323c4650\n") }) {
        // The first input holds 2 of the 8 bytes needed, the second names encoding 7 and the third
        // asks for two colour channels. The one leaf left is the line after XH.
        const ImportResult r
            = ImportAi(Ai("", "[ 1 0 0 1 10 40 ]\n" + bad + "%%EndData\nXH\n0 0 m\n10 0 L\nS\n"));
        ASSERT_TRUE(r.group()) << bad.constData();
        ASSERT_EQ(r.Leaves().size(), 1) << bad.constData();
        EXPECT_EQ(r.Leaves()[0]->GetType(), ShapeType::Path) << bad.constData();
    }
}

TEST_F(IllustratorImport, PrivateDataOfPdfFiles)
{
    // The metadata stream and three data streams join in that order into one
    // Illustrator file.
    const std::string parts[]
        = { "%!PS-Adobe-3.0\n%AI5_FileFormat 3\n%%EndComments\n", "0 0 m\n", "72 0 L\n72 72 L\n", "s\n" };
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle privateDict = QPDFObjectHandle::newDictionary();
    // The parts are cut in the middle of a path, so they make sense only when joined without a gap
    // and in order: the metadata first, then the data streams numbered from 1.
    privateDict.replaceKey("/AIMetaData", pdf.newStream(parts[0]));
    for (int i = 1; i <= 3; ++i)
        privateDict.replaceKey("/AIPrivateData" + std::to_string(i), pdf.newStream(parts[i]));
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 200 200] /PieceInfo << /Illustrator << >> >> >>"));
    // The object handles refer to shared dictionaries, so replacing a key through this chain
    // changes the page itself.
    page.getKey("/PieceInfo")
        .getKey("/Illustrator")
        .replaceKey("/Private", pdf.makeIndirectObject(privateDict));
    // The page gets visible content of its own, so that a reader using it instead of the private
    // data would be noticed.
    page.replaceKey("/Contents", pdf.newStream(std::string("0 0 m 10 0 l 10 10 l h f")));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    const QByteArray bytes = PdfBytes(pdf);

    // The same bytes must give the same result whether the PDF reader or the Illustrator reader
    // gets them first.
    for (bool viaPdfEntry : { false, true }) {
        LogCapture log;
        PDFTranslator pdfReader;
        AITranslator aiReader;
        const ImportResult r = viaPdfEntry ? ImportWith(pdfReader, bytes) : ImportWith(aiReader, bytes);
        ASSERT_EQ(r.Paths().size(), 1) << viaPdfEntry;
        EXPECT_EQ(r.Paths()[0]->prims().size(), 3) << "the page's own square is not read";
        // The embedded outline is 72 points wide, which is 25.4 mm; the page's own one is 10
        // points wide, about 3.5 mm.
        EXPECT_NEAR(ExactBounds(r.Paths()[0]).width, 25.4f, 1e-3);
        EXPECT_TRUE(log.Contains("PDF contains embedded AI content"));
    }
    ExpectSameOutlines(Outlines(ImportAi(ReadFixture("plot-embedded.pdf"))),
        Outlines(ImportAi(ReadFixture("plot.ai"))), "embedded fixture");
}

TEST_F(IllustratorImport, FixturesImportTheirDrawing)
{
    const QJsonObject expected
        = QJsonDocument::fromJson(ReadFixture(QStringLiteral("expected.json"))).object();
    for (const char* file : { "plot.ai", "plot-zlib.ai", "plot-zstd.ai", "plot-embedded.pdf" }) {
        const QString name = QString::fromLatin1(file);
        const ImportResult r = ImportAi(ReadFixture(name));
        ASSERT_TRUE(r.group()) << file;
        EXPECT_EQ(r.Paths().size(), 4) << file;
        const Rect2 box = ExactBounds(r.group());
        EXPECT_NEAR(box.width, 80.0f, 0.01f) << file;
        EXPECT_NEAR(box.height, 30.0f, 0.01f) << file;
        // The file's own box starts at the drawing's left edge and 0.0264
        // points below its lowest point.
        EXPECT_NEAR(box.x, 0.0f, 0.01f) << file;
        EXPECT_NEAR(box.y, 0.0264f * 25.4f / 72.0f, 0.01f) << file;
        // Each file name in expected.json leads to four numbers in millimetres: lowest x, lowest
        // y, highest x and highest y.
        const QJsonArray gs = expected.value(name).toArray();
        ASSERT_EQ(gs.size(), 4) << file;
        EXPECT_NEAR(box.x, gs[0].toDouble(), 0.02) << file;
        EXPECT_NEAR(box.y, gs[1].toDouble(), 0.02) << file;
        EXPECT_NEAR(box.Right(), gs[2].toDouble(), 0.02) << file;
        EXPECT_NEAR(box.Bottom(), gs[3].toDouble(), 0.02) << file;
        // A set, so shapes on layers of equal colour count once: the four paths use three colours.
        QSet<QRgb> colours;
        for (Shape* s : r.Leaves())
            if (s->GetLayer()) colours.insert(s->GetLayer()->colour.rgb());
        EXPECT_EQ(colours.size(), 3) << file;
    }
}

TEST_F(IllustratorImport, FuzzedFixtures)
{
    FuzzHarness harness([] { return std::make_unique<AITranslator>(); },
        { QStringLiteral("Unsupported file type"), QStringLiteral("Error reading PDF") });
    // The seed goes up with each file, from 11 for plot.ai to 17 for ps2ai.eps. Adding a file
    // anywhere but at the end changes the seeds of those behind it.
    uint32_t seed = 11;
    for (const char* file : { "plot.ai", "plot-zlib.ai", "plot-zstd.ai", "plot-embedded.pdf", "cairo.eps",
             "dos.eps", "ps2ai.eps" })
        harness.Run(QString::fromLatin1(file), ReadFixture(QString::fromLatin1(file)), seed++);
}

// Export.

class IllustratorExport : public IllustratorImport
{
protected:
    // Returns the text and leaves the translator's own result in written, which the next call
    // overwrites, so check it before exporting again.
    QByteArray Export(const QList<Shape*>& shapes)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        AITranslator ai;
        written = ai.Export(shapes, &buffer);
        return bytes;
    }
    // Counts lines by their ending. Passing the operator with its leading space, as in " m", keeps
    // words that merely end in that letter out of the count.
    static int Count(const QByteArray& text, const char* suffix)
    {
        int n = 0;
        for (const QByteArray& line : text.split('\n'))
            if (line.endsWith(suffix)) ++n;
        return n;
    }
    bool written = false;
};

// The caller takes over the new path. The modulo joins the last corner to the first, so the four
// lines form a closed run.
PathShape* Square(float size)
{
    auto* p = new PathShape;
    for (const Point2& v : { Point2(0, 0), Point2(size, 0), Point2(size, size), Point2(0, size) })
        p->AddVert(v);
    for (int i = 0; i < 4; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 4);
    return p;
}

TEST_F(IllustratorExport, SquareOnARedLayer)
{
    // Declared before the square, and therefore destroyed after it, because the square is given a
    // pointer to this layer.
    Layer red;
    red.colour = QColor(255, 0, 0);
    std::unique_ptr<PathShape> square(Square(10.0f));
    square->SetLayer(&red);
    const QByteArray text = Export({ square.get() });
    ASSERT_TRUE(written);
    EXPECT_TRUE(text.startsWith("%!PS-Adobe-3.0\n%%Creator: "));
    // 10 mm are 28.3465 points. The plain box is rounded outwards to whole points, and the line
    // after it carries the exact size.
    EXPECT_TRUE(text.contains("\n%%BoundingBox: 0 0 29 29\n"));
    EXPECT_TRUE(text.contains("\n%%HiResBoundingBox: 0 0 28.3465 28.3465\n"));
    // Red is written as CMYK: no cyan, full magenta, full yellow, no black.
    EXPECT_TRUE(text.contains("\n0 1 1 0 K\n0 0 m\n"));
    EXPECT_EQ(Count(text, " m"), 1);
    // The side back to the start is written as a line of its own before s closes the path, hence
    // four and not three.
    EXPECT_EQ(Count(text, " L"), 4);
    EXPECT_TRUE(text.contains(" L\ns\n"));
    EXPECT_TRUE(text.contains("\nLB\n%AI5_EndLayer--\n"));
    EXPECT_TRUE(text.endsWith("Adobe_level2_AI5 /terminate get exec\n%%EOF\n"));

    // Read back through this reader: the same outline.
    const ImportResult back = ImportAi(text);
    ASSERT_EQ(back.Paths().size(), 1);
    const Rect2 box = ExactBounds(back.Paths()[0]);
    EXPECT_NEAR(box.width, 10.0f, 1e-3);
    EXPECT_NEAR(box.height, 10.0f, 1e-3);
    EXPECT_EQ(back.Paths()[0]->prims().size(), 4);
    // The colour has been through CMYK and back and must still be exactly the same red.
    ASSERT_EQ(back.Leaves()[0]->GetLayer()->colour, QColor(255, 0, 0));
}

TEST_F(IllustratorExport, OutlinesRunsAndMirroring)
{
    {
        std::unique_ptr<PathShape> one(new PathShape);
        one->AddVert(Point2(1, 1));
        const QByteArray text = Export({ one.get() });
        EXPECT_TRUE(written);
        // A path with a vertex but no primitives has no outline. The export still counts as
        // successful.
        EXPECT_FALSE(text.contains(" K\n")) << "not even the colour line";
        EXPECT_EQ(Count(text, " m"), 0);
    }
    {
        PathShape circle;
        const Point2 ends[4] = { Point2(10, 0), Point2(0, 10), Point2(-10, 0), Point2(0, -10) };
        for (int i = 0; i < 4; ++i) {
            Vert v(ends[i]);
            // The handles lie along the tangent, 5.5 long for a radius of 10, which comes close to
            // a circle. From (10, 0) the curve leaves through c0 = (10, 5.5) and reaches (0, 10)
            // through that vertex's c1 = (5.5, 10).
            v.c0 = Point2(ends[i].x - 5.5f * ends[i].y / 10, ends[i].y + 5.5f * ends[i].x / 10);
            v.c1 = Point2(ends[i].x + 5.5f * ends[i].y / 10, ends[i].y - 5.5f * ends[i].x / 10);
            circle.AddVert(v);
        }
        for (int i = 0; i < 4; ++i)
            circle.AddPrim(Prim::Bezier, i, (i + 1) % 4);
        const QByteArray text = Export({ &circle });
        EXPECT_EQ(Count(text, " m"), 1);
        EXPECT_EQ(Count(text, " C"), 4);
        EXPECT_TRUE(text.contains(" C\ns\n"));
    }
    {
        // Two runs: each ends on its own, a closed one with s, an open one
        // with S. A group in a group is flattened; a bitmap writes nothing.
        auto* twoRuns = Square(10.0f);
        // The new vertices have no primitive linking them to the square, which is what makes the
        // line a second run.
        const int a = twoRuns->AddVert(Point2(20, 0));
        const int b = twoRuns->AddVert(Point2(30, 0));
        twoRuns->AddPrim(Prim::Line, a, b);
        GroupShape outer;
        auto* inner = new GroupShape;
        inner->AddChild(twoRuns, false);
        inner->AddChild(new BitmapShape, false);
        outer.AddChild(inner, false);
        const QByteArray text = Export({ &outer });
        EXPECT_EQ(Count(text, " m"), 2);
        EXPECT_TRUE(text.contains(" L\ns\n"));
        // 20 mm and 30 mm in points. The open run ends with S, so no line back to its start is
        // added.
        EXPECT_TRUE(text.contains("\n56.692917 0 m\n85.039375 0 L\nS\n")) << text.constData();
    }
    {
        prefs->mirrorY = true;
        std::unique_ptr<PathShape> square(Square(10.0f));
        const QByteArray text = Export({ square.get() });
        // Mirroring puts the square below zero, and the box is still rounded outwards: -28.35
        // becomes -29.
        EXPECT_TRUE(text.contains("\n%%BoundingBox: 0 -29 29 0\n")) << text.constData();
        EXPECT_TRUE(text.contains("\n0 -28.346458 L\n")) << text.constData();
        prefs->mirrorY = false;
    }
    EXPECT_TRUE(Export({}).isEmpty());
    // Refers to the empty export just above, so the two checks must stay in this order.
    EXPECT_FALSE(written) << "nothing to write";
}

TEST_F(IllustratorExport, TitleIsTheProjectNameInLatin1)
{
    Project project;
    // This local hides the fixture's member of the same name, which holds the work area size.
    Project* saved = theApp.project;
    project.MakeCurrent();
    project.fileName = QStringLiteral("/some/folder/Caf\u00e9 sign.v2.qnpj");
    std::unique_ptr<PathShape> square(Square(10.0f));
    const QByteArray text = Export({ square.get() });
    // Put back before the local project is destroyed, so that theApp is not left pointing at it.
    theApp.project = saved;
    // The folder and only the last suffix are dropped, so ".v2" stays. The accented letter is the
    // single byte e9, where UTF-8 would need two.
    EXPECT_TRUE(text.contains("\n%%Title: Caf\xe9 sign.v2\n")) << text.left(120).constData();
}

// A device whose writes fail (a full disk).
class FailingDevice : public QIODevice
{
protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Returning -1 is how a QIODevice reports a failed write.
    qint64 writeData(const char*, qint64) override { return -1; }
};

TEST_F(IllustratorExport, WriteErrorsFail)
{
    std::unique_ptr<PathShape> square(Square(10.0f));
    FailingDevice device;
    // The device has to be open, or QIODevice would refuse the write before reaching writeData.
    device.open(QIODevice::WriteOnly);
    AITranslator ai;
    EXPECT_FALSE(ai.Export({ square.get() }, &device));
}

} // namespace
