/*
 * Pure conversions between V4L2 values and the layer's records, without state or device access.
 * The backend uses stableId, and the session uses the others to describe formats and frames.
 */
#include "vision/rt/V4l2Formats.h"

#include <algorithm>

namespace V4l2Formats {

QString subtypeOf(quint32 fourcc)
{
    char text[5] = { char(fourcc & 0xFF), char((fourcc >> 8) & 0xFF), char((fourcc >> 16) & 0xFF),
        char((fourcc >> 24) & 0xFF), 0 };
    // Short codes are padded with spaces, so "Y16 " becomes "Y16".
    const QString name = QString::fromLatin1(text).trimmed();
    if (name == QLatin1String("GREY")) return QStringLiteral("L8");
    if (name == QLatin1String("YUYV")) return QStringLiteral("YUY2");
    // ABGR32 and XBGR32 lie in memory as B, G, R, A.
    if (name == QLatin1String("AR24") || name == QLatin1String("XR24") || name == QLatin1String("BGR4"))
        return QStringLiteral("BGRA");
    return name;
}

void frameRateOf(
    quint32 intervalNumerator, quint32 intervalDenominator, quint32& numerator, quint32& denominator)
{
    // An interval of zero means an unknown rate and gives 0/1, which avoids a zero denominator.
    if (intervalNumerator == 0) {
        numerator = 0;
        denominator = 1;
        return;
    }
    // A rate is the inverse of an interval: 1/30 s becomes 30/1.
    numerator = intervalDenominator;
    denominator = intervalNumerator;
}

QList<RTPlaneDescription> planesOf(const QString& subtype, int width, int height, int bytesPerLine)
{
    if (subtype == QLatin1String("NV12"))
        return { { 0, width, height, bytesPerLine },
            { bytesPerLine * height, (width + 1) / 2, (height + 1) / 2, bytesPerLine } };
    return { { 0, width, height, bytesPerLine } };
}

QString stableId(const QString& node, const QStringList& links)
{
    // Sorting makes the choice independent of the order in which the links were listed.
    QStringList sorted = links;
    std::sort(sorted.begin(), sorted.end());
    for (const char* prefix : { "/dev/v4l/by-id/", "/dev/v4l/by-path/" }) {
        for (const QString& link : sorted) {
            if (link.startsWith(QLatin1String(prefix))) return link;
        }
    }
    return node;
}

} // namespace V4l2Formats
