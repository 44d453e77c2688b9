/*
 * Maps a pixel format number to its name through a table indexed by that number, so the order of
 * the table is its meaning: 18 gives "NV12" and 29 gives "JPEG".
 */
#include "vision/qt6/Qt6PixelFormatNames.h"

#include <array>

QString pixelFormatName(int value)
{
    // By value, as the camera formats carry them.
    static constexpr std::array<const char*, 32> names {
        "Invalid",
        "ARGB8888",
        "ARGB8888_Premultiplied",
        "XRGB8888",
        "BGRA8888",
        "BGRA8888_Premultiplied",
        "BGRX8888",
        "ABGR8888",
        "XBGR8888",
        "RGBA8888",
        "RGBX8888",
        "AYUV",
        "AYUV_Premultiplied",
        "YUV420P",
        "YUV422P",
        "YV12",
        "UYVY",
        "YUYV",
        "NV12",
        "NV21",
        "IMC1",
        "IMC2",
        "IMC3",
        "IMC4",
        "Y8",
        "Y16",
        "P010",
        "P016",
        "SamplerExternalOES",
        "JPEG",
        "SamplerRect",
        "YUV420P10",
    };
    // Checked before the cast to an unsigned index, where -1 would become a huge number; 32 is the
    // first value past the end.
    if (value < 0 || value >= int(names.size())) return QStringLiteral("none");
    return QString::fromLatin1(names[std::size_t(value)]);
}
