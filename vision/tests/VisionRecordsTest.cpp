/*
 * Checks how camera modes are merged and ordered, how packed and NV12 planes turn into RGB or grey
 * pixels, and when a shared frame is handed back. The conversion tests build planes in plain
 * vectors, wrap them with planeOver and compare whole pixels, so a vector has to outlive the plane
 * over it. Frames of one colour go through convertUniform, which also reports whether pixels past
 * the destination were touched. Tests of exact row layouts and refused input set up their planes
 * themselves. The frame test reads QCoreApplication::instance(), so an application object must
 * exist before it runs.
 */
#include "vision/ModeList.h"
#include "vision/VisionFrame.h"
#include "vision/YuvConversion.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// A packed 4:2:2 plane of the frame size: every sample pair (y, u, y, v) in
// the format's byte order, rows bytesPerLine apart, padding filled with pad.
std::vector<uchar> packedPlane(
    bool uyvy, int width, int height, int bytesPerLine, uchar y, uchar u, uchar v, uchar pad = 0xEE)
{
    std::vector<uchar> bytes(std::size_t(bytesPerLine) * height, pad);
    if (bytesPerLine == 2 * width) {
        // Rows without padding make one run of sample pairs across rows.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // The position in the pair counts from the start of the plane, not of the row. With
            // width 3 and 6 bytes a row, row 1 starts at byte 6, where k is 2, so it begins with
            // the second half of a pair.
            const int k = int(i % 4);
            bytes[i] = uyvy ? (k == 0 ? u : k == 2 ? v : y) : (k == 1 ? u : k == 3 ? v : y);
        }
        return bytes;
    }
    const int pairs = (width + 1) / 2;
    for (int row = 0; row < height; ++row) {
        // The second condition keeps a pair that does not fit from spilling into the next row.
        // Width 3 with 7 bytes a row gives two pairs, but the second would end at byte 7 and is
        // left as padding.
        for (int i = 0; i < pairs && 4 * i + 3 < bytesPerLine; ++i) {
            uchar* p = bytes.data() + std::size_t(row) * bytesPerLine + 4 * i;
            if (uyvy) {
                p[0] = u, p[1] = y, p[2] = v, p[3] = y;
            } else {
                p[0] = y, p[1] = u, p[2] = y, p[3] = v;
            }
        }
    }
    return bytes;
}

// The plane borrows the vector's buffer: resizing or destroying the vector leaves data dangling.
// The size covers the whole vector, padding included.
VisionPlane planeOver(std::vector<uchar>& bytes, int width, int height, int bytesPerLine)
{
    VisionPlane p;
    p.width = width;
    p.height = height;
    p.data = bytes.data();
    p.bytesPerLine = quint32(bytesPerLine);
    p.size = quint32(bytes.size());
    return p;
}

enum class Format
{
    Uyvy,
    Yuy2,
    Nv12
};

// Converts a frame of one colour (y, u, v) in the standard layout of the
// format (rows padded to whole sample pairs) into exactly width x height
// pixels followed by guard pixels that must stay untouched.
struct Converted
{
    bool ok = false;
    std::vector<quint32> pixels;
    bool guardIntact = true;
};

// The top byte is 0x12, while the pixels expected here have 0xFF there, so a converted pixel
// cannot pass for an untouched guard.
constexpr quint32 Guard = 0x12345678;

// A packedBytesPerLine of 0 picks rows padded to whole pairs; a positive value sets the row length
// of the packed formats. NV12 ignores it.
Converted convertUniform(
    Format format, int width, int height, uchar y, uchar u, uchar v, int packedBytesPerLine = 0)
{
    Converted result;
    std::vector<quint32> out(std::size_t(width) * height + 8, Guard);
    const QSize size(width, height);
    if (format == Format::Nv12) {
        std::vector<uchar> luma(std::size_t(width) * height, y);
        // Each chroma pair serves two columns and two rows, rounded up. A 5x3 frame gets 3 pairs,
        // so 6 bytes a row, and 2 chroma rows.
        const int chromaBytesPerLine = 2 * ((width + 1) / 2);
        std::vector<uchar> chroma(std::size_t(chromaBytesPerLine) * ((height + 1) / 2));
        for (std::size_t i = 0; i < chroma.size(); i += 2)
            chroma[i] = u, chroma[i + 1] = v;
        const VisionPlaneList planes { planeOver(luma, width, height, width),
            planeOver(chroma, (width + 1) / 2, (height + 1) / 2, chromaBytesPerLine) };
        result.ok = nv12ToRgb32(size, planes, out.data());
    } else {
        // Width 3 gives 8 bytes a row, 2 of them padding. An even width gives exactly 2 * width,
        // so packedPlane takes its unpadded branch.
        const int bpl = packedBytesPerLine > 0 ? packedBytesPerLine : 4 * ((width + 1) / 2);
        std::vector<uchar> bytes = packedPlane(format == Format::Uyvy, width, height, bpl, y, u, v);
        const VisionPlaneList planes { planeOver(bytes, width, height, bpl) };
        result.ok = format == Format::Uyvy ? uyvyToRgb32(size, planes, out.data())
                                           : yuy2ToRgb32(size, planes, out.data());
    }
    // The guards have to be checked before the resize below cuts them off, leaving the frame's own
    // pixels in the result.
    for (std::size_t i = std::size_t(width) * height; i < out.size(); ++i)
        result.guardIntact = result.guardIntact && out[i] == Guard;
    out.resize(std::size_t(width) * height);
    result.pixels = out;
    return result;
}

