/*
 * Copies pixels row by row between a QImage and a cv::Mat, in both directions, into freshly sized
 * storage, so that neither result shares memory with its source.
 */
#include "shapes/bitmap/ImageMatConversion.h"

#include <QTransform>

#include <opencv2/core.hpp>

#include <cstring>

void QImageToMat(const QImage& image, cv::Mat& mat, QSize& size, bool colour, bool rotate)
{
    if (image.isNull()) {
        mat.release();
        size = QSize();
        return;
    }
    QImage source = rotate ? image.transformed(QTransform().rotate(90), Qt::FastTransformation) : image;
    if (colour)
        source = source.convertToFormat(QImage::Format_ARGB32);
    else if (source.format() != QImage::Format_Grayscale8)
        source = source.convertToFormat(QImage::Format_Grayscale8);
    // Taken after the turn, which swaps the sides: a 40 x 30 image gives the size 30 x 40 and a
    // matrix of 40 rows by 30 columns.
    size = source.size();
    mat.create(size.height(), size.width(), colour ? CV_8UC4 : CV_8UC1);
    for (int y = 0; y < size.height(); ++y) {
        uchar* out = mat.ptr<uchar>(y);
        const uchar* in = source.constScanLine(y);
        if (colour) {
            const auto* from = reinterpret_cast<const QRgb*>(in);
            auto* to = reinterpret_cast<QRgb*>(out);
            // Setting the top byte makes alpha 255 and leaves the colour bytes as stored:
            // 0x80102030 becomes 0xFF102030.
            for (int x = 0; x < size.width(); ++x)
                to[x] = from[x] | 0xFF000000u;
        } else {
            std::memcpy(out, in, std::size_t(size.width()));
        }
    }
}

bool MatToQImage(const cv::Mat& mat, QImage& image, bool colour)
{
    image = QImage();
    if (mat.dims != 2 || mat.type() != (colour ? CV_8UC4 : CV_8UC1)) return false;
    QImage made(mat.cols, mat.rows, colour ? QImage::Format_ARGB32 : QImage::Format_Grayscale8);
    if (made.isNull()) return false;
    // Pixel bytes without padding: five grey columns are 5 bytes, though the QImage line takes 8.
    const std::size_t rowBytes = std::size_t(mat.cols) * (colour ? 4 : 1);
    for (int y = 0; y < mat.rows; ++y)
        std::memcpy(made.scanLine(y), mat.data + std::size_t(y) * mat.step[0], rowBytes);
    image = made;
    return true;
}
