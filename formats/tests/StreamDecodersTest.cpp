#include "FormatsTestSupport.h"
#include "PdfTestSupport.h"

#include "formats/postscript/StreamDecoders.h"

#include <gtest/gtest.h>

#include <zlib.h>
#include <zstd.h>

namespace {

QByteArray Zstd(const QByteArray& in)
{
    QByteArray out(qsizetype(ZSTD_compressBound(size_t(in.size()))), Qt::Uninitialized);
    out.resize(
        qsizetype(ZSTD_compress(out.data(), size_t(out.size()), in.constData(), size_t(in.size()), 3)));
    return out;
}

TEST(StreamDecoders, RunLengthAndAscii85)
{
    struct Case
    {
        QByteArray in;
        QByteArray out;
    };
    const Case runLength[] = {
        { QByteArray("\x02"
                     "ABC"
                     "\xFD"
                     "D"
                     "\x80",
              7),
            "ABCDDDD" },
        { QByteArray("\x02"
                     "AB",
              3),
            "AB" },
        { QByteArray("\xFD", 1), "" },
        { QByteArray("\x00"
                     "x"
                     "\x80"
                     "yz",
              5),
            "x" },
    };
    for (const Case& c : runLength) {
        QByteArray data = c.in;
        DecodeRunLength(data);
        EXPECT_EQ(data, c.out) << c.in.toHex().constData();
    }
    const Case ascii85[] = {
        { "z", QByteArray(4, '\0') },
        { "87cURD]i,\"Ebo80~>", "Hello World!" },
        { "87cUR~>", "Hell" },
        { "87c~>", "He" },
        { "8 7\nc~>", "He" },
        { "abz", QByteArray(4, '\0') },
        { "8~>", "" },
    };
    for (const Case& c : ascii85) {
        QByteArray data = c.in;
        DecodeAscii85(data);
        EXPECT_EQ(data, c.out) << c.in.constData();
    }
}

TEST(StreamDecoders, Zstandard)
{
    const QByteArray text = QByteArray("%!PS-Adobe-3.0\n").repeated(5000);
    const QByteArray packed = Zstd(text);
    QByteArray out;
    quint64 size = 0;
    ASSERT_TRUE(DecompressZstd(packed, out, size));
    EXPECT_EQ(out, text);
    EXPECT_EQ(size, quint64(text.size()));

    {
        LogCapture log;
        EXPECT_FALSE(DecompressZstd(QByteArray(), out, size));
        EXPECT_TRUE(log.Contains("ZStd input is empty"));
    }
    {
        LogCapture log;
        EXPECT_FALSE(DecompressZstd(packed.left(packed.size() - 3), out, size));
        EXPECT_TRUE(out.isEmpty());
        EXPECT_TRUE(log.Contains("ZStd EOF before end of stream: ")) << log.lines.join('\n').toStdString();
    }
    {
        LogCapture log;
        EXPECT_FALSE(DecompressZstd(QByteArray("not a frame at all"), out, size));
        EXPECT_TRUE(log.Contains("Error decompressing ZStd stream: "));
    }
    {
        LogCapture log;
        EXPECT_FALSE(DecompressZstd(packed, out, size, 1000));
        EXPECT_TRUE(out.isEmpty());
        EXPECT_TRUE(log.Contains("exceeds the limit"));
    }
}

TEST(StreamDecoders, Zlib)
{
    const QByteArray text = QByteArray("0 0 m 10 0 L\n").repeated(3000);
    const QByteArray packed = Zlib(text);
    QByteArray out;
    ASSERT_TRUE(InflateZlib(packed.constData(), size_t(packed.size()), out));
    EXPECT_EQ(out, text);
    // Bytes after the stream's end do not matter.
    const QByteArray trailing = packed + "\n%%EOF\n";
    ASSERT_TRUE(InflateZlib(trailing.constData(), size_t(trailing.size()), out));
    EXPECT_EQ(out, text);
    EXPECT_FALSE(InflateZlib(packed.constData(), size_t(packed.size() / 2), out));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_FALSE(InflateZlib("garbage", 7, out));
    bool tooLarge = false;
    EXPECT_FALSE(InflateZlib(packed.constData(), size_t(packed.size()), out, 4096, &tooLarge));
    EXPECT_TRUE(tooLarge);
    EXPECT_TRUE(out.isEmpty());
}

} // namespace

// Where binary data ends when it is only passed over: its end-of-data
// marker is part of it, the program's text after it is not, and data that
// never ends within what is given gives -1.
TEST(StreamDecoders, WhereBinaryDataEnds)
{
    const QByteArray after = "\nnewpath 0 0 moveto";
    const QByteArray deflated = Zlib(QByteArray(5000, ']') + "{(%");
    // Marker segments of a JPEG, the coded data of its scan with a stuffed
    // byte and a restart marker in it.
    const QByteArray jpeg = QByteArray::fromHex("ffd8"
                                                "ffe000041234"
                                                "ffda000801010000"
                                                "3f00"
                                                "12ff00ffd05d7b"
                                                "ffd9");
    struct Case
    {
        const char* name;
        qint64 length;
        qint64 expected;
    };
    const Case cases[] = {
        { "a zlib stream",
            ZlibStreamLength((deflated + after).constData(), size_t(deflated.size() + after.size()), 1 << 20),
            deflated.size() },
        { "a zlib stream cut short",
            ZlibStreamLength(deflated.constData(), size_t(deflated.size() - 3), 1 << 20), -1 },
        { "a zlib stream decoding past the limit",
            ZlibStreamLength(deflated.constData(), size_t(deflated.size()), 1000), -1 },
        { "no zlib stream", ZlibStreamLength(after.constData(), size_t(after.size()), 1 << 20), -1 },
        // A literal run of 3, a repeat of 4, the end of data.
        { "run lengths to their end", RunLengthLength("\x02]{(\xfd%\x80\nnewpath", 18, -1), 7 },
        { "run lengths without an end, as wanted", RunLengthLength("\x02]{(\xfd%\nnewpath", 17, 7), 6 },
        { "run lengths without an end", RunLengthLength("\x02]{(\xfd%", 6, -1), -1 },
        { "a JPEG image", JpegLength((jpeg + after).constData(), size_t(jpeg.size() + after.size())),
            jpeg.size() },
        { "a JPEG image without its end", JpegLength(jpeg.constData(), size_t(jpeg.size() - 2)), -1 },
        { "no JPEG image", JpegLength(after.constData(), size_t(after.size())), -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.length, c.expected) << c.name;
    qint64 decoded = 0;
    bool tooLarge = false;
    ZlibStreamLength(deflated.constData(), size_t(deflated.size()), 1 << 20, &decoded, &tooLarge);
    EXPECT_EQ(decoded, 5003);
    EXPECT_FALSE(tooLarge);
    ZlibStreamLength(deflated.constData(), size_t(deflated.size()), 1000, &decoded, &tooLarge);
    EXPECT_TRUE(tooLarge);
}
