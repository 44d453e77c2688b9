/*
 * Exercises BitmapShape and the free functions around it: decoding and resolution, flipping and
 * grey conversion, tone, sharpening, cropping, view pixmaps, replacement, saving, the memory
 * budget and loads that are stopped. Helpers build PNG, JPEG and BMP bytes in memory, so a case
 * knows the pixels and density that go in and can check the shape's public fields afterwards. The
 * fixtures lend the shape its surroundings through process-wide hooks such as theApp.preferences
 * and the replace step, and take them away again in TearDown. Under the address sanitizer, one
 * more test counts large allocations and compares them with the figures foretold from the encoded
 * bytes.
 */
#include "shapes/bitmap/BitmapShape.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "shapes/Layer.h"
#include "shapes/ShapeContext.h"
#include "shapes/tests/ShapeTestSupport.h"
#include "testsupport/PngHeader.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks (its allocator interface, which
// the compiler's headers do not declare).
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*onMalloc)(const volatile void*, size_t), void (*onFree)(const volatile void*));
#endif

namespace {

// The buffer writes straight into bytes, so no file is needed. PNG and JPEG output also carries
// the image's dots per metre, which the resolution tests read back after decoding.
QByteArray Encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Both formats built by hand here, TIFF data marked "II" and BMP, store numbers with the low byte
// first. Converting explicitly keeps the bytes the same on any host.
void PutU16(QByteArray& b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}

void PutU32(QByteArray& b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

// A JPEG with an EXIF block stating the resolution (numerator / denominator
// per axis) in the given unit (2 inch, 3 centimetre).
QByteArray JpegWithExif(const QImage& image, quint32 numerator, quint32 denominator, quint16 unit)
{
    // The explicit length keeps the terminating zero of the TIFF signature as a data byte. The
    // next value, 8, is the offset of the directory, which follows this 8-byte header directly.
    QByteArray tiff("II*\0", 4);
    PutU32(tiff, 8);
    PutU16(tiff, 3);
    // Offset of the first byte after the directory: 8 for the header, 2 for the entry count, 3
    // entries of 12 bytes and 4 for the link to a next directory, 50 in all. Adding an entry means
    // changing both the 3 here and the count written above.
    const quint32 data = 8 + 2 + 3 * 12 + 4;
    for (quint16 tag : { quint16(0x011A), quint16(0x011B) }) {
        PutU16(tiff, tag);
        PutU16(tiff, 5); // rational
        PutU32(tiff, 1);
        // A rational takes 8 bytes and does not fit in an entry's 4-byte value field, so the entry
        // holds an offset instead: 50 for the x resolution and 58 for the y resolution, counted
        // from the start of the TIFF data.
        PutU32(tiff, data + (tag == 0x011A ? 0 : 8));
    }
    PutU16(tiff, 0x0128);
    PutU16(tiff, 3); // short
    PutU32(tiff, 1);
    // A short fits in the value field and sits in its first two bytes; the zero after it pads the
    // field to 4 bytes. The 32-bit zero that follows ends the chain of directories.
    PutU16(tiff, unit);
    PutU16(tiff, 0);
    PutU32(tiff, 0);
    // Written in the order the two offsets promise, x at 50 and y at 58. Both axes get the same
    // value.
    for (int axis = 0; axis < 2; ++axis) {
        PutU32(tiff, numerator);
        PutU32(tiff, denominator);
    }
    QByteArray app1("\xFF\xE1", 2);
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    // A JPEG segment length is big-endian and counts its own two bytes but not the marker. Here
    // the body is 6 + 50 + 16 = 72 bytes, so the length written is 74.
    app1.append(char((body.size() + 2) >> 8));
    app1.append(char((body.size() + 2) & 0xFF));
    app1 += body;
    QByteArray jpeg = Encode(image, "JPEG");
    // Position 2 is just behind the start-of-image marker, so the EXIF segment comes before the
    // JFIF one. The JFIF density stays in the file, which lets a case set the two against each
    // other.
    jpeg.insert(2, app1);
    return jpeg;
}

// Copies a PNG chunk by chunk and leaves out those of the given type. The remaining chunks keep
// their bytes and checksums, since a PNG checksum covers one chunk only, so the result is still a
// valid file.
QByteArray WithoutChunk(const QByteArray& png, const QByteArray& type)
{
    QByteArray out = png.left(8);
    // Starts behind the 8-byte signature and goes on while a length and a type can still be read.
    // Each chunk takes 12 bytes besides its data: 4 of length, 4 of type and 4 of checksum.
    for (qsizetype at = 8; at + 8 <= png.size();) {
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
        if (png.mid(at + 4, 4) != type) out += png.mid(at, 12 + length);
        at += 12 + length;
    }
    return out;
}

// A grey ramp: column x holds the value x.
QImage Ramp(int width, int height)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.scanLine(y)[x] = uchar(x % 256);
    return image;
}

// Gives each test default preferences of its own by pointing the application at a member. Tests
// that change prefs.mirrorX or prefs.mirrorY therefore affect what the shape reads at its next
// flipped load.
class BitmapShapeTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        // Set after the base fixture is up, and taken back in TearDown before the base goes down.
        // The pointer must not outlive the fixture, because prefs is destroyed with it.
        theApp.preferences = &prefs;
    }
    void TearDown() override
    {
        theApp.preferences = nullptr;
        RegistryFixture::TearDown();
    }
    Preferences prefs;
};

