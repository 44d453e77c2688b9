#pragma once

#include <QImage>
#include <QSize>

namespace cv {
class Mat;
}

// Pixel data between QImage and OpenCV matrices, so that OpenCV filters can
// run on bitmap images. Grey scale is Format_Grayscale8 with CV_8UC1; colour
// is Format_ARGB32 with CV_8UC4, the four bytes of each pixel in the memory
// order of the 32-bit ARGB value. Rows are copied one by one, since image
// scan lines and matrix rows may be padded differently.

// Fills mat from the image, turned a quarter (fast, unsmoothed) first when
// rotate is set, and gives the size used. Colour pixels come out opaque. A
// grey image already in Format_Grayscale8 is read as it is; any other is
// converted first. A null image gives an empty matrix and an empty size.
void QImageToMat(const QImage& image, cv::Mat& mat, QSize& size, bool colour, bool rotate);

// Replaces image by one made from mat. False, with a null image, when the
// matrix is not of the type the mode reads (CV_8UC4 for colour, CV_8UC1 for
// grey) or the image cannot be allocated.
bool MatToQImage(const cv::Mat& mat, QImage& image, bool colour);
