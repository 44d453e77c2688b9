#pragma once

// The brightness band of a trace: the cutoff (lowest brightness traced)
// never exceeds the threshold (highest brightness traced).

#include "core/Matrix2.h"

struct TraceLevels
{
    int threshold = 128;
    int cutoff = 0;

    bool operator==(const TraceLevels&) const = default;
};

// The threshold set to value: a cutoff above it comes down to it.
TraceLevels WithThreshold(TraceLevels levels, int value);
// The cutoff set to value: a threshold below it goes up to it.
TraceLevels WithCutoff(TraceLevels levels, int value);

// What the tracer is handed: a centre-line trace needs a threshold of at
// least 5 and a cutoff of at most 250.
TraceLevels TracerLevels(TraceLevels form, bool centerline);

// Pixel (x, y) of a raster of pixelWidth x pixelHeight to the design point
// it covers on a bitmap of width x height millimetres placed by transform.
Matrix2 PixelToDesign(const Matrix2& transform, float width, float height, int pixelWidth, int pixelHeight);