TEST_F(BitmapShapeTest, SizeComesFromTheExifOrFileResolutionOr72DotsPerInch)
{
    // 1181 pixels at 300 per inch are almost exactly 100 mm. The density of 3780 per metre is
    // about 96 per inch, well away from both the EXIF value and the default, so the result shows
    // which source was used.
    QImage square(1181, 1181, QImage::Format_Grayscale8);
    square.fill(128);
    square.setDotsPerMeterX(3780);
    square.setDotsPerMeterY(3780);

    struct Case
    {
        const char* name;
        QByteArray bytes;
        int dpm;
    };
    // Expected dots per metre: 300 per inch is 300 / 0.0254 = 11811, and 11811 / 100 per
    // centimetre comes to the same. With no density in the file the default is 72 per inch, 72 /
    // 0.0254 = 2834.6, stored as 2834.
    const Case cases[] = {
        { "EXIF 300 per inch", JpegWithExif(square, 300, 1, 2), 11811 },
        { "EXIF 118.11 per cm", JpegWithExif(square, 11811, 100, 3), 11811 },
        // Without a usable unit the file's own density stands.
        { "EXIF without unit", JpegWithExif(square, 300, 1, 1), 3780 },
        { "JFIF only", Encode(square, "JPEG"), 3780 },
        { "PNG with pHYs", Encode(square, "PNG"), 3780 },
        { "PNG without pHYs", WithoutChunk(Encode(square, "PNG"), "pHYs"), 2834 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage decoded;
        ASSERT_TRUE(DecodeImageBytes(c.bytes, decoded));
        // One dot per metre of tolerance allows for rounding when a density is converted between
        // inches, centimetres and metres.
        EXPECT_NEAR(decoded.dotsPerMeterX(), c.dpm, 1);
        EXPECT_NEAR(decoded.dotsPerMeterY(), c.dpm, 1);
        EXPECT_FALSE(decoded.colorSpace().isValid());
    }

    BitmapShape bitmap;
    ASSERT_TRUE(bitmap.LoadImageData(cases[0].bytes, false, false));
    // Width is pixels over density: 1181 / 11811 m = 99.99 mm, and HalfWidth is half of that. An
    // unflipped load also keeps the incoming bytes as they are, so the EXIF block survives in
    // EncodedImage.
    EXPECT_NEAR(bitmap.WidthMm, 99.99f, 0.01f);
    EXPECT_NEAR(bitmap.HalfWidth, 49.996f, 0.001f);
    EXPECT_TRUE(bitmap.HasEncodedImage);
    EXPECT_EQ(bitmap.EncodedImage, cases[0].bytes);

    BitmapShape plain;
    QImage hundred(100, 40, QImage::Format_Grayscale8);
    hundred.fill(0);
    ASSERT_TRUE(plain.LoadImageData(WithoutChunk(Encode(hundred, "PNG"), "pHYs"), true, false));
    EXPECT_EQ(plain.SourceImage.dotsPerMeterX(), 2834);
    // 100 pixels at the default density: 100 / 2834 m = 35.29 mm.
    EXPECT_NEAR(plain.WidthMm, 35.29f, 0.01f);
    EXPECT_FALSE(plain.HasEncodedImage); // flipped images are encoded anew

    QImage none;
    EXPECT_FALSE(DecodeImageBytes("not an image", none));
    EXPECT_TRUE(none.isNull());
    // This shape already holds the 1181-pixel image, so a failed load must not clear it before the
    // new bytes have been decoded.
    EXPECT_FALSE(bitmap.LoadImageData("not an image", false, false));
    EXPECT_EQ(bitmap.SourceImage.width(), 1181); // the shape keeps its image
}

TEST_F(BitmapShapeTest, LoadingFlipsByTheMirrorSettingsAndKeepsAlpha)
{
    // Four different greys, so that the first pixel alone tells which of the four orientations was
    // stored.
    QImage corners(2, 2, QImage::Format_Grayscale8);
    corners.scanLine(0)[0] = 10;
    corners.scanLine(0)[1] = 20;
    corners.scanLine(1)[0] = 30;
    corners.scanLine(1)[1] = 40;
    struct Case
    {
        bool mirrorX, mirrorY;
        uchar topLeft; // the stored image's first pixel
    };
    // With both settings off the image is turned upside down, putting the bottom row (30, 40)
    // first. mirrorY cancels that vertical flip, and mirrorX swaps the columns: with only mirrorX
    // on, both flips apply and the first pixel is 40.
    for (const Case& c : { Case { false, false, 30 }, Case { true, true, 20 }, Case { true, false, 40 },
             Case { false, true, 10 } }) {
        prefs.mirrorX = c.mirrorX;
        prefs.mirrorY = c.mirrorY;
        BitmapShape b;
        ASSERT_TRUE(b.SetImage(corners, true, false));
        EXPECT_EQ(b.SourceImage.constScanLine(0)[0], c.topLeft) << c.mirrorX << c.mirrorY;
    }
    prefs.mirrorX = prefs.mirrorY = false;

    // Colours with alpha 0, 128 and 255: loading must turn the colour into grey, with equal
    // channels, while each pixel keeps its exact alpha, even the fully transparent one.
    QImage translucent(3, 1, QImage::Format_ARGB32);
    translucent.setPixel(0, 0, qRgba(255, 0, 0, 0));
    translucent.setPixel(1, 0, qRgba(0, 255, 0, 128));
    translucent.setPixel(2, 0, qRgba(0, 0, 255, 255));
    BitmapShape b;
    ASSERT_TRUE(b.LoadImageData(Encode(translucent, "PNG"), false, false));
    ASSERT_EQ(b.SourceImage.format(), QImage::Format_ARGB32);
    for (int x = 0; x < 3; ++x) {
        const QRgb p = b.SourceImage.pixel(x, 0);
        EXPECT_EQ(qAlpha(p), qAlpha(translucent.pixel(x, 0)));
        EXPECT_EQ(qRed(p), qGreen(p));
        EXPECT_EQ(qGreen(p), qBlue(p));
    }

    QImage deep(2, 1, QImage::Format_RGBA64);
    deep.setPixelColor(0, 0, QColor::fromRgba64(1000, 1000, 1000, 0));
    // An 8-bit alpha step is 257 in 16 bits. 40000 lies between 155 x 257 = 39835 and 156 x 257 =
    // 40092, so one step is the tolerance the check on this pixel needs.
    deep.setPixelColor(1, 0, QColor::fromRgba64(60000, 60000, 60000, 40000));
    BitmapShape d;
    ASSERT_TRUE(d.SetImage(deep, false, false));
    ASSERT_EQ(d.SourceImage.format(), QImage::Format_RGBA64);
    // The alpha passes through an 8-bit mask.
    EXPECT_NEAR(d.SourceImage.pixelColor(1, 0).rgba64().alpha(), 40000, 257);
    EXPECT_TRUE(d.Is16BitImage());

    BitmapShape empty;
    // A null image is refused, and the shape is left without one.
    EXPECT_FALSE(empty.SetImage(QImage(), false, false));
    EXPECT_TRUE(empty.SourceImage.isNull());
}

TEST_F(BitmapShapeTest, ContrastFiftyGivesTheToneCurve)
{
    BitmapShape b;
    ASSERT_TRUE(b.SetImage(Ramp(256, 1), false, true));
    // Property 3 takes and returns percent, while the Contrast field holds the fraction: 50 goes
    // in and 0.5 is stored.
    ASSERT_TRUE(b.SetFloatProperty(3, 50.0f));
    EXPECT_FLOAT_EQ(b.Contrast, 0.5f);
    float shown = 0.0f;
    ASSERT_TRUE(b.GetFloatProperty(3, shown));
    EXPECT_FLOAT_EQ(shown, 50.0f);

    // Setting a property only changes parameters; the tone curve is applied when the processed
    // image is asked for, and NeedsAdjust is off again afterwards.
    const QImage out = b.GetProcessedImage();
    ASSERT_EQ(out.format(), QImage::Format_Grayscale8);
    // A ramp 256 pixels wide makes the column number equal to the input grey, so the output row
    // can be read as the curve itself.
    const uchar* row = out.constScanLine(0);
    // The curve's factor is 752/256: grey 64 leaves at 82 (82.14 before
    // truncation), the mid-tones and up saturate.
    const std::pair<int, int> expected[] = { { 0, 0 }, { 16, 0 }, { 40, 17 }, { 64, 82 }, { 80, 141 },
        { 96, 209 }, { 112, 255 }, { 255, 255 } };
    for (const auto& [in, value] : expected)
        EXPECT_EQ(row[in], value) << "grey " << in;
    EXPECT_FALSE(b.NeedsAdjust);

    // 16 bits keep the alpha and give all colour channels the mapped value.
    QImage deep(2, 1, QImage::Format_RGBA64);
    // 1234 is no multiple of 257, so a trip through 8 bits would alter it. The exact comparison
    // below shows that the alpha takes no such trip here, unlike in an image stored with a false
    // last argument.
    deep.setPixelColor(0, 0, QColor::fromRgba64(0, 0, 0, 1234));
    deep.setPixelColor(1, 0, QColor::fromRgba64(65535, 65535, 65535, 65535));
    BitmapShape d;
    ASSERT_TRUE(d.SetImage(deep, false, true));
    ASSERT_TRUE(d.SetFloatProperty(4, 10.0f)); // brightness 0.1
    const QImage toned = d.GetProcessedImage();
    const QRgba64 dark = toned.pixelColor(0, 0).rgba64();
    EXPECT_EQ(dark.alpha(), 1234);
    EXPECT_GT(dark.red(), 0);
    EXPECT_EQ(dark.red(), dark.green());
    EXPECT_EQ(dark.green(), dark.blue());
    // White is already at the top of the range, so raising the brightness must saturate and not
    // wrap round to a dark value.
    EXPECT_EQ(toned.pixelColor(1, 0).rgba64().red(), 65535);
}

TEST_F(BitmapShapeTest, EnhancementSharpensEdgesAboveTheDenoiseThreshold)
{
    // One vertical edge between columns 7 and 8. Column 0 lies eight pixels from it, out of reach
    // of a radius of 3, so it stands for the flat areas.
    QImage step(16, 4, QImage::Format_Grayscale8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            step.scanLine(y)[x] = x < 8 ? 100 : 150;
    BitmapShape b;
    ASSERT_TRUE(b.SetImage(step, false, true));
    // Property 5 is the radius, 6 the amount in percent and 7 the denoise threshold. An integer
    // property refuses the float setter and the other way round.
    ASSERT_TRUE(b.SetIntProperty(5, 3));
    ASSERT_TRUE(b.SetFloatProperty(6, 100.0f));
    EXPECT_FALSE(b.SetFloatProperty(5, 3.0f)); // the radius is a whole number
    QImage out = b.GetProcessedImage();
    EXPECT_LT(out.constScanLine(1)[7], 100); // undershoot before the edge
    EXPECT_GT(out.constScanLine(1)[8], 150); // overshoot after it
    EXPECT_EQ(out.constScanLine(1)[0], 100); // flat areas stay
    EXPECT_EQ(b.SourceImage.constScanLine(1)[7], 100); // the source is untouched

    // Differences at or below the threshold are left alone.
    ASSERT_TRUE(b.SetIntProperty(7, 200));
    out = b.GetProcessedImage();
    EXPECT_EQ(out.constScanLine(1)[7], 100);
    EXPECT_EQ(out.constScanLine(1)[8], 150);
}

TEST_F(BitmapShapeTest, CropShapeMasksTheImageAndFollowsItsMoves)
{
    auto* cut = new TestCut; // the registry owns it
    QImage grey(20, 10, QImage::Format_Grayscale8);
    grey.fill(0);
    grey.setDotsPerMeterX(1000); // one pixel a millimetre
    grey.setDotsPerMeterY(1000);
    // 20 x 10 mm centred on the origin, so x runs from -10 to 10 and pixel column c covers the
    // millimetre that starts at c - 10. Column 2 lies in the left half, column 17 in the right.
    BitmapShape b;
    ASSERT_TRUE(b.SetImage(grey, false, true));
    ASSERT_FLOAT_EQ(b.HalfWidth, 10.0f);
    std::unique_ptr<PathShape> crop(MakeSquare(-10.0f, -5.0f, 10.0f)); // the left half
    // The crop link has two ends, and each needs its pointer and its flag: the bitmap points to
    // its boundary, and the boundary points back through UsedBy. The way back is what lets a move
    // of the boundary reach the bitmap.
    b.CropShape = crop.get();
    b.SetFlag(Shape::UsesShape, true);
    crop->UsedBy = &b;
    crop->SetFlag(Shape::IsUsedBy, true);
    b.NotifyDependents();

    QImage out = b.GetProcessedImage();
    // The grey source becomes an ARGB32 image once it is cropped. Pixels outside the boundary come
    // out opaque white, not transparent.
    ASSERT_EQ(out.format(), QImage::Format_ARGB32);
    EXPECT_EQ(qGray(out.pixel(2, 5)), 0);
    EXPECT_EQ(out.pixel(17, 5), qRgb(255, 255, 255));
    EXPECT_FALSE(b.NeedsCrop);

    // Moving the boundary reaches the bitmap, which crops again.
    crop->Translate(Point2(10.0f, 0.0f));
    EXPECT_TRUE(b.NeedsCrop);
    out = b.GetProcessedImage();
    EXPECT_EQ(out.pixel(2, 5), qRgb(255, 255, 255));
    EXPECT_EQ(qGray(out.pixel(17, 5)), 0);

    // Cropped job bounds are the boundary's.
    AttachShapeToOperation(&b, cut);
    AttachShapeToOperation(crop.get(), cut);
    Rect2 bounds;
    bool have = false;
    b.AddJobBounds(Matrix2(), bounds, have, false, false);
    ASSERT_TRUE(have);
    // The boundary now spans 0 to 10 mm; the whole bitmap would give -10 and a width of 20, which
    // is what comes back after the crop is removed below.
    EXPECT_FLOAT_EQ(bounds.x, 0.0f);
    EXPECT_FLOAT_EQ(bounds.width, 10.0f);

    // Undoes both ends of the link, so neither shape is left pointing to the other. The next
    // processed image is plain grey again.
    b.RemoveCrop();
    EXPECT_EQ(b.CropShape, nullptr);
    EXPECT_FALSE(crop->HasFlag(Shape::IsUsedBy));
    out = b.GetProcessedImage();
    EXPECT_EQ(out.format(), QImage::Format_Grayscale8);
    have = false;
    b.AddJobBounds(Matrix2(), bounds, have, false, false);
    EXPECT_FLOAT_EQ(bounds.x, -10.0f);
    EXPECT_FLOAT_EQ(bounds.width, 20.0f);
}

// Three sizes are kept: full, a quarter and an eighth. For a width of 64 these are 64, 16 and 8,
// and the limits belong to the larger size: a scale of exactly 0.25 still gets the full pixmap,
// and exactly 0.125 still gets the quarter.
TEST_F(BitmapShapeTest, PixmapsAreChosenByViewScale)
{
    BitmapShape b;
    ASSERT_TRUE(b.SetImage(Ramp(64, 32), false, true));
    struct Case
    {
        float scale;
        int width;
    };
    for (const Case& c :
        { Case { 1.0f, 64 }, Case { 0.25f, 64 }, Case { 0.2f, 16 }, Case { 0.125f, 16 }, Case { 0.1f, 8 } }) {
        EXPECT_EQ(b.GetPixmapForScale(c.scale).width(), c.width) << c.scale;
    }
    EXPECT_FALSE(b.PixmapsDirty);

    // Too small to reduce: the smaller pixmaps fall back to the larger ones.
    BitmapShape tiny;
    ASSERT_TRUE(tiny.SetImage(Ramp(3, 3), false, true));
    EXPECT_EQ(tiny.GetPixmapForScale(0.2f).width(), 3);
    EXPECT_EQ(tiny.GetPixmapForScale(0.1f).width(), 3);
    BitmapShape small;
    ASSERT_TRUE(small.SetImage(Ramp(6, 6), false, true));
    EXPECT_EQ(small.GetPixmapForScale(0.2f).width(), 1);
    EXPECT_EQ(small.GetPixmapForScale(0.1f).width(), 1); // an eighth of 6 is nothing

    // A parameter change makes the pixmaps stale until the next draw.
    ASSERT_TRUE(b.SetFloatProperty(2, 0.5f));
    EXPECT_TRUE(b.PixmapsDirty);
    b.GetPixmapForScale(1.0f);
    EXPECT_FALSE(b.PixmapsDirty);
}

TEST_F(BitmapShapeTest, PropertiesHitsAndSnaps)
{
    BitmapShape b;
    QImage grey(20, 10, QImage::Format_Grayscale8);
    grey.fill(0);
    grey.setDotsPerMeterX(1000);
    grey.setDotsPerMeterY(1000);
    ASSERT_TRUE(b.SetImage(grey, false, true));

    // Indices run from 0 to 7, so 8 is the first one refused. Which member of info.maximum holds
    // the limit depends on the kind: i for Integer and f for Number.
    EXPECT_EQ(b.GetPropertyCount(), 8);
    PropertyInfo info;
    ASSERT_TRUE(b.GetPropertyInfo(5, info));
    EXPECT_EQ(info.name, "Enhance Radius");
    EXPECT_EQ(info.kind, PropertyInfo::Integer);
    EXPECT_EQ(info.maximum.i, 100);
    ASSERT_TRUE(b.GetPropertyInfo(6, info));
    EXPECT_EQ(info.kind, PropertyInfo::Number);
    EXPECT_FLOAT_EQ(info.maximum.f, 1500.0f);
    EXPECT_TRUE(b.GetPropertyInfo(1, info));
    EXPECT_FALSE(b.GetPropertyInfo(8, info));
    int radius = -1;
    EXPECT_TRUE(b.SetIntProperty(5, 3));
    EXPECT_TRUE(b.GetIntProperty(5, radius));
    EXPECT_EQ(radius, 3);
    EXPECT_FLOAT_EQ(b.AppliedBrightness, -1.0f);
    EXPECT_FALSE(b.SetIntProperty(2, 1));
    EXPECT_FALSE(b.GetIntProperty(3, radius));

    Shape* hit = nullptr;
    // The shape covers -10..10 by -5..5 mm. The tolerance widens that border: 10.05 is 0.05
    // outside and hits with 0.1, while 10.5 misses.
    EXPECT_TRUE(b.HitTest(Point2(10.0f, 5.0f), 0.01f, &hit, false)); // on the corner
    EXPECT_EQ(hit, &b);
    hit = nullptr;
    EXPECT_TRUE(b.HitTest(Point2(10.05f, 0.0f), 0.1f, &hit, false)); // near the border
    EXPECT_EQ(hit, &b);
    EXPECT_FALSE(b.HitTest(Point2(10.5f, 0.0f), 0.1f, &hit, false));
    // A bitmap on a hidden layer cannot be hit unless the last argument is true.
    Layer hidden;
    hidden.hide = 1;
    b.SetLayer(&hidden);
    EXPECT_FALSE(b.HitTest(Point2(0.0f, 0.0f), 0.1f, &hit, false));
    EXPECT_TRUE(b.HitTest(Point2(0.0f, 0.0f), 0.1f, &hit, true));
    // The layer is a local declared after the bitmap and is destroyed first, so it is detached
    // here while both still exist.
    b.SetLayer(nullptr);

    SnapList snaps;
    // The corner (10, 5) is about 0.14 mm away, within the 0.5 mm reach, and gives a Vertex snap.
    b.CollectSnapPoints(Point2(9.9f, 4.9f), 0.5f, snaps, 0);
    ASSERT_EQ(snaps.size(), 1);
    EXPECT_EQ(snaps[0].kind, SnapPoint::Vertex);
    snaps.clear();
    b.GetPath();
    // No corner is near this point: the closest is 7 mm off. The upper edge is 0.1 mm away, so the
    // snap is of the Nearest kind and lies on the edge itself, at y = 5.
    b.CollectSnapPoints(Point2(3.0f, 5.1f), 0.5f, snaps, 0);
    ASSERT_EQ(snaps.size(), 1);
    EXPECT_EQ(snaps[0].kind, SnapPoint::Nearest);
    EXPECT_FLOAT_EQ(snaps[0].pos.y, 5.0f);
}

TEST_F(BitmapShapeTest, MissingFilesAreReportedAndClonesKeepTheirSettings)
{
    // Static because the handler below captures nothing and still has to reach the list. It is
    // cleared since its contents would otherwise survive a repeated run in the same process.
    static QStringList messages;
    messages.clear();
    ShapeContext::criticalMessage
        = [](const QString& title, const QString& text) { messages << title << text; };
    BitmapShape b;
    EXPECT_FALSE(b.LoadImageFile(QStringLiteral("/no/such/folder/picture.png")));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], "Image not found");
    EXPECT_EQ(messages[1], "The image file '/no/such/folder/picture.png' could not be found");
    // The path is stored even though the load failed.
    EXPECT_EQ(b.SourcePath, "/no/such/folder/picture.png");
    ShapeContext::criticalMessage = nullptr;

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ramp.png"));
    ASSERT_TRUE(Ramp(30, 3).save(file));
    ASSERT_TRUE(b.LoadImageFile(file));
    ASSERT_TRUE(b.SetFloatProperty(3, 20.0f));
    std::unique_ptr<Shape> copy(b.Clone(nullptr));
    auto* c = static_cast<BitmapShape*>(copy.get());
    // A clone takes over the path, the settings and the size, but its ImageHash starts out empty.
    EXPECT_EQ(c->SourcePath, file);
    EXPECT_FLOAT_EQ(c->Contrast, 0.2f);
    EXPECT_FLOAT_EQ(c->HalfWidth, b.HalfWidth);
    EXPECT_TRUE(c->ImageHash.isEmpty());
    // Column 20 holds grey 20 before processing. Equal output shows that the clone has the pixels
    // as well as the contrast setting.
    EXPECT_EQ(c->GetProcessedImage().constScanLine(0)[20], b.GetProcessedImage().constScanLine(0)[20]);
}

