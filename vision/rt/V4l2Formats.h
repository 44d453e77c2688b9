#pragma once

#include "vision/rt/RTBackendTypes.h"

#include <QString>
#include <QStringList>

// How V4L2 capture formats read as the layer's records.
namespace V4l2Formats {

// The format text of a V4L2 pixel format: its four characters, with the
// names the camera worker knows for grey ("L8"), YUYV ("YUY2") and the
// 32-bit BGRA layouts ("BGRA").
QString subtypeOf(quint32 fourcc);
// The frame rate of a frame interval (seconds per frame) as a fraction.
void frameRateOf(
    quint32 intervalNumerator, quint32 intervalDenominator, quint32& numerator, quint32& denominator);
// The planes of a frame in one V4L2 buffer: NV12 holds its chroma rows after
// the luma rows; every other format is one plane.
QList<RTPlaneDescription> planesOf(const QString& subtype, int width, int height, int bytesPerLine);
// The stable id of a video node: its first /dev/v4l/by-id link, else its
// first by-path link, else the node itself.
QString stableId(const QString& node, const QStringList& links);

} // namespace V4l2Formats
