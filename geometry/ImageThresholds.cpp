#include "geometry/ImageThresholds.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

QImage EmptyMono(const QImage& raster)
{
    QImage out(raster.size(), QImage::Format_MonoLSB);
    if (out.isNull()) return out;
    out.setColorTable({ qRgb(255, 255, 255), qRgb(0, 0, 0) });
    out.fill(0);
    return out;
}

inline void SetBit(uchar* line, int x)
{
    line[x >> 3] |= uchar(1u << (x & 7));
}

} // namespace

QImage AdaptiveThreshold(const QImage& raster, int threshold)
{
    if (raster.isNull()) return {};
    QImage grey = raster.format() == QImage::Format_Grayscale8 || raster.format() == QImage::Format_Alpha8
        ? raster
        : raster.convertToFormat(QImage::Format_Grayscale8);
    const cv::Mat in(grey.height(), grey.width(), CV_8UC1, const_cast<uchar*>(grey.constBits()),
        std::size_t(grey.bytesPerLine()));
    const int block = AdaptiveBlockSize(grey.width(), grey.height());
    cv::Mat thresholded;
    cv::adaptiveThreshold(
        in, thresholded, 255, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY, block, threshold * 0.25);
    QImage out = EmptyMono(raster);
    for (int y = 0; y < out.height(); ++y) {
        const uchar* src = thresholded.ptr(y);
        uchar* line = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x)
            if (src[x] >= 128) SetBit(line, x);
    }
    return out;
}

int AdaptiveBlockSize(int width, int height)
{
    // The threshold wants an odd neighbourhood of at least 3 pixels.
    const int block = (std::min(width, height) / 32) | 1;
    return block == 1 ? 3 : block;
}

QImage BandThreshold(const QImage& raster, int low, int high, bool scaleLow)
{
    if (raster.isNull()) return {};
    QImage out = EmptyMono(raster);
    const int w = raster.width();
    switch (raster.format()) {
    case QImage::Format_Grayscale16: {
        const int bottom = scaleLow ? low * 257 : low, top = high * 257;
        for (int y = 0; y < raster.height(); ++y) {
            const auto* src = reinterpret_cast<const quint16*>(raster.constScanLine(y));
            uchar* line = out.scanLine(y);
            for (int x = 0; x < w; ++x)
                if (src[x] >= bottom && src[x] <= top) SetBit(line, x);
        }
        break;
    }
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8:
        for (int y = 0; y < raster.height(); ++y) {
            const uchar* src = raster.constScanLine(y);
            uchar* line = out.scanLine(y);
            for (int x = 0; x < w; ++x)
                if (src[x] >= low && src[x] <= high) SetBit(line, x);
        }
        break;
    default: {
        const QImage argb = raster.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            uchar* line = out.scanLine(y);
            for (int x = 0; x < w; ++x) {
                const int v = qGray(src[x]);
                if (qAlpha(src[x]) < 128 || (v >= low && v <= high)) SetBit(line, x);
            }
        }
        break;
    }
    }
    return out;
}
