/*
 * Unpacks zlib, ASCII85, run-length and zstd data, and finds where zlib, run-length and JPEG data
 * ends inside a larger buffer without keeping what it decodes. The functions share no state: they
 * work from their arguments, and the ASCII85 and run-length decoders replace their input with the
 * result. The length functions return the number of bytes from the start of the data, or -1 when
 * no end is found. Zstd input goes through one shared pass twice, first to count the output and
 * then to copy it.
 */
#include "formats/postscript/StreamDecoders.h"

#include "formats/registry/ImportBudget.h"

#include <QDebug>

#include <zlib.h>
#include <zstd.h>

#include <cctype>
#include <memory>

// Inflates in steps of up to 2048 bytes through a stack buffer and appends each step to out, which
// is emptied first. The loop stops at Z_STREAM_END, so bytes that follow the zlib stream are
// ignored.
bool InflateZlib(
    const char* data, size_t size, QByteArray& out, qint64 limit, bool* tooLarge, ImportBudget* budget)
{
    out.clear();
    if (tooLarge) *tooLarge = false;
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK) return false;
    constexpr size_t Step = 2048;
    char buffer[Step];
    const char* next = data;
    size_t left = size;
    int result = Z_OK;
    bool tooBig = false;
    while (result == Z_OK) {
        if (stream.avail_in == 0 && left > 0) {
            // avail_in is a uInt, which can be narrower than size_t, so the input is handed over
            // in pieces of at most 1 GiB.
            const size_t chunk = std::min<size_t>(left, 1u << 30);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(next));
            stream.avail_in = uInt(chunk);
            next += chunk;
            left -= chunk;
        }
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = uInt(Step);
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) break;
        const size_t produced = Step - stream.avail_out;
        // Tested before the append, so the step that would cross the limit is not added to out.
        if (qint64(out.size()) + qint64(produced) > limit) {
            tooBig = true;
            break;
        }
        out.append(buffer, qsizetype(produced));
        // One unit is spent when a step carries out over a multiple of 1024 bytes: going from 1000
        // to 1030 leaves a remainder of 6, less than the 30 produced. A full 2048-byte step also
        // costs one unit.
        if (budget && (out.size() & 1023) < qsizetype(produced) && !budget->Spend(1)) {
            result = Z_DATA_ERROR;
            break;
        }
        // No input left and no output made: the stream is cut short.
        if (result == Z_OK && produced == 0 && stream.avail_in == 0 && left == 0) {
            result = Z_BUF_ERROR;
            break;
        }
    }
    const bool ok = result == Z_STREAM_END;
    if (!ok) {
        if (tooBig)
            qDebug() << "Decompressed data exceeds the limit of" << limit << "bytes";
        else if (stream.msg)
            qDebug() << stream.msg;
        out.clear();
    }
    if (tooLarge) *tooLarge = tooBig;
    inflateEnd(&stream);
    if (ok) out.squeeze();
    return ok;
}

void DecodeAscii85(QByteArray& data)
{
    QByteArray out;
    out.reserve(data.size() / 5 * 4 + 4);
    uint32_t digits[5];
    int count = 0;
    auto flush = [&](int n) {
        // An unfinished group is padded with the largest digit and gives one
        // byte less than its digits.
        uint32_t value = 0;
        // For "/c" the digits 14 and 66, padded with three 84s, give 771955124 (0x2E0319B4); with
        // n = 2 only the top byte, 0x2E, is written.
        for (int i = 0; i < 5; ++i)
            value = value * 85u + (i < n ? digits[i] : 84u);
        for (int i = 0; i < n - 1; ++i)
            out.append(char((value >> (24 - 8 * i)) & 0xFF));
    };
    for (const char ch : std::as_const(data)) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isspace(c)) continue;
        if (c >= '!' && c <= 'u') {
            digits[count++] = uint32_t(c - '!');
            if (count == 5) {
                flush(5);
                count = 0;
            }
        } else if (c == 'z') {
            count = 0;
            // 'z' is the ASCII85 short form for a whole group of zero digits.
            out.append(4, '\0');
        } else {
            // A single left-over digit holds less than one byte and yields nothing.
            if (count > 1) flush(count);
            count = 0;
            break;
        }
    }
    out.squeeze();
    data = out;
}

