#include "formats/registry/DecodeMonoBmp.h"

#include <QByteArray>
#include <QImage>

#include <cstring>

namespace {

quint32 ReadU32(const QByteArray& b, int at)
{
    const auto* p = reinterpret_cast<const uchar*>(b.constData()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 ReadU16(const QByteArray& b, int at)
{
    const auto* p = reinterpret_cast<const uchar*>(b.constData()) + at;
    return quint16(p[0] | p[1] << 8);
}

} // namespace

int DecodeMonoBmp(const QByteArray& bytes, QImage& out)
{
    if (bytes.size() < 50 || bytes[0] != 'B' || bytes[1] != 'M') return 4;
    const qint64 offset = ReadU32(bytes, 10);
    const qint32 width = qint32(ReadU32(bytes, 18));
    const qint32 height = qint32(ReadU32(bytes, 22));
    const int bitCount = ReadU16(bytes, 28);
    const quint32 compression = ReadU32(bytes, 30);
    const qint32 resX = qint32(ReadU32(bytes, 38));
    const qint32 resY = qint32(ReadU32(bytes, 42));
    if (compression != 0 || bitCount != 1) return 3;
    // A top-down file (negative height) and empty images are not this kind.
    if (width <= 0 || height <= 0) return 3;

    // Every row must lie inside the data before anything is allocated: the
    // last row starts highest.
    const qint64 stride = (qint64(width) + 31) / 32 * 4;
    const qint64 rowBytes = (qint64(width) + 7) / 8;
    const qint64 lastStart = offset + (qint64(height) - 1) * stride;
    if (lastStart + rowBytes > bytes.size()) return 4;

    QImage image(width, height, QImage::Format_Mono);
    if (image.isNull()) return 4;
    image.fill(0);
    image.setDotsPerMeterX(resX);
    image.setDotsPerMeterY(resY);
    const int fullBytes = width / 8;
    const int restBits = width % 8;
    for (qint32 i = 0; i < height; ++i) {
        const char* src = bytes.constData() + offset + qint64(i) * stride;
        uchar* line = image.scanLine(height - 1 - i);
        std::memcpy(line, src, size_t(fullBytes));
        if (restBits) {
            const uchar mask = uchar(0xFF << (8 - restBits));
            line[fullBytes] = uchar((line[fullBytes] & ~mask) | (uchar(src[fullBytes]) & mask));
        }
    }
    out = image;
    return 0;
}
