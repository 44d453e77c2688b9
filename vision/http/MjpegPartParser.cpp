/*
 * Cuts a growing byte buffer into stream parts with a state machine that can stop when bytes run
 * out and go on at the same place later. The positions are offsets into the caller's buffer, so
 * between calls it may only grow at its end. A boundary must be set through reset first, as an
 * empty one yields no parts. EndOfLine serves several states: whoever enters it sets nextState to
 * say where to go afterwards.
 */
#include "vision/http/MjpegPartParser.h"

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';

} // namespace

void MjpegPartParser::reset(const QByteArray& newBoundary)
{
    // The positions restart at 0 but the caller's buffer is not touched, and downloadLimit keeps
    // its value.
    boundary = newBoundary;
    parseState = SeekBoundary;
    nextState = HeaderLine;
    searchFrom = 0;
    lineStart = 0;
    partStart = 0;
    partEnd = 0;
    partLength = 0;
    pos = 0;
    partHeaders.clear();
}

qint64 MjpegPartParser::backedOff(const QByteArray& buffer) const
{
    // With a 4-byte boundary and 100 bytes searched, the next search starts at 96, which covers a
    // boundary begun at 97 to 99. The 0 is for a buffer shorter than the boundary.
    return qMax<qint64>(0, buffer.size() - boundary.size());
}

MjpegPartParser::Result MjpegPartParser::next(QByteArray& buffer)
{
    if (boundary.isEmpty()) return {};
    for (;;) {
        const qint64 size = buffer.size();
        switch (parseState) {
        case SeekBoundary: {
            const qint64 at = buffer.indexOf(boundary, searchFrom);
            if (at < 0) {
                searchFrom = backedOff(buffer);
                return {};
            }
            pos = at + boundary.size();
            partHeaders.clear();
            nextState = HeaderLine;
            parseState = EndOfLine;
            break;
        }
        case EndOfLine: {
            // Two bytes are needed to tell CR LF from a lone CR. If the CR were taken alone, the
            // LF would look like the empty line that ends the headers.
            if (pos + 1 >= size) return {};
            const char a = buffer.at(pos);
            const char b = buffer.at(pos + 1);
            if ((a == CR && b == LF) || (a == LF && b == CR))
                pos += 2;
            else if (a == CR || a == LF)
                pos += 1;
            // Without a line ending here pos has not moved: the "--" after a closing boundary is
            // then read as a header line without a colon and ignored.
            lineStart = pos;
            parseState = nextState;
            if (pos >= size) return {};
            break;
        }
        case HeaderLine: {
            qint64 end = pos;
            const char* data = buffer.constData();
            while (end < size && data[end] != CR && data[end] != LF)
                ++end;
            // pos stays at the start of the line, so the line is scanned again and decoded in one
            // piece once its end arrives.
            if (end >= size) return {};
            if (end > pos) {
                const QString line = QString::fromUtf8(data + pos, end - pos);
                const qsizetype colon = line.indexOf(QLatin1Char(':'));
                if (colon >= 0)
                    partHeaders.insert(
                        line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed().toLower());
                pos = end;
                nextState = HeaderLine;
                parseState = EndOfLine;
                break;
            }
            // The empty line ends the headers.
            if (!partHeaders.contains(QStringLiteral("content-length"))) {
                nextState = DelimitedPart;
                parseState = EndOfLine;
                break;
            }
            const QString text = partHeaders.value(QStringLiteral("content-length"));
            bool ok = false;
            // Empty, non-decimal or overflowing text clears ok. The test for "+" is separate
            // because toLongLong accepts "+5".
            const qint64 length = text.toLongLong(&ok, 10);
            if (!ok || length < 0 || text.startsWith(QLatin1Char('+')))
                return { Outcome::BadLength, {}, text, 0 };
            // The limit itself is refused: at 16777216, a length of 16777215 still passes. The
            // state does not move on either error, so calling again gives the same answer.
            if (length >= downloadLimit) return { Outcome::OverLimit, {}, text, length };
            partLength = length;
            nextState = CountedPart;
            parseState = EndOfLine;
            break;
        }
        case CountedPart:
            partStart = pos;
            partEnd = pos + partLength;
            parseState = CountedData;
            break;
        case CountedData: {
            if (size < partEnd) return {};
            Result result { Outcome::Part, buffer.mid(partStart, partLength), {}, 0 };
            buffer.remove(0, partEnd);
            pos = 0;
            searchFrom = 0;
            nextState = SeekBoundary;
            parseState = EndOfLine;
            return result;
        }
        case DelimitedPart:
            partStart = pos;
            searchFrom = pos;
            parseState = DelimitedData;
            break;
        case DelimitedData: {
            const qint64 at = buffer.indexOf(boundary, searchFrom);
            if (at < 0) {
                // Backing off must not go before partStart, or the search could reach into the
                // headers.
                searchFrom = qMax(partStart, backedOff(buffer));
                return {};
            }
            // The line ending in front of the boundary belongs to it.
            qint64 end = at;
            // With partStart 40 and CR LF before a boundary at 1042, end becomes 1040 and the part
            // has 1000 bytes. The checks against partStart keep an empty part from getting a
            // negative length.
            if (end - 2 >= partStart && buffer.at(end - 2) == CR && buffer.at(end - 1) == LF)
                end -= 2;
            else if (end - 1 >= partStart && (buffer.at(end - 1) == LF || buffer.at(end - 1) == CR))
                end -= 1;
            Result result { Outcome::Part, buffer.mid(partStart, end - partStart), {}, 0 };
            // This boundary also opens the next part, so it is removed too and the headers follow
            // without another SeekBoundary.
            buffer.remove(0, at + boundary.size());
            pos = 0;
            partStart = 0;
            searchFrom = 0;
            partHeaders.clear();
            nextState = HeaderLine;
            parseState = EndOfLine;
            return result;
        }
        default:
            return {};
        }
    }
}
