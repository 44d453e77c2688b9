/*
 * Looks up a format name's code, matching case exactly: "NV12" is found, "nv12" gives 0. Names can
 * share a code, as "YUYV" and "YUY2" do, so a code does not lead back to one name.
 */
#include "vision/rt/PixelFormatCodes.h"

#include <QHash>

quint32 pixelFormatCode(const QString& format)
{
    // Built on first use; a function-local static is made once, thread-safely.
    static const QHash<QString, quint32> codes {
        { QStringLiteral("JPEG"), PixelFormatCode::Jpeg },
        { QStringLiteral("MJPG"), PixelFormatCode::Jpeg },
        { QStringLiteral("NV12"), PixelFormatCode::Nv12 },
        { QStringLiteral("UYVY"), PixelFormatCode::Uyvy },
        { QStringLiteral("YUYV"), PixelFormatCode::Yuy2 },
        { QStringLiteral("YUY2"), PixelFormatCode::Yuy2 },
        { QStringLiteral("L8"), PixelFormatCode::L8 },
        { QStringLiteral("BGRA"), PixelFormatCode::Bgra },
    };
    return codes.value(format, 0);
}