TEST_F(BitmapShapeTest, ReplacedImagesFitTheOldBoundsOrTakeTheGivenScale)
{
    // 1000 dots per metre makes one pixel one millimetre, so the sizes passed in can be read as
    // millimetres.
    auto image = [](int w, int h) {
        QImage i(w, h, QImage::Format_Grayscale8);
        i.fill(30);
        i.setDotsPerMeterX(1000);
        i.setDotsPerMeterY(1000);
        return i;
    };
    BitmapShape b;
    ASSERT_TRUE(b.LoadImageData(Encode(image(20, 10), "PNG"), false, false));
    ASSERT_TRUE(b.HasEncodedImage);
    // A null replacement is refused before anything changes.
    EXPECT_FALSE(b.ReplaceImage(QImage(), Point2(1, 1), true, false, true, false));
    EXPECT_EQ(b.SourceImage.width(), 20);

    // Twice as wide: fitted into the old 20 x 10 mm at half scale.
    ASSERT_TRUE(b.ReplaceImage(image(40, 10), Point2(1, 1), true, false, true, false));
    // HalfWidth is measured before the transform, so it is 20 for the 40 mm image. The fit takes
    // the smaller ratio, min(20 / 40, 10 / 10) = 0.5, for both axes, and the given scale of 1 is
    // not used. Bounds become 20 x 5 mm.
    EXPECT_FLOAT_EQ(b.HalfWidth, 20.0f);
    EXPECT_FLOAT_EQ(b.Transform.m11, 0.5f);
    EXPECT_FLOAT_EQ(b.Transform.m22, 0.5f);
    EXPECT_NEAR(b.GetBounds().width, 20.0f, 1e-4f);
    EXPECT_FALSE(b.HasEncodedImage);
    EXPECT_TRUE(b.EncodedImage.isEmpty());

    // Without fitting, the given scale replaces the old one and is not multiplied with it: m11 is
    // 2, not 0.5 x 2. The height is 10 mm x 3 = 30 mm.
    ASSERT_TRUE(b.ReplaceImage(image(10, 10), Point2(2, 3), false, false, false, false));
    EXPECT_FLOAT_EQ(b.Transform.m11, 2.0f);
    EXPECT_FLOAT_EQ(b.Transform.m22, 3.0f);
    EXPECT_NEAR(b.GetBounds().height, 30.0f, 1e-4f);
}