// A negative most means no limit. The limit is tested between runs, not inside one, so the result
// can exceed most by up to 127 bytes. Input that is cut short is no error: what was decoded up to
// there is kept.
void DecodeRunLength(QByteArray& data, qint64 most)
{
    QByteArray out;
    const qsizetype size = data.size();
    out.reserve(most >= 0 ? qsizetype(std::min<qint64>(most, size + size / 2)) : size + size / 2);
    qsizetype i = 0;
    while (i < size && (most < 0 || out.size() < most)) {
        const int length = static_cast<unsigned char>(data[i++]);
        if (length == 128) break;
        if (length < 128) {
            // A copy that runs past the end takes what is there.
            const qsizetype n = std::min<qsizetype>(length + 1, size - i);
            out.append(data.constData() + i, n);
            i += n;
        } else {
            if (i >= size) break;
            // Length bytes 129 to 255 repeat the next byte 128 down to 2 times; 254, for instance,
            // gives 3 copies.
            out.append(257 - length, data[i++]);
        }
    }
    data = out;
}

// Inflates only to find the end, overwriting one buffer, so memory use does not grow with the
// output. Returns -1 when the stream is damaged, cut short or over the limit; decoded then still
// receives the number of bytes produced before the stop.
qint64 ZlibStreamLength(const char* data, size_t size, qint64 limit, qint64* decoded, bool* tooLarge)
{
    if (decoded) *decoded = 0;
    if (tooLarge) *tooLarge = false;
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK) return -1;
    constexpr size_t Step = 16384;
    auto buffer = std::make_unique<char[]>(Step);
    const char* next = data;
    size_t left = size;
    qint64 produced = 0;
    int result = Z_OK;
    while (result == Z_OK) {
        if (stream.avail_in == 0) {
            if (left == 0) break;
            const size_t chunk = std::min<size_t>(left, 1u << 30);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(next));
            stream.avail_in = uInt(chunk);
            next += chunk;
            left -= chunk;
        }
        stream.next_out = reinterpret_cast<Bytef*>(buffer.get());
        stream.avail_out = uInt(Step);
        result = inflate(&stream, Z_NO_FLUSH);
        produced += qint64(Step - stream.avail_out);
        if (produced > limit) {
            if (tooLarge) *tooLarge = true;
            // This replaces even Z_STREAM_END, so a stream whose last step crosses the limit gives
            // -1 as well.
            result = Z_MEM_ERROR;
        }
        // Input left but nothing made of it: a stream that cannot go on.
        if (result == Z_BUF_ERROR && stream.avail_in == 0 && left > 0) result = Z_OK;
    }
    // total_in counts the input the decoder consumed, zlib header and checksum included, not what
    // was handed to it, so data after the stream is left out.
    const qint64 length = result == Z_STREAM_END ? qint64(stream.total_in) : -1;
    inflateEnd(&stream);
    if (decoded) *decoded = produced;
    return length;
}

// Hops from run header to run header. With a negative wanted only the 128 marker ends the data.
// For 02 a b c FE x 80, at goes 0, 4, 6 and the result is 7; with wanted = 3 it stops at 4.
qint64 RunLengthLength(const char* data, size_t size, qint64 wanted)
{
    const auto* u = reinterpret_cast<const unsigned char*>(data);
    size_t at = 0;
    qint64 decoded = 0;
    while (at < size) {
        const int length = u[at];
        // Tested before wanted, so a marker right after the last wanted byte is counted in the
        // length.
        if (length == 128) return qint64(at) + 1;
        if (wanted >= 0 && decoded >= wanted) return qint64(at);
        if (length < 128) {
            // One header byte plus length + 1 literal bytes. A run that is cut off puts at past
            // size, which ends in -1.
            at += size_t(length) + 2;
            decoded += length + 1;
        } else {
            at += 2;
            decoded += 257 - length;
        }
    }
    // The last run read whole ends the data when it gave what was wanted.
    return at == size && wanted >= 0 && decoded >= wanted ? qint64(size) : -1;
}

// Steps over whole segments instead of searching for 0xFF 0xD9, so an end marker inside a segment,
// such as that of an embedded thumbnail, does not end the image early. The length includes the end
// marker.
qint64 JpegLength(const char* data, size_t size)
{
    const auto* u = reinterpret_cast<const unsigned char*>(data);
    if (size < 2 || u[0] != 0xFF || u[1] != 0xD8) return -1;
    size_t at = 2;
    while (at + 1 < size) {
        if (u[at] != 0xFF) return -1;
        // Fill bytes may come before a marker.
        while (at + 1 < size && u[at + 1] == 0xFF)
            ++at;
        if (at + 1 >= size) break;
        const int marker = u[at + 1];
        at += 2;
        if (marker == 0xD9) return qint64(at);
        // Restart markers and 0x01 stand alone, with no length field to skip.
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;
        if (at + 1 >= size) break;
        // The big-endian length counts its own two bytes, so adding it from here lands on the next
        // marker: 00 10 moves 16 bytes on.
        at += size_t(u[at]) << 8 | u[at + 1];
        if (marker != 0xDA) continue;
        // The coded data after a scan's header: a 0xFF in it is followed by
        // 0 (a stuffed byte) or a restart marker; any other ends it.
        while (
            at + 1 < size && !(u[at] == 0xFF && u[at + 1] != 0 && !(u[at + 1] >= 0xD0 && u[at + 1] <= 0xD7)))
            ++at;
    }
    return -1;
}

