#pragma once

#include <QByteArray>
#include <QtEndian>

#include <array>
#include <cstdint>

// A PNG that states its size and holds no pixels: the signature, the header
// chunk, an empty data chunk and the end. Readers take the size from it as
// from any PNG; decoding it fails. Tests of size checks made before a decode
// use it, so that a true size of billions of pixels costs a few bytes.
inline QByteArray PngHeaderOnly(quint32 width, quint32 height, quint8 bitDepth = 1, quint8 colourType = 0)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t {};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    const auto chunk = [](const char* type, const QByteArray& data) {
        QByteArray body = QByteArray(type, 4) + data;
        quint32 crc = 0xFFFFFFFFu;
        for (char b : body)
            crc = table[(crc ^ quint8(b)) & 0xFF] ^ (crc >> 8);
        crc ^= 0xFFFFFFFFu;
        QByteArray out(4, '\0');
        qToBigEndian<quint32>(quint32(data.size()), out.data());
        out += body;
        QByteArray tail(4, '\0');
        qToBigEndian<quint32>(crc, tail.data());
        return out + tail;
    };
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = char(bitDepth);
    header[9] = char(colourType);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", QByteArray())
        + chunk("IEND", QByteArray());
}
