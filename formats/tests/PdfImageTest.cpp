/*
 * Builds small PDF files in memory, imports them and checks the bitmaps that come out, after first
 * trying the sample decoders on their own. ImagePdf turns page content and ImageSpec entries into
 * a file, ImportPdf runs the translator on it, and Bitmaps, BitmapBounds and Grays read the result
 * back as shapes, millimetres and gray values. Direct calls of DecodePdfImage give the top row
 * first, while an imported bitmap holds its bottom row first, so the expected lists differ in
 * order. Tests that import create a ScopedLayerTable before anything else. The last tests use
 * fixture files from disk and damaged copies of files.
 */
#include "FormatsTestSupport.h"
#include "FuzzHarness.h"
#include "PdfTestSupport.h"

#include "formats/pdf/PDFTranslator.h"
#include "formats/pdf/PdfImages.h"
#include "formats/pdf/PdfStreams.h"
#include "shapes/bitmap/BitmapShape.h"

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <QFile>

#include <memory>

namespace {

// Millimetres in one PDF point, as 72 points make an inch of 25.4 mm. A picture 100 points wide
// should thus measure 100 * Pt, about 35.28 mm.
constexpr float Pt = 25.4f / 72.0f;

// Takes ints so that values such as 255 can stand in braces without a narrowing error where char
// is signed. Bytes are appended one at a time, so a zero is kept as data and doesn't end the
// string.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += char(v);
    return s;
}

// Filled by position in braces: keys, data, then the mask's pair. When keys name a /Filter, data
// must already be encoded to match, because nothing here encodes it.
struct ImageSpec
{
    // Dictionary keys beside /Type and /Subtype; the stream's data as stored.
    std::string keys;
    std::string data;
    // A soft mask of its own keys and data when keys are given.
    std::string maskKeys = std::string();
    std::string maskData = std::string();
};

// One page drawing content, its images named /Im0 ...
QByteArray ImagePdf(const std::string& content, const std::vector<ImageSpec>& images = {})
{
    QPDF pdf;
    pdf.emptyPDF();
    std::string xobjects;
    for (size_t i = 0; i < images.size(); ++i) {
        QPDFObjectHandle image = pdf.newStream();
        // The data goes in before the keys. This call also sets the filter and its parameters,
        // here to null, so running it after the loop below would wipe out a /Filter that the keys
        // brought along.
        image.replaceStreamData(images[i].data, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        QPDFObjectHandle dict
            = QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Image " + images[i].keys + " >>");
        // Keys are copied one by one into the stream's own dictionary instead of replacing it, so
        // entries that are already there, such as the length, stay.
        for (const std::string& key : dict.getKeys())
            image.getDict().replaceKey(key, dict.getKey(key));
        // The test is on the keys alone: maskData without maskKeys gives an image with no /SMask.
        if (!images[i].maskKeys.empty()) {
            QPDFObjectHandle mask = pdf.newStream(images[i].maskData);
            QPDFObjectHandle maskDict
                = QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Image " + images[i].maskKeys + " >>");
            for (const std::string& key : maskDict.getKeys())
                mask.getDict().replaceKey(key, maskDict.getKey(key));
            image.getDict().replaceKey("/SMask", mask);
        }
        // The name follows the position in the list, so the first image becomes an entry such as
        // "/Im0 5 0 R " and content can rely on /Im0, /Im1 and so on. The objects are new, hence
        // generation 0.
        xobjects += "/Im" + std::to_string(i) + " " + std::to_string(image.getObjectID()) + " 0 R ";
    }
    // The parser needs the document as its first argument here, because the text holds indirect
    // references to the images, which mean nothing without a file to look them up in.
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        &pdf, "<< /Type /Page /MediaBox [0 0 200 200] /Resources << /XObject << " + xobjects + " >> >> >>"));
    page.replaceKey("/Contents", pdf.newStream(content));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    return PdfBytes(pdf, PdfStreams::AsMade);
}

// Page and limit are set before the import runs. Tests leave the limit at the translator's default
// unless, like DecodedDataHasALimit, they want a small budget in bytes.
ImportResult ImportPdf(const QByteArray& bytes, size_t limit = PdfDecodeBudget::DefaultLimit)
{
    PDFTranslator translator;
    translator.forcedPage = 0;
    translator.decodeLimit = limit;
    return ImportWith(translator, bytes);
}

// Keeps the order of Leaves, on which the tests rely when they take bitmaps[1] to be the second
// picture drawn. The type check is what makes the static_cast valid. The list owns nothing, so the
// ImportResult has to outlive it.
QList<BitmapShape*> Bitmaps(const ImportResult& r)
{
    QList<BitmapShape*> out;
    for (Shape* s : r.Leaves())
        if (s->GetType() == ShapeType::Bitmap) out.append(static_cast<BitmapShape*>(s));
    return out;
}

// The bitmap's corners in world millimetres.
Rect2 BitmapBounds(BitmapShape* b)
{
    // The shape's own origin is its centre, so the corners lie half a width and half a height
    // either side of zero. All four are mapped and the extremes kept, since a rotation or
    // mirroring can make any corner the lowest. The result is the upright box around the picture,
    // not its own tilted outline.
    const Matrix2 w = b->GetWorldTransform();
    const float hw = b->WidthMm / 2, hh = b->HeightMm / 2;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const Point2& p : { Point2(-hw, -hh), Point2(hw, -hh), Point2(hw, hh), Point2(-hw, hh) }) {
        const Point2 q = w.Map(p);
        x0 = std::min(x0, q.x);
        y0 = std::min(y0, q.y);
        x1 = std::max(x1, q.x);
        y1 = std::max(y1, q.y);
    }
    Rect2 r;
    r.x = x0;
    r.y = y0;
    r.width = x1 - x0;
    r.height = y1 - y0;
    return r;
}