const char* nameOf(Format f)
{
    return f == Format::Uyvy ? "UYVY" : f == Format::Yuy2 ? "YUY2" : "NV12";
}

} // namespace

TEST(ModeList, MergesRatesOfOneResolutionAndFormat)
{
    ModeList list;
    // A refused mode returns null and leaves no trace: no record, no rate and no current mode,
    // although it was flagged as current.
    EXPECT_EQ(list.addMode(7, QSize(640, 480), QStringLiteral("NINECHARS"), 30.0f, true), nullptr);
    EXPECT_TRUE(list.modes.empty());
    EXPECT_TRUE(list.frameRates.isEmpty());
    EXPECT_EQ(list.current, nullptr);

    CameraMode* a = list.addMode(0, QSize(1280, 720), QStringLiteral("MJPG"), 15.0f, false);
    CameraMode* b = list.addMode(3, QSize(1280, 720), QStringLiteral("MJPG"), 30.0f, false);
    ASSERT_NE(a, nullptr);
    // The second call finds the record of the same size and format and extends it, so both
    // pointers are equal and the list still holds one mode.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->label, QStringLiteral("1280x720 MJPG"));
    EXPECT_FLOAT_EQ(a->maxFps, 30.0f);
    EXPECT_EQ(a->frameRates, (QList<float> { 15.0f, 30.0f }));
    // Each rate keeps the device's own number for it, so choosing 30 fps on the merged mode leads
    // back to device mode 3.
    EXPECT_EQ(a->deviceModes, (QMap<float, int> { { 15.0f, 0 }, { 30.0f, 3 } }));
    EXPECT_EQ(list.modes.size(), 1u);

    // A lower rate later does not lower maxFps.
    list.addMode(4, QSize(1280, 720), QStringLiteral("MJPG"), 5.0f, false);
    EXPECT_FLOAT_EQ(a->maxFps, 30.0f);
    // The list's rates stay in the order in which they were first added, so 5 comes last.
    EXPECT_EQ(list.frameRates, (QList<float> { 15.0f, 30.0f, 5.0f }));
}

TEST(ModeList, PublishingPutsTheLargestFirstAndKeepsTheFlaggedCurrent)
{
    ModeList list;
    list.addMode(0, QSize(320, 240), QStringLiteral("YUY2"), 30.0f, false);
    list.addMode(1, QSize(640, 480), QStringLiteral("YUY2"), 30.0f, true);
    list.addMode(2, QSize(1920, 1080), QStringLiteral("MJPG"), 30.0f, false);
    list.addMode(3, QSize(1280, 720), QStringLiteral("NV12"), 30.0f, false);
    list.publish();
    ASSERT_EQ(list.modes.size(), 4u);
    const QStringList order { "1920x1080 MJPG", "1280x720 NV12", "640x480 YUY2", "320x240 YUY2" };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list.modes[std::size_t(i)]->label, order[i]);
        // Publishing renumbers the records by position: the 1920x1080 mode was added third with
        // device number 2 and now has index 0.
        EXPECT_EQ(list.modes[std::size_t(i)]->index, i);
    }
    ASSERT_NE(list.current, nullptr);
    EXPECT_EQ(list.current->label, QStringLiteral("640x480 YUY2"));

    // A copy owns its own records; its current is its own record.
    ModeList copy = list;
    EXPECT_NE(copy.modes[0], list.modes[0]);
    EXPECT_EQ(copy.modes[0]->label, list.modes[0]->label);
    // The copy's current must be looked up among its own records. A pointer copied as it is would
    // still lead into the source list and dangle after the clear below.
    EXPECT_EQ(copy.current, copy.byLabel.value(QStringLiteral("640x480 YUY2")));
    list.clear();
    EXPECT_EQ(list.current, nullptr);
    EXPECT_EQ(copy.modes.size(), 4u);
    EXPECT_EQ(copy.current->frameSize, QSize(640, 480));
}

