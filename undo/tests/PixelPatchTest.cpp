// Packed byte planes and pixel patches: only changed pixels are kept, and
// applying a side gives back its image byte for byte.
#include "undo/bitmap/PixelPatch.h"
#include "undo/bitmap/PackedPlanes.h"

#include <QRect>

#include <gtest/gtest.h>
#include <zstd.h>

#include <cstring>

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Calls zstd directly instead of UnpackPlanes, so that a test can see the order of the bytes
// inside the packed data. An error or another size gives an empty array.
QByteArray decompressed(const QByteArray& packed, int size)
{
    QByteArray out(size, '\0');
    const size_t n = ZSTD_decompress(out.data(), size_t(size), packed.constData(), size_t(packed.size()));
    return ZSTD_isError(n) || n != size_t(size) ? QByteArray() : out;
}

// At the default size each channel stays within 0 to 255: the largest values are 225, 210 and 176.
// A column above 17 or a row above 8 would leave the range that QColor accepts.
QImage gradient(QImage::Format format, int w = 16, int h = 8)
{
    QImage image(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, QColor(x * 15, y * 30, (x + y) * 8));
    return image;
}

bool sameBytes(const QImage& a, const QImage& b)
{
    if (a.format() != b.format() || a.size() != b.size()) return false;
    // Counts only the bytes that hold pixels. QImage pads its rows to four bytes, and that padding
    // must not decide whether two images are equal.
    const int row = a.width() * a.depth() / 8;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(row)) != 0) return false;
    return true;
}

// Three runs per patch's table entry: row advance, column, length.
QList<qint32> runTable(const PixelPatch& patch)
{
    // A run takes three 32-bit numbers, hence 12 bytes per run and an element size of 4.
    const QByteArray raw = UnpackPlanes(patch.packedRuns, patch.runCount * 12, 4);
    QList<qint32> out(patch.runCount * 3);
    std::memcpy(out.data(), raw.constData(), size_t(raw.size()));
    return out;
}

} // namespace

TEST(PackedPlanesTest, ElementsAreSplitIntoBytePlanesWithTrailingZeros)
{
    // Ten bytes hold two whole elements of four. The bytes 9 and 10 do not fill a third, so they
    // are packed as zeros and also come back as zeros: only whole elements survive.
    const QByteArray input = bytes({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 });
    const QByteArray packed = PackPlanes(input, 4);
    ASSERT_FALSE(packed.isEmpty());
    EXPECT_EQ(decompressed(packed, 10), bytes({ 1, 5, 2, 6, 3, 7, 4, 8, 0, 0 }))
        << "four planes of two bytes, then two zero bytes";
    EXPECT_EQ(UnpackPlanes(packed, 10, 4), bytes({ 1, 2, 3, 4, 5, 6, 7, 8, 0, 0 }));
}

// An empty array is the sign of failure in both directions, and the size asked for must match the
// packed size exactly, neither larger nor smaller.
TEST(PackedPlanesTest, UnpackingRefusesWhatDoesNotFit)
{
    const QByteArray packed = PackPlanes(bytes({ 9, 8, 7, 6 }), 2);
    EXPECT_EQ(UnpackPlanes(packed, 4, 2), bytes({ 9, 8, 7, 6 }));
    EXPECT_TRUE(UnpackPlanes(packed, 5, 2).isEmpty()) << "another size than packed";
    EXPECT_TRUE(UnpackPlanes(packed, 3, 2).isEmpty());
    EXPECT_TRUE(UnpackPlanes(QByteArray("not a frame"), 4, 2).isEmpty());
    EXPECT_TRUE(UnpackPlanes(packed.left(packed.size() - 2), 4, 2).isEmpty()) << "cut short";
    EXPECT_TRUE(PackPlanes(bytes({ 1 }), 0).isEmpty());
}

TEST(PixelPatchTest, EqualImagesGiveAnEmptyPatch)
{
    const QImage image = gradient(QImage::Format_RGB32);
    const PixelPatch patch(image, image, image.rect());
    EXPECT_TRUE(patch.IsEmpty());
    EXPECT_EQ(patch.runCount, 0);
    // With nothing recorded the result is a null image and not a copy of the input, so a caller
    // has to check for it.
    EXPECT_TRUE(patch.ApplyAfter(image).isNull());
}

