#pragma once

#include "core/Matrix2.h"
#include "core/Point2.h"

#include <QRgb>

#include <array>

class BitmapShape;
class Shape;

// What the warp job and the deform map share when they bend shapes and
// resample pictures.

// The world transform of the shape's parent; identity at the top.
Matrix2 ParentWorld(const Shape& s);

// Twice the area of a four-cornered cell; a bow tie (corners that do not all
// turn one way) is measured with its first two corners exchanged.
double TwiceQuadArea(std::array<Point2, 4> corners);

// The mean of the source pixels that the samples of one destination pixel
// hit.
class PixelAverage
{
public:
    void Add(QRgb c)
    {
        a += qAlpha(c);
        r += qRed(c);
        g += qGreen(c);
        b += qBlue(c);
        ++hits;
    }
    // Writes the mean; a pixel no sample hit is left as it was.
    void StoreIn(QRgb& pixel) const
    {
        if (hits) pixel = qRgba(r / hits, g / hits, b / hits, a / hits);
    }

private:
    int hits = 0;
    int a = 0, r = 0, g = 0, b = 0;
};

// The picture adjustments the resampled bitmap keeps from its source.
void CopyPictureSettings(const BitmapShape& from, BitmapShape& to);