TEST(MonochromeBmp, ReadsOneBitRowsBottomUp)
{
    // 3 x 2 pixels, palette black and white, rows padded to 4 bytes.
    QByteArray bmp("BM", 2);
    // File size: 14 bytes of file header, 40 of info header, 8 of palette and two rows of 4 bytes.
    // The pixels therefore start at 62.
    PutU32(bmp, 70);
    PutU32(bmp, 0);
    PutU32(bmp, 62); // pixel data offset
    PutU32(bmp, 40);
    PutU32(bmp, 3);
    PutU32(bmp, 2);
    PutU16(bmp, 1);
    PutU16(bmp, 1);
    PutU32(bmp, 0);
    PutU32(bmp, 8);
    PutU32(bmp, 3937); // 100 dots per inch
    PutU32(bmp, 3937);
    PutU32(bmp, 2);
    PutU32(bmp, 0);
    PutU32(bmp, 0x00000000); // black
    PutU32(bmp, 0x00FFFFFF); // white
    // The leftmost pixel is the highest bit: 0xA0 starts with 101 and 0x40 with 010, where 1 picks
    // the second palette entry, white. Rows are stored from the bottom up, so the row written last
    // must come out as row 0.
    bmp += QByteArray("\xA0\0\0\0", 4); // bottom row: white, black, white
    bmp += QByteArray("\x40\0\0\0", 4); // top row: black, white, black
    QImage image;
    ASSERT_EQ(ReadMonochromeBmp(bmp, image), 0);
    EXPECT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(0, 1), qRgb(255, 255, 255));
    EXPECT_EQ(image.dotsPerMeterX(), 3937);

    QByteArray deep = bmp;
    // Byte 28 is the low byte of the bits-per-pixel field: 14 bytes of file header, then 14 of
    // size, width, height and planes.
    deep[28] = 8; // 8 bits a pixel
    EXPECT_EQ(ReadMonochromeBmp(deep, image), 3);
    // The first cut ends inside the info header. The second, at 66, holds the 62 bytes before the
    // pixels and just one of the two rows. Both give the same code as a wrong signature, while an
    // unsupported depth has its own.
    EXPECT_EQ(ReadMonochromeBmp(bmp.left(40), image), 4);
    EXPECT_EQ(ReadMonochromeBmp(bmp.left(66), image), 4); // rows cut short
    EXPECT_EQ(ReadMonochromeBmp("XX" + bmp.mid(2), image), 4);
}

