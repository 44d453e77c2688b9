#pragma once

#include <QImage>

// One-bit rasters (QImage::Format_MonoLSB, bit set = pixel selected) made
// from grey, alpha or colour rasters for tracing.

// A Gaussian adaptive threshold (maximum 255,
// block size min(width, height) / 32 made odd, at least 3, constant
// threshold * 0.25); a pixel is set where the thresholded value is 255, that
// is where it is brighter than its neighbourhood less the constant.
QImage AdaptiveThreshold(const QImage& raster, int threshold);

// A pixel is set where low <= brightness <= high. On 16-bit grey the upper
// bound is scaled by 257 (the lower one is not); 32-bit pixels with alpha
// below 128 are set.
QImage BandThreshold(const QImage& raster, int low, int high);
