#pragma once

#include "core/VisionPlane.h"

#include <QList>
#include <QSize>

namespace cv {
class Mat;
}

// Makes out an 8-bit one-channel header of size.height() rows by
// size.width() columns over the first plane's pixels, rows bytesPerLine
// apart; nothing is copied, so out is valid only while the plane's data
// lives. Without a plane out becomes empty.
cv::Mat& WrapPlaneAsMat(cv::Mat& out, const QSize& size, const QList<VisionPlane>& planes);