namespace {

// Lets the unique_ptr free the context on each return path of ZstdPass.
struct DctxFree
{
    void operator()(ZSTD_DCtx* c) const { ZSTD_freeDCtx(c); }
};
using Dctx = std::unique_ptr<ZSTD_DCtx, DctxFree>;

// One pass over the input; every produced step goes to sink. False on a
// library error or when the sink refuses. last holds the library's hint of
// the input still expected after the final step.
template<typename Sink>
bool ZstdPass(const QByteArray& input, QByteArray& inChunk, QByteArray& outChunk, Sink sink, size_t& last)
{
    Dctx context(ZSTD_createDCtx());
    if (!context) {
        qDebug() << "ZSTD_createDCtx() failed!";
        return false;
    }
    last = 0;
    const size_t total = size_t(input.size());
    size_t offset = 0;
    while (offset < total) {
        const size_t chunk = std::min<size_t>(size_t(inChunk.size()), total - offset);
        ZSTD_inBuffer in { input.constData() + offset, chunk, 0 };
        offset += chunk;
        // One input chunk can fill the output buffer several times, so decoding repeats until the
        // chunk is used up.
        while (in.pos < in.size) {
            ZSTD_outBuffer out { outChunk.data(), size_t(outChunk.size()), 0 };
            const size_t hint = ZSTD_decompressStream(context.get(), &out, &in);
            if (ZSTD_isError(hint)) {
                qDebug().noquote() << "Error decompressing ZStd stream: "
                        + QString::fromLatin1(ZSTD_getErrorName(hint));
                return false;
            }
            last = hint;
            if (!sink(outChunk.constData(), out.pos)) return false;
        }
    }
    // Output the decoder still holds after the input ran out.
    for (;;) {
        ZSTD_inBuffer in { nullptr, 0, 0 };
        ZSTD_outBuffer out { outChunk.data(), size_t(outChunk.size()), 0 };
        const size_t hint = ZSTD_decompressStream(context.get(), &out, &in);
        // An error here only ends the draining and does not fail the pass; last keeps the hint
        // from the main loop.
        if (ZSTD_isError(hint)) break;
        if (out.pos == 0) break;
        if (!sink(outChunk.constData(), out.pos)) return false;
    }
    return true;
}

} // namespace

// out stays empty unless both passes succeed. outSize is written once the first pass completes or
// crosses the limit; empty input or a library error in that pass leaves it untouched.
bool DecompressZstd(const QByteArray& input, QByteArray& out, quint64& outSize, qint64 limit)
{
    out.clear();
    QByteArray inChunk(qsizetype(ZSTD_DStreamInSize()), Qt::Uninitialized);
    QByteArray outChunk(qsizetype(ZSTD_DStreamOutSize()), Qt::Uninitialized);
    if (input.isEmpty()) {
        qDebug() << "ZStd input is empty";
        return false;
    }
    quint64 total = 0;
    size_t last = 0;
    bool tooBig = false;
    const bool counted = ZstdPass(
        input, inChunk, outChunk,
        [&](const char*, size_t n) {
            total += n;
            if (total > quint64(limit)) {
                // Refusing the step ends the pass, so an oversized stream is neither decoded to
                // its end nor stored.
                tooBig = true;
                return false;
            }
            return true;
        },
        last);
    if (tooBig) {
        qDebug() << "Decompressed data exceeds the limit of" << limit << "bytes";
        // The count up to the step that crossed the limit, not the full size.
        outSize = total;
    }
    if (!counted) return false;
    outSize = total;
    if (last != 0) {
        qDebug().noquote() << "ZStd EOF before end of stream: " + QString::number(last);
        return false;
    }
    // A complete stream that decodes to nothing counts as a failure.
    if (total < 1) return false;
    QByteArray result;
    result.reserve(qsizetype(total));
    const bool copied = ZstdPass(
        input, inChunk, outChunk,
        [&](const char* p, size_t n) {
            // Keeps the copy within the space reserved from the first pass's count.
            if (quint64(result.size()) + n > total) return false;
            result.append(p, qsizetype(n));
            return true;
        },
        last);
    if (!copied || last != 0 || quint64(result.size()) != total) {
        if (copied && last != 0)
            qDebug().noquote() << "ZStd EOF before end of stream: " + QString::number(last);
        return false;
    }
    out = result;
    return true;
}
