#pragma once

#include <QString>

// Four-character codes of the frame formats the camera worker converts,
// most significant byte first ("420v" for NV12); 0 for any other format.
namespace PixelFormatCode {
constexpr quint32 Jpeg = 0x6A706567; // jpeg
constexpr quint32 Nv12 = 0x34323076; // 420v
constexpr quint32 Uyvy = 0x32767579; // 2vuy
constexpr quint32 Yuy2 = 0x79757673; // yuvs
constexpr quint32 L8 = 0x4C382020; // "L8  "
constexpr quint32 Bgra = 0x42475241; // BGRA
} // namespace PixelFormatCode

quint32 pixelFormatCode(const QString& format);