// One recorded call of the replace step. The bitmap pointer is borrowed from the fixture and valid
// only while that test runs.
struct ReplaceCall
{
    BitmapShape* bitmap = nullptr;
    QSize size;
    QString path;
    QString label;
    bool replace = false;
    bool fit = false;
};
// At namespace scope because the recording function captures nothing. SetUp empties it, so calls
// from an earlier test do not count.
QList<ReplaceCall> replaceCalls;

// Puts a recorder in place of the replace step, so a test sees what ReplaceImageFromFile passes
// on. The recorder does not replace the image; any change seen on the bitmap was made by
// ReplaceImageFromFile itself.
class BitmapReplaceFromFileTest : public BitmapShapeTest
{
protected:
    void SetUp() override
    {
        BitmapShapeTest::SetUp();
        replaceCalls.clear();
        BitmapShapeServices::Get().pushReplaceStep
            = [](BitmapShape* b, const QImage& image, const QString& path, const QString& label, bool replace,
                  bool fit) {
                  replaceCalls.append({ b, image.size(), path, label, replace, fit });
              };
        ASSERT_TRUE(dir.isValid());
        QImage image(20, 10, QImage::Format_Grayscale8);
        image.fill(40);
        // Loaded without flipping so that the encoded bytes are kept; the tests check whether they
        // survive or are dropped.
        ASSERT_TRUE(bitmap.LoadImageData(Encode(image, "PNG"), false, false));
        ASSERT_TRUE(bitmap.HasEncodedImage);
    }
    void TearDown() override
    {
        BitmapShapeServices::Get().pushReplaceStep = nullptr;
        BitmapShapeTest::TearDown();
    }
    // The file is closed and flushed when f goes out of scope, so the bytes are on disk by the
    // time the caller uses the path.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
    BitmapShape bitmap;
};

TEST_F(BitmapReplaceFromFileTest, AFileThatHoldsNoImageChangesNothing)
{
    const QByteArray kept = bitmap.EncodedImage;
    // Four ways to fail: text under an image name, an empty file, a path that does not exist and a
    // folder. Each has to fail before the replace step is called and before the kept bytes are
    // dropped.
    for (const QString& path : { Write("notes.png", "not an image at all"), Write("empty.png", QByteArray()),
             dir.filePath("missing.png"), dir.path() }) {
        EXPECT_FALSE(bitmap.ReplaceImageFromFile(path, true, true)) << qPrintable(path);
    }
    EXPECT_TRUE(replaceCalls.isEmpty());
    EXPECT_TRUE(bitmap.HasEncodedImage);
    EXPECT_EQ(bitmap.EncodedImage, kept);
    EXPECT_EQ(bitmap.SourceImage.width(), 20);
}

