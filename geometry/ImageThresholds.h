#pragma once

#include <QImage>

// One-bit rasters (QImage::Format_MonoLSB, bit set = pixel selected) made
// from grey, alpha or colour rasters for tracing.

// A Gaussian adaptive threshold (maximum 255,
// block size min(width, height) / 32 made odd, at least 3, constant
// threshold * 0.25); a pixel is set where the thresholded value is 255, that
// is where it is brighter than its neighbourhood less the constant.
QImage AdaptiveThreshold(const QImage& raster, int threshold);
// The neighbourhood of the adaptive threshold for a raster of that size.
int AdaptiveBlockSize(int width, int height);

// A pixel is set where low <= brightness <= high. On 16-bit grey both bounds
// are scaled by 257 (0..255 to 0..65535), the lower one only with scaleLow:
// the tracer's cutoff is a 16-bit value already. 32-bit pixels with alpha
// below 128 are set.
QImage BandThreshold(const QImage& raster, int low, int high, bool scaleLow = true);
