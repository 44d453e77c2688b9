#include "FormatsTestSupport.h"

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

QByteArray Zlib(const QByteArray& in)
{
    uLongf size = compressBound(uLong(in.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.constData()),
        uLong(in.size()));
    out.resize(qsizetype(size));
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