TEST_F(BitmapReplaceFromFileTest, AnImageGoesThroughTheReplaceStep)
{
    QImage image(8, 6, QImage::Format_Grayscale8);
    image.fill(200);
    const QString path = Write("new.jpg", Encode(image, "JPEG"));
    // Fills ProcessedImage first. Otherwise the later check that it is null would pass without
    // anything having been cleared.
    ASSERT_FALSE(bitmap.GetProcessedImage().isNull());

    for (bool replace : { true, false }) {
        replaceCalls.clear();
        // The two flags are always opposite, so passing them on in the wrong order would be
        // noticed.
        ASSERT_TRUE(bitmap.ReplaceImageFromFile(path, replace, !replace));
        ASSERT_EQ(replaceCalls.size(), 1);
        const ReplaceCall& c = replaceCalls[0];
        EXPECT_EQ(c.bitmap, &bitmap);
        EXPECT_EQ(c.size, QSize(8, 6));
        EXPECT_EQ(c.path, path);
        // The step reads "Replace Image" or "Refresh Image".
        EXPECT_EQ(c.label, QStringLiteral("Image"));
        EXPECT_EQ(c.replace, replace);
        EXPECT_EQ(c.fit, !replace);
        // The recorder leaves the bitmap alone, so the stale processed image and the old encoded
        // bytes were dropped by ReplaceImageFromFile itself.
        EXPECT_TRUE(bitmap.ProcessedImage.isNull());
        EXPECT_FALSE(bitmap.HasEncodedImage);
        EXPECT_TRUE(bitmap.EncodedImage.isEmpty());
    }
}

TEST_F(BitmapReplaceFromFileTest, WithoutTheUndoHistoryTheImageIsReplacedDirectly)
{
    // With no replace step set, the image and its path must land on the shape within the call.
    BitmapShapeServices::Get().pushReplaceStep = nullptr;
    QImage image(40, 10, QImage::Format_Grayscale8);
    image.fill(90);
    const QString path = Write("wide.png", Encode(image, "PNG"));
    ASSERT_TRUE(bitmap.ReplaceImageFromFile(path, false, false));
    EXPECT_EQ(bitmap.SourceImage.width(), 40);
    EXPECT_EQ(bitmap.SourcePath, path);
    EXPECT_FALSE(bitmap.HasEncodedImage);
}

TEST_F(BitmapShapeTest, KeptEncodedBytesAreWhatASaveWrites)
{
    QImage image(12, 7, QImage::Format_Grayscale8);
    image.fill(77);
    BitmapShape b;
    ASSERT_TRUE(b.SetImage(image, false, false));
    ASSERT_FALSE(b.HasEncodedImage);

    // Without kept bytes the image is encoded once and kept.
    const QByteArray first = b.EncodedDataForSave();
    ASSERT_TRUE(b.HasEncodedImage);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(first, "PNG"));
    EXPECT_EQ(decoded.size(), QSize(12, 7));
    // Comparing the data pointers, not the contents, shows that the second call hands out the kept
    // bytes without encoding again.
    EXPECT_EQ(b.EncodedDataForSave().constData(), b.EncodedImage.constData());

    // Kept bytes travel unchanged, whatever their format.
    const QByteArray jpeg = Encode(image, "JPEG");
    // JPEG bytes are used on purpose: the shape's own encoding above is PNG, so getting these back
    // proves that nothing was encoded again.
    b.SetEncodedData(jpeg);
    EXPECT_TRUE(b.HasEncodedImage);
    EXPECT_EQ(b.EncodedDataForSave(), jpeg);
}

} // namespace

// ---- What an image may take, and loads that stop.

TEST(ImageBudget, ScansAndPhotosFitAndImagesNoMachineCouldHoldDoNot)
{
    // Most cases come in pairs on either side of the limit. At six bytes a pixel, 18000 x 18000
    // takes about 1.94 billion bytes and fits, while 20000 x 20000 takes 2.4 billion and does not.
    // The 1-bit case is refused although its file could be small: 2.5 billion pixels pass the
    // limit even at one byte of grey each.
    struct Case
    {
        const char* name;
        QSize size;
        QImage::Format format;
        bool fits;
    };
    // A load holds the decoded pixels beside the grey copy, and the grey
    // copy beside the display copy and its reductions: six bytes a grey
    // pixel, nine with alpha.
    const Case cases[] = {
        { "an 18000 x 18000 grey scan", { 18000, 18000 }, QImage::Format_Grayscale8, true },
        { "a 20000 x 20000 grey scan", { 20000, 20000 }, QImage::Format_Grayscale8, false },
        { "a 100-megapixel camera photo", { 11648, 8736 }, QImage::Format_RGB32, true },
        { "a 15000 x 15000 picture with alpha", { 15000, 15000 }, QImage::Format_ARGB32, true },
        { "a 16000 x 16000 picture with alpha", { 16000, 16000 }, QImage::Format_ARGB32, false },
        { "23000 x 23000 with alpha", { 23000, 23000 }, QImage::Format_ARGB32, false },
        { "50000 x 50000 in 1 bit", { 50000, 50000 }, QImage::Format_Mono, false },
        { "11000 x 11000 in 64 bits", { 11000, 11000 }, QImage::Format_RGBA64, true },
        { "12000 x 12000 in 64 bits", { 12000, 12000 }, QImage::Format_RGBA64, false },
    };
    for (const Case& c : cases) {
        // An empty text means that the image fits. It has to agree with the comparison against
        // MaxImageBytes, where a need of exactly the limit still fits.
        const QString text = ImageTooLargeText(c.size, c.format);
        EXPECT_EQ(text.isEmpty(), c.fits) << c.name << ": " << text.toStdString();
        EXPECT_EQ(ImageMemoryNeeded(c.size, c.format) <= MaxImageBytes, c.fits) << c.name;
    }
    const QString refused = ImageTooLargeText({ 16000, 16000 }, QImage::Format_ARGB32);
    EXPECT_TRUE(refused.contains(QLatin1String("16000 x 16000 pixels"))) << refused.toStdString();
    EXPECT_TRUE(refused.contains(QLatin1String("would take 2320 MB"))) << refused.toStdString();
    EXPECT_TRUE(refused.contains(QLatin1String("the 2048 MB an image may take"))) << refused.toStdString();
    EXPECT_TRUE(refused.contains(QLatin1String("such as 15000 x 15000"))) << refused.toStdString();
}