TEST(PixelPatchTest, RunsAreRowDeltaCodedAndKeepOnlyChangedPixels)
{
    const QImage before = gradient(QImage::Format_Grayscale8);
    // The copy shares its pixels with before until the first non-const scanLine call detaches it,
    // so the writes below leave before unchanged.
    QImage after = before;
    for (int x : { 2, 3, 4, 9 })
        after.scanLine(5)[x] = 255;
    after.scanLine(7)[0] = 0;
    after.scanLine(0)[15] = 1; // outside the changed rectangle: not recorded
    const PixelPatch patch(before, after, QRect(0, 1, 16, 7));
    ASSERT_EQ(patch.runCount, 3);
    EXPECT_EQ(patch.pixelCount, 5);
    EXPECT_EQ(patch.bytesPerPixel, 1);
    // Read in threes: go down 5 rows, column 2, length 3; stay in the row, column 9, length 1; go
    // down 2 rows to row 7, column 0, length 1. The first advance is 5 although the rectangle
    // starts at row 1, so rows count from the top of the image.
    EXPECT_EQ(runTable(patch), (QList<qint32> { 5, 2, 3, 0, 9, 1, 2, 0, 1 }))
        << "the second run of a row advances no rows";
    // Pixel 15 of row 0 is not in the patch, so each direction leaves it as it is in the image
    // handed in: the old value going forward, 1 going back.
    QImage forward = after;
    forward.scanLine(0)[15] = before.constScanLine(0)[15];
    EXPECT_TRUE(sameBytes(patch.ApplyAfter(before), forward));
    QImage backward = before;
    backward.scanLine(0)[15] = 1;
    EXPECT_TRUE(sameBytes(patch.ApplyBefore(after), backward));
}

TEST(PixelPatchTest, UndoOfAGrayscale16EditGivesGrayscale16)
{
    QImage before(8, 4, QImage::Format_Grayscale16);
    // Values such as 12014 at column 3 of row 2 need more than 8 bits, so the trip through RGB32
    // cannot keep them exactly.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            reinterpret_cast<quint16*>(before.scanLine(y))[x] = quint16(x * 4000 + y * 7);
    QImage edited = before.convertToFormat(QImage::Format_RGB32);
    edited.setPixel(3, 2, qRgb(255, 255, 255));
    const PixelPatch patch(before, edited, edited.rect());
    ASSERT_FALSE(patch.IsEmpty());
    // The patch works in the format of the edited image but remembers the old one, and each
    // direction returns the format of its own side.
    EXPECT_EQ(patch.workFormat, QImage::Format_RGB32);
    const QImage undone = patch.ApplyBefore(edited);
    EXPECT_EQ(undone.format(), QImage::Format_Grayscale16);
    // The expected value is the old pixel after the same trip through RGB32 and back, not the
    // original 16-bit number. Undo restores the format here, but not the lost precision.
    EXPECT_EQ(reinterpret_cast<const quint16*>(undone.constScanLine(2))[3],
        reinterpret_cast<const quint16*>(before.convertToFormat(QImage::Format_RGB32)
                                             .convertToFormat(QImage::Format_Grayscale16)
                                             .constScanLine(2))[3]);
    EXPECT_EQ(patch.ApplyAfter(undone).format(), QImage::Format_RGB32);
}

TEST(PixelPatchTest, AColourEditStaysInTheWorkFormat)
{
    const QImage before = gradient(QImage::Format_ARGB32);
    QImage after = before;
    // A low alpha with small colour values would not survive a premultiplied format. Equal bytes
    // after undo and redo therefore show that no such conversion takes place.
    after.setPixel(1, 1, qRgba(1, 2, 3, 4));
    const PixelPatch patch(before, after, after.rect());
    EXPECT_EQ(patch.bytesPerPixel, 4);
    const QImage undone = patch.ApplyBefore(after);
    EXPECT_EQ(undone.format(), QImage::Format_ARGB32);
    EXPECT_TRUE(sameBytes(undone, before));
    EXPECT_TRUE(sameBytes(patch.ApplyAfter(undone), after));
}

TEST(PixelPatchTest, ImagesOfAnotherSizeAreLeftAlone)
{
    const QImage before = gradient(QImage::Format_RGB32);
    QImage after = before;
    after.setPixel(0, 0, qRgb(255, 255, 255));
    // A size mismatch is caught at two points: while building, where it gives an empty patch, and
    // while applying, where it gives a null image.
    EXPECT_TRUE(PixelPatch(before, gradient(QImage::Format_RGB32, 17, 8), before.rect()).IsEmpty());
    const PixelPatch patch(before, after, after.rect());
    ASSERT_FALSE(patch.IsEmpty());
    EXPECT_TRUE(patch.ApplyBefore(gradient(QImage::Format_RGB32, 8, 8)).isNull());
    // Damages a copy, cutting the old pixels to three bytes, which is shorter than the magic
    // number that opens a zstd frame.
    PixelPatch broken = patch;
    broken.packedOld = broken.packedOld.left(3);
    EXPECT_TRUE(broken.ApplyBefore(after).isNull()) << "data that does not unpack";
}
