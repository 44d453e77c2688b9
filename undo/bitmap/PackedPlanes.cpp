#include "undo/bitmap/PackedPlanes.h"

#include <zstd.h>

QByteArray PackPlanes(const QByteArray& bytes, int elemSize)
{
    if (elemSize <= 0) return {};
    const qsizetype size = bytes.size();
    const qsizetype count = size / elemSize;
    QByteArray planes(size, '\0');
    const char* in = bytes.constData();
    char* out = planes.data();
    for (int i = 0; i < elemSize; ++i) {
        char* plane = out + i * count;
        for (qsizetype j = 0; j < count; ++j)
            plane[j] = in[i + elemSize * j];
    }
    QByteArray packed(qsizetype(ZSTD_compressBound(size_t(size))), Qt::Uninitialized);
    const size_t written
        = ZSTD_compress(packed.data(), size_t(packed.size()), planes.constData(), size_t(size), 1);
    if (ZSTD_isError(written)) return {};
    packed.truncate(qsizetype(written));
    packed.squeeze();
    return packed;
}

QByteArray UnpackPlanes(const QByteArray& packed, int size, int elemSize)
{
    if (size <= 0 || elemSize <= 0 || packed.isEmpty()) return {};
    QByteArray planes(size, Qt::Uninitialized);
    const size_t read
        = ZSTD_decompress(planes.data(), size_t(size), packed.constData(), size_t(packed.size()));
    if (ZSTD_isError(read) || read != size_t(size)) return {};
    const qsizetype count = size / elemSize;
    QByteArray bytes(size, '\0');
    const char* in = planes.constData();
    char* out = bytes.data();
    for (int i = 0; i < elemSize; ++i) {
        const char* plane = in + i * count;
        for (qsizetype j = 0; j < count; ++j)
            out[i + elemSize * j] = plane[j];
    }
    return bytes;
}