// Gray values of an image row by row, top row first.
std::vector<int> Grays(const QImage& image)
{
    // qGray weighs red, green and blue by 11, 16 and 5 parts of 32, so a pixel that is already
    // gray comes back unchanged. Pure red would give 255 * 11 / 32 = 87, so an expected 76 also
    // shows that the importer made the gray value itself, by PdfRgbToGray's weights.
    std::vector<int> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.push_back(qGray(image.pixel(x, y)));
    return out;
}

// An inline image of keys and samples, named for the trace.
struct InlineImageCase
{
    const char* name;
    std::string keys;
    std::string samples;
};

QByteArray ReadFixture(const char* name)
{
    // An EXPECT is used because ASSERT can't return from a function with a result. If the file is
    // absent, the test is marked as failed and goes on with an empty array.
    QFile f(QStringLiteral(QM_TEST_DATA_DIR "/pdf/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

} // namespace

TEST(PdfImages, GrayConversionsAndRowFilters)
{
    // The numbers agree with weights of 0.3, 0.59 and 0.11 with the fraction dropped: 76.5, 150.45
    // and 28.05 become 76, 150 and 28. Full cyan takes away red's share, 255 - 76.5 = 178.5, hence
    // 178.
    EXPECT_EQ(PdfRgbToGray(255, 0, 0), 76);
    EXPECT_EQ(PdfRgbToGray(0, 255, 0), 150);
    EXPECT_EQ(PdfRgbToGray(0, 0, 255), 28);
    EXPECT_EQ(PdfRgbToGray(255, 255, 255), 255);
    EXPECT_EQ(PdfCmykToGray(0, 0, 0, 255), 0);
    EXPECT_EQ(PdfCmykToGray(0, 0, 0, 0), 255);
    EXPECT_EQ(PdfCmykToGray(255, 0, 0, 0), 178);
    struct Case
    {
        int type, raw, left, up, upperLeft, expected;
    };
    // The predicted byte is added to raw. Type 3 takes the mean of left and up rounded down: (3 +
    // 4) / 2 = 3, plus 1 is 4. In the last Paeth row 10 + 20 - 5 = 25 lies nearest to up, so 20 +
    // 3 = 23. An unknown type such as 9 returns the raw byte.
    const Case cases[] = {
        { 0, 7, 1, 2, 3, 7 },
        { 1, 250, 10, 0, 0, 4 }, // modulo 256
        { 2, 5, 100, 20, 0, 25 },
        { 3, 1, 3, 4, 0, 4 },
        // Paeth: the neighbour nearest to left + up - upper left.
        { 4, 0, 10, 20, 15, 15 },
        { 4, 0, 10, 20, 20, 10 },
        { 4, 0, 20, 10, 12, 20 },
        { 4, 3, 10, 20, 5, 23 },
        { 9, 42, 1, 1, 1, 42 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PdfPngPredict(c.type, uint8_t(c.raw), uint8_t(c.left), uint8_t(c.up), uint8_t(c.upperLeft)),
            c.expected)
            << "type " << c.type;
}

TEST(PdfImages, SamplesDecodeToGray)
{
    struct Case
    {
        const char* what;
        int width, height, bits;
        const char* space;
        int predictor;
        std::string data;
        std::vector<int> expected; // empty: no image
    };
    // One-bit rows start on a whole byte, so ten pixels take two bytes. Eight bytes for two rows
    // of three make a stride of four, and the spare byte is dropped. With a predictor each row
    // leads with its own filter byte, and that byte decides: the CMYK case names predictor 12, yet
    // its row says 1, Sub, so the second pixel adds the black four bytes to its left and turns
    // black. With Up it would have been white.
    const Case cases[] = {
        { "RGB", 2, 2, 8, "DeviceRGB", 0, Bytes({ 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255 }),
            { 76, 150, 28, 255 } },
        { "CMYK", 2, 1, 8, "DeviceCMYK", 0, Bytes({ 0, 0, 0, 255, 0, 0, 0, 0 }), { 0, 255 } },
        { "one bit", 10, 1, 1, "DeviceGray", 0, Bytes({ 0xFF, 0xC0 }), std::vector<int>(10, 255) },
        { "one bit, clear", 3, 1, 1, "DeviceGray", 0, Bytes({ 0xA0 }), { 255, 0, 255 } },
        { "gray rows padded to four", 3, 2, 8, "DeviceGray", 0, Bytes({ 1, 2, 3, 99, 4, 5, 6, 99 }),
            { 1, 2, 3, 4, 5, 6 } },
        { "gray with Up rows", 3, 2, 8, "DeviceGray", 15, Bytes({ 2, 10, 20, 30, 2, 1, 1, 1 }),
            { 10, 20, 30, 11, 21, 31 } },
        { "gray with Paeth rows", 4, 2, 8, "DeviceGray", 15, Bytes({ 0, 10, 20, 30, 40, 4, 1, 1, 1, 1 }),
            { 10, 20, 30, 40, 11, 21, 31, 41 } },
        { "gray with a filter byte left", 2, 2, 8, "DeviceGray", 0, Bytes({ 1, 2, 0, 3, 4, 0 }),
            { 1, 2, 3, 4 } },
        { "CMYK with Sub rows", 2, 1, 8, "DeviceCMYK", 12, Bytes({ 1, 0, 0, 0, 255, 0, 0, 0, 0 }), { 0, 0 } },
        { "RGB short", 2, 2, 8, "DeviceRGB", 0, Bytes({ 1, 2, 3 }), {} },
        { "one bit short", 10, 2, 1, "DeviceGray", 0, Bytes({ 0xFF, 0xC0 }), {} },
        { "sixteen bits", 1, 1, 16, "DeviceGray", 0, Bytes({ 1, 2 }), {} },
        { "no space", 2, 1, 8, "", 0, Bytes({ 1, 2 }), {} },
    };
    for (const Case& c : cases) {
        PdfImageParams params;
        params.width = c.width;
        params.height = c.height;
        params.bitsPerComponent = c.bits;
        params.colourSpace = c.space;
        params.predictor = c.predictor;
        const QImage image = DecodePdfImage(params, c.data);
        if (c.expected.empty()) {
            EXPECT_TRUE(image.isNull()) << c.what;
            continue;
        }
        ASSERT_FALSE(image.isNull()) << c.what;
        // Whatever the source space, a decoded picture has one 8-bit gray channel, so colour is
        // gone by this point.
        EXPECT_EQ(image.format(), QImage::Format_Grayscale8) << c.what;
        EXPECT_EQ(Grays(image), c.expected) << c.what;
    }
}

TEST(PdfImages, IndexedSeparationAndSizeLimits)
{
    // The samples are indexes into the lookup table, whose entries are as wide as the base space:
    // index 1 in an RGB table reads bytes 3 to 5, here white, and index 0 reads red, which is 76.
    PdfImageParams params;
    params.width = 3;
    params.height = 1;
    params.bitsPerComponent = 8;
    params.colourSpace = "Indexed";
    params.hasLookup = true;
    params.indexedBase = "RGB";
    params.lookupTable = Bytes({ 255, 0, 0, 255, 255, 255 });
    // Index 5 lies past the table: black, nothing read beyond it.
    EXPECT_EQ(Grays(DecodePdfImage(params, Bytes({ 1, 0, 5 }))), (std::vector<int> { 255, 76, 0 }));
    // Entries are now four bytes wide, so the table holds a single one, full black ink.
    params.indexedBase = "CMYK";
    params.lookupTable = Bytes({ 0, 0, 0, 255 });
    EXPECT_EQ(Grays(DecodePdfImage(params, Bytes({ 0, 0, 0 }))), (std::vector<int> { 0, 0, 0 }));

    PdfImageParams ink;
    ink.width = 2;
    ink.height = 1;
    ink.bitsPerComponent = 8;
    ink.colourSpace = "DeviceGray";
    // Samples of a black separation count ink and not light, so they are inverted: 0 is bare
    // paper, 255, and 200 becomes 255 - 200 = 55.
    ink.separationBlack = true;
    EXPECT_EQ(Grays(DecodePdfImage(ink, Bytes({ 0, 200 }))), (std::vector<int> { 255, 55 }));

    PdfImageParams huge = ink;
    huge.width = 1 << 15;
    huge.height = 1 << 14;
    EXPECT_TRUE(DecodePdfImage(huge, std::string(16, '\0')).isNull()) << "2^29 pixels";
}

TEST(PdfImages, FaxDataIsWrappedAsTiff)
{
    // The compression tag is the fourth of the directory: its value sits at
    // 8 + 2 + 3 * 12 + 8.
    for (const auto& [k, compression] : { std::pair { -1, 4 }, std::pair { 0, 3 }, std::pair { 2, 3 } }) {
        // A negative K means Group 4 coding, TIFF compression 4. Zero and positive K are both
        // forms of Group 3, compression 3.
        PdfImageParams params;
        params.width = 16;
        params.height = 8;
        params.k = k;
        const QByteArray tiff = PdfCcittTiff(params, "abc");
        // The part before the data is 8 bytes of header, 2 for the entry count, nine entries of 12
        // and 4 for the link to a next directory: 8 + 2 + 108 + 4 = 122. The fax data follows as
        // it came. An entry added or removed moves all of these offsets.
        ASSERT_EQ(tiff.size(), 122 + 3);
        // The length is passed because the mark ends in a zero byte, which would otherwise cut the
        // array short.
        EXPECT_EQ(tiff.left(4), QByteArray("II\x2A\x00", 4));
        // Tag 259 is stored low byte first, so the byte at 46 is 259 - 256 = 3.
        EXPECT_EQ(uint8_t(tiff[8 + 2 + 3 * 12]), 259 & 0xFF);
        EXPECT_EQ(int(tiff[8 + 2 + 3 * 12 + 8]), compression) << "K " << k;
        EXPECT_EQ(tiff.mid(122), QByteArray("abc"));
    }
}

TEST(PdfImages, ImageXObjectsBecomeBitmapsWhereTheMatrixPutsThem)
{
    ScopedLayerTable layers;
    const std::string rgb = Bytes({ 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255 });
    // An image fills the unit square, and the matrix alone gives it size and place: here 100 by 50
    // points with its lower left corner at 10, 20. The pixel count of 2 x 2 plays no part in that.
    const ImportResult r = ImportPdf(ImagePdf("q 100 0 0 50 10 20 cm /Im0 Do Q",
        { { "/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB", rgb } }));
    const QList<BitmapShape*> bitmaps = Bitmaps(r);
    ASSERT_EQ(bitmaps.size(), 1);
    const Rect2 b = BitmapBounds(bitmaps[0]);
    EXPECT_NEAR(b.x, 10 * Pt, 0.01f);
    EXPECT_NEAR(b.y, 20 * Pt, 0.01f);
    EXPECT_NEAR(b.width, 100 * Pt, 0.01f);
    EXPECT_NEAR(b.height, 50 * Pt, 0.01f);
    EXPECT_EQ(bitmaps[0]->GetLayer(), layers[0]);
    // The design keeps rows bottom up: the image's top row is stored last.
    const QImage stored = bitmaps[0]->SourceImage;
    ASSERT_EQ(stored.size(), QSize(2, 2));
    EXPECT_EQ(Grays(stored), (std::vector<int> { 28, 255, 76, 150 }));
}

TEST(PdfImages, FiltersPredictorsAndSoftMasks)
{
    ScopedLayerTable layers;
    {
        // Flate with PNG Up rows: the rows come back as they were.
        const std::string rows = Bytes({ 2, 10, 20, 30, 40, 2, 1, 1, 1, 1 });
        const ImportResult r = ImportPdf(ImagePdf("10 0 0 10 0 0 cm /Im0 Do",
            { { "/Width 4 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /FlateDecode "
                "/DecodeParms << /Predictor 15 /Columns 4 >>",
                Zlib(rows) } }));
        ASSERT_EQ(Bitmaps(r).size(), 1);
        // The 2 that leads each row is the Up filter: the first row adds to nothing and stays 10
        // to 40, the second adds 1 to each and gives 11 to 41. It comes first here because bitmaps
        // are stored bottom up.
        EXPECT_EQ(Grays(Bitmaps(r)[0]->SourceImage), (std::vector<int> { 11, 21, 31, 41, 10, 20, 30, 40 }));
    }
    struct Case
    {
        const char* what;
        std::string maskKeys;
        bool alpha;
    };
    // A mask becomes the alpha channel only where its size equals the image's. With another size
    // the picture is still imported, but opaque.
    const Case cases[] = {
        { "same size", "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", true },
        { "other size", "/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", false },
    };
    for (const Case& c : cases) {
        const ImportResult r = ImportPdf(ImagePdf("10 0 0 10 0 0 cm /Im0 Do",
            { { "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", Bytes({ 0, 0 }), c.maskKeys,
                Bytes({ 255, 64 }) } }));
        ASSERT_EQ(Bitmaps(r).size(), 1) << c.what;
        const QImage stored = Bitmaps(r)[0]->SourceImage;
        EXPECT_EQ(stored.hasAlphaChannel(), c.alpha) << c.what;
        if (c.alpha) {
            EXPECT_EQ(qAlpha(stored.pixel(0, 0)), 255);
            EXPECT_EQ(qAlpha(stored.pixel(1, 0)), 64);
        }
    }
}

TEST(PdfImages, UndecodableImagesAreLeftOutAndNamed)
{
    ScopedLayerTable layers;
    // The rectangle comes after the three images, so it is found only if the content is read on
    // past pictures that can't be decoded.
    const ImportResult r = ImportPdf(ImagePdf("/Im0 Do /Im1 Do /Im2 Do 0 0 10 10 re f",
        { { "/Width 2 /Height 2 /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /JBIG2Decode", "xxxx" },
            { "/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /JBIG2Decode", "yyyy" },
            { "/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /JPXDecode",
                "zzzz" } }));
    ASSERT_TRUE(r.shape);
    EXPECT_TRUE(Bitmaps(r).isEmpty());
    EXPECT_EQ(r.Paths().size(), 1) << "the page imports without the images";
    ASSERT_EQ(r.messages.size(), 1) << "one message, for the first unknown filter";
    EXPECT_EQ(r.messages[0].title, QStringLiteral("PDF Error"));
    EXPECT_EQ(r.messages[0].text, QStringLiteral("Unknown filter: JBIG2Decode\nMaybe export as an image"));

    // Too short, no size: skipped without a word. Past the pictures' bound:
    // left out with the bound named, as from any other file.
    {
        // 65536 x 8192 is 2^29 pixels, the same count that DecodePdfImage turns down above. The
        // four bytes of data keep the test file small.
        const ImportResult large = ImportPdf(ImagePdf("/Im0 Do 0 0 10 10 re f",
            { { "/Width 65536 /Height 8192 /BitsPerComponent 8 /ColorSpace /DeviceGray", "abcd" } }));
        EXPECT_TRUE(Bitmaps(large).isEmpty());
        EXPECT_EQ(large.Paths().size(), 1);
        ASSERT_EQ(large.messages.size(), 1);
        EXPECT_TRUE(large.messages[0].text.startsWith(QLatin1String("1 picture(s) were left out")))
            << large.messages[0].text.toStdString();
    }
    // Each set of keys fails for its own reason: 20 x 20 RGB needs 1200 bytes and has four, the
    // second has no width, and the third has enough data but no colour space.
    for (const char* keys : { "/Width 20 /Height 20 /BitsPerComponent 8 /ColorSpace /DeviceRGB",
             "/Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray",
             "/Width 2 /Height 2 /BitsPerComponent 8" }) {
        const ImportResult skipped = ImportPdf(ImagePdf("/Im0 Do 0 0 10 10 re f", { { keys, "abcd" } }));
        EXPECT_TRUE(Bitmaps(skipped).isEmpty()) << keys;
        EXPECT_EQ(skipped.Paths().size(), 1) << keys;
        EXPECT_TRUE(skipped.messages.isEmpty()) << keys;
    }
}

TEST(PdfImages, InlineImagesLeaveTheOperandsClean)
{
    ScopedLayerTable layers;
    // 4 x 4 pixels of three bytes each make 48.
    const std::string pixels(48, '\x80');
    // The line is drawn between two inline images, so a value left over from the first one's
    // dictionary or samples would end up among the operands of its moveto.
    const ImportResult r = ImportPdf(ImagePdf("q 40 0 0 40 0 0 cm BI /W 4 /H 4 /BPC 8 /CS /RGB ID\n" + pixels
        + "\nEI Q 10 10 m 20 10 l S\n"
          "q 8 0 0 8 50 50 cm BI /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /G /Filter /AHx ID\n"
          "FF00> EI Q"));
    const QList<BitmapShape*> bitmaps = Bitmaps(r);
    ASSERT_EQ(bitmaps.size(), 2);
    EXPECT_NEAR(BitmapBounds(bitmaps[0]).width, 40 * Pt, 0.01f);
    EXPECT_EQ(Grays(bitmaps[1]->SourceImage), (std::vector<int> { 255, 0 }));
    ASSERT_EQ(r.Paths().size(), 1);
    const QList<Point2> points = PrimitivePoints(r.Paths()[0]);
    ASSERT_EQ(points.size(), 2);
    EXPECT_NEAR(points[0].x, 10 * Pt, 0.01f) << "the moveto has its two operands";
    EXPECT_NEAR(points[0].y, 10 * Pt, 0.01f);
}

// An inline image's samples begin after the one white-space character
// that ends ID and run to their rows' end, whatever white space stands
// before EI; inline images of one content show one picture, decoded once.
TEST(PdfImages, InlineImagesReadTheirSamplesAndShareTheirPictures)
{
    ScopedLayerTable layers;
    // The space after ID is the one separator the format asks for. The newline before EI isn't
    // part of the samples.
    const auto image = [](const std::string& keys, const std::string& samples) {
        return "q 10 0 0 10 0 0 cm BI " + keys + " ID " + samples + "\nEI Q\n";
    };
    // The red sample is given with its length, since its zero bytes would end a plain literal.
    const struct
    {
        const char* name;
        std::string content;
        std::vector<int> grays;
    } cases[] = {
        { "three gray samples", image("/W 3 /H 1 /BPC 8 /CS /G", "\x10\x20\x30"), { 0x10, 0x20, 0x30 } },
        { "one gray sample", image("/W 1 /H 1 /BPC 8 /CS /G", "\x80"), { 0x80 } },
        { "one red sample", image("/W 1 /H 1 /BPC 8 /CS /RGB", std::string("\xFF\0\0", 3)), { 76 } },
        { "white space before EI", image("/W 2 /H 1 /BPC 8 /CS /G", "\x01\x02 \r"), { 1, 2 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportResult r = ImportPdf(ImagePdf(c.content));
        const QList<BitmapShape*> bitmaps = Bitmaps(r);
        ASSERT_EQ(bitmaps.size(), 1);
        EXPECT_EQ(Grays(bitmaps[0]->SourceImage), c.grays);
    }

    const std::string a = image("/W 2 /H 1 /BPC 8 /CS /G", "\x01\x02");
    const std::string b = image("/W 2 /H 1 /BPC 8 /CS /G", "\x01\x03");
    const ImportResult r = ImportPdf(ImagePdf(a + a + b + a));
    const QList<BitmapShape*> bitmaps = Bitmaps(r);
    ASSERT_EQ(bitmaps.size(), 4);
    // Copies of a QImage share one pixel buffer until one is written to, so equal addresses mean
    // the same decoded picture. constBits is needed, as bits would detach a copy and give it a new
    // address. The addresses can be compared because r keeps all the bitmaps alive.
    std::set<const uchar*> pictures;
    for (BitmapShape* bitmap : bitmaps)
        pictures.insert(bitmap->SourceImage.constBits());
    EXPECT_EQ(pictures.size(), 2u) << "one picture for each content";
    // Index 2 is b, the odd one out of a, a, b, a, and it must not have been given the picture of
    // a.
    EXPECT_EQ(Grays(bitmaps[2]->SourceImage), (std::vector<int> { 1, 3 }));
}

// An inline image is the same image however it is read: straight from the
// content's bytes, or by the toolkit's tokenizer where that reading leaves
// it (here: an escaped name after EI). The second of each pair shares the
// first one's picture, which it does only with the same dictionary and the
// same samples; images of other dictionaries or samples have their own.
TEST(PdfImages, InlineImagesAreOneImageHoweverTheyAreRead)
{
    ScopedLayerTable layers;
    const std::string samples(200, '\x50');
    // Filters are undone in the order listed, so for [/AHx /Fl] the samples are first compressed
    // and then written as hexadecimal. The escaped key /#57 is /W, 57 being the hexadecimal code
    // of that letter. The indexed samples carry their length because the first is a zero byte.
    const InlineImageCase cases[] = {
        { "abbreviated keys", "/W 2 /H 1 /BPC 8 /CS /G", "\x10\x20" },
        { "full keys", "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", "\x10\x20" },
        { "a comment in the dictionary", "/W 2 /H 1 % size\n/BPC 8 /CS /G", "\x10\x20" },
        { "an escaped key", "/#57 2 /H 1 /BPC 8 /CS /G", "\x10\x20" },
        { "an indexed space with its table", "/W 2 /H 1 /BPC 8 /CS [/I /RGB 1 <FF0000 00FF00>]",
            std::string("\x00\x01", 2) },
        { "an image mask", "/IM true /W 8 /H 1 /D [1 0]", "\xF0" },
        { "EI in the samples", "/W 6 /H 1 /BPC 8 /CS /G", "a EI 1a" },
        { "more samples than a key holds", "/W 200 /H 1 /BPC 8 /CS /G", samples },
        { "hexadecimal samples", "/W 2 /H 1 /BPC 8 /CS /G /F /AHx", "10 20>" },
        { "Flate samples", "/W 2 /H 1 /BPC 8 /CS /G /F /Fl", Zlib(std::string("\x10\x20")) },
        { "hexadecimal Flate samples", "/W 2 /H 1 /BPC 8 /CS /G /F [/AHx /Fl]",
            QByteArray::fromStdString(Zlib(std::string("\x10\x20"))).toHex().toStdString() + ">" },
        { "ASCII85 samples", "/W 2 /H 1 /BPC 8 /CS /G /F /A85", "&0L~>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string image = "BI " + c.keys + " ID " + c.samples + " EI";
        // The same image is drawn three times, and only the middle one is followed by the escaped
        // name. The first and third are thus read one way and the second the other, and all three
        // must end up with one buffer.
        const ImportResult r = ImportPdf(ImagePdf("q 10 0 0 10 0 0 cm " + image + " Q\nq 10 0 0 10 50 50 cm "
            + image + " /A#42 gs Q\nq 10 0 0 10 0 100 cm " + image + " Q\n0 0 m 10 10 l S\n"));
        const QList<BitmapShape*> bitmaps = Bitmaps(r);
        ASSERT_EQ(bitmaps.size(), 3);
        EXPECT_TRUE(r.messages.isEmpty());
        EXPECT_EQ(bitmaps[1]->SourceImage.constBits(), bitmaps[0]->SourceImage.constBits());
        EXPECT_EQ(bitmaps[2]->SourceImage.constBits(), bitmaps[0]->SourceImage.constBits());
        // The pictures are shared but the placing isn't: the second is moved 50 points to the
        // right by its own matrix.
        EXPECT_NEAR(BitmapBounds(bitmaps[1]).x - BitmapBounds(bitmaps[0]).x, 50 * Pt, 0.01f);
        EXPECT_EQ(r.Paths().size(), 1) << "the operators after each image run";
    }

    // Samples alike under other dictionaries, and samples past what a key
    // holds that differ in their last byte, are pictures of their own.
    const std::string other = samples.substr(0, 199) + "\x51";
    const ImportResult r = ImportPdf(ImagePdf("BI /W 2 /H 1 /BPC 8 /CS /G ID \x10\x20 EI\n"
                                              "BI /W 1 /H 2 /BPC 8 /CS /G ID \x10\x20 EI\n"
                                              "BI /W 200 /H 1 /BPC 8 /CS /G ID "
        + samples + " EI\nBI /W 200 /H 1 /BPC 8 /CS /G ID " + other + " EI\n0 0 m 10 10 l S\n"));
    const QList<BitmapShape*> bitmaps = Bitmaps(r);
    ASSERT_EQ(bitmaps.size(), 4);
    std::set<const uchar*> pictures;
    for (BitmapShape* bitmap : bitmaps)
        pictures.insert(bitmap->SourceImage.constBits());
    EXPECT_EQ(pictures.size(), 4u);
    // The same two bytes make a picture of 2 x 1 under the first dictionary and of 1 x 2 under the
    // second, so the samples alone can't identify a picture.
    EXPECT_EQ(bitmaps[1]->SourceImage.size(), QSize(1, 2));
    EXPECT_EQ(Grays(bitmaps[3]->SourceImage).back(), 0x51);
}

// An inline image whose samples do not decode is left out, whatever filter
// it names, and the page imports without it and without a word, as it does
// without an image object that does not decode.
TEST(PdfImages, InlineImagesThatDoNotDecodeAreLeftOut)
{
    ScopedLayerTable layers;
    // The failures come at different stages. "zz" isn't hexadecimal and \x01 is no ASCII85
    // character, while in both Flate pairs the text decodes and the bytes it gives are no zlib
    // stream. The ASCII85 literal is split because \x01 would otherwise take the following "de" as
    // more hexadecimal digits.
    const InlineImageCase cases[] = {
        { "Flate", "/F /Fl", "\x80\x81 not zlib" },
        { "hexadecimal text", "/F /AHx", "01 zz 02>" },
        { "hexadecimal Flate", "/F [/AHx /Fl]", "8081>" },
        { "ASCII85", "/F /A85",
            "ab\x01"
            "de~>" },
        { "ASCII85 Flate", "/F [/A85 /Fl]", "&0L~>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A good image follows the bad one, so the test also shows that reading picks up at the
        // right place after the failure. The single bitmap left must be this second one.
        const ImportResult r = ImportPdf(ImagePdf("q 10 0 0 10 0 0 cm BI /W 2 /H 1 /BPC 8 /CS /G " + c.keys
            + " ID " + c.samples
            + " EI Q\nq 10 0 0 10 50 50 cm BI /W 2 /H 1 /BPC 8 /CS /G ID \x10\x20 EI Q\n0 0 m 10 10 l S\n"));
        ASSERT_TRUE(r.shape);
        EXPECT_TRUE(r.messages.isEmpty()) << r.messages.value(0).text.toStdString();
        const QList<BitmapShape*> bitmaps = Bitmaps(r);
        ASSERT_EQ(bitmaps.size(), 1);
        EXPECT_EQ(Grays(bitmaps[0]->SourceImage), (std::vector<int> { 0x10, 0x20 }));
        EXPECT_EQ(r.Paths().size(), 1);
    }
}

// A named colour space is the resources' of the content that draws the
// image: an inline image reads as gray on the page and as colour in a form
// whose resources name the space otherwise, and as gray on the page again
// after the form. (Two rows, so that samples kept past the gray rows would
// read as padded rows.)
TEST(PdfImages, InlineImagesNameTheColourSpacesOfTheirResources)
{
    ScopedLayerTable layers;
    const auto image = [](const char* samples) {
        // Twelve bytes are what 2 x 2 pixels need as RGB. Read as gray the image needs only the
        // first four, and the other eight must be passed over to reach EI. The length is explicit
        // because some samples are zero.
        return "BI /W 2 /H 2 /BPC 8 /CS /CS0 ID " + QByteArray(samples, 12) + " EI\n";
    };
    // Top row red and blue, bottom row green and white. As colour this is stored as 150, 255, 76,
    // 28. As gray only FF 00 00 00 counts, which gives 0, 0, FF, 0 with the bottom row first.
    const QByteArray colours = image("\xFF\0\0\0\0\xFF\0\xFF\0\xFF\xFF\xFF");
    const QByteArray grays = image("\x10\x20\x30\x40\x50\x60\x70\x80\x90\xA0\xB0\xC0");
    // The form is named as object 1 0 R in the resources, so the stream written by the callback
    // has to be the file's object 1. The page draws the same bytes as the form does, which leaves
    // the meaning of /CS0 as the only difference.
    const QByteArray file = PdfPageFile(
        "q 10 0 0 10 0 0 cm " + colours + "Q /F0 Do q 10 0 0 10 0 50 cm " + grays + "Q 0 0 m 10 10 l S\n",
        "<< /ColorSpace << /CS0 /DeviceGray >> /XObject << /F0 1 0 R >> >>", "[0 0 200 200]",
        [&](PdfWriter& w) {
            w.Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /ColorSpace << /CS0 "
                     "/DeviceRGB >> >> /Matrix [10 0 0 10 50 0]",
                colours);
        });
    const ImportResult r = ImportPdf(file);
    const QList<BitmapShape*> bitmaps = Bitmaps(r);
    ASSERT_EQ(bitmaps.size(), 3);
    // Bottom row first, as a bitmap keeps its rows.
    EXPECT_EQ(Grays(bitmaps[0]->SourceImage), (std::vector<int> { 0, 0, 0xFF, 0 })) << "gray on the page";
    EXPECT_EQ(Grays(bitmaps[1]->SourceImage), (std::vector<int> { 150, 255, 76, 28 }))
        << "colour in the form";
    EXPECT_EQ(Grays(bitmaps[2]->SourceImage), (std::vector<int> { 0x30, 0x40, 0x10, 0x20 }))
        << "gray on the page after the form";
}

TEST(PdfImages, DecodedDataHasALimit)
{
    ScopedLayerTable layers;
    // A small file that unpacks to far more than the limit.
    const std::string zeros(1 << 20, '\0');
    const QByteArray bomb = ImagePdf("/Im0 Do 0 0 10 10 re f",
        { { "/Width 1024 /Height 1024 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /FlateDecode",
            Zlib(zeros) } });
    ASSERT_LT(bomb.size(), 10000);
    // The limit is 64 KiB against the 1 MiB that the image unpacks to. Going over it fails the
    // whole import with no shape, unlike an image that can't be decoded, which is just left out.
    const ImportResult capped = ImportPdf(bomb, 64 << 10);
    EXPECT_EQ(capped.shape, nullptr);
    ASSERT_EQ(capped.messages.size(), 1);
    EXPECT_EQ(capped.messages[0].title, QStringLiteral("Error reading PDF"));
    EXPECT_TRUE(capped.messages[0].text.contains(QStringLiteral("MiB")));
    const ImportResult whole = ImportPdf(bomb);
    ASSERT_TRUE(whole.shape) << "under the usual limit the image imports";
    EXPECT_EQ(Bitmaps(whole).size(), 1);

    // An image drawn again counts once.
    const QByteArray repeated = ImagePdf("/Im0 Do /Im0 Do /Im0 Do",
        { { "/Width 1024 /Height 1024 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /FlateDecode",
            Zlib(zeros) } });
    // The budget has room for one decoded image of 1 MiB and 4096 bytes more for the rest. Three
    // separate counts would need 3 MiB and fail.
    const ImportResult three = ImportPdf(repeated, (1 << 20) + 4096);
    EXPECT_TRUE(three.messages.isEmpty());
    EXPECT_EQ(Bitmaps(three).size(), 3);
}

// Files written by other programs (data/pdf/make-fixtures.sh).
TEST(PdfImages, PicturesOfOtherPrograms)
{
    ScopedLayerTable layers;
    {
        // cairo: gray, colour and transparent pictures of an SVG.
        const ImportResult r = ImportPdf(ReadFixture("images.pdf"));
        const QList<BitmapShape*> bitmaps = Bitmaps(r);
        ASSERT_EQ(bitmaps.size(), 3);
        EXPECT_TRUE(r.messages.isEmpty());
        struct Expected
        {
            float x, y, w, h;
            QSize size;
            bool alpha;
        };
        // Positions and sizes are in millimetres, so no Pt is applied, and the entries stand in
        // the order in which the bitmaps are found.
        const Expected expected[] = {
            { 10, 20, 40, 20, QSize(4, 2), false },
            { 60, 20, 20, 20, QSize(2, 2), false },
            { 60, 8, 10, 10, QSize(2, 2), true },
        };
        for (int i = 0; i < 3; ++i) {
            const Rect2 b = BitmapBounds(bitmaps[i]);
            EXPECT_NEAR(b.x, expected[i].x, 0.01f) << i;
            EXPECT_NEAR(b.y, expected[i].y, 0.01f) << i;
            EXPECT_NEAR(b.width, expected[i].w, 0.01f) << i;
            EXPECT_NEAR(b.height, expected[i].h, 0.01f) << i;
            EXPECT_EQ(bitmaps[i]->SourceImage.size(), expected[i].size) << i;
            EXPECT_EQ(bitmaps[i]->SourceImage.hasAlphaChannel(), expected[i].alpha) << i;
        }
        std::vector<int> colours = Grays(bitmaps[1]->SourceImage);
        // Sorted so that only the set of values is checked and not the place of each pixel. The
        // four are the grays of blue, red, green and white.
        std::sort(colours.begin(), colours.end());
        EXPECT_EQ(colours, (std::vector<int> { 28, 76, 150, 255 }));
        const QImage alpha = bitmaps[2]->SourceImage;
        std::vector<int> alphas;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                alphas.push_back(qAlpha(alpha.pixel(x, y)));
        std::sort(alphas.begin(), alphas.end());
        EXPECT_EQ(alphas, (std::vector<int> { 0, 128, 255, 255 })) << "the soft mask is the alpha";
    }
    {
        // A JPEG kept as DCT: an 8 x 8 light gray picture on a 6 point page.
        const ImportResult r = ImportPdf(ReadFixture("jpeg.pdf"));
        ASSERT_EQ(Bitmaps(r).size(), 1);
        const QImage stored = Bitmaps(r)[0]->SourceImage;
        EXPECT_EQ(stored.size(), QSize(8, 8));
        // JPEG is lossy, so the gray value is allowed to be off by 3.
        EXPECT_NEAR(qGray(stored.pixel(4, 4)), 200, 3);
        EXPECT_NEAR(BitmapBounds(Bitmaps(r)[0]).width, 6 * Pt, 0.01f);
    }
    {
        // A Group 4 fax kept as CCITT: its left half black, right half white.
        const ImportResult r = ImportPdf(ReadFixture("ccitt.pdf"));
        ASSERT_EQ(Bitmaps(r).size(), 1);
        const QImage stored = Bitmaps(r)[0]->SourceImage;
        ASSERT_EQ(stored.size(), QSize(16, 8));
        // Column 2 lies in the left half, columns 0 to 7, and column 13 in the right, both well
        // away from the edge between them.
        EXPECT_EQ(qGray(stored.pixel(2, 3)), 0);
        EXPECT_EQ(qGray(stored.pixel(13, 3)), 255);
        EXPECT_NEAR(BitmapBounds(Bitmaps(r)[0]).width, 12 * Pt, 0.01f);
    }
}

TEST(PdfImages, DamagedImagesComeThroughWhole)
{
    ScopedLayerTable layers;
    // Each call of the factory makes a new translator, so no state passes from one damaged copy to
    // the next. Unlike in ImportPdf, forcedPage and decodeLimit keep their defaults. The titles
    // include the two that the tests above expect for a failed import and an unknown filter.
    FuzzHarness harness([] { return std::make_unique<PDFTranslator>(); },
        { QStringLiteral("Error reading PDF"), QStringLiteral("PDF Error"),
            QStringLiteral("Unsupported file type") });
    harness.silentNull = true;
    harness.flipCopies = 24;
    harness.Run(QStringLiteral("images.pdf"), ReadFixture("images.pdf"), 131);
    harness.Run(QStringLiteral("ccitt.pdf"), ReadFixture("ccitt.pdf"), 132);
    // Adds a file with an inline image, whose 12 bytes exactly fill 2 x 2 RGB pixels, and an image
    // object with a soft mask, so that damage can also reach these structures.
    harness.Run(QStringLiteral("inline"),
        ImagePdf("q 40 0 0 40 0 0 cm BI /W 2 /H 2 /BPC 8 /CS /RGB ID\n" + std::string(12, 'a') + "\nEI Q",
            { { "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", Bytes({ 0, 0 }),
                "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", Bytes({ 255, 64 }) } }),
        133);
}
