/*
 * Lets OpenCV work on borrowed pixels; a null data pointer or an empty size gives an empty matrix,
 * like a missing plane.
 */
#include "geometry/WrapPlaneAsMat.h"

#include <opencv2/core/mat.hpp>

cv::Mat& WrapPlaneAsMat(cv::Mat& out, const QSize& size, const QList<VisionPlane>& planes)
{
    if (planes.isEmpty() || !planes.first().data || size.isEmpty()) {
        out = cv::Mat();
        return out;
    }
    const VisionPlane& plane = planes.first();
    out = cv::Mat(size.height(), size.width(), CV_8UC1, plane.data, std::size_t(plane.bytesPerLine));
    return out;
}