// In studio range luma runs from 16 to 235 and chroma 128 is neutral, so these two inputs must
// reach exactly 0 and 255 in all three channels, with full alpha.
TEST(YuvConversion, StudioBlackAndWhite)
{
    for (Format f : { Format::Uyvy, Format::Yuy2, Format::Nv12 }) {
        SCOPED_TRACE(nameOf(f));
        const Converted black = convertUniform(f, 4, 2, 16, 128, 128);
        ASSERT_TRUE(black.ok);
        for (quint32 p : black.pixels)
            EXPECT_EQ(p, 0xFF000000u);
        const Converted white = convertUniform(f, 4, 2, 235, 128, 128);
        ASSERT_TRUE(white.ok);
        for (quint32 p : white.pixels)
            EXPECT_EQ(p, 0xFFFFFFFFu);
    }
}

TEST(YuvConversion, OddSizesConvertEveryPixelAndStayInsideTheDestination)
{
    // BT.601 red: Y 81, U 90, V 240.
    struct Case
    {
        Format format;
        int width;
        int height;
        int packedBytesPerLine; // 0: rows padded to whole sample pairs
    };
    // The 3x3 case with 6 bytes a row has 18 bytes: four whole pairs, then a lone pixel with a y
    // and a u but no v of its own. Since the frame has one colour, borrowed chroma gives the same
    // red.
    const Case cases[] = {
        { Format::Uyvy, 1, 1, 0 },
        { Format::Uyvy, 3, 2, 0 },
        { Format::Yuy2, 5, 3, 0 },
        // Rows of exactly 2 bytes a pixel: one run, the lone last pixel
        // borrows the chroma of the pair before it.
        { Format::Yuy2, 3, 3, 6 },
        { Format::Uyvy, 3, 1, 6 },
        { Format::Nv12, 1, 1, 0 },
        { Format::Nv12, 3, 3, 0 },
        { Format::Nv12, 4, 3, 0 },
        { Format::Nv12, 5, 2, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2x%3").arg(nameOf(c.format)).arg(c.width).arg(c.height).toStdString());
        const Converted red = convertUniform(c.format, c.width, c.height, 81, 90, 240, c.packedBytesPerLine);
        ASSERT_TRUE(red.ok);
        EXPECT_TRUE(red.guardIntact);
        for (quint32 p : red.pixels)
            EXPECT_EQ(p, 0xFFFF0000u);
    }
}

TEST(YuvConversion, PaddedUyvyConvertsRowByRow)
{
    // Two rows of two pixels, 4 padding bytes each; the padding would read
    // as white if it were converted.
    const int bpl = 8;
    std::vector<uchar> bytes(std::size_t(bpl) * 2, 235);
    // The second row holds one white and one black pixel with neutral chroma. Swapped luma
    // samples, or a second row read from bytes 4 to 7 instead of 8 to 11, would change out[2] or
    // out[3].
    const uchar rows[2][4] = { { 128, 16, 128, 16 }, { 128, 235, 128, 16 } };
    for (int r = 0; r < 2; ++r)
        std::copy(rows[r], rows[r] + 4, bytes.begin() + r * bpl);
    const VisionPlaneList planes { planeOver(bytes, 2, 2, bpl) };
    std::vector<quint32> out(4 + 2, Guard);
    ASSERT_TRUE(uyvyToRgb32(QSize(2, 2), planes, out.data()));
    EXPECT_EQ(out[0], 0xFF000000u);
    EXPECT_EQ(out[1], 0xFF000000u);
    EXPECT_EQ(out[2], 0xFFFFFFFFu);
    EXPECT_EQ(out[3], 0xFF000000u);
    EXPECT_EQ(out[4], Guard);
    EXPECT_EQ(out[5], Guard);
}

TEST(YuvConversion, PlanesTooShortForTheFrameAreRefused)
{
    // Eight bytes back all the planes of this test, and each case asks for more than its rows or
    // its size can give.
    std::vector<uchar> bytes(4 * 2, 16);
    std::vector<quint32> out(4 * 4, Guard);
    struct Case
    {
        const char* what;
        QSize size;
        quint32 bytesPerLine;
        quint32 planeSize;
    };
    // A 4 pixel row needs 8 bytes but has 4. The 2x4 frame has rows that fit, but needs 16 bytes
    // in all and has 8.
    const Case packed[] = {
        { "rows narrower than the width", QSize(4, 2), 4, 8 },
        { "fewer rows than the height", QSize(2, 4), 4, 8 },
        { "empty frame", QSize(0, 2), 4, 8 },
    };
    for (const Case& c : packed) {
        SCOPED_TRACE(c.what);
        VisionPlane p = planeOver(bytes, c.size.width(), c.size.height(), int(c.bytesPerLine));
        p.size = c.planeSize;
        EXPECT_FALSE(yuy2ToRgb32(c.size, { p }, out.data()));
        EXPECT_FALSE(uyvyToRgb32(c.size, { p }, out.data()));
    }
    // The 4x3 frame needs 12 luma bytes and has 8, while its chroma, two rows of 4 bytes, would
    // fit. In the 3x2 case the luma fits, so the refusal has to come from the chroma row length.
    const Case nv12[] = {
        { "luma rows narrower than the width", QSize(5, 2), 4, 8 },
        { "fewer luma rows than the height", QSize(4, 3), 4, 8 },
        { "chroma rows short of the last pair", QSize(3, 2), 4, 8 },
    };
    for (const Case& c : nv12) {
        SCOPED_TRACE(c.what);
        VisionPlane luma = planeOver(bytes, c.size.width(), c.size.height(), int(c.bytesPerLine));
        luma.size = c.planeSize;
        VisionPlane chroma = luma;
        if (c.size.width() == 3) chroma.bytesPerLine = 3; // two pairs need 4 bytes a row
        EXPECT_FALSE(nv12ToRgb32(c.size, { luma, chroma }, out.data()));
    }
    // The luma alone would be large enough here, so the missing chroma plane is what must be
    // noticed.
    EXPECT_FALSE(nv12ToRgb32(QSize(2, 2), { planeOver(bytes, 2, 2, 2) }, out.data())) << "one plane";
    // Refusal has to come before the first write: none of the calls above may leave a pixel
    // behind.
    for (quint32 p : out)
        EXPECT_EQ(p, Guard);
}

TEST(YuvConversion, GreyMatrices)
{
    const int bpl = 12; // 2 pixels of padding
    // Luma, chroma and padding all have different values, so a wrong byte offset or row step shows
    // up as a wrong grey.
    std::vector<uchar> yuy2 = packedPlane(false, 4, 2, bpl, 100, 50, 60, 7);
    std::vector<uchar> uyvy = packedPlane(true, 4, 2, bpl, 200, 50, 60, 7);
    const cv::Mat fromYuy2 = yuy2ToGray(QSize(4, 2), { planeOver(yuy2, 4, 2, bpl) });
    const cv::Mat fromUyvy = uyvyToGray(QSize(4, 2), { planeOver(uyvy, 4, 2, bpl) });
    for (const auto& [m, y, source] :
        { std::tuple { fromYuy2, 100, &yuy2 }, std::tuple { fromUyvy, 200, &uyvy } }) {
        ASSERT_EQ(m.rows, 2);
        ASSERT_EQ(m.cols, 4);
        ASSERT_EQ(m.type(), CV_8UC1);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(m.at<uchar>(r, c), y);
        // The packed matrices own their pixels.
        EXPECT_TRUE(m.data < source->data() || m.data >= source->data() + source->size());
    }

    std::vector<uchar> luma(16 * 3, 9);
    const cv::Mat wrapped = planeToGray(QSize(10, 3), { planeOver(luma, 10, 3, 16) });
    // A luma plane is wrapped without a copy: the matrix points at the vector and steps 16 bytes a
    // row for 10 columns, so it must not be used after the vector is gone.
    EXPECT_EQ(wrapped.data, luma.data());
    EXPECT_EQ(wrapped.step[0], 16u);
    EXPECT_EQ(wrapped.cols, 10);
    // A width of 20 does not fit in rows of 16 bytes, which gives an empty matrix.
    EXPECT_TRUE(planeToGray(QSize(20, 3), { planeOver(luma, 20, 3, 16) }).empty());
}

TEST(VisionFrame, DroppedByEveryHolderIsAcceptedOnce)
{
    std::atomic<int> accepts { 0 };
    std::atomic<bool> onOtherThread { false };
    int token = 0;
    auto* data = new VisionFrameData(QSize(2, 2), VisionPlaneList {}, &token);
    // The callback captures locals by reference, so the last frame has to be dropped before this
    // test returns; waiting for the thread below ensures that.
    data->acceptFn = [&](VisionFrameData* d) {
        EXPECT_EQ(d->ref, &token);
        onOtherThread = QThread::currentThread() != QCoreApplication::instance()->thread();
        ++accepts;
    };
    VisionFrame frame(data);
    VisionFrame copy = frame;
    // The last copy goes on another thread.
    std::unique_ptr<QThread> other(
        QThread::create([held = std::move(copy)]() mutable { held = VisionFrame(); }));
    // The thread's lambda still holds a copy, so this drop must not trigger the callback. That
    // copy is cleared inside the lambda's body, which puts the last drop on the other thread and
    // not wherever the lambda is destroyed.
    frame = VisionFrame();
    EXPECT_EQ(accepts, 0);
    other->start();
    other->wait();
    EXPECT_EQ(accepts, 1);
    EXPECT_TRUE(onOtherThread);

    // Without a ref of its own, the data uses its own address, and its size is QSize's invalid
    // default.
    VisionFrameData own;
    EXPECT_EQ(own.ref, &own);
    EXPECT_EQ(own.size, QSize(-1, -1));
}