#if defined(__SANITIZE_ADDRESS__)
namespace {

// The large blocks allocated while a count runs (image pixels, pixmaps,
// bands), through the sanitizer's allocation hooks: what is live, and the
// most that was.
struct LargeBlock
{
    const volatile void* at;
    size_t size;
};
std::atomic<bool> countingBlocks { false };
std::atomic<qint64> liveBlockBytes { 0 };
std::atomic<qint64> peakBlockBytes { 0 };
// A fixed table, since the code that fills it runs inside malloc and must not allocate. A slot
// whose address is null is free.
LargeBlock largeBlocks[256];

void OnLargeMalloc(const volatile void* at, size_t size)
{
    // Small allocations are skipped, which keeps the table short and leaves the count to pixel
    // buffers. A block that finds no free slot is not counted.
    if (!countingBlocks || size < 256 * 1024) return;
    for (LargeBlock& b : largeBlocks) {
        if (b.at) continue;
        b = { at, size };
        liveBlockBytes += qint64(size);
        peakBlockBytes = std::max(peakBlockBytes.load(), liveBlockBytes.load());
        return;
    }
}

void OnLargeFree(const volatile void* at)
{
    if (!countingBlocks) return;
    // A block allocated before counting began is not in the table, so freeing it changes nothing
    // and the live sum cannot drop below zero on its account.
    for (LargeBlock& b : largeBlocks) {
        if (b.at != at) continue;
        liveBlockBytes -= qint64(b.size);
        b = { nullptr, 0 };
        return;
    }
}

// Counts for as long as the object lives. The totals are static and shared, so only one may exist
// at a time, and they should be read before the next one resets them.
class LargeBlocks
{
public:
    LargeBlocks()
    {
        // A static local installs the hooks once per process, however many counters are made. They
        // stay in place afterwards and do nothing while countingBlocks is false.
        static const bool installed
            = __sanitizer_install_malloc_and_free_hooks(&OnLargeMalloc, &OnLargeFree) != 0;
        EXPECT_TRUE(installed);
        liveBlockBytes = peakBlockBytes = 0;
        std::fill(std::begin(largeBlocks), std::end(largeBlocks), LargeBlock { nullptr, 0 });
        // Switched on last, after the totals and the table are empty, so that no block is entered
        // and then wiped.
        countingBlocks = true;
    }
    ~LargeBlocks() { countingBlocks = false; }
    LargeBlocks(const LargeBlocks&) = delete;
    LargeBlocks& operator=(const LargeBlocks&) = delete;
    static qint64 Live() { return liveBlockBytes; }
    static qint64 Peak() { return peakBlockBytes; }
};

} // namespace

// What a load holds at its peak, and once the bitmap shows the picture,
// measured on the loads themselves: the bound and the refusal's figure
// tell the truth, within a band's worth.
TEST_F(BitmapShapeTest, TheMemoryALoadTakesIsWhatItsHeaderForetells)
{
    struct Case
    {
        const char* name;
        QImage::Format format;
        const char* encoding;
    };
    const Case cases[] = {
        { "colour with alpha", QImage::Format_ARGB32, "PNG" },
        { "colour", QImage::Format_RGB32, "PNG" },
        { "grey", QImage::Format_Grayscale8, "PNG" },
        { "1-bit", QImage::Format_Mono, "PNG" },
        { "a photo", QImage::Format_RGB32, "JPEG" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Large enough that the pixel buffers lie far above the 256 KiB limit: even the grey
        // picture has 7.2 million bytes.
        QImage picture(3000, 2400, c.format);
        picture.fill(Qt::white);
        const QByteArray bytes = Encode(picture, c.encoding);
        picture = QImage();
        ImageLoadMemory need;
        ASSERT_TRUE(ImageLoadNeeds(bytes, need));
        qint64 peak = 0, held = 0;
        {
            BitmapShape bitmap;
            // Declared after the bitmap, so counting stops before the bitmap frees its memory. The
            // encoded bytes already exist and are not counted. Both figures are read while the
            // bitmap still holds its picture.
            const LargeBlocks blocks;
            ASSERT_TRUE(bitmap.LoadImageData(bytes, true, false));
            peak = LargeBlocks::Peak();
            held = LargeBlocks::Live();
        }
        // The measured figure may lie up to a tenth above the forecast or a fifth below it. The
        // lower bound matters too: a forecast that is far too high would refuse images that fit.
        EXPECT_LE(peak, need.peak + need.peak / 10) << need.peak;
        EXPECT_GE(peak, need.peak - need.peak / 5) << need.peak;
        EXPECT_LE(held, need.held + need.held / 10) << need.held;
        EXPECT_GE(held, need.held - need.held / 5) << need.held;
    }
}
#endif

TEST_F(BitmapShapeTest, AnImagePastTheBudgetIsRefusedFromItsHeaderBeforeAnythingIsDecoded)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QSize size;
        QImage::Format format;
    };
    // These hold a PNG header with a huge size, so the test needs no large file. The last two
    // numbers are the bit depth and the PNG colour type, 0 for grey and 6 for colour with alpha.
    const Case cases[] = {
        { "1-bit grey", PngHeaderOnly(50000, 50000, 1, 0), { 50000, 50000 }, QImage::Format_Mono },
        { "8-bit grey", PngHeaderOnly(30000, 20000, 8, 0), { 30000, 20000 }, QImage::Format_Grayscale8 },
        { "16-bit colour with alpha", PngHeaderOnly(17000, 17000, 16, 6), { 17000, 17000 },
            QImage::Format_RGBA64 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int asks = 0;
        // The loads below are not handed this object; while it lives, they find it themselves. It
        // has to be a named local, as a temporary would be gone before the first load.
        const ImageLoadProgress progress([&asks] {
            ++asks;
            return true;
        });
        QImage decoded;
        QString why;
        EXPECT_FALSE(DecodeImageBytes(c.bytes, decoded, &why));
        EXPECT_TRUE(decoded.isNull());
        EXPECT_EQ(why, ImageTooLargeText(c.size, c.format));
        EXPECT_FALSE(why.isEmpty());

        BitmapShape bitmap;
        ASSERT_TRUE(bitmap.SetImage(Ramp(8, 2), false, true));
        EXPECT_FALSE(bitmap.LoadImageData(c.bytes, false, true));
        // The shape reports the same text as the free function, which in turn matches
        // ImageTooLargeText for the size and format in the header.
        EXPECT_EQ(bitmap.LoadError(), why);
        EXPECT_EQ(bitmap.SourceImage.size(), QSize(8, 2)) << "the shape keeps the image it had";
        EXPECT_EQ(asks, 0) << "refused before the decode began";
    }
    // A header the decoder cannot read says nothing of a size.
    BitmapShape none;
    EXPECT_FALSE(none.LoadImageData("not an image", false, false));
    EXPECT_TRUE(none.LoadError().isEmpty());
}

