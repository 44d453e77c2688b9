/*
 * Checks how MjpegPartParser cuts a byte stream into parts and how parseContentType splits a
 * header value into a map. The caller owns the buffer and appends each read to it; next() takes
 * the bytes it has used out of that buffer and keeps its place between calls, so one parser and
 * one buffer stay together for a whole stream. The feed helper runs that loop, while the other
 * parser tests call next() themselves.
 */
#include "vision/http/MjpegPartParser.h"
#include "vision/http/HttpContentType.h"

#include <gtest/gtest.h>

namespace {

// Feeds text to a parser in two reads split at `split` and collects the parts.
struct Fed
{
    QList<QByteArray> parts;
    MjpegPartParser::Result last;
    QByteArray buffer;
};

// One read can complete several parts, so next() is called until it returns something other than
// Part. NeedMore then moves on to the second read; any other outcome ends the feed with that
// result in last.
Fed feed(const QByteArray& boundary, const QByteArray& text, qsizetype split, qint64 downloadLimit = 1 << 20)
{
    MjpegPartParser parser;
    parser.reset(boundary);
    parser.downloadLimit = downloadLimit;
    Fed fed;
    for (const QByteArray& read : { text.left(split), text.mid(split) }) {
        fed.buffer += read;
        for (;;) {
            fed.last = parser.next(fed.buffer);
            if (fed.last.outcome != MjpegPartParser::Outcome::Part) break;
            fed.parts << fed.last.part;
        }
        if (fed.last.outcome != MjpegPartParser::Outcome::NeedMore) break;
    }
    return fed;
}

} // namespace

TEST(MjpegPartParser, PartsWithAndWithoutLengthInOrderAtEverySplit)
{
    // A counted part, a delimited one with CR LF before the boundary, a
    // delimited one ended by a lone LF, and one whose data holds CR LF.
    const QByteArray stream = "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: 5\r\n\r\nAAAAA\r\n"
                              "--frame\r\nContent-Type: image/jpeg\r\n\r\nBB\r\nB\r\n"
                              "--frame\nContent-Type: image/jpeg\n\nCCC\n"
                              "--frame\r\nX-Note: (none)\r\n\r\n\r\nD\r\n"
                              "--frame\r\n";
    const QList<QByteArray> expected { "AAAAA", "BB\r\nB", "CCC", "\r\nD" };
    // Both ends are included, so one of the two reads is empty at split 0 and at the full size.
    // The splits between cut through boundaries, headers and CR LF pairs.
    for (qsizetype split = 0; split <= stream.size(); ++split) {
        SCOPED_TRACE(split);
        const Fed fed = feed("--frame", stream, split);
        EXPECT_EQ(fed.parts, expected);
        EXPECT_EQ(fed.last.outcome, MjpegPartParser::Outcome::NeedMore);
        // The closing boundary line alone is 9 bytes, or 11 with the CR LF before it, so a larger
        // rest means that a finished part was left behind.
        EXPECT_TRUE(fed.buffer.size() <= 12) << "consumed bytes leave the buffer";
    }
}

TEST(MjpegPartParser, PartHeadersAreKeptLowerCase)
{
    MjpegPartParser parser;
    parser.reset("--b");
    QByteArray buffer = "--b\r\nContent-Type: Image/JPEG\r\nX-Frame: 12\r\nContent-Length: 1\r\n\r\nZ";
    const MjpegPartParser::Result r = parser.next(buffer);
    ASSERT_EQ(r.outcome, MjpegPartParser::Outcome::Part);
    EXPECT_EQ(r.part, "Z");
    EXPECT_EQ(parser.partHeaders.value("content-type"), "image/jpeg");
    EXPECT_EQ(parser.partHeaders.value("x-frame"), "12");
}

TEST(MjpegPartParser, BadAndOversizedLengths)
{
    struct Case
    {
        QByteArray length;
        MjpegPartParser::Outcome outcome;
    };
    // The limit passed below is 1000 and is itself refused, while 999 is accepted and then waits,
    // because only the three bytes xyz follow the headers.
    const Case cases[] = {
        { "12x", MjpegPartParser::Outcome::BadLength },
        { "-3", MjpegPartParser::Outcome::BadLength },
        { "", MjpegPartParser::Outcome::BadLength },
        { "1000", MjpegPartParser::Outcome::OverLimit },
        { "999", MjpegPartParser::Outcome::NeedMore },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length.toStdString());
        const QByteArray text = "--b\r\nContent-Length: " + c.length + "\r\n\r\nxyz";
        const Fed fed = feed("--b", text, text.size(), 1000);
        EXPECT_TRUE(fed.parts.isEmpty());
        EXPECT_EQ(fed.last.outcome, c.outcome);
        if (c.outcome == MjpegPartParser::Outcome::OverLimit) {
            EXPECT_EQ(fed.last.length, 1000);
        }
    }
}

TEST(MjpegPartParser, BoundarySearchDoesNotRescan)
{
    // Without a boundary in sight, the next search starts one boundary
    // length before the end.
    MjpegPartParser parser;
    parser.reset("--boundary");
    QByteArray buffer = "--boundary\r\n\r\n" + QByteArray(1000, 'x');
    EXPECT_EQ(parser.next(buffer).outcome, MjpegPartParser::Outcome::NeedMore);
    // The boundary is 10 bytes long. Stepping back by that much lets a boundary cut by the end of
    // a read still be found: here its first 7 bytes come in one read and the last 3 in the next.
    EXPECT_EQ(parser.searchFrom, buffer.size() - 10);
    buffer += "--bound";
    EXPECT_EQ(parser.next(buffer).outcome, MjpegPartParser::Outcome::NeedMore);
    buffer += "ary\r\n";
    const MjpegPartParser::Result r = parser.next(buffer);
    ASSERT_EQ(r.outcome, MjpegPartParser::Outcome::Part);
    EXPECT_EQ(r.part, QByteArray(1000, 'x'));
}

TEST(HttpContentType, MediaTypeAndParameters)
{
    struct Case
    {
        const char* value;
        QMap<QString, QString> expected;
    };
    // Parameter names are folded to lower case. A semicolon inside quotes does not end a value, a
    // backslash escapes a quote, and text after the closing quote or in parentheses is dropped.
    const Case cases[] = {
        { "image/jpeg", { { "", "image/jpeg" } } },
        { " multipart/x-mixed-replace ; boundary=--myboundary",
            { { "", "multipart/x-mixed-replace" }, { "boundary", "--myboundary" } } },
        { "multipart/x-mixed-replace;;BOUNDARY=\"a \\\"b\\\";c\" trailing ; q=1",
            { { "", "multipart/x-mixed-replace" }, { "boundary", "a \"b\";c" }, { "q", "1" } } },
        { "text/plain; charset=utf-8 (a comment); x=(unclosed",
            { { "", "text/plain" }, { "charset", "utf-8" }, { "x", "" } } },
        { "text/plain; a=\"unfinished\\", { { "", "text/plain" }, { "a", "unfinished" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(parseContentType(QString::fromLatin1(c.value)), c.expected);
    }
}