TEST_F(BitmapShapeTest, ALongLoadAsksItsProgressAndAStopLeavesNoImageAndNoMessage)
{
    // Past the size decoded without asking, and two bands of conversion.
    QImage picture(2048, 2048, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    const QByteArray bytes = Encode(picture, "PNG");
    int asks = 0;
    {
        const ImageLoadProgress progress([&asks] {
            ++asks;
            return true;
        });
        BitmapShape bitmap;
        ASSERT_TRUE(bitmap.LoadImageData(bytes, true, false));
        EXPECT_EQ(bitmap.SourceImage.size(), picture.size());
    }
    // The decode asks while it runs as often as it takes; the asks before
    // and after it and at each band are always there.
    ASSERT_GE(asks, 4) << "before and after the decode, and at each band";
    for (int stopAt = 1; stopAt <= 4; ++stopAt) {
        SCOPED_TRACE(stopAt);
        int asked = 0;
        // Says yes until ask number stopAt, then no. With stopAt = 1 the first ask already stops
        // the load; with 4 three asks are granted. Four asks are certain to come, so each of these
        // stops takes effect.
        const ImageLoadProgress progress([&asked, stopAt] { return ++asked < stopAt; });
        BitmapShape bitmap;
        EXPECT_FALSE(bitmap.LoadImageData(bytes, true, false));
        EXPECT_TRUE(bitmap.SourceImage.isNull());
        EXPECT_EQ(bitmap.WidthMm, 0.0f);
        // An empty error separates a stop by the user from a refusal, which leaves a text behind.
        EXPECT_TRUE(bitmap.LoadError().isEmpty()) << bitmap.LoadError().toStdString();
        EXPECT_EQ(asked, stopAt) << "not asked again once told to stop";
    }
}

// An allocation that fails while a large picture is decoded on its thread
// (in what the progress runs, the window's events, or in the decoder) ends
// the load with that failure, once the decode is over, for the import to
// end with its message; the program goes on, and the next load works.
TEST_F(BitmapShapeTest, AnAllocationFailureDuringAThreadedDecodeEndsTheLoad)
{
    // Rows of their own, for a decode that takes its time.
    QImage picture(4096, 2048, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            row[x] = qRgb((x * 7 + y) & 0xFF, (x ^ y) & 0xFF, (x * y) & 0xFF);
    }
    const QByteArray bytes = Encode(picture, "PNG");
    {
        // The first ask comes before the decode, the second while it runs.
        int asks = 0;
        const ImageLoadProgress progress([&asks] {
            // Thrown from inside the progress callback. The exception has to reach the caller of
            // DecodeImageBytes, and no further ask may follow it, so the count stays at 2.
            if (++asks == 2) throw std::bad_alloc();
            return true;
        });
        QImage decoded;
        EXPECT_THROW(DecodeImageBytes(bytes, decoded), std::bad_alloc);
        EXPECT_TRUE(decoded.isNull());
        EXPECT_EQ(asks, 2);
    }
    // The throwing progress ended with the block above. A fresh one and a full load show that the
    // failure left nothing behind that blocks later loads.
    const ImageLoadProgress progress([] { return true; });
    BitmapShape bitmap;
    EXPECT_TRUE(bitmap.LoadImageData(bytes, true, false));
    EXPECT_EQ(bitmap.SourceImage.size(), picture.size());
}

TEST_F(BitmapShapeTest, ImagesConvertedBandByBandEqualTheWholeImageConvertedAndMirrored)
{
    // 8192 columns make bands of 256 rows: three bands, the last one short.
    const int w = 8192;
    const int h = 600;
    // The values depend on both x and y, so a band put in the wrong place or mirrored on its own
    // gives rows that differ. The 600 rows split into 256, 256 and 88.
    QImage translucent(w, h, QImage::Format_ARGB32);
    QImage deep(w, h, QImage::Format_RGBA64);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(translucent.scanLine(y));
        auto* row64 = reinterpret_cast<QRgba64*>(deep.scanLine(y));
        for (int x = 0; x < w; ++x) {
            row[x] = qRgba(x % 256, y % 256, (x + y) % 256, (x * 7 + y) % 256);
            row64[x] = QRgba64::fromRgba64(quint16(x * 8), quint16(y * 100), quint16(x + y), 65535);
        }
    }
    const QImage opaque = translucent.convertToFormat(QImage::Format_RGB32);

    // The grey image and its alpha, each whole, then mirrored: what an image
    // becomes.
    const auto expected = [](const QImage& image, bool mirrorH, bool mirrorV) {
        // The reference does each step on the whole image at once, keeping 16-bit grey for 16-bit
        // sources. The mask is mirrored in the same way as the grey, so every alpha value stays
        // with its pixel.
        const bool wide = ImageBitsPerChannel(image) == 16;
        QImage grey = image.convertToFormat(wide ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8)
                          .mirrored(mirrorH, mirrorV);
        if (!image.hasAlphaChannel()) return grey;
        const QImage mask = image.convertToFormat(QImage::Format_Alpha8).mirrored(mirrorH, mirrorV);
        QImage out = grey.convertToFormat(wide ? QImage::Format_RGBA64 : QImage::Format_ARGB32);
        for (int y = 0; y < out.height(); ++y) {
            const uchar* a = mask.constScanLine(y);
            if (wide) {
                auto* row = reinterpret_cast<QRgba64*>(out.scanLine(y));
                for (int x = 0; x < out.width(); ++x)
                    row[x].setAlpha(quint16(a[x] * 257));
            } else {
                auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
                for (int x = 0; x < out.width(); ++x)
                    row[x] = (row[x] & 0x00FFFFFFu) | (QRgb(a[x]) << 24);
            }
        }
        return out;
    };
    struct Case
    {
        const char* name;
        const QImage* image;
        bool mirrorX, mirrorY;
    };
    const Case cases[] = {
        { "alpha, flipped upright", &translucent, false, false },
        { "alpha, mirrored both ways", &translucent, true, true },
        { "opaque, mirrored in x", &opaque, true, false },
        { "opaque, as stored", &opaque, false, true },
        { "16 bits, flipped upright", &deep, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs.mirrorX = c.mirrorX;
        prefs.mirrorY = c.mirrorY;
        BitmapShape bitmap;
        ASSERT_TRUE(bitmap.SetImage(*c.image, true, false));
        // The vertical flag is inverted because a flipped load turns the image upside down unless
        // mirrorY is set.
        const QImage want = expected(*c.image, c.mirrorX, !c.mirrorY);
        ASSERT_EQ(bitmap.SourceImage.format(), want.format());
        ASSERT_EQ(bitmap.SourceImage.size(), want.size());
        // Only the bytes that hold pixels are compared; a scan line may be padded at its end, and
        // the padding has no defined content.
        const qsizetype rowBytes = qsizetype(w) * want.depth() / 8;
        // Differing rows are counted and checked once, so a fault gives one message per case and
        // not up to 600.
        int differing = 0;
        for (int y = 0; y < h; ++y)
            if (memcmp(bitmap.SourceImage.constScanLine(y), want.constScanLine(y), size_t(rowBytes)) != 0)
                ++differing;
        EXPECT_EQ(differing, 0) << "rows of " << h;
    }
    prefs.mirrorX = prefs.mirrorY = false;
}
